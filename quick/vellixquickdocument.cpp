// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixquickdocument_p.h"
#include "vellixquickcarrierfile_p.h"

#include <vellixdocument_p.h>

#include <QtCore/qcoreapplication.h>
#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlfile.h>

#include <iterator>
#include <utility>

namespace {

// Ties the QML document element to the core document that the QML engine attaches to it as an
// extension object. classBegin() fetches that object and connects its signals; setSource()
// resolves the URL and starts the load, and the status changes that follow drop the cached page
// maxima and notify the QML properties. The carrier file for page images is made on demand and
// given up when the source changes or the element is destroyed. Without a core document the
// getters fall back to neutral values.
const char *const errorTexts[] = {
    QT_TRANSLATE_NOOP("VellixQuickDocument", "no error"),
    QT_TRANSLATE_NOOP("VellixQuickDocument", "unknown error"),
    QT_TRANSLATE_NOOP("VellixQuickDocument", "data not yet available"),
    QT_TRANSLATE_NOOP("VellixQuickDocument", "file not found"),
    QT_TRANSLATE_NOOP("VellixQuickDocument", "invalid file format"),
    QT_TRANSLATE_NOOP("VellixQuickDocument", "incorrect password"),
    QT_TRANSLATE_NOOP("VellixQuickDocument", "unsupported security scheme"),
};

} // namespace

VellixQuickDocument::VellixQuickDocument(QObject *parent)
    : QObject(parent)
{
}

VellixQuickDocument::~VellixQuickDocument()
{
    // Not deleted here: the reader thread may still hold it for a queued page.
    VellixQuickCarrierFile::retire(std::exchange(m_carrier, nullptr));
}

void VellixQuickDocument::classBegin()
{
    // An instance that the QML engine did not make has no extension object: m_document then stays
    // null, nothing is connected and nothing is loaded.
    m_document = qobject_cast<VellixDocument *>(qmlExtendedObject(this));
    if (!m_document)
        return;
    connect(m_document, &VellixDocument::passwordChanged,
            this, &VellixQuickDocument::reloadOnPasswordChange);
    connect(m_document, &VellixDocument::statusChanged,
            this, &VellixQuickDocument::onDocumentStatusChanged);
    // A reload (a password, a download) may change the pages after the maxima were read.
    connect(m_document, &VellixDocument::pageCountChanged,
            this, &VellixQuickDocument::invalidateMaxPageSize);
    // An error set before the connections above were made is not signalled to them again, so the
    // password request is emitted here.
    if (m_document->error() == VellixDocument::Error::IncorrectPassword)
        Q_EMIT m_document->passwordRequired();
}

// Nothing is put off until completion: setSource() starts the load itself.
void VellixQuickDocument::componentComplete()
{
}

void VellixQuickDocument::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    invalidateMaxPageSize();
    const QQmlContext *context = qmlContext(this);
    const QUrl resolved = context ? context->resolvedUrl(source) : source;
    // Reads still queued on the carrier must not find the next file's pages. A
    // source that loads nothing leaves the document, and so its carrier, as it is.
    if (m_carrier && resolved.isValid())
        VellixQuickCarrierFile::retire(std::exchange(m_carrier, nullptr));
    Q_EMIT sourceChanged();

    m_effectiveUrl = resolved;
    // Another file: the password of this one goes with it.
    loadEffectiveUrl(false);
}

void VellixQuickDocument::loadEffectiveUrl(bool keepPassword)
{
    if (!m_effectiveUrl.isValid() || !m_document)
        return;
    if (m_loading) {
        // A handler of the load's own signals set a password: that load ends
        // first, then the document loads again with it.
        m_reloadPending = true;
        return;
    }
    m_loading = true;
    VellixDocumentPrivate *d = VellixDocumentPrivate::get(m_document);
    do {
        m_reloadPending = false;
        d->keepPasswordOnClose = keepPassword;
        m_document->load(QQmlFile::urlToLocalFileOrQrc(m_effectiveUrl));
        d->keepPasswordOnClose = false;
        keepPassword = true;
    } while (m_reloadPending && m_document);
    m_loading = false;
}

