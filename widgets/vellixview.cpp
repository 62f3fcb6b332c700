// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixview.h"
#include "vellixview_p.h"

#include <vellixdocument.h>
#include <vellixdocumentrenderoptions.h>
#include <vellixpagenavigator.h>
#include <vellixpagerenderer.h>
#include <vellixsearchmodel.h>

#include <QtCore/qloggingcategory.h>
#include <QtGui/qevent.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qpainter.h>
#include <QtGui/qscreen.h>
#include <QtWidgets/qscrollbar.h>
#include <QtWidgets/qstyle.h>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcViewLinks, "vellix.links", QtWarningMsg)

// The fill of every search hit and the outline of the current one.
static const QColor searchHighlightColors[2] = {
    QColor(QStringLiteral("#80B0C4DE")),
    QColor(Qt::cyan),
};

namespace {

// Page extents and positions stay far inside int, whatever the zoom.
constexpr double MaxExtent = 1 << 24;
constexpr qint64 MaxCoordinate = std::numeric_limits<int>::max() / 2;

// Rounds halves away from zero.
int nearest(double x)
{
    if (!std::isfinite(x))
        return 0;
    return int(std::round(qBound(-MaxExtent, x, MaxExtent)));
}

bool isUsableSize(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height())
        && size.width() > 0 && size.height() > 0;
}

} // namespace

VellixViewPrivate::VellixViewPrivate(VellixView *q)
    : q_ptr(q)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenResolution = screen->logicalDotsPerInch() / 72.0;
}

void VellixViewPrivate::setUp()
{
    Q_Q(VellixView);
    pageNavigator = new VellixPageNavigator(q);
    pageRenderer = new VellixPageRenderer(q);
    pageRenderer->setRenderMode(VellixPageRenderer::RenderMode::MultiThreaded);
}

// Fit modes scale pages to fitWidth; centring uses the viewport's width.
DocumentLayout VellixViewPrivate::layoutPages(int fitWidth) const
{
    DocumentLayout result;
    VellixDocument *doc = document.data();
    if (!doc || doc->status() != VellixDocument::Status::Ready)
        return result;

    int firstPage = 0;
    int endPage = doc->pageCount();
    if (pageMode == VellixView::PageMode::SinglePage) {
        firstPage = pageNavigator->currentPage();
        endPage = firstPage + 1;
    }

    const double r = screenResolution;
    const QMargins &m = documentMargins;
    const int availableWidth = fitWidth - m.left() - m.right();
    // A fitted page with its spacing fits between the top and bottom margins.
    const int availableHeight = viewportRect.height() - m.top() - m.bottom() - pageSpacing;

    int largestWidth = 0;
    for (int page = firstPage; page < endPage; ++page) {
        const QSizeF pointSize = doc->pagePointSize(page);
        PageGeometry geometry;
        int width = 0;
        int height = 0;
        if (zoomMode == VellixView::ZoomMode::Custom) {
            geometry.scale = zoomFactor;
            if (isUsableSize(pointSize)) {
                width = nearest(r * pointSize.width() * zoomFactor);
                height = nearest(r * pointSize.height() * zoomFactor);
            }
        } else {
            const int pw = nearest(r * pointSize.width());
            const int ph = nearest(r * pointSize.height());
            if (isUsableSize(pointSize) && pw > 0 && ph > 0) {
                if (zoomMode == VellixView::ZoomMode::FitToWidth) {
                    const double scale = double(availableWidth) / pw;
                    width = nearest(pw * scale);
                    height = nearest(ph * scale);
                    geometry.scale = scale;
                } else if (availableWidth > 0 && availableHeight > 0) {
                    const QSize fitted = QSize(pw, ph).scaled(QSize(availableWidth, availableHeight),
                                                              Qt::KeepAspectRatio);
                    width = fitted.width();
                    height = fitted.height();
                    geometry.scale = double(width) / pw;
                }
            }
        }
        // Unknown, degenerate or unfittable pages take no room and are never
        // painted, requested or hit.
        if (width <= 0 || height <= 0) {
            width = 0;
            height = 0;
            if (zoomMode != VellixView::ZoomMode::Custom)
                geometry.scale = 0;
        }
        geometry.rect = QRect(0, 0, width, height);
        largestWidth = qMax(largestWidth, width);
        result.pageGeometries.insert(page, geometry);
    }

    const int totalWidth = m.left() + largestWidth + m.right();
    const int centringWidth = qMax(totalWidth, viewportRect.width());
    qint64 y = m.top();
    for (auto it = result.pageGeometries.begin(); it != result.pageGeometries.end(); ++it) {
        QRect &rect = it->rect;
        rect.moveTo((centringWidth - rect.width()) / 2, int(y));
        y = qBound<qint64>(-MaxCoordinate, y + rect.height() + pageSpacing, MaxCoordinate);
    }
    result.documentSize = QSize(totalWidth, int(qBound<qint64>(-MaxCoordinate, y + m.bottom(),
                                                               MaxCoordinate)));
    return result;
}

