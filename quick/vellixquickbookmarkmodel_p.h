// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef VELLIXQUICKBOOKMARKMODEL_P_H
#define VELLIXQUICKBOOKMARKMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"
#include "vellixquickdocument_p.h"
#include "vellixquickdocumentholder_p.h"

#include <vellixbookmarkmodel.h>

#include <QtQml/qqml.h>

class VELLIX_QUICK_EXPORT VellixQuickBookmarkModel : public VellixBookmarkModel
{
    Q_OBJECT
    // A signal of its own: the core model's documentChanged carries an argument,
    // which a notify signal of another class may not.
    Q_PROPERTY(VellixQuickDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    QML_NAMED_ELEMENT(PdfBookmarkModel)
    QML_ADDED_IN_VERSION(6, 4)

public:
    explicit VellixQuickBookmarkModel(QObject *parent = nullptr);
    ~VellixQuickBookmarkModel() override;

    VellixQuickDocument *document() const;
    void setDocument(VellixQuickDocument *document);

Q_SIGNALS:
    void documentChanged();

private:
    VellixQuickDocumentHolder m_document;
};

#endif // VELLIXQUICKBOOKMARKMODEL_P_H
