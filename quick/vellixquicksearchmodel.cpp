// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquicksearchmodel_p.h"

#include <vellixsearchmodel_p.h>

#include <QtCore/qcoreevent.h>
#include <QtCore/qloggingcategory.h>

Q_LOGGING_CATEGORY(lcQuickSearch, "vellix.search", QtWarningMsg)

VellixQuickSearchModel::VellixQuickSearchModel(QObject *parent)
    : VellixSearchModel(parent),
      // The core document still exists here: detach before it goes, so that no
      // search step reaches it.
      m_document(this, [this] { VellixSearchModel::setDocument(nullptr); })
{
    // A new search string, a new document or a changed page count all reset the
    // model; rows arrive as the pages are searched. Whatever shows the previous
    // results must read again after each.
    connect(this, &QAbstractItemModel::modelReset,
            this, &VellixQuickSearchModel::scheduleResultsNotification);
    connect(this, &QAbstractItemModel::rowsInserted,
            this, &VellixQuickSearchModel::scheduleResultsNotification);
}

VellixQuickSearchModel::~VellixQuickSearchModel() = default;

VellixQuickDocument *VellixQuickSearchModel::document() const
{
    return m_document.document();
}

void VellixQuickSearchModel::setDocument(VellixQuickDocument *document)
{
    if (!m_document.set(document))
        return;
    // The core model resets and tells the property.
    VellixSearchModel::setDocument(document ? document->document() : nullptr);
}

void VellixQuickSearchModel::setCurrentPage(int page)
{
    if (page == m_currentPage || !VellixSearchModel::document())
        return;
    const int pages = VellixSearchModel::document()->pageCount();
    if (page < 0)
        page = pages - 1;
    else if (page >= pages)
        page = 0;
    m_currentPage = page;
    Q_EMIT currentPageChanged();
    onResultsChanged();
    // The rectangle, too, is there only while its result is on the current page.
    Q_EMIT currentResultBoundingRectChanged();
}

void VellixQuickSearchModel::setCurrentResult(int index)
{
    if (index == m_currentResult)
        return;
    stopSeek();
    const int results = count();
    // Past either end of the results found so far, or one step from the current
    // result: the hit next to it in the document, which pages not searched yet may
    // hold. Any other row is taken as it is.
    if (index >= results)
        startSeek(true, results - 1);
    else if (index < 0)
        startSeek(false, results > 0 ? 0 : -1);
    else if (m_currentResult >= 0 && m_currentResult < results && index == m_currentResult + 1)
        startSeek(true, m_currentResult);
    else if (m_currentResult >= 0 && m_currentResult < results && index == m_currentResult - 1)
        startSeek(false, m_currentResult);
    else
        selectResult(index);
}

void VellixQuickSearchModel::selectResult(int index)
{
    const int oldResult = m_currentResult;
    const int oldPage = m_currentPage;
    const VellixLink link = index >= 0 && index < count() ? resultAtIndex(index) : VellixLink();
    if (!link.isValid()) {
        qWarning() << "failed to find result" << index << "in range 0 ->" << count();
        return;
    }
    setCurrentPage(link.page());
    m_currentResult = index;
    Q_EMIT currentResultChanged();
    Q_EMIT currentResultLinkChanged();
    Q_EMIT currentResultBoundingPolygonsChanged();
    Q_EMIT currentResultBoundingRectChanged();
    qCDebug(lcQuickSearch) << "currentResult was" << oldResult << "requested" << index << "on page"
                           << oldPage << "->" << m_currentResult << "on page" << m_currentPage;
}

void VellixQuickSearchModel::startSeek(bool forward, int fromRow)
{
    auto *d = VellixSearchModelPrivate::get(this);
    m_seek = Seek();
    m_seek.forward = forward;
    m_seek.generation = d->generation;
    const VellixLink from = fromRow >= 0 ? resultAtIndex(fromRow) : VellixLink();
    if (from.isValid()) {
        m_seek.originPage = from.page();
        m_seek.originIndex = fromRow - d->rowsBefore(from.page());
    } else {
        m_seek.originPage = forward ? -1 : d->pageSlots();
    }
    // Everything needed may be known already: then the step is taken at once.
    if (!advanceSeek())
        m_seekTimer.start(0, this);
}