void VellixViewPrivate::refreshLayout()
{
    Q_Q(VellixView);
    layout = layoutPages(viewportRect.width());

    // A fitted page may need the vertical scroll bar at full width and no
    // longer need it once the bar has taken its room; without the bar
    // showing, such a layout would show and hide the bar forever. Keep the
    // bar hidden and leave its room free instead.
    QScrollBar *bar = q->verticalScrollBar();
    if (zoomMode != VellixView::ZoomMode::Custom
            && q->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !bar->isVisibleTo(q)
            && !q->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar)
            && layout.documentSize.height() > q->viewport()->height()) {
        int barRoom = bar->sizeHint().width();
        if (q->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, q))
            barRoom += q->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, q);
        DocumentLayout narrower = layoutPages(viewportRect.width() - barRoom);
        if (narrower.documentSize.height() <= q->viewport()->height())
            layout = std::move(narrower);
    }
    adjustScrollBars();
}

void VellixViewPrivate::dropPageImages()
{
    Q_Q(VellixView);
    pageImages.clear();
    pageImageLru.clear();
    q->viewport()->update();
}

void VellixViewPrivate::relayout()
{
    refreshLayout();
    dropPageImages();
}

// In multi-page mode a new zoom, and a change to or from it, keeps the current
// page in view at the same place: the point of it under the probe line stays
// there, or its top, if the view still shows it as a jump left it. Otherwise
// the same scroll position would show a page far away. The layout at hand is
// still the one of previousMode.
void VellixViewPrivate::relayoutKeepingPlace(VellixView::PageMode previousMode)
{
    Q_Q(VellixView);
    const int page = pageNavigator->currentPage();
    const auto before = layout.pageGeometries.constFind(page);
    if ((pageMode != VellixView::PageMode::MultiPage && previousMode != VellixView::PageMode::MultiPage)
            || before == layout.pageGeometries.cend() || before->rect.isEmpty()) {
        relayout();
        return;
    }
    const QRect oldRect = before->rect;
    const QPointF anchor(0.5 * viewportRect.width(), 0.4 * viewportRect.height());
    const QPointF point = viewportRect.topLeft() + anchor - oldRect.topLeft();
    const QPointF fraction(point.x() / oldRect.width(), point.y() / oldRect.height());
    const bool atJump = jumpedPage == page
            && viewportRect.top() == qBound(q->verticalScrollBar()->minimum(), oldRect.top(),
                                            q->verticalScrollBar()->maximum());

    keepingPlace = true;
    relayout();
    const auto after = layout.pageGeometries.constFind(page);
    if (after != layout.pageGeometries.cend() && !after->rect.isEmpty()) {
        const QRect rect = after->rect;
        q->horizontalScrollBar()->setValue(nearest(rect.left() + fraction.x() * rect.width() - anchor.x()));
        q->verticalScrollBar()->setValue(atJump ? rect.top()
                                                : nearest(rect.top() + fraction.y() * rect.height() - anchor.y()));
    }
    keepingPlace = false;
    syncViewport();
    if (pageMode == VellixView::PageMode::MultiPage)
        probeCurrentPage();
}

void VellixViewPrivate::onDocumentStatusChanged()
{
    relayout();
}

