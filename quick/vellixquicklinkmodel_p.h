// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef VELLIXQUICKLINKMODEL_P_H
#define VELLIXQUICKLINKMODEL_P_H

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

#include <vellixlinkmodel.h>

#include <QtQml/qqml.h>
#include <QtQml/qqmlparserstatus.h>

class VELLIX_QUICK_EXPORT VellixQuickLinkModel : public VellixLinkModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // Notified by the core model's documentChanged().
    Q_PROPERTY(VellixQuickDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    QML_NAMED_ELEMENT(PdfLinkModel)
    QML_ADDED_IN_VERSION(5, 15)

public:
    explicit VellixQuickLinkModel(QObject *parent = nullptr);
    ~VellixQuickLinkModel() override;

    VellixQuickDocument *document() const;
    // Null, or the document's destruction, leaves the model without links.
    void setDocument(VellixQuickDocument *document);

    void classBegin() override;
    void componentComplete() override;

private:
    VellixQuickDocumentHolder m_document;
    bool m_complete = true;
};

#endif // VELLIXQUICKLINKMODEL_P_H
