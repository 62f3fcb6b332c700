// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixpagenavigator.h"
#include "vellixpagenavigator_p.h"

#include <QtCore/qloggingcategory.h>
#include <QtCore/qscopedvaluerollback.h>
#include <QtCore/qstringlist.h>

// Keeps a linear history of places with a cursor into it, and tells views through signals when the
// current place changes. Both jump() overloads build a fresh entry and hand it to jumpTo(), which
// pushes it unless a back() or forward() is still reporting; those two only move the cursor, and
// update() rewrites the entry under it. The getters read through the cursor, so old values have to
// be taken before the history or the cursor changes. Directly connected slots run in the middle of
// these methods and may navigate again, so signal values are read afresh.
Q_LOGGING_CATEGORY(qLcNav, "vellix.pagenavigator", QtWarningMsg)

void VellixPageNavigatorPrivate::push(Entry entry)
{
    // With five places and the cursor at 1, this removes the 3 entries from index 2 on, and the
    // new place becomes index 2 and the last. With the cursor at the end, or an empty history,
    // there is nothing to drop.
    if (historyCursor >= 0 && historyCursor < history.size() - 1)
        history.remove(historyCursor + 1, history.size() - historyCursor - 1);
    history.append(std::move(entry));
    historyCursor = int(history.size()) - 1;
}

QString VellixPageNavigatorPrivate::historyPages() const
{
    // Used for the debug output only; places on pages 0, 3 and 7 give "0,3,7".
    QStringList pages;
    pages.reserve(history.size());
    for (const Entry &entry : history)
        pages.append(QString::number(entry->page));
    return pages.join(u',');
}

// The steps both jumps share once the new place is settled. Slots connected to
// the signals may jump again, so nothing here holds on to an entry across an emit.
bool VellixPageNavigatorPrivate::jumpTo(Entry entry)
{
    Q_Q(VellixPageNavigator);
    // The differences are taken before push(), since afterwards the getters would read the new
    // entry and find none.
    const bool zoomDiffers = !qFuzzyCompare(entry->zoom, q->currentZoom());
    const bool pageDiffers = entry->page != q->currentPage();
    const bool locationDiffers = entry->location != q->currentLocation();
    const int oldCursor = historyCursor;
    const qsizetype oldSize = history.size();

    // While back() or forward() report their move, a jump only reports.
    const bool pushing = !changing;
    // The move leaves entry null, so nothing below may read it; the flags and the getters serve
    // instead.
    if (pushing)
        push(std::move(entry));

    if (zoomDiffers)
        emit q->currentZoomChanged(q->currentZoom());
    if (pageDiffers)
        emit q->currentPageChanged(q->currentPage());
    if (locationDiffers)
        emit q->currentLocationChanged(q->currentLocation());

    // The outer back() or forward() emits jumped() and the availability signals itself. The false
    // result also keeps the callers from logging a push that did not happen.
    if (!pushing)
        return false;
    // The first jump after a reset takes the cursor from 0 to 1, so this reports true; going from
    // 1 to 2 changes nothing.
    if ((oldCursor > 0) != (historyCursor > 0))
        emit q->backAvailableChanged(q->backAvailable());
    // A jump from index 1 of five places had 1 < 4 and now has 2 < 2, so false is reported. A jump
    // from the last place stays silent.
    if ((oldCursor < oldSize - 1) != (historyCursor < history.size() - 1))
        emit q->forwardAvailableChanged(q->forwardAvailable());
    emit q->jumped(q->currentLink());
    return true;
}

VellixPageNavigator::VellixPageNavigator(QObject *parent)
    : QObject(parent), d_ptr(new VellixPageNavigatorPrivate(this))
{
    // Seeds the first place, so that the cursor is valid before anyone can call in.
    clear();
}

VellixPageNavigator::~VellixPageNavigator() = default;