void VellixViewPrivate::adjustScrollBars()
{
    Q_Q(VellixView);
    const QSize viewportSize = q->viewport()->size();
    const QSize documentSize = layout.documentSize;
    q->horizontalScrollBar()->setRange(0, documentSize.width() - viewportSize.width());
    q->horizontalScrollBar()->setPageStep(viewportSize.width());
    q->verticalScrollBar()->setRange(0, documentSize.height() - viewportSize.height());
    q->verticalScrollBar()->setPageStep(viewportSize.height());
}

void VellixViewPrivate::syncViewport()
{
    Q_Q(VellixView);
    applyViewport(QRect(q->horizontalScrollBar()->value(), q->verticalScrollBar()->value(),
                        q->viewport()->width(), q->viewport()->height()));
}

void VellixViewPrivate::applyViewport(const QRect &rect)
{
    if (rect == viewportRect)
        return;
    const QRect oldRect = viewportRect;
    viewportRect = rect;
    if (rect.size() != oldRect.size()) {
        refreshLayout();
        if (zoomMode != VellixView::ZoomMode::Custom)
            dropPageImages();
    }
    // Pages that left the screen are held to the budget again.
    evictPageImagesOverBudget();
    if (pageMode == VellixView::PageMode::MultiPage && !keepingPlace)
        probeCurrentPage();
}

void VellixViewPrivate::probeCurrentPage()
{
    Q_Q(VellixView);
    if (jumpedPage >= 0) {
        // Where a jump to that page would scroll now; the end of the document
        // may hold the page lower than its top.
        const int jumpTop = qBound(q->verticalScrollBar()->minimum(), int(pageTop(jumpedPage)),
                                   q->verticalScrollBar()->maximum());
        if (viewportRect.top() == jumpTop)
            return;
        jumpedPage = -1;
    }

    const int y = int(viewportRect.top() + 0.4 * viewportRect.height());
    const QRect strip(QPoint(viewportRect.left(), y), QPoint(viewportRect.right(), y + 1));
    int probePage = -1;
    for (auto it = layout.pageGeometries.cbegin(); it != layout.pageGeometries.cend(); ++it) {
        if (it->rect.intersects(strip)) {
            probePage = it.key();
            break;
        }
    }
    // Between pages or beside them the current page stays what it was.
    if (probePage < 0 || probePage == pageNavigator->currentPage())
        return;
    suppressPageScroll = true;
    pageNavigator->jump(probePage, QPointF(0, 0), zoomFactor);
    suppressPageScroll = false;
}

void VellixViewPrivate::onNavigatorPageChanged(int page)
{
    Q_Q(VellixView);
    if (suppressPageScroll)
        return;
    jumpedPage = page;
    q->verticalScrollBar()->setValue(int(pageTop(page)));
    if (pageMode == VellixView::PageMode::SinglePage)
        relayout();
}

double VellixViewPrivate::pageTop(int page) const
{
    const auto it = layout.pageGeometries.constFind(page);
    return it == layout.pageGeometries.cend() ? 0 : it->rect.top();
}

bool VellixViewPrivate::isPageVisible(int page) const
{
    const auto it = layout.pageGeometries.constFind(page);
    return it != layout.pageGeometries.cend() && it->rect.intersects(viewportRect);
}

QSize VellixViewPrivate::wantedImageSize(const QRect &pageRect) const
{
    Q_Q(const VellixView);
    const qreal dpr = q->viewport()->devicePixelRatioF();
    return QSize(nearest(pageRect.width() * dpr), nearest(pageRect.height() * dpr));
}

bool VellixViewPrivate::hitTest(int page, const PageGeometry &geometry, QPointF viewportPosition,
                                QPointF *pagePoint, VellixLink *link)
{
    const QPointF position = viewportPosition + viewportRect.topLeft();
    if (!geometry.rect.contains(QPoint(nearest(position.x()), nearest(position.y()))))
        return false;
    *pagePoint = pageToScreenTransform(page).inverted().map(position - geometry.rect.topLeft());
    linkModel.setPage(page);
    *link = linkModel.linkAt(*pagePoint);
    return true;
}

