// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixpageselector.h"
#include "vellixpageselector_p.h"

#include <vellixdocument.h>

#include <QtWidgets/qboxlayout.h>

VellixPageSelectorSpinBox::VellixPageSelectorSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    connect(this, &QSpinBox::textChanged, this, [this](const QString &text) { m_shownLabel = text; });
    // The base class showed its own text for the first value; without a
    // document there is no label.
    setPrefix(QString());
    m_shownLabel = text();
}

VellixPageSelectorSpinBox::~VellixPageSelectorSpinBox() = default;

void VellixPageSelectorSpinBox::setDocument(VellixDocument *document)
{
    if (m_document.data() == document)
        return;
    if (m_document)
        disconnect(m_documentStatusConnection);
    disconnect(m_documentDestroyedConnection);

    m_document = document;
    emit _q_documentChanged(document);

    if (document) {
        m_documentStatusConnection = connect(document, &VellixDocument::statusChanged, this,
                                             &VellixPageSelectorSpinBox::onDocumentStatusChanged);
        // A document destroyed elsewhere takes its labels with it.
        m_documentDestroyedConnection = connect(document, &QObject::destroyed, this,
                                                &VellixPageSelectorSpinBox::refreshLabel);
    }
    onDocumentStatusChanged();
}

void VellixPageSelectorSpinBox::onDocumentStatusChanged()
{
    VellixDocument *document = m_document.data();
    if (document && document->status() == VellixDocument::Status::Ready) {
        // Values are page indexes, so the last one is the last page.
        setRange(0, qMax(0, document->pageCount() - 1));
        setValue(0);
    }
    refreshLabel();
}

// The spin box announces its text only when its value changes; a new document
// or status may change the label of an unchanged value.
void VellixPageSelectorSpinBox::refreshLabel()
{
    // Setting the prefix makes the base class show textFromValue() again.
    setPrefix(prefix());
    const QString label = text();
    if (label != m_shownLabel)
        emit textChanged(label);
}

QValidator::State VellixPageSelectorSpinBox::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    return valueFromText(input) >= 0 ? QValidator::Acceptable : QValidator::Intermediate;
}

int VellixPageSelectorSpinBox::valueFromText(const QString &text) const
{
    VellixDocument *document = m_document.data();
    if (!document)
        return 0;
    return document->pageIndexForLabel(text.trimmed());
}

QString VellixPageSelectorSpinBox::textFromValue(int value) const
{
    VellixDocument *document = m_document.data();
    // No label for a page the document does not have (yet).
    if (!document || value < 0 || value >= document->pageCount())
        return QString();
    return document->pageLabel(value);
}

VellixPageSelector::VellixPageSelector(QWidget *parent)
    : QWidget(parent), d_ptr(new VellixPageSelectorPrivate)
{
    Q_D(VellixPageSelector);
    d->spinBox = new VellixPageSelectorSpinBox(this);
    d->spinBox->setObjectName(QStringLiteral("_q_spinBox"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->spinBox);

    connect(d->spinBox, &VellixPageSelectorSpinBox::_q_documentChanged,
            this, &VellixPageSelector::documentChanged);
    connect(d->spinBox, &QSpinBox::valueChanged, this, &VellixPageSelector::currentPageChanged);
    connect(d->spinBox, &QSpinBox::textChanged, this, &VellixPageSelector::currentPageLabelChanged);
}

VellixPageSelector::~VellixPageSelector() = default;

VellixDocument *VellixPageSelector::document() const
{
    Q_D(const VellixPageSelector);
    return d->spinBox->document();
}

void VellixPageSelector::setDocument(VellixDocument *document)
{
    Q_D(VellixPageSelector);
    d->spinBox->setDocument(document);
}

int VellixPageSelector::currentPage() const
{
    Q_D(const VellixPageSelector);
    return d->spinBox->value();
}

void VellixPageSelector::setCurrentPage(int index)
{
    Q_D(VellixPageSelector);
    d->spinBox->setValue(index);
}

QString VellixPageSelector::currentPageLabel() const
{
    Q_D(const VellixPageSelector);
    return d->spinBox->text();
}

#include "moc_vellixpageselector.cpp"
#include "moc_vellixpageselector_p.cpp"
