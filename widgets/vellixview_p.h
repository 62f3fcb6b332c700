// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXVIEW_P_H
#define VELLIXVIEW_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixview.h"

#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixsearchmodel.h>

#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qpointer.h>
#include <QtCore/qrect.h>
#include <QtGui/qimage.h>
#include <QtGui/qtransform.h>

class VellixPageNavigator;
class VellixPageRenderer;

struct PageGeometry
{
    QRect rect;
    double scale = 0;
};

struct DocumentLayout
{
    QSize documentSize = QSize(-1, -1);
    // Ordered, so that every walk over the pages goes top to bottom.
    QMap<int, PageGeometry> pageGeometries;
};

struct PageImage
{
    QImage image;
    // The device-pixel size it was asked for; a null image still answers it.
    QSize requestedSize;
};

// Exported for the tests, which drive the cache and the layout directly.
class VELLIX_WIDGETS_EXPORT VellixViewPrivate
{
    Q_DECLARE_PUBLIC(VellixView)

public:
    explicit VellixViewPrivate(VellixView *q);

    static VellixViewPrivate *get(VellixView *view) { return view->d_func(); }

    void setUp();
    DocumentLayout layoutPages(int fitWidth) const;
    void refreshLayout();
    void dropPageImages();
    void relayout();
    void relayoutKeepingPlace(VellixView::PageMode previousMode);
    void onDocumentStatusChanged();
    void adjustScrollBars();
    void syncViewport();
    void applyViewport(const QRect &rect);
    void probeCurrentPage();
    void onNavigatorPageChanged(int page);
    double pageTop(int page) const;
    bool isPageVisible(int page) const;
    QSize wantedImageSize(const QRect &pageRect) const;
    bool hitTest(int page, const PageGeometry &geometry, QPointF viewportPosition, QPointF *pagePoint,
                 VellixLink *link);
    void storePageImage(int page, QSize requestedSize, const QImage &image);
    void evictPageImagesOverBudget();
    // The zoom a page is shown at: the factor, or what a fit mode made of it.
    double shownZoom(int page) const;
    QTransform pageToScreenTransform(int page) const;

    VellixView *q_ptr;
    QPointer<VellixDocument> document;
    QPointer<VellixSearchModel> searchModel;
    VellixPageNavigator *pageNavigator = nullptr;
    VellixPageRenderer *pageRenderer = nullptr;
    // Only for finding the link under the mouse.
    VellixLinkModel linkModel;

    VellixView::PageMode pageMode = VellixView::PageMode::SinglePage;
    VellixView::ZoomMode zoomMode = VellixView::ZoomMode::Custom;
    double zoomFactor = 1.0;
    int currentSearchResultIndex = -1;
    int pageSpacing = 3;
    QMargins documentMargins = QMargins(6, 6, 6, 6);

    bool suppressPageScroll = false;
    // While a zoom puts the current page back in place, scrolling does not
    // move the navigator.
    bool keepingPlace = false;
    // The page the view last scrolled to for the navigator; the probe leaves
    // the navigator alone while the view still shows that page as it scrolled
    // to it. -1 when none.
    int jumpedPage = -1;
    QMetaObject::Connection documentStatusConnection;

    QRect viewportRect;
    QHash<int, PageImage> pageImages;
    QList<int> pageImageLru;
    int pageImageCacheLimit = 20;
    // Bytes of images of pages off screen, at most; pages on screen keep
    // theirs whatever their size.
    qint64 pageImageCacheBudget = qint64(256) << 20;
    DocumentLayout layout;
    double screenResolution = 96.0 / 72.0;
};

#endif // VELLIXVIEW_P_H
