// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixselection.h"
#include "vellixselection_p.h"

#include <QtGui/qguiapplication.h>

// Carries a stretch of text with its polygons, bounding rectangle and index range, handing them
// out through getters that fall back to empty values when there is no private object. The default
// and the value constructor both delegate to the one taking the private object, so its type
// registration runs for either.
VellixSelection::VellixSelection()
    : VellixSelection(new VellixSelectionPrivate)
{
}

VellixSelection::VellixSelection(const QString &text, const QList<QPolygonF> &bounds,
                                 QRectF boundingRect, int startIndex, int endIndex)
    : VellixSelection(new VellixSelectionPrivate(text, bounds, boundingRect, startIndex, endIndex))
{
}

VellixSelection::VellixSelection(VellixSelectionPrivate *d)
    : d(d)
{
    // QML and queued connections look the bounds' type up by name.
    qRegisterMetaType<QList<QPolygonF>>();
}

VellixSelection::~VellixSelection() = default;
VellixSelection::VellixSelection(const VellixSelection &other) = default;
VellixSelection::VellixSelection(VellixSelection &&other) noexcept = default;
VellixSelection &VellixSelection::operator=(const VellixSelection &other) = default;

bool VellixSelection::isValid() const
{
    // Bounds alone decide: text without polygons is still invalid.
    return d && !d->bounds.isEmpty();
}

QList<QPolygonF> VellixSelection::bounds() const
{
    return d ? d->bounds : QList<QPolygonF>();
}

QString VellixSelection::text() const
{
    return d ? d->text : QString();
}

QRectF VellixSelection::boundingRectangle() const
{
    return d ? d->boundingRect : QRectF();
}

int VellixSelection::startIndex() const
{
    // The fallback 0 can equally be a stored index; isValid() tells the two apart.
    return d ? d->startIndex : 0;
}

int VellixSelection::endIndex() const
{
    return d ? d->endIndex : 0;
}

void VellixSelection::copyToClipboard(QClipboard::Mode mode) const
{
    // Validity isn't checked, so an empty selection replaces the clipboard's text with an empty
    // string.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text(), mode);
}

#include "moc_vellixselection.cpp"