VellixLink VellixPageNavigator::currentLink() const
{
    Q_D(const VellixPageNavigator);
    if (!d->cursorValid())
        return VellixLink();
    // Passes on the entry's own data instead of a copy, which is why update() has to detach before
    // it writes.
    return VellixLink(d->history.at(d->historyCursor).data());
}

int VellixPageNavigator::currentPage() const
{
    Q_D(const VellixPageNavigator);
    return d->cursorValid() ? d->history.at(d->historyCursor)->page : -1;
}

QPointF VellixPageNavigator::currentLocation() const
{
    Q_D(const VellixPageNavigator);
    return d->cursorValid() ? d->history.at(d->historyCursor)->location : QPointF();
}

qreal VellixPageNavigator::currentZoom() const
{
    Q_D(const VellixPageNavigator);
    return d->cursorValid() ? d->history.at(d->historyCursor)->zoom : 1;
}

bool VellixPageNavigator::backAvailable() const
{
    Q_D(const VellixPageNavigator);
    return d->historyCursor > 0;
}

bool VellixPageNavigator::forwardAvailable() const
{
    Q_D(const VellixPageNavigator);
    // The size is signed: for the still empty history in the constructor this is 0 < -1, which is
    // false.
    return d->historyCursor < d->history.size() - 1;
}

// Views bind to the current place and to back/forward, so what the reset changes is reported;
// it is no jump, so jumped() stays silent.
void VellixPageNavigator::clear()
{
    Q_D(VellixPageNavigator);
    // False only during construction, when the history is still empty and no signals are due.
    const bool hadPlaces = d->cursorValid();
    const int oldPage = currentPage();
    const QPointF oldLocation = currentLocation();
    const qreal oldZoom = currentZoom();
    const bool oldBack = backAvailable();
    const bool oldForward = forwardAvailable();

    d->history.clear();
    d->historyCursor = 0;
    d->history.append(VellixPageNavigatorPrivate::Entry(new VellixLinkPrivate(0, QPointF(), 1)));
    if (!hadPlaces)
        return; // constructing

    if (!qFuzzyCompare(oldZoom, currentZoom()))
        emit currentZoomChanged(currentZoom());
    if (oldPage != currentPage())
        emit currentPageChanged(currentPage());
    if (oldLocation != currentLocation())
        emit currentLocationChanged(currentLocation());
    // A lone place leaves neither direction available, so these two speak up only if there was one
    // before or a slot has navigated meanwhile.
    if (oldBack != backAvailable())
        emit backAvailableChanged(backAvailable());
    if (oldForward != forwardAvailable())
        emit forwardAvailableChanged(forwardAvailable());
}

void VellixPageNavigator::jump(VellixLink destination)
{
    Q_D(VellixPageNavigator);
    // The history keeps its own copy, so whatever else shares the link's data is left alone.
    const VellixLinkPrivate *source = destination.d.data();
    // A link without data still becomes a place, built from the default values.
    if (!d->jumpTo(VellixPageNavigatorPrivate::Entry(source ? new VellixLinkPrivate(*source)
                                                           : new VellixLinkPrivate))) {
        return;
    }
    // Debug output is off by default in this category, and the page list is then not even built.
    qCDebug(qLcNav) << "push: index" << d->historyCursor << destination
                    << "-> history" << d->historyPages();
}

void VellixPageNavigator::jump(int page, const QPointF &location, qreal zoom)
{
    Q_D(VellixPageNavigator);
    // A copy: the caller's point may change while the signals are out.
    const QPointF loc = location;
    if (page == currentPage() && loc == currentLocation() && zoom == currentZoom())
        return;
    // Filled in before jumpTo() compares: at zoom 1.5, a jump with zoom 0 stores 1.5 and emits no
    // currentZoomChanged().
    if (qAbs(zoom) <= 1e-12)
        zoom = currentZoom(); // zero stands for "keep the current zoom"
    if (!d->jumpTo(VellixPageNavigatorPrivate::Entry(new VellixLinkPrivate(page, loc, zoom))))
        return;
    qCDebug(qLcNav) << "push: index" << d->historyCursor << "page" << page << "@" << loc
                    << "zoom" << zoom << "-> history" << d->historyPages();
}

