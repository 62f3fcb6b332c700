// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKDOCUMENTHOLDER_P_H
#define VELLIXQUICKDOCUMENTHOLDER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library.
//

#include "vellixquickglobal_p.h"
#include "vellixquickdocument_p.h"

#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>

#include <functional>

// The PdfDocument of a QML type that shows one, guarded. Without a document, and
// when the document is destroyed, the type is told through one hook, while the
// core document (the PdfDocument's child) still exists: it lets go of it there,
// so that nothing reaches it once it is gone.
class VellixQuickDocumentHolder
{
    Q_DISABLE_COPY_MOVE(VellixQuickDocumentHolder)

public:
    // The hook runs on the owner's thread, after the holder has dropped the
    // connections kept for the document.
    VellixQuickDocumentHolder(QObject *owner, std::function<void()> destroyed);
    ~VellixQuickDocumentHolder();

    VellixQuickDocument *document() const { return m_document.data(); }
    VellixDocument *coreDocument() const { return m_document ? m_document->document() : nullptr; }

    // False, and nothing done, when it is the current one. Otherwise the
    // connections kept for the previous document are dropped.
    bool set(VellixQuickDocument *document);
    // A connection to the document or its core document, dropped with it.
    void keep(const QMetaObject::Connection &connection);

private:
    void dropConnections();

    QObject *const m_owner;
    const std::function<void()> m_destroyed;
    QPointer<VellixQuickDocument> m_document;
    QMetaObject::Connection m_destroyedConnection;
    QList<QMetaObject::Connection> m_connections;
};

#endif // VELLIXQUICKDOCUMENTHOLDER_P_H
