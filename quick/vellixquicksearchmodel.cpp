// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquicksearchmodel_p.h"

#include <QtCore/qloggingcategory.h>

Q_LOGGING_CATEGORY(lcQuickSearch, "vellix.search", QtWarningMsg)

VellixQuickSearchModel::VellixQuickSearchModel(QObject *parent)
    : VellixSearchModel(parent)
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
    return m_document.data();
}

void VellixQuickSearchModel::setDocument(VellixQuickDocument *document)
{
    if (document == m_document)
        return;
    disconnect(m_destroyedConnection);
    m_document = document;
    if (document) {
        m_destroyedConnection = connect(document, &QObject::destroyed,
                                        this, &VellixQuickSearchModel::documentDestroyed);
    }
    // The core model resets and tells the property.
    VellixSearchModel::setDocument(document ? document->document() : nullptr);
}

void VellixQuickSearchModel::documentDestroyed()
{
    // The core document, the QML document's child, still exists here: detach
    // before it goes, so that no search step reaches it.
    VellixSearchModel::setDocument(nullptr);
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
    const int oldResult = m_currentResult;
    const int oldPage = m_currentPage;
    const int results = count();
    if (index < 0)
        index = results - 1;
    else if (index >= results)
        index = 0;

    const VellixLink link = resultAtIndex(index);
    if (!link.isValid()) {
        qWarning() << "failed to find result" << index << "in range 0 ->" << results;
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
