// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXLINKMODEL_P_H
#define VELLIXLINKMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixlinkmodel.h"

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qpointer.h>

class VellixLinkPrivate;

class VellixLinkModelPrivate
{
    Q_DECLARE_PUBLIC(VellixLinkModel)
public:
    explicit VellixLinkModelPrivate(VellixLinkModel *q);

    // Wraps a link's data while the link is still being filled in.
    static VellixLink link(VellixLinkPrivate *d) { return VellixLink(d); }

    void collectLinks();
    void onStatusChanged(VellixDocument::Status status);

    VellixLinkModel *q_ptr;
    QHash<int, QByteArray> roleNames;
    QPointer<VellixDocument> document;
    QList<VellixLink> links;
    int page = 0;

    QMetaObject::Connection documentDestroyed;
    // A rebuild asked for while the last one announces its reset runs right after it.
    bool announcing = false;
    bool rebuildAgain = false;
};

#endif // VELLIXLINKMODEL_P_H