void VellixPageNavigator::update(int page, const QPointF &location, qreal zoom)
{
    Q_D(VellixPageNavigator);
    if (!d->cursorValid())
        return;
    const QPointF loc = location;
    const int oldPage = currentPage();
    const QPointF oldLocation = currentLocation();
    const qreal oldZoom = currentZoom();
    if (page == oldPage && zoom == oldZoom && loc == oldLocation)
        return;

    {
        // Links handed out earlier share the entry's data and must keep their place.
        VellixPageNavigatorPrivate::Entry &entry = d->history[d->historyCursor];
        // An explicitly shared pointer does not copy on write by itself. The reference ends with
        // this block, before a slot can change the list under it.
        entry.detach();
        entry->page = page;
        entry->location = loc;
        // Stored as given; unlike in jump(), 0 does not mean "keep the zoom" here.
        entry->zoom = zoom;
    }

    if (zoom != oldZoom)
        emit currentZoomChanged(currentZoom());
    if (page != oldPage)
        emit currentPageChanged(currentPage());
    if (loc != oldLocation)
        emit currentLocationChanged(currentLocation());
    qCDebug(qLcNav) << "update: index" << d->historyCursor << "page" << page << "@" << loc
                    << "zoom" << zoom << "-> history" << d->historyPages();
}

void VellixPageNavigator::forward()
{
    Q_D(VellixPageNavigator);
    if (d->historyCursor >= d->history.size() - 1)
        return;
    const QPointF oldLocation = currentLocation();
    const qreal oldZoom = currentZoom();
    // Leaving index 0 is the one step forward that makes back() available.
    const bool wasFirst = d->historyCursor == 0;
    {
        // Restored rather than cleared, so that a back() or forward() made from one
        // of the slots does not let later jumps from the outer move push.
        const QScopedValueRollback<bool> changing(d->changing, true);
        ++d->historyCursor;
        // Sent first here, whereas jumpTo() sends it last.
        emit jumped(currentLink());
        if (currentZoom() != oldZoom)
            emit currentZoomChanged(currentZoom());
        emit currentPageChanged(currentPage());
        if (currentLocation() != oldLocation)
            emit currentLocationChanged(currentLocation());
        if (wasFirst)
            emit backAvailableChanged(true);
        if (d->historyCursor == d->history.size() - 1)
            emit forwardAvailableChanged(false);
    }
    qCDebug(qLcNav) << "forward: index" << d->historyCursor << "page" << currentPage()
                    << "@" << currentLocation() << "zoom" << currentZoom();
}

void VellixPageNavigator::back()
{
    Q_D(VellixPageNavigator);
    if (d->historyCursor < 1)
        return;
    const QPointF oldLocation = currentLocation();
    const qreal oldZoom = currentZoom();
    const bool wasLast = d->historyCursor == d->history.size() - 1;
    {
        // Without this, a jump from a slot would push at the new cursor and drop the place just
        // left.
        const QScopedValueRollback<bool> changing(d->changing, true);
        --d->historyCursor;
        emit jumped(currentLink());
        if (currentZoom() != oldZoom)
            emit currentZoomChanged(currentZoom());
        emit currentPageChanged(currentPage());
        if (currentLocation() != oldLocation)
            emit currentLocationChanged(currentLocation());
        if (d->historyCursor == 0)
            emit backAvailableChanged(false);
        // With three places, going from index 2 to 1 reports only this; with two places, going
        // from 1 to 0 reports both directions.
        if (wasLast)
            emit forwardAvailableChanged(true);
    }
    qCDebug(qLcNav) << "back: index" << d->historyCursor << "page" << currentPage()
                    << "@" << currentLocation() << "zoom" << currentZoom();
}

#include "moc_vellixpagenavigator.cpp"