bool VellixQuickSearchModel::advanceSeek()
{
    auto *d = VellixSearchModelPrivate::get(this);
    if (d->generation != m_seek.generation) {
        // The results were reset: the hit stepped from is gone.
        stopSeek();
        return true;
    }
    const int pages = d->pageSlots();
    const int origin = m_seek.originPage;

    // Further hits on the page stepped from come first.
    if (!m_seek.visited && origin >= 0 && origin < pages) {
        const int next = m_seek.originIndex + (m_seek.forward ? 1 : -1);
        if (next >= 0 && next < d->hitsOnPage(origin)) {
            stopSeek();
            selectResult(d->rowsBefore(origin) + next);
            return true;
        }
    }

    bool searched = false;
    while (m_seek.visited < pages) {
        const int step = m_seek.visited + 1;
        int page = m_seek.forward ? origin + step : origin - step;
        page = ((page % pages) + pages) % pages;
        if (!d->isPageSearched(page)) {
            if (searched)
                return false;
            searched = true;
            updatePage(page);
            if (d->generation != m_seek.generation) {
                stopSeek();
                return true;
            }
        }
        ++m_seek.visited;
        // A page that could not be searched counts as one without hits.
        const int hits = d->isPageSearched(page) ? d->hitsOnPage(page) : 0;
        if (hits > 0) {
            const bool forward = m_seek.forward;
            stopSeek();
            selectResult(d->rowsBefore(page) + (forward ? 0 : hits - 1));
            return true;
        }
    }

    // No hit anywhere in the document: warns as a row that is not there.
    const bool forward = m_seek.forward;
    stopSeek();
    selectResult(forward ? 0 : count() - 1);
    return true;
}

void VellixQuickSearchModel::stopSeek()
{
    m_seekTimer.stop();
    m_seek = Seek();
}

void VellixQuickSearchModel::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_seekTimer.timerId()) {
        VellixSearchModel::timerEvent(event);
        return;
    }
    if (advanceSeek())
        m_seekTimer.stop();
}

VellixLink VellixQuickSearchModel::currentResultLink() const
{
    // Only a row already found: searching for one further on could take every page
    // of the document. The timer's search finds it in time, and tells.
    if (m_currentResult < 0 || m_currentResult >= count())
        return VellixLink();
    return resultAtIndex(m_currentResult);
}

QList<QPolygonF> VellixQuickSearchModel::currentPageBoundingPolygons() const
{
    // Searching the page on demand changes the results, not what the model means.
    return const_cast<VellixQuickSearchModel *>(this)->boundingPolygonsOnPage(m_currentPage);
}

QList<QPolygonF> VellixQuickSearchModel::currentResultBoundingPolygons() const
{
    QList<QPolygonF> polygons;
    const VellixLink link = currentResultLink();
    if (link.page() != m_currentPage)
        return polygons;
    const QList<QRectF> rects = link.rectangles();
    polygons.reserve(rects.size());
    for (const QRectF &rect : rects)
        polygons.append(QPolygonF(rect));
    return polygons;
}

QRectF VellixQuickSearchModel::currentResultBoundingRect() const
{
    QRectF bounds;
    const VellixLink link = currentResultLink();
    if (link.page() != m_currentPage)
        return bounds;
    const QList<QRectF> rects = link.rectangles();
    for (qsizetype i = 0; i < rects.size(); ++i)
        bounds = i == 0 ? rects.at(i) : bounds.united(rects.at(i));
    return bounds;
}

QList<QPolygonF> VellixQuickSearchModel::boundingPolygonsOnPage(int page)
{
    QList<QPolygonF> polygons;
    const VellixDocument *core = VellixSearchModel::document();
    if (!core || searchString().isEmpty() || page < 0 || page >= core->pageCount())
        return polygons;
    updatePage(page);
    const QList<VellixLink> results = resultsOnPage(page);
    for (const VellixLink &result : results) {
        const QList<QRectF> rects = result.rectangles();
        for (const QRectF &rect : rects)
            polygons.append(QPolygonF(rect));
    }
    return polygons;
}

void VellixQuickSearchModel::onResultsChanged()
{
    Q_EMIT currentPageBoundingPolygonsChanged();
    Q_EMIT currentResultBoundingPolygonsChanged();
}

void VellixQuickSearchModel::scheduleResultsNotification()
{
    // Reading the properties searches pages on demand, which inserts rows. Told at
    // once, a binding would hear of its own read while it reads, and views that
    // hear of the reset after this model would get rows before the reset. So
    // what changed in one pass of the event loop is told once, afterwards.
    if (m_resultsNotificationPending)
        return;
    m_resultsNotificationPending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_resultsNotificationPending = false;
        resultsArrived();
    }, Qt::QueuedConnection);
}

void VellixQuickSearchModel::resultsArrived()
{
    onResultsChanged();
    Q_EMIT currentResultLinkChanged();
    Q_EMIT currentResultBoundingRectChanged();
}

#include "moc_vellixquicksearchmodel_p.cpp"