void VellixQuickDocument::reloadOnPasswordChange()
{
    // The close of a load for another source clears the password it had.
    if (m_document && m_document->status() == VellixDocument::Status::Unloading)
        return;
    loadEffectiveUrl(true);
}

void VellixQuickDocument::onDocumentStatusChanged(VellixDocument::Status status)
{
    invalidateMaxPageSize();
    Q_EMIT errorChanged();
    if (status == VellixDocument::Status::Ready) {
        m_metaDataShown = true;
        Q_EMIT metaDataChanged();
    } else if (m_metaDataShown && status != VellixDocument::Status::Unloading) {
        // Closed, or failed: the information and the maxima are those of no
        // document now (Unloading still has the old ones).
        m_metaDataShown = m_document && m_document->pageCount() > 0;
        Q_EMIT metaDataChanged();
    }
}

void VellixQuickDocument::invalidateMaxPageSize()
{
    m_maxPageWidth = -1;
    m_maxPageHeight = -1;
}

void VellixQuickDocument::updateMaxPageSize() const
{
    // Negative means not computed. A result of 0, as for a document without pages, is valid and
    // stays until the next invalidation.
    if (m_maxPageWidth >= 0 && m_maxPageHeight >= 0)
        return;
    qreal width = 0;
    qreal height = 0;
    const int pages = m_document ? m_document->pageCount() : 0;
    for (int page = 0; page < pages; ++page) {
        // Pages not available yet are -1 by -1 and count for nothing.
        const QSizeF size = m_document->pagePointSize(page);
        // The two maxima are independent: pages of 600 by 800 and 900 by 500 give 900 by 800, a
        // size that neither page has.
        width = qMax(width, size.width());
        height = qMax(height, size.height());
    }
    m_maxPageWidth = width;
    m_maxPageHeight = height;
}

qreal VellixQuickDocument::maxPageWidth() const
{
    updateMaxPageSize();
    return m_maxPageWidth;
}

qreal VellixQuickDocument::maxPageHeight() const
{
    updateMaxPageSize();
    return m_maxPageHeight;
}

QString VellixQuickDocument::errorText(int error)
{
    // The value becomes an index, so errorTexts must keep the order of VellixDocument::Error. With
    // seven entries, both -1 and 7 turn into Unknown.
    if (error < 0 || error >= int(std::size(errorTexts)))
        error = int(VellixDocument::Error::Unknown);
    return QCoreApplication::translate("VellixQuickDocument", errorTexts[error]);
}

QString VellixQuickDocument::error() const
{
    return errorText(m_document ? int(m_document->error()) : int(VellixDocument::Error::None));
}

QString VellixQuickDocument::metaDataText(VellixDocument::MetaDataField field) const
{
    // A field that is missing or does not convert to text gives an empty string.
    return m_document ? m_document->metaData(field).toString() : QString();
}

QDateTime VellixQuickDocument::metaDataDate(VellixDocument::MetaDataField field) const
{
    return m_document ? m_document->metaData(field).toDateTime() : QDateTime();
}

QString VellixQuickDocument::title() const
{
    return metaDataText(VellixDocument::MetaDataField::Title);
}

QString VellixQuickDocument::subject() const
{
    return metaDataText(VellixDocument::MetaDataField::Subject);
}

QString VellixQuickDocument::author() const
{
    return metaDataText(VellixDocument::MetaDataField::Author);
}

QString VellixQuickDocument::keywords() const
{
    return metaDataText(VellixDocument::MetaDataField::Keywords);
}

QString VellixQuickDocument::producer() const
{
    return metaDataText(VellixDocument::MetaDataField::Producer);
}

QString VellixQuickDocument::creator() const
{
    return metaDataText(VellixDocument::MetaDataField::Creator);
}

QDateTime VellixQuickDocument::creationDate() const
{
    return metaDataDate(VellixDocument::MetaDataField::CreationDate);
}

QDateTime VellixQuickDocument::modificationDate() const
{
    return metaDataDate(VellixDocument::MetaDataField::ModificationDate);
}

VellixQuickCarrierFile *VellixQuickDocument::carrierFile()
{
    if (!m_carrier && m_document)
        m_carrier = VellixQuickCarrierFile::create(m_document);
    return m_carrier;
}

#include "moc_vellixquickdocument_p.cpp"
