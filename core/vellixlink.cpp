// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixlink.h"
#include "vellixlink_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtGui/qguiapplication.h>

// Gives the link value its behaviour: constructors start from one reference-counted data block,
// copies share it, and the accessors read it or fall back to fixed answers when there is none. The
// text form is built from those accessors, and the clipboard takes that text. Nothing here
// detaches the data, so a write through one link would show in its copies.
VellixLink::VellixLink()
    : VellixLink(new VellixLinkPrivate)
{
}

// Takes ownership of d through its reference count. A builder may go on filling d through its own
// pointer while a link still holds it.
VellixLink::VellixLink(VellixLinkPrivate *d)
    : d(d)
{
}

// A search hit: it leads to where its first rectangle starts, at the viewer's current zoom.
VellixLink::VellixLink(int page, QList<QRectF> &&rectangles, QString &&contextBefore,
                       QString &&contextAfter)
    : VellixLink(new VellixLinkPrivate(page, rectangles.isEmpty() ? QPointF()
                                                                  : rectangles.constFirst().topLeft(),
                                       0))
{
    d->contextBefore = std::move(contextBefore);
    d->contextAfter = std::move(contextAfter);
    // Moved only now: the delegated constructor has already read the first corner, so a first
    // rectangle starting at (10, 20) gives location (10, 20).
    d->rects = std::move(rectangles);
}

// Defaulted here, where VellixLinkPrivate is complete, because the shared pointer must be able to
// count and delete it.
VellixLink::VellixLink(const VellixLink &other) noexcept = default;
VellixLink::VellixLink(VellixLink &&other) noexcept = default;
VellixLink &VellixLink::operator=(const VellixLink &other) noexcept = default;
VellixLink::~VellixLink() = default;

// The accessors also answer for a moved-from value, which holds no data.
bool VellixLink::isValid() const
{
    return page() >= 0;
}

int VellixLink::page() const
{
    return d ? d->page : -1;
}

QPointF VellixLink::location() const
{
    return d ? d->location : QPointF();
}

qreal VellixLink::zoom() const
{
    return d ? d->zoom : 1;
}

QUrl VellixLink::url() const
{
    return d ? d->url : QUrl();
}

QString VellixLink::contextBefore() const
{
    return d ? d->contextBefore : QString();
}

QString VellixLink::contextAfter() const
{
    return d ? d->contextAfter : QString();
}

QList<QRectF> VellixLink::rectangles() const
{
    return d ? d->rects : QList<QRectF>();
}

QString VellixLink::toString() const
{
    // Page index 0 at (10, 20.5) with zoom 0 reads "Page 1 location 10.0, 20.5 zoom 0" when
    // untranslated.
    if (page() >= 0) {
        const QPointF loc = location();
        return QCoreApplication::translate("VellixLinkModel", "Page %1 location %2, %3 zoom %4")
                .arg(QString::number(page() + 1), QString::number(loc.x(), 'f', 1),
                     QString::number(loc.y(), 'f', 1), QString::number(zoom(), 'f', 0));
    }
    return url().toString();
}

void VellixLink::copyToClipboard(QClipboard::Mode mode) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(toString(), mode);
}

#ifndef QT_NO_DEBUG_STREAM
QDebug operator<<(QDebug dbg, const VellixLink &link)
{
    QDebugStateSaver saver(dbg);
    dbg.nospace();
    dbg << "VellixLink(page=" << link.page()
        << " location=" << link.location()
        << " zoom=" << link.zoom()
        << " contextBefore=" << link.contextBefore()
        << " contextAfter=" << link.contextAfter()
        << " rects=" << link.rectangles()
        << ')';
    return dbg;
}
#endif

#include "moc_vellixlink.cpp"