void VellixViewPrivate::storePageImage(int page, QSize requestedSize, const QImage &image)
{
    Q_Q(VellixView);
    const auto geometry = layout.pageGeometries.constFind(page);
    if (geometry != layout.pageGeometries.cend()) {
        // An answer to an older request must not replace the one paint wants.
        const QSize wanted = wantedImageSize(geometry->rect);
        const auto cached = pageImages.constFind(page);
        if (requestedSize != wanted && cached != pageImages.cend() && cached->requestedSize == wanted)
            return;
    }

    if (!pageImageLru.contains(page)) {
        // Oldest first, but never a page on screen: evicting one would only
        // have paint ask for it again.
        qsizetype i = 0;
        while (pageImageLru.size() > pageImageCacheLimit && i < pageImageLru.size()) {
            const int candidate = pageImageLru.at(i);
            if (isPageVisible(candidate)) {
                ++i;
                continue;
            }
            pageImageLru.removeAt(i);
            pageImages.remove(candidate);
        }
        pageImageLru.append(page);
    }
    pageImages.insert(page, PageImage{ image, requestedSize });
    evictPageImagesOverBudget();

    if (isPageVisible(page))
        q->viewport()->update(geometry->rect.translated(-viewportRect.topLeft()));
}

// At a high zoom a single page image takes hundreds of megabytes: pages off
// screen go, oldest first, until theirs fit in the budget.
void VellixViewPrivate::evictPageImagesOverBudget()
{
    qint64 offScreenBytes = 0;
    for (auto it = pageImages.cbegin(); it != pageImages.cend(); ++it) {
        if (!isPageVisible(it.key()))
            offScreenBytes += it->image.sizeInBytes();
    }
    // An image that alone is over the budget goes first, sparing the others.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; offScreenBytes > pageImageCacheBudget && i < pageImageLru.size();) {
            const int candidate = pageImageLru.at(i);
            const qint64 bytes = pageImages.value(candidate).image.sizeInBytes();
            if (isPageVisible(candidate) || (pass == 0 && bytes <= pageImageCacheBudget)) {
                ++i;
                continue;
            }
            offScreenBytes -= bytes;
            pageImages.remove(candidate);
            pageImageLru.removeAt(i);
        }
    }
}

double VellixViewPrivate::shownZoom(int page) const
{
    return zoomMode == VellixView::ZoomMode::Custom ? zoomFactor : layout.pageGeometries.value(page).scale;
}

QTransform VellixViewPrivate::pageToScreenTransform(int page) const
{
    const double s = screenResolution * shownZoom(page);
    return QTransform::fromScale(s, s);
}

VellixView::VellixView(QWidget *parent)
    : QAbstractScrollArea(parent), d_ptr(new VellixViewPrivate(this))
{
    Q_D(VellixView);
    d->setUp();

    connect(d->pageNavigator, &VellixPageNavigator::currentPageChanged, this,
            [d](int page) { d->onNavigatorPageChanged(page); });
    connect(d->pageRenderer, &VellixPageRenderer::pageRendered, this,
            [d](int page, QSize imageSize, const QImage &image) {
                d->storePageImage(page, imageSize, image);
            });

    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);

    // Moves without a button reach the view only through its viewport.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    d->syncViewport();
}

VellixView::~VellixView()
{
    Q_D(VellixView);
    // Children are destroyed after the private data and may still emit then
    // (a document that is a child of the view reports its closing).
    QObject::disconnect(d->documentStatusConnection);
    disconnect(d->pageNavigator, nullptr, this, nullptr);
    disconnect(d->pageRenderer, nullptr, this, nullptr);
    if (d->searchModel)
        d->searchModel->disconnect(this);
}

VellixDocument *VellixView::document() const
{
    Q_D(const VellixView);
    return d->document.data();
}

void VellixView::setDocument(VellixDocument *document)
{
    Q_D(VellixView);
    if (d->document.data() == document)
        return;
    if (d->document)
        QObject::disconnect(d->documentStatusConnection);
    d->document = document;
    emit documentChanged(document);
    if (document) {
        d->documentStatusConnection = connect(document, &VellixDocument::statusChanged, this,
                                              [d] { d->onDocumentStatusChanged(); });
    }
    d->pageRenderer->setDocument(document);
    d->linkModel.setDocument(document);
    d->onDocumentStatusChanged();
}

