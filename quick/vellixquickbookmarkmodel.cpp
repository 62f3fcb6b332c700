// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquickbookmarkmodel_p.h"

VellixQuickBookmarkModel::VellixQuickBookmarkModel(QObject *parent)
    : VellixBookmarkModel(parent),
      // The core document still exists here.
      m_document(this, [this] {
          VellixBookmarkModel::setDocument(nullptr);
          Q_EMIT documentChanged();
      })
{
}

VellixQuickBookmarkModel::~VellixQuickBookmarkModel() = default;

VellixQuickDocument *VellixQuickBookmarkModel::document() const
{
    return m_document.document();
}

void VellixQuickBookmarkModel::setDocument(VellixQuickDocument *document)
{
    if (!m_document.set(document))
        return;
    VellixBookmarkModel::setDocument(document ? document->document() : nullptr);
    // A receiver of the core model's signal may have set another document; that
    // call has told the property already.
    if (m_document.document() == document)
        Q_EMIT documentChanged();
}

#include "moc_vellixquickbookmarkmodel_p.cpp"
