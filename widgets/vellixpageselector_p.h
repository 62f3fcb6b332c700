// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGESELECTOR_P_H
#define VELLIXPAGESELECTOR_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixpageselector.h"

#include <vellixdocument.h>

#include <QtCore/qpointer.h>
#include <QtWidgets/qspinbox.h>

class VellixPageSelectorSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit VellixPageSelectorSpinBox(QWidget *parent = nullptr);
    ~VellixPageSelectorSpinBox() override;

    VellixDocument *document() const { return m_document.data(); }
    void setDocument(VellixDocument *document);

Q_SIGNALS:
    void _q_documentChanged(VellixDocument *document);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;

private:
    void onDocumentStatusChanged();
    void refreshLabel();

    QPointer<VellixDocument> m_document;
    QMetaObject::Connection m_documentStatusConnection;
    QMetaObject::Connection m_documentDestroyedConnection;
    // The label last announced through textChanged().
    QString m_shownLabel;
};

class VellixPageSelectorPrivate
{
public:
    VellixPageSelectorSpinBox *spinBox = nullptr;
};

#endif // VELLIXPAGESELECTOR_P_H
