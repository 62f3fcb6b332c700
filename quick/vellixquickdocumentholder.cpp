// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixquickdocumentholder_p.h"

#include <utility>

VellixQuickDocumentHolder::VellixQuickDocumentHolder(QObject *owner,
                                                     std::function<void()> destroyed)
    : m_owner(owner), m_destroyed(std::move(destroyed))
{
}

VellixQuickDocumentHolder::~VellixQuickDocumentHolder()
{
    QObject::disconnect(m_destroyedConnection);
    dropConnections();
}

bool VellixQuickDocumentHolder::set(VellixQuickDocument *document)
{
    if (document == m_document)
        return false;
    QObject::disconnect(m_destroyedConnection);
    dropConnections();
    m_document = document;
    if (document) {
        // The guarded pointer is null by the time this runs.
        m_destroyedConnection = QObject::connect(document, &QObject::destroyed, m_owner, [this] {
            dropConnections();
            if (m_destroyed)
                m_destroyed();
        });
    }
    return true;
}

void VellixQuickDocumentHolder::keep(const QMetaObject::Connection &connection)
{
    if (connection)
        m_connections.append(connection);
}

void VellixQuickDocumentHolder::dropConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}