VellixSearchModel *VellixView::searchModel() const
{
    Q_D(const VellixView);
    return d->searchModel.data();
}

void VellixView::setSearchModel(VellixSearchModel *searchModel)
{
    Q_D(VellixView);
    if (d->searchModel.data() == searchModel)
        return;
    if (d->searchModel)
        d->searchModel->disconnect(this);
    d->searchModel = searchModel;
    emit searchModelChanged(searchModel);
    if (searchModel) {
        // Hits come and go with resets and with every page searched, not
        // only with changed rows.
        const auto repaint = [this] { viewport()->update(); };
        connect(searchModel, &QAbstractItemModel::dataChanged, this, repaint);
        connect(searchModel, &QAbstractItemModel::modelReset, this, repaint);
        connect(searchModel, &QAbstractItemModel::rowsInserted, this, repaint);
        connect(searchModel, &QAbstractItemModel::rowsRemoved, this, repaint);
        connect(searchModel, &QAbstractItemModel::layoutChanged, this, repaint);
        connect(searchModel, &QObject::destroyed, this, repaint);
    }
    setCurrentSearchResultIndex(-1);
}

VellixPageNavigator *VellixView::pageNavigator() const
{
    Q_D(const VellixView);
    return d->pageNavigator;
}

VellixView::PageMode VellixView::pageMode() const
{
    Q_D(const VellixView);
    return d->pageMode;
}

void VellixView::setPageMode(PageMode mode)
{
    Q_D(VellixView);
    if (d->pageMode == mode)
        return;
    const PageMode previousMode = d->pageMode;
    d->pageMode = mode;
    d->relayoutKeepingPlace(previousMode);
    emit pageModeChanged(d->pageMode);
}

VellixView::ZoomMode VellixView::zoomMode() const
{
    Q_D(const VellixView);
    return d->zoomMode;
}

void VellixView::setZoomMode(ZoomMode mode)
{
    Q_D(VellixView);
    if (d->zoomMode == mode)
        return;
    d->zoomMode = mode;
    d->relayoutKeepingPlace(d->pageMode);
    emit zoomModeChanged(d->zoomMode);
}

double VellixView::zoomFactor() const
{
    Q_D(const VellixView);
    return d->zoomFactor;
}

void VellixView::setZoomFactor(double factor)
{
    Q_D(VellixView);
    // Such a factor would lay every page out at nothing or at no defined size.
    if (!std::isfinite(factor) || factor <= 0)
        return;
    if (d->zoomFactor == factor)
        return;
    d->zoomFactor = factor;
    d->relayoutKeepingPlace(d->pageMode);
    emit zoomFactorChanged(d->zoomFactor);
}

int VellixView::pageSpacing() const
{
    Q_D(const VellixView);
    return d->pageSpacing;
}

void VellixView::setPageSpacing(int spacing)
{
    Q_D(VellixView);
    if (d->pageSpacing == spacing)
        return;
    d->pageSpacing = spacing;
    d->relayout();
    emit pageSpacingChanged(d->pageSpacing);
}

QMargins VellixView::documentMargins() const
{
    Q_D(const VellixView);
    return d->documentMargins;
}

void VellixView::setDocumentMargins(QMargins margins)
{
    Q_D(VellixView);
    if (d->documentMargins == margins)
        return;
    d->documentMargins = margins;
    d->relayout();
    emit documentMarginsChanged(d->documentMargins);
}

int VellixView::currentSearchResultIndex() const
{
    Q_D(const VellixView);
    return d->currentSearchResultIndex;
}

void VellixView::setCurrentSearchResultIndex(int currentResult)
{
    Q_D(VellixView);
    if (d->currentSearchResultIndex == currentResult)
        return;
    d->currentSearchResultIndex = currentResult;
    emit currentSearchResultIndexChanged(d->currentSearchResultIndex);
    viewport()->update();
}

void VellixView::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so that the release of this press comes to the view as well.
    Q_UNUSED(event);
}

