// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquicklinkmodel_p.h"

VellixQuickLinkModel::VellixQuickLinkModel(QObject *parent)
    : VellixLinkModel(parent),
      // The core document still exists here: detach now, before it goes.
      m_document(this, [this] { VellixLinkModel::setDocument(nullptr); })
{
}

VellixQuickLinkModel::~VellixQuickLinkModel() = default;

VellixQuickDocument *VellixQuickLinkModel::document() const
{
    return m_document.document();
}

void VellixQuickLinkModel::setDocument(VellixQuickDocument *document)
{
    if (!m_document.set(document))
        return;
    // A new document starts at page 0; but QML sets the properties of a new model
    // in no particular order, and a page given beside the document must hold.
    const int pageBefore = page();
    // The core model empties itself without a document and tells the property.
    VellixLinkModel::setDocument(document ? document->document() : nullptr);
    if (!m_complete && page() != pageBefore && m_document.document() == document)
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

#include "moc_vellixquicklinkmodel_p.cpp"
