// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquickbookmarkmodel_p.h"

VellixQuickBookmarkModel::VellixQuickBookmarkModel(QObject *parent)
    : VellixBookmarkModel(parent)
{
}

VellixQuickBookmarkModel::~VellixQuickBookmarkModel() = default;

VellixQuickDocument *VellixQuickBookmarkModel::document() const
{
    return m_document.data();
}

void VellixQuickBookmarkModel::setDocument(VellixQuickDocument *document)
{
    if (document == m_document)
        return;
    disconnect(m_destroyedConnection);
    m_document = document;
    if (document) {
        m_destroyedConnection = connect(document, &QObject::destroyed,
                                        this, &VellixQuickBookmarkModel::documentDestroyed);
    }
    VellixBookmarkModel::setDocument(document ? document->document() : nullptr);
    // A receiver of the core model's signal may have set another document; that
    // call has told the property already.
    if (m_document == document)
        Q_EMIT documentChanged();
}

void VellixQuickBookmarkModel::documentDestroyed()
{
    // The core document, the QML document's child, still exists here.
    VellixBookmarkModel::setDocument(nullptr);
    Q_EMIT documentChanged();
}

#include "moc_vellixquickbookmarkmodel_p.cpp"
