// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXLINK_P_H
#define VELLIXLINK_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the classes that
// build links: the link model, the search model and the page navigator.
//

#include "vellixlink.h"

class VellixLinkPrivate : public QSharedData
{
public:
    VellixLinkPrivate() = default;
    VellixLinkPrivate(int page, QPointF location, qreal zoom)
        : page(page), location(location), zoom(zoom)
    {
    }

    int page = -1;
    QPointF location;
    qreal zoom = 1;
    QString contextBefore;
    QString contextAfter;
    QUrl url;
    QList<QRectF> rects;
};

#endif // VELLIXLINK_P_H
