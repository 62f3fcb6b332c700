// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXSELECTION_P_H
#define VELLIXSELECTION_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixselection.h"

class VellixSelectionPrivate : public QSharedData
{
public:
    VellixSelectionPrivate() = default;
    VellixSelectionPrivate(const QString &text, const QList<QPolygonF> &bounds, QRectF boundingRect,
                           int startIndex, int endIndex)
        : text(text), bounds(bounds), boundingRect(boundingRect),
          startIndex(startIndex), endIndex(endIndex)
    {
    }

    QString text;
    QList<QPolygonF> bounds;
    QRectF boundingRect;
    int startIndex = 0;
    int endIndex = 0;
};

#endif // VELLIXSELECTION_P_H
