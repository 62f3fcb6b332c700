// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquicklinkmodel_p.h"

VellixQuickLinkModel::VellixQuickLinkModel(QObject *parent)
    : VellixLinkModel(parent)
{
}

VellixQuickLinkModel::~VellixQuickLinkModel() = default;

VellixQuickDocument *VellixQuickLinkModel::document() const
{
    return m_document.data();
}

void VellixQuickLinkModel::setDocument(VellixQuickDocument *document)
{
    if (document == m_document)
        return;
    disconnect(m_destroyedConnection);
    m_document = document;
    if (document) {
        m_destroyedConnection = connect(document, &QObject::destroyed,
                                        this, &VellixQuickLinkModel::documentDestroyed);
    }
    // A new document starts at page 0; but QML sets the properties of a new model
    // in no particular order, and a page given beside the document must hold.
    const int pageBefore = page();
    // The core model empties itself without a document and tells the property.
    VellixLinkModel::setDocument(document ? document->document() : nullptr);
    if (!m_complete && page() != pageBefore && m_document == document)
        setPage(pageBefore);
}

void VellixQuickLinkModel::classBegin()
{
    m_complete = false;
}

void VellixQuickLinkModel::componentComplete()
{
    m_complete = true;
}

void VellixQuickLinkModel::documentDestroyed()
{
    // The core document, the QML document's child, still exists here: detach now,
    // before it goes.
    VellixLinkModel::setDocument(nullptr);
}

#include "moc_vellixquicklinkmodel_p.cpp"