void VellixView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_D(VellixView);
    if (!d->document)
        return;
    // Reading a page's links may end in a new layout; walk the one the click was on.
    const QMap<int, PageGeometry> geometries = d->layout.pageGeometries;
    for (auto it = geometries.cbegin(); it != geometries.cend(); ++it) {
        QPointF pagePoint;
        VellixLink link;
        if (!d->hitTest(it.key(), it.value(), event->position(), &pagePoint, &link))
            continue;
        if (link.isValid()) {
            qCDebug(lcViewLinks) << event << ": jumping to" << link;
            // A destination without a zoom keeps the one shown, and the history
            // records that one rather than whatever it held before.
            const qreal zoom = link.zoom() > 0 ? link.zoom() : d->shownZoom(it.key());
            d->pageNavigator->jump(link.page(), link.location(), zoom);
        }
        return;
    }
}

void VellixView::mouseMoveEvent(QMouseEvent *event)
{
    Q_D(VellixView);
    if (!d->document)
        return;
    const QMap<int, PageGeometry> geometries = d->layout.pageGeometries;
    for (auto it = geometries.cbegin(); it != geometries.cend(); ++it) {
        QPointF pagePoint;
        VellixLink link;
        if (!d->hitTest(it.key(), it.value(), event->position(), &pagePoint, &link))
            continue;
        if (link.isValid()) {
            setCursor(Qt::PointingHandCursor);
            qCDebug(lcViewLinks) << event->position() << ":" << pagePoint << "pt ->" << link;
        } else {
            setCursor(Qt::ArrowCursor);
        }
    }
}

void VellixView::paintEvent(QPaintEvent *event)
{
    Q_D(VellixView);
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    // A document destroyed elsewhere leaves nothing to draw.
    if (!d->document)
        return;
    painter.translate(-d->viewportRect.topLeft());

    // Asking for images and search hits can make the models announce changes, and
    // whoever hears of them may reload the document and so lay the view out again:
    // walk the layout this paint started with. A new layout schedules its own paint.
    const QMap<int, PageGeometry> geometries = d->layout.pageGeometries;
    for (auto it = geometries.cbegin(); it != geometries.cend(); ++it) {
        const int page = it.key();
        const QRect &rect = it->rect;
        if (!rect.intersects(d->viewportRect))
            continue;
        painter.fillRect(rect, Qt::white);
        const QSize wanted = d->wantedImageSize(rect);
        const auto cached = d->pageImages.constFind(page);
        if (cached != d->pageImages.cend() && !cached->image.isNull())
            painter.drawImage(rect, cached->image);
        // An image made for another size is shown until the right one comes.
        if (cached == d->pageImages.cend() || cached->requestedSize != wanted)
            d->pageRenderer->requestPage(page, wanted, VellixDocumentRenderOptions());

        VellixSearchModel *model = d->searchModel.data();
        if (!model)
            continue;
        const QTransform toScreen = d->pageToScreenTransform(page);
        const QList<VellixLink> hits = model->resultsOnPage(page);
        // A receiver of the new rows may have taken the model or the document away.
        model = d->searchModel.data();
        if (!model || !d->document)
            continue;
        for (const VellixLink &hit : hits) {
            const QList<QRectF> rects = hit.rectangles();
            for (const QRectF &r : rects)
                painter.fillRect(toScreen.mapRect(r).translated(rect.topLeft()), searchHighlightColors[0]);
        }
        const int current = d->currentSearchResultIndex;
        if (current >= 0 && current < model->rowCount(QModelIndex())) {
            const VellixLink hit = model->resultAtIndex(current);
            if (hit.page() == page) {
                painter.setPen(QPen(searchHighlightColors[1], 2.0, Qt::SolidLine, Qt::SquareCap,
                                    Qt::BevelJoin));
                painter.setBrush(Qt::NoBrush);
                const QList<QRectF> rects = hit.rectangles();
                for (const QRectF &r : rects)
                    painter.drawRect(toScreen.mapRect(r).translated(rect.topLeft()));
            }
        }
    }
}

void VellixView::resizeEvent(QResizeEvent *event)
{
    Q_D(VellixView);
    QAbstractScrollArea::resizeEvent(event);
    d->adjustScrollBars();
    d->syncViewport();
}

void VellixView::scrollContentsBy(int dx, int dy)
{
    Q_D(VellixView);
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    d->syncViewport();
}

#include "moc_vellixview.cpp"
