// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"
#include "vellixpagerenderer_p.h"
#include "vellixview_p.h"

#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixpagenavigator.h>
#include <vellixpagerenderer.h>
#include <vellixsearchmodel.h>
#include <vellixview.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>
#include <QtGui/qpainter.h>
#include <QtGui/qscreen.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qscrollbar.h>

#include <cmath>
#include <limits>
#include <memory>

using PageMode = VellixView::PageMode;
using ZoomMode = VellixView::ZoomMode;
using Status = VellixDocument::Status;

namespace {

constexpr QRgb White = 0xffffffff;
constexpr QRgb Red = 0xffff0000;

bool load(VellixDocument &doc, const char *fixture)
{
    return doc.load(fixturePath(QString::fromLatin1(fixture))) == VellixDocument::Error::None
        && doc.status() == Status::Ready;
}

// A view whose viewport is exactly `size`: no frame, and scroll bars that
// never take room (their ranges still tell the document size).
void prepare(VellixView &view, QSize size)
{
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(size);
}

bool showAndWait(VellixView &view)
{
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

QImage grabViewport(VellixView &view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour of the logical pixel at p, whatever the device pixel ratio.
QRgb pixel(const QImage &image, QPoint p)
{
    const qreal dpr = image.devicePixelRatio();
    return image.pixel(int(p.x() * dpr), int(p.y() * dpr));
}

QRgb background(const VellixView &view)
{
    return view.palette().color(QPalette::Dark).rgba();
}

void setScroll(VellixView &view, QPoint value)
{
    view.horizontalScrollBar()->setValue(value.x());
    view.verticalScrollBar()->setValue(value.y());
}

QPoint scrollValue(const VellixView &view)
{
    return QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
}

// The view's pixels, before any page image arrived: white exactly inside
// `pages` (document pixels), background everywhere else.
bool showsBlankPages(VellixView &view, const QList<QRect> &pages, QString *mismatch)
{
    const QImage image = grabViewport(view);
    const qreal dpr = image.devicePixelRatio();
    const QPoint offset = scrollValue(view);
    const QRgb bg = background(view);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPointF doc = QPointF(x / dpr, y / dpr) + offset;
            bool inPage = false;
            for (const QRect &page : pages) {
                inPage = inPage || (doc.x() >= page.left() && doc.x() < page.left() + page.width()
                                    && doc.y() >= page.top() && doc.y() < page.top() + page.height());
            }
            const QRgb want = inPage ? White : bg;
            if (image.pixel(x, y) != want) {
                *mismatch = QStringLiteral("device pixel (%1, %2), document point (%3, %4): %5 instead of %6")
                                .arg(x).arg(y).arg(doc.x()).arg(doc.y())
                                .arg(image.pixel(x, y), 8, 16).arg(want, 8, 16);
                return false;
            }
        }
    }
    return true;
}

int countPixels(const QImage &image, const QRect &logical, QRgb colour)
{
    const qreal dpr = image.devicePixelRatio();
    const QRect device(QPoint(int(logical.left() * dpr), int(logical.top() * dpr)),
                       QSize(int(logical.width() * dpr), int(logical.height() * dpr)));
    int n = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            if (image.rect().contains(x, y) && image.pixel(x, y) == colour)
                ++n;
        }
    }
    return n;
}

VellixViewPrivate *d(VellixView &view)
{
    return VellixViewPrivate::get(&view);
}

VellixPageRenderer *renderer(VellixView &view)
{
    return d(view)->pageRenderer;
}

// No request of the view is waiting or being rendered.
bool rendererIdle(VellixView &view)
{
    const VellixPageRendererPrivate *dr = VellixPageRendererPrivate::get(renderer(view));
    return dr->requests.isEmpty() && dr->inFlight.isEmpty();
}

// Page 0 of letter in view coordinates: its red box spans 72..272 x 192..292 points.
QRect letterRedBox(QRect page, double pixelsPerPoint)
{
    const QPointF topLeft = QPointF(72, 192) * pixelsPerPoint + page.topLeft();
    const QPointF bottomRight = QPointF(272, 292) * pixelsPerPoint + page.topLeft();
    return QRectF(topLeft, bottomRight).toAlignedRect();
}

// The viewport as it was last painted on screen, not painted anew.
QImage screenContent(VellixView &view)
{
    QWidget *window = view.window();
    const QPoint origin = view.viewport()->mapTo(window, QPoint(0, 0));
    QImage image = window->screen()->grabWindow(window->winId(), origin.x(), origin.y(),
                                               view.viewport()->width(), view.viewport()->height())
                           .toImage().convertToFormat(QImage::Format_ARGB32);
    return image;
}

// Logical rectangle of a hit in viewport coordinates.
QRect hitRect(const QRectF &points, const QRect &page, double pixelsPerPoint)
{
    return QRectF(points.topLeft() * pixelsPerPoint + page.topLeft(),
                  points.size() * pixelsPerPoint).toAlignedRect();
}

bool nearColour(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

int countNear(const QImage &image, const QRect &logical, QRgb colour, int tolerance)
{
    const qreal dpr = image.devicePixelRatio();
    const QRect device = QRect(QPoint(int(logical.left() * dpr), int(logical.top() * dpr)),
                               QSize(int(logical.width() * dpr), int(logical.height() * dpr)))
                                 .intersected(image.rect());
    int n = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x)
            n += nearColour(image.pixel(x, y), colour, tolerance) ? 1 : 0;
    }
    return n;
}

// Half-transparent light blue over white.
constexpr QRgb HitOverWhite = 0xffd7e1ee;
constexpr QRgb Cyan = 0xff00ffff;

} // namespace

class tst_VellixView : public QObject
{
    Q_OBJECT

private slots:
    void metaObjectInterface();
    void defaults();
    void setters_data();
    void setters();
    void invalidZoomFactorIsIgnored_data();
    void invalidZoomFactorIsIgnored();
    void setDocument();
    void layout_data();
    void layout();
    void fitModesSettleWithScrollBars_data();
    void fitModesSettleWithScrollBars();
    void probe_data();
    void probe();
    void probeKeepsPageWhenLayoutEmpties();
    void navigatorJump_data();
    void navigatorJump();
    void cacheEvictsOldestFirst();
    void cacheKeepsVisiblePages();
    void manyVisiblePagesSettle();
    void repaintOnlyForVisiblePages();
    void pagesAppearAfterRendering_data();
    void pagesAppearAfterRendering();
    void imagesDroppedOnRelayout_data();
    void imagesDroppedOnRelayout();
    void resizeKeepsImagesOnlyInCustomMode_data();
    void resizeKeepsImagesOnlyInCustomMode();
    void staleSizeIsRenderedAgain();
    void resultsOfEarlierDocumentDropped_data();
    void resultsOfEarlierDocumentDropped();
    void devicePixelRequests();
    void setSearchModel();
    void searchHighlights_data();
    void searchHighlights();
    void highlightsFollowTheModel();
    void documentReloadedWhilePainting();
    void linkCursor();
    void linkFollowing_data();
    void linkFollowing();
    void linksWithoutZoomKeepIt_data();
    void linksWithoutZoomKeepIt();
    void linkDebugMessages();
    void destructionOrders_data();
    void destructionOrders();
    void cacheStaysWithinBudget();
    void zoomKeepsPlace_data();
    void zoomKeepsPlace();
    void pageModeKeepsPlace_data();
    void pageModeKeepsPlace();
};

void tst_VellixView::metaObjectInterface()
{
    const QMetaObject &mo = VellixView::staticMetaObject;
    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    QCOMPARE(methods, QStringList({
        "documentChanged(VellixDocument*)",
        "pageModeChanged(VellixView::PageMode)",
        "zoomModeChanged(VellixView::ZoomMode)",
        "zoomFactorChanged(double)",
        "pageSpacingChanged(int)",
        "documentMarginsChanged(QMargins)",
        "searchModelChanged(VellixSearchModel*)",
        "currentSearchResultIndexChanged(int)",
        "setPageMode(VellixView::PageMode)",
        "setZoomMode(VellixView::ZoomMode)",
        "setZoomFactor(double)",
        "setCurrentSearchResultIndex(int)",
    }));

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        QVERIFY(p.isReadable() && p.isWritable() && p.hasNotifySignal());
        properties.append(QString::fromLatin1(p.name()));
    }
    QCOMPARE(properties, QStringList({ "document", "pageMode", "zoomMode", "zoomFactor", "pageSpacing",
                                       "documentMargins", "searchModel", "currentSearchResultIndex" }));

    QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 2);
    const QMetaEnum pageModes = mo.enumerator(mo.enumeratorOffset());
    QCOMPARE(pageModes.name(), "PageMode");
    QVERIFY(pageModes.isScoped());
    QCOMPARE(pageModes.keyToValue("SinglePage"), 0);
    QCOMPARE(pageModes.keyToValue("MultiPage"), 1);
    const QMetaEnum zoomModes = mo.enumerator(mo.enumeratorOffset() + 1);
    QCOMPARE(zoomModes.name(), "ZoomMode");
    QVERIFY(zoomModes.isScoped());
    QCOMPARE(zoomModes.keyToValue("Custom"), 0);
    QCOMPARE(zoomModes.keyToValue("FitToWidth"), 1);
    QCOMPARE(zoomModes.keyToValue("FitInView"), 2);
}

void tst_VellixView::defaults()
{
    VellixView view;
    QCOMPARE(view.pageMode(), PageMode::SinglePage);
    QCOMPARE(view.zoomMode(), ZoomMode::Custom);
    QCOMPARE(view.zoomFactor(), 1.0);
    QCOMPARE(view.pageSpacing(), 3);
    QCOMPARE(view.documentMargins(), QMargins(6, 6, 6, 6));
    QCOMPARE(view.currentSearchResultIndex(), -1);
    QCOMPARE(view.document(), nullptr);
    QCOMPARE(view.searchModel(), nullptr);
    QCOMPARE(view.horizontalScrollBar()->singleStep(), 20);
    QCOMPARE(view.verticalScrollBar()->singleStep(), 20);
    QVERIFY(view.viewport()->hasMouseTracking());

    QVERIFY(view.pageNavigator());
    QCOMPARE(view.pageNavigator()->parent(), &view);
    QCOMPARE(view.pageNavigator()->currentPage(), 0);
    QCOMPARE(renderer(view)->parent(), &view);
    QCOMPARE(renderer(view)->renderMode(), VellixPageRenderer::RenderMode::MultiThreaded);

    // Nothing laid out: both ranges collapse.
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
}

void tst_VellixView::setters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("relayouts");

    QTest::newRow("pageMode") << QByteArray("pageMode") << QVariant::fromValue(PageMode::MultiPage) << true;
    QTest::newRow("zoomMode") << QByteArray("zoomMode") << QVariant::fromValue(ZoomMode::FitInView) << true;
    QTest::newRow("zoomFactor") << QByteArray("zoomFactor") << QVariant(0.375) << true;
    QTest::newRow("pageSpacing") << QByteArray("pageSpacing") << QVariant(40) << true;
    QTest::newRow("documentMargins") << QByteArray("documentMargins")
                                     << QVariant::fromValue(QMargins(1, 20, 3, 40)) << true;
    // Not checked against the row count: the model may not have found the row yet.
    QTest::newRow("currentSearchResultIndex") << QByteArray("currentSearchResultIndex") << QVariant(7)
                                              << false;
}

void tst_VellixView::setters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, relayouts);

    VellixDocument doc;
    QVERIFY(load(doc, "a4-two"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setDocument(&doc);
    const int rangeBefore = view.verticalScrollBar()->maximum();

    SignalRecorder recorder(&view, SignalRecorder::SkipQObjectSignals);
    QVERIFY(view.setProperty(property, value));
    QCOMPARE(recorder.count(), 1);
    const QMetaProperty meta = view.metaObject()->property(view.metaObject()->indexOfProperty(property));
    QCOMPARE(recorder.records().at(0).name, meta.notifySignal().name());
    QCOMPARE(recorder.records().at(0).args.value(0), value);
    QCOMPARE(view.property(property), value);
    QCOMPARE(view.verticalScrollBar()->maximum() != rangeBefore, relayouts);

    recorder.clear();
    QVERIFY(view.setProperty(property, value));
    QCOMPARE(recorder.count(), 0);
}

void tst_VellixView::invalidZoomFactorIsIgnored_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -2.0;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    QTest::newRow("-infinite") << -std::numeric_limits<double>::infinity();
}

void tst_VellixView::invalidZoomFactorIsIgnored()
{
    QFETCH(double, factor);

    VellixDocument doc;
    QVERIFY(load(doc, "letter"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setDocument(&doc);
    view.setZoomFactor(0.5);
    const QPoint range(view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum());

    SignalRecorder recorder(&view, SignalRecorder::SkipQObjectSignals);
    view.setZoomFactor(factor);
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(view.zoomFactor(), 0.5);
    QCOMPARE(QPoint(view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum()), range);
}

void tst_VellixView::setDocument()
{
    VellixDocument letter;
    QVERIFY(load(letter, "letter"));
    VellixDocument loading;
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    SignalRecorder recorder(&view, SignalRecorder::SkipQObjectSignals);

    view.setDocument(&letter);
    view.setDocument(&letter);
    QCOMPARE(recorder.names(), QStringList({ "documentChanged" }));
    QCOMPARE(recorder.records().at(0).args.at(0).value<VellixDocument *>(), &letter);
    QCOMPARE(view.document(), &letter);
    QCOMPARE(renderer(view)->document(), &letter);
    QCOMPARE(view.verticalScrollBar()->maximum(), 6 + 1056 + 3 + 6 - 300);

    // Not Ready: nothing laid out until it is.
    view.setDocument(&loading);
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QVERIFY(load(loading, "a4-two"));
    QCOMPARE(view.verticalScrollBar()->maximum(), 6 + 1123 + 3 + 6 - 300);
    loading.close();
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);

    recorder.clear();
    view.setDocument(nullptr);
    QCOMPARE(recorder.names(), QStringList({ "documentChanged" }));
    QCOMPARE(recorder.records().at(0).args.at(0).value<VellixDocument *>(), nullptr);
    QCOMPARE(view.document(), nullptr);
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QString mismatch;
    QVERIFY2(showsBlankPages(view, {}, &mismatch), qPrintable(mismatch));
}

void tst_VellixView::layout_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<PageMode>("pageMode");
    QTest::addColumn<ZoomMode>("zoomMode");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("navigatorPage");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSize>("documentSize");
    QTest::addColumn<QList<QRect>>("pages");

    const QMargins m(6, 6, 6, 6);
    // At 96 dpi a point is 4/3 pixels; page sizes are rounded to whole pixels.
    QTest::newRow("custom, letter")
            << "letter" << PageMode::SinglePage << ZoomMode::Custom << 1.0 << m << 3 << 0
            << QSize(400, 300) << QSize(828, 1071) << QList<QRect>{ { 6, 6, 816, 1056 } };
    QTest::newRow("custom, unrounded a4")
            << "a4-two" << PageMode::SinglePage << ZoomMode::Custom << 1.0 << m << 3 << 0
            << QSize(400, 300) << QSize(806, 1138) << QList<QRect>{ { 6, 6, 794, 1123 } };
    QTest::newRow("custom, second page alone")
            << "mixed-sizes" << PageMode::SinglePage << ZoomMode::Custom << 0.5 << m << 3 << 1
            << QSize(300, 200) << QSize(573, 412) << QList<QRect>{ { 6, 6, 561, 397 } };
    QTest::newRow("fit to width, a4")
            << "a4-two" << PageMode::SinglePage << ZoomMode::FitToWidth << 1.0 << m << 3 << 0
            << QSize(400, 300) << QSize(400, 564) << QList<QRect>{ { 6, 6, 388, 549 } };
    // The fitted page and its spacing fit between the margins: nothing to scroll.
    QTest::newRow("fit in view, letter")
            << "letter" << PageMode::SinglePage << ZoomMode::FitInView << 1.0 << m << 3 << 0
            << QSize(400, 300) << QSize(232, 300) << QList<QRect>{ { 90, 6, 220, 285 } };
    QTest::newRow("fit in view, margins")
            << "letter" << PageMode::SinglePage << ZoomMode::FitInView << 1.0 << QMargins(10, 40, 30, 20)
            << 5 << 0 << QSize(400, 300) << QSize(221, 300) << QList<QRect>{ { 109, 40, 181, 235 } };
    // Centred in the wider of document and viewport, x truncated.
    QTest::newRow("multi, mixed sizes")
            << "mixed-sizes" << PageMode::MultiPage << ZoomMode::Custom << 0.25 << m << 3 << 0
            << QSize(300, 500) << QSize(293, 583)
            << QList<QRect>{ { 48, 6, 204, 264 }, { 9, 273, 281, 198 }, { 83, 474, 133, 100 } };
    QTest::newRow("multi, margins and spacing")
            << "mixed-sizes" << PageMode::MultiPage << ZoomMode::Custom << 0.25 << QMargins(20, 10, 5, 0)
            << 10 << 0 << QSize(300, 400) << QSize(306, 602)
            << QList<QRect>{ { 51, 10, 204, 264 }, { 12, 284, 281, 198 }, { 86, 492, 133, 100 } };
    QTest::newRow("multi, viewport narrower than pages")
            << "mixed-sizes" << PageMode::MultiPage << ZoomMode::Custom << 0.25 << m << 3 << 0
            << QSize(150, 500) << QSize(293, 583)
            << QList<QRect>{ { 44, 6, 204, 264 }, { 6, 273, 281, 198 }, { 80, 474, 133, 100 } };
    QTest::newRow("multi, fit in view")
            << "mixed-sizes" << PageMode::MultiPage << ZoomMode::FitInView << 1.0 << m << 3 << 0
            << QSize(400, 300) << QSize(400, 864)
            << QList<QRect>{ { 90, 6, 220, 285 }, { 6, 294, 388, 273 }, { 10, 570, 379, 285 } };
    QTest::newRow("multi, fit to width")
            << "mixed-sizes" << PageMode::MultiPage << ZoomMode::FitToWidth << 1.0 << m << 3 << 0
            << QSize(300, 400) << QSize(300, 813)
            << QList<QRect>{ { 6, 6, 288, 373 }, { 6, 382, 288, 203 }, { 6, 588, 288, 216 } };

    // A page of a fifth of a point takes no room in any zoom mode.
    QTest::newRow("tiny page, custom")
            << "tiny-page" << PageMode::MultiPage << ZoomMode::Custom << 0.25 << m << 3 << 0
            << QSize(300, 400) << QSize(216, 549)
            << QList<QRect>{ { 48, 6, 204, 264 }, { 48, 276, 204, 264 } };
    QTest::newRow("tiny page, fit to width")
            << "tiny-page" << PageMode::MultiPage << ZoomMode::FitToWidth << 1.0 << m << 3 << 0
            << QSize(300, 400) << QSize(300, 767)
            << QList<QRect>{ { 6, 6, 288, 373 }, { 6, 385, 288, 373 } };
    QTest::newRow("tiny page, fit in view")
            << "tiny-page" << PageMode::MultiPage << ZoomMode::FitInView << 1.0 << m << 3 << 0
            << QSize(300, 400) << QSize(300, 765)
            << QList<QRect>{ { 6, 6, 288, 372 }, { 6, 384, 288, 372 } };

    // The navigator may stand on a page the document does not have.
    for (ZoomMode mode : { ZoomMode::Custom, ZoomMode::FitToWidth, ZoomMode::FitInView }) {
        QTest::addRow("page past the end, %s", QMetaEnum::fromType<ZoomMode>().valueToKey(int(mode)))
                << "letter" << PageMode::SinglePage << mode << 1.0 << m << 3 << 4
                << QSize(300, 400) << QSize(12, 15) << QList<QRect>();
    }
    // Smaller than its margins: nothing can be fitted.
    QTest::newRow("viewport inside the margins")
            << "letter" << PageMode::SinglePage << ZoomMode::FitToWidth << 1.0 << QMargins(200, 6, 200, 6)
            << 3 << 0 << QSize(300, 400) << QSize(400, 15) << QList<QRect>();
}

void tst_VellixView::layout()
{
    QFETCH(QString, fixture);
    QFETCH(PageMode, pageMode);
    QFETCH(ZoomMode, zoomMode);
    QFETCH(double, zoom);
    QFETCH(QMargins, margins);
    QFETCH(int, spacing);
    QFETCH(int, navigatorPage);
    QFETCH(QSize, viewport);
    QFETCH(QSize, documentSize);
    QFETCH(QList<QRect>, pages);

    VellixDocument doc;
    QVERIFY(load(doc, fixture.toLatin1().constData()));
    VellixView view;
    prepare(view, viewport);
    QVERIFY(showAndWait(view));
    QCOMPARE(view.viewport()->size(), viewport);
    view.pageNavigator()->jump(navigatorPage, QPointF(), 0);

    view.setPageMode(pageMode);
    view.setZoomMode(zoomMode);
    view.setZoomFactor(zoom);
    view.setDocumentMargins(margins);
    view.setPageSpacing(spacing);
    // Grabbed before the event loop runs, so no page image can have come yet.
    view.setDocument(&doc);

    QCOMPARE(view.horizontalScrollBar()->maximum(), qMax(0, documentSize.width() - viewport.width()));
    QCOMPARE(view.verticalScrollBar()->maximum(), qMax(0, documentSize.height() - viewport.height()));
    QCOMPARE(view.horizontalScrollBar()->pageStep(), viewport.width());
    QCOMPARE(view.verticalScrollBar()->pageStep(), viewport.height());
    QString mismatch;
    QVERIFY2(showsBlankPages(view, pages, &mismatch), qPrintable(mismatch));

    // The rest of the document, at the far end of both ranges.
    setScroll(view, QPoint(view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum()));
    d(view)->dropPageImages();
    QVERIFY2(showsBlankPages(view, pages, &mismatch), qPrintable(mismatch));
}

void tst_VellixView::fitModesSettleWithScrollBars_data()
{
    QTest::addColumn<ZoomMode>("zoomMode");
    QTest::addColumn<PageMode>("pageMode");
    QTest::newRow("fit to width, single") << ZoomMode::FitToWidth << PageMode::SinglePage;
    QTest::newRow("fit to width, multi") << ZoomMode::FitToWidth << PageMode::MultiPage;
    QTest::newRow("fit in view, single") << ZoomMode::FitInView << PageMode::SinglePage;
}

// A fitted page whose height needs the vertical scroll bar only while the bar
// is hidden must not make the bar come and go for ever.
void tst_VellixView::fitModesSettleWithScrollBars()
{
    QFETCH(ZoomMode, zoomMode);
    QFETCH(PageMode, pageMode);

    VellixDocument doc;
    QVERIFY(load(doc, "letter"));
    VellixView view;
    view.setZoomMode(zoomMode);
    view.setPageMode(pageMode);
    view.setDocument(&doc);
    view.resize(400, 300);
    QVERIFY(showAndWait(view));

    QElapsedTimer timer;
    timer.start();
    for (int height = 480; height < 600; ++height) {
        view.resize(400, height);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QVERIFY2(timer.elapsed() < 120000, "the layout does not settle");
        // At rest the bar is shown exactly when there is something to scroll.
        const QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->isVisibleTo(&view), bar->maximum() > 0);
        QVERIFY(d(view)->layout.documentSize.width() <= view.viewport()->width());
    }
}

void tst_VellixView::probe_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<PageMode>("pageMode");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QList<QPoint>>("scrolls");
    QTest::addColumn<QList<int>>("pages");

    // Zoom 0.5: pages of 408 x 528 pixels; with spacing s page k starts at 6 + k (528 + s).
    // The probe line is 40 % down the 400 pixels of the viewport: scroll value + 160.
    const int step3 = 531;
    QTest::newRow("into pages")
            << "many-pages" << PageMode::MultiPage << 0.5 << 3 << QSize(500, 400)
            << QList<QPoint>{ { 0, 6 + 3 * step3 + 10 - 160 }, { 0, 6 + 7 * step3 - 160 },
                              { 0, 6 + 7 * step3 - 5 - 160 }, { 0, 0 } }
            << QList<int>{ 3, 7, 6, 0 };
    // The line between pages 2 and 3 (1670 to 1710) leaves page 1 current.
    const int step40 = 568;
    QTest::newRow("between pages")
            << "many-pages" << PageMode::MultiPage << 0.5 << 40 << QSize(500, 400)
            << QList<QPoint>{ { 0, 6 + step40 + 100 - 160 }, { 0, 1690 - 160 }, { 0, 1710 - 160 } }
            << QList<int>{ 1, 1, 3 };
    // Zoom 1: the portrait page spans x 159..974 in a document 1135 wide; scrolled to the right
    // the line meets the wide landscape page only.
    QTest::newRow("beside a narrow page")
            << "mixed-sizes" << PageMode::MultiPage << 1.0 << 3 << QSize(100, 400)
            << QList<QPoint>{ { 500, 1065 + 100 - 160 }, { 1000, 500 - 160 }, { 1000, 1065 + 50 - 160 },
                              { 500, 500 - 160 } }
            << QList<int>{ 1, 1, 1, 0 };
    QTest::newRow("single page mode never probes")
            << "mixed-sizes" << PageMode::SinglePage << 1.0 << 3 << QSize(300, 200)
            << QList<QPoint>{ { 0, 700 }, { 200, 100 }, { 0, 0 } }
            << QList<int>{ 0, 0, 0 };
}

void tst_VellixView::probe()
{
    QFETCH(QString, fixture);
    QFETCH(PageMode, pageMode);
    QFETCH(double, zoom);
    QFETCH(int, spacing);
    QFETCH(QSize, viewport);
    QFETCH(QList<QPoint>, scrolls);
    QFETCH(QList<int>, pages);

    VellixDocument doc;
    QVERIFY(load(doc, fixture.toLatin1().constData()));
    VellixView view;
    prepare(view, viewport);
    QVERIFY(showAndWait(view));
    view.setPageMode(pageMode);
    view.setZoomFactor(zoom);
    view.setPageSpacing(spacing);
    view.setDocument(&doc);
    VellixPageNavigator *navigator = view.pageNavigator();

    int previous = navigator->currentPage();
    for (qsizetype i = 0; i < scrolls.size(); ++i) {
        const bool backBefore = navigator->backAvailable();
        setScroll(view, scrolls.at(i));
        QCOMPARE(scrollValue(view), scrolls.at(i));
        QCOMPARE(navigator->currentPage(), pages.at(i));
        // Every move is a place in the history; the view does not scroll for its own moves.
        if (pages.at(i) != previous)
            QVERIFY(navigator->backAvailable());
        else
            QCOMPARE(navigator->backAvailable(), backBefore);
        previous = pages.at(i);
    }
}

void tst_VellixView::probeKeepsPageWhenLayoutEmpties()
{
    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(500, 400));
    QVERIFY(showAndWait(view));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
    setScroll(view, QPoint(0, 6 + 3 * 531));
    QCOMPARE(view.pageNavigator()->currentPage(), 3);

    // The range collapses and the view scrolls to the top of nothing.
    doc.close();
    QCOMPARE(scrollValue(view), QPoint(0, 0));
    view.resize(450, 350);
    QCOMPARE(view.pageNavigator()->currentPage(), 3);
    view.setDocument(nullptr);
    view.resize(500, 400);
    QCOMPARE(view.pageNavigator()->currentPage(), 3);
}

void tst_VellixView::navigatorJump_data()
{
    QTest::addColumn<PageMode>("pageMode");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QSize>("resizeTo");
    QTest::addColumn<int>("userScroll");
    QTest::addColumn<int>("pageAfterUserScroll");

    // Zoom 0.5: page k at 6 + 531 k.
    QTest::newRow("multi") << PageMode::MultiPage << 0.5 << QSize(500, 400) << 10 << 6 + 10 * 531
                           << QSize() << 20 << 10;
    // Zoom 0.25: pages of 264 pixels at 6 + 267 k, shorter than 40 % of the viewport: the probe
    // line is already in the next page.
    QTest::newRow("multi, short pages") << PageMode::MultiPage << 0.25 << QSize(500, 800) << 10
                                        << 6 + 10 * 267 << QSize() << 20 << 11;
    // The last page's top cannot reach the top of the viewport: the scroll value is clamped at
    // the end of the range, where the probe line is in page 58.
    const int end = 6 + 60 * 267 + 6 - 800;
    QTest::newRow("multi, clamped at the end") << PageMode::MultiPage << 0.25 << QSize(500, 800) << 59
                                               << end << QSize() << -20 << 58;
    QTest::newRow("multi, clamped, then resized") << PageMode::MultiPage << 0.25 << QSize(500, 800) << 59
                                                  << end << QSize(500, 850) << -20 << 58;
    // A page change in single-page mode lays out the new page alone, from its top.
    QTest::newRow("single") << PageMode::SinglePage << 0.5 << QSize(500, 400) << 10 << 0
                            << QSize() << 20 << 10;
}

void tst_VellixView::navigatorJump()
{
    QFETCH(PageMode, pageMode);
    QFETCH(double, zoom);
    QFETCH(QSize, viewport);
    QFETCH(int, page);
    QFETCH(int, scroll);
    QFETCH(QSize, resizeTo);
    QFETCH(int, userScroll);
    QFETCH(int, pageAfterUserScroll);

    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, viewport);
    QVERIFY(showAndWait(view));
    view.setPageMode(pageMode);
    view.setZoomFactor(zoom);
    view.setDocument(&doc);
    VellixPageNavigator *navigator = view.pageNavigator();

    navigator->jump(page, QPointF(10, 20), 0);
    QCOMPARE(navigator->currentPage(), page);
    QCOMPARE(view.verticalScrollBar()->value(), scroll);
    if (pageMode == PageMode::SinglePage) {
        QString mismatch;
        QVERIFY2(showsBlankPages(view, { QRect(46, 6, 408, 528) }, &mismatch), qPrintable(mismatch));
    }
    if (resizeTo.isValid()) {
        view.resize(resizeTo);
        QCOMPARE(navigator->currentPage(), page);
    }

    // The user's own scrolling is probed again.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + userScroll);
    QCOMPARE(navigator->currentPage(), pageAfterUserScroll);

    // Back scrolls to the page the view came from.
    navigator->jump(2, QPointF(), 0);
    navigator->back();
    QCOMPARE(navigator->currentPage(), pageAfterUserScroll);
    if (pageMode == PageMode::MultiPage) {
        QCOMPARE(view.verticalScrollBar()->value(),
                 qMin(int(d(view)->pageTop(pageAfterUserScroll)), view.verticalScrollBar()->maximum()));
    }
}

void tst_VellixView::cacheEvictsOldestFirst()
{
    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(300, 300));
    QVERIFY(showAndWait(view));
    view.pageNavigator()->jump(59, QPointF(), 0);
    view.setDocument(&doc);
    VellixViewPrivate *dv = d(view);

    // Single-page mode shows page 59 only; the stored pages are all off screen.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    for (int page = 0; page < 21; ++page)
        dv->storePageImage(page, image.size(), image);
    for (int page = 0; page < 21; ++page)
        QVERIFY(dv->pageImages.contains(page));

    dv->storePageImage(21, image.size(), image);
    QVERIFY(!dv->pageImages.contains(0));
    QVERIFY(dv->pageImages.contains(1));

    // A new image of a listed page replaces the old one and keeps its place.
    QImage other(20, 20, QImage::Format_ARGB32_Premultiplied);
    dv->storePageImage(1, other.size(), other);
    QCOMPARE(dv->pageImages.value(1).image.size(), QSize(20, 20));
    dv->storePageImage(22, image.size(), image);
    QVERIFY(!dv->pageImages.contains(1));
    QVERIFY(dv->pageImages.contains(2));
    QCOMPARE(dv->pageImages.size(), 21);
}

void tst_VellixView::cacheKeepsVisiblePages()
{
    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(300, 300));
    QVERIFY(showAndWait(view));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(0.25);
    view.setDocument(&doc);
    VellixViewPrivate *dv = d(view);

    // Page 0, on screen, is the oldest of all; pages 10 and on are off screen.
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    dv->storePageImage(0, image.size(), image);
    for (int page = 10; page < 50; ++page)
        dv->storePageImage(page, image.size(), image);
    QVERIFY(dv->pageImages.contains(0));
    QCOMPARE(dv->pageImages.size(), 21);
    QVERIFY(!dv->pageImages.contains(29));
    QVERIFY(dv->pageImages.contains(30));

    // Off screen it is evicted like any other page.
    setScroll(view, QPoint(0, int(dv->pageTop(55))));
    dv->storePageImage(50, image.size(), image);
    QVERIFY(!dv->pageImages.contains(0));
    QVERIFY(dv->pageImages.contains(30));
    QCOMPARE(dv->pageImages.size(), 21);
}

// More pages on screen than the cache holds: every one gets its image once,
// and rendering stops.
void tst_VellixView::manyVisiblePagesSettle()
{
    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(200, 800));
    QVERIFY(showAndWait(view));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(0.009);
    QSignalSpy rendered(renderer(view), &VellixPageRenderer::pageRendered);
    view.setDocument(&doc);

    // Pages of 7 x 10 pixels, 13 each step: all 60 are on screen.
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    const auto allCached = [&] {
        const VellixViewPrivate *dv = d(view);
        for (auto it = dv->layout.pageGeometries.cbegin(); it != dv->layout.pageGeometries.cend(); ++it) {
            const auto cached = dv->pageImages.constFind(it.key());
            if (cached == dv->pageImages.cend() || cached->image.size() != dv->wantedImageSize(it->rect))
                return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor(allCached, 60000));
    QCOMPARE(d(view)->layout.pageGeometries.size(), 60);
    // Renderings asked for before the last image came may still be on their way.
    QTRY_VERIFY_WITH_TIMEOUT(rendererIdle(view), 60000);
    const int settled = rendered.count();
    QVERIFY2(settled <= 2 * 60, qPrintable(QString::number(settled)));
    QTest::qWait(500);
    QCOMPARE(rendered.count(), settled);
    QVERIFY(allCached());
}

void tst_VellixView::repaintOnlyForVisiblePages()
{
    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(300, 300));
    QVERIFY(showAndWait(view));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(0.25);
    view.setDocument(&doc);
    // Pages 0 and 1 are on screen; once both are in, nothing else is coming.
    QTRY_VERIFY_WITH_TIMEOUT(d(view)->pageImages.contains(0) && d(view)->pageImages.contains(1), 60000);
    // The repaints those images asked for happen before the counting starts:
    // painting now leaves nothing dirty for a later update to paint.
    QTRY_VERIFY_WITH_TIMEOUT(rendererIdle(view), 60000);
    QCoreApplication::sendPostedEvents();
    view.viewport()->repaint();

    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    view.viewport()->installEventFilter(&counter);

    // Images of the size paint wants, so that nothing is asked for again.
    for (int page : { 30, 0 }) {
        const QSize size = d(view)->wantedImageSize(d(view)->layout.pageGeometries.value(page).rect);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        d(view)->storePageImage(page, size, image);
        if (page == 30) {
            QTest::qWait(100);
            QCOMPARE(counter.paints, 0);
        }
    }
    QTRY_VERIFY(counter.paints > 0);
}

void tst_VellixView::pagesAppearAfterRendering_data()
{
    QTest::addColumn<ZoomMode>("zoomMode");
    QTest::addColumn<double>("zoom");
    QTest::newRow("custom") << ZoomMode::Custom << 0.5;
    QTest::newRow("fit to width") << ZoomMode::FitToWidth << 1.0;
    QTest::newRow("fit in view") << ZoomMode::FitInView << 1.0;
}

void tst_VellixView::pagesAppearAfterRendering()
{
    QFETCH(ZoomMode, zoomMode);
    QFETCH(double, zoom);

    VellixDocument doc;
    QVERIFY(load(doc, "letter"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setZoomMode(zoomMode);
    view.setZoomFactor(zoom);
    view.setDocument(&doc);

    const QRect page = d(view)->layout.pageGeometries.value(0).rect;
    const double scale = zoomMode == ZoomMode::Custom ? zoom : d(view)->layout.pageGeometries.value(0).scale;
    const QRect box = letterRedBox(page, 4.0 / 3.0 * scale).intersected(view.viewport()->rect());
    const QRect inner = box.adjusted(2, 2, -2, -2);
    QVERIFY(!inner.isEmpty());

    // White until the renderer answers, then the page's red box in its place.
    QCOMPARE(countPixels(grabViewport(view), inner, White), inner.width() * inner.height()
             * int(view.devicePixelRatioF() * view.devicePixelRatioF()));
    QTRY_COMPARE(countPixels(grabViewport(view), inner, Red), inner.width() * inner.height()
                 * int(view.devicePixelRatioF() * view.devicePixelRatioF()));
    const QImage image = grabViewport(view);
    QCOMPARE(pixel(image, box.topLeft() - QPoint(4, 4)), White);
    QCOMPARE(pixel(image, page.topLeft() - QPoint(1, 1)), background(view));
}

void tst_VellixView::imagesDroppedOnRelayout_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ZoomMode>("zoomMode");

    QTest::newRow("zoom factor") << QByteArray("zoomFactor") << QVariant(0.6) << ZoomMode::Custom;
    QTest::newRow("zoom factor, fit mode") << QByteArray("zoomFactor") << QVariant(0.6) << ZoomMode::FitToWidth;
    QTest::newRow("zoom mode") << QByteArray("zoomMode") << QVariant::fromValue(ZoomMode::FitInView)
                               << ZoomMode::Custom;
    QTest::newRow("page mode") << QByteArray("pageMode") << QVariant::fromValue(PageMode::MultiPage)
                               << ZoomMode::Custom;
    QTest::newRow("spacing") << QByteArray("pageSpacing") << QVariant(1) << ZoomMode::Custom;
    QTest::newRow("margins") << QByteArray("documentMargins") << QVariant::fromValue(QMargins(7, 7, 7, 7))
                             << ZoomMode::Custom;
}

void tst_VellixView::imagesDroppedOnRelayout()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(ZoomMode, zoomMode);

    VellixDocument doc;
    QVERIFY(load(doc, "letter"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setZoomMode(zoomMode);
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
    QTRY_VERIFY(d(view)->pageImages.contains(0));

    QVERIFY(view.setProperty(property, value));
    QVERIFY(d(view)->pageImages.isEmpty());
    // Painting asks again.
    QTRY_VERIFY(d(view)->pageImages.contains(0));
    const QRect page = d(view)->layout.pageGeometries.value(0).rect;
    QCOMPARE(d(view)->pageImages.value(0).image.size(), page.size() * view.devicePixelRatioF());
}

void tst_VellixView::resizeKeepsImagesOnlyInCustomMode_data()
{
    QTest::addColumn<ZoomMode>("zoomMode");
    QTest::addColumn<bool>("kept");
    QTest::newRow("custom") << ZoomMode::Custom << true;
    QTest::newRow("fit to width") << ZoomMode::FitToWidth << false;
    QTest::newRow("fit in view") << ZoomMode::FitInView << false;
}

void tst_VellixView::resizeKeepsImagesOnlyInCustomMode()
{
    QFETCH(ZoomMode, zoomMode);
    QFETCH(bool, kept);

    VellixDocument doc;
    QVERIFY(load(doc, "letter"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setZoomMode(zoomMode);
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
    QTRY_VERIFY(d(view)->pageImages.contains(0));

    view.resize(420, 320);
    QCOMPARE(d(view)->pageImages.contains(0), kept);
}

// An image that comes for an older size is shown until the right one has come.
void tst_VellixView::staleSizeIsRenderedAgain()
{
    VellixDocument doc;
    QVERIFY(load(doc, "letter"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
    QSignalSpy rendered(renderer(view), &VellixPageRenderer::pageRendered);
    const qreal dpr = view.devicePixelRatioF();

    // Asked for at zoom 0.5; the answer comes after the zoom changed.
    grabViewport(view);
    view.setZoomFactor(0.75);
    const QRect page = d(view)->layout.pageGeometries.value(0).rect;
    QCOMPARE(page.size(), QSize(612, 792));
    QTRY_COMPARE(d(view)->pageImages.value(0).image.size(), page.size() * dpr);
    QVERIFY(rendered.count() >= 2);
    QCOMPARE(rendered.at(0).at(1).toSize(), QSize(408, 528) * dpr);

    const QRect box = letterRedBox(page, 1.0).intersected(view.viewport()->rect()).adjusted(1, 1, -1, -1);
    QCOMPARE(countPixels(grabViewport(view), box, Red), int(box.width() * box.height() * dpr * dpr));

    // A stale image is drawn stretched meanwhile, and asked for again.
    QImage blue(50, 50, QImage::Format_ARGB32_Premultiplied);
    blue.fill(Qt::blue);
    d(view)->dropPageImages();
    d(view)->storePageImage(0, blue.size(), blue);
    QCOMPARE(pixel(grabViewport(view), page.topLeft() + QPoint(200, 200)), QColor(Qt::blue).rgba());
    QTRY_COMPARE(d(view)->pageImages.value(0).image.size(), page.size() * dpr);
    QCOMPARE(countPixels(grabViewport(view), box, Red), int(box.width() * box.height() * dpr * dpr));

    // An old answer coming after the right one does not replace it.
    d(view)->storePageImage(0, blue.size(), blue);
    QCOMPARE(d(view)->pageImages.value(0).image.size(), page.size() * dpr);
}

void tst_VellixView::resultsOfEarlierDocumentDropped_data()
{
    QTest::addColumn<bool>("sameObject");
    QTest::newRow("another document") << false;
    QTest::newRow("same document reloaded") << true;
}

// text-lines has letter's page size and no red on its first page: a result
// rendered from letter would fit the new layout exactly.
void tst_VellixView::resultsOfEarlierDocumentDropped()
{
    QFETCH(bool, sameObject);

    VellixDocument letter;
    QVERIFY(load(letter, "letter"));
    VellixDocument other;
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    view.setZoomFactor(0.5);
    view.setDocument(&letter);
    grabViewport(view);

    if (sameObject) {
        QVERIFY(load(letter, "text-lines"));
    } else {
        QVERIFY(load(other, "text-lines"));
        view.setDocument(&other);
    }
    QTRY_VERIFY(d(view)->pageImages.contains(0));
    QTRY_VERIFY_WITH_TIMEOUT(rendererIdle(view), 60000);
    const QImage image = grabViewport(view);
    const QRect page = d(view)->layout.pageGeometries.value(0).rect;
    QCOMPARE(countPixels(image, page, Red), 0);
    const qreal dpr = view.devicePixelRatioF();
    QVERIFY(countPixels(image, page, White) < page.width() * page.height() * dpr * dpr);
}

// Images are asked for in device pixels; at a ratio of 2 a 300 x 400 page gets 600 x 800 pixels.
void tst_VellixView::devicePixelRequests()
{
    VellixDocument doc;
    QVERIFY(load(doc, "shapes"));
    VellixView view;
    prepare(view, QSize(400, 300));
    QVERIFY(showAndWait(view));
    const qreal dpr = view.devicePixelRatioF();
    QSignalSpy rendered(renderer(view), &VellixPageRenderer::pageRendered);
    view.setZoomFactor(0.75);  // the 300 x 200 point page is 300 x 200 pixels
    view.setDocument(&doc);
    const QRect page = d(view)->layout.pageGeometries.value(0).rect;
    QCOMPARE(page.size(), QSize(300, 200));

    QTRY_VERIFY(d(view)->pageImages.contains(0));
    QCOMPARE(rendered.at(0).at(1).toSize(), QSize(300, 200) * dpr);
    QCOMPARE(d(view)->pageImages.value(0).image.size(), QSize(300, 200) * dpr);

    // The red box, 20..120 x 20..70 points and as many pixels, to the device pixel.
    const QImage image = grabViewport(view);
    QCOMPARE(image.devicePixelRatio(), dpr);
    const QPoint origin = page.topLeft() * dpr;
    const QRect box(origin + QPoint(20, 20) * dpr, origin + QPoint(120, 70) * dpr - QPoint(1, 1));
    QCOMPARE(image.pixel(box.topLeft()), Red);
    QCOMPARE(image.pixel(box.bottomRight()), Red);
    QCOMPARE(image.pixel(box.topLeft() - QPoint(1, 1)), White);
    QCOMPARE(image.pixel(box.right() + 1, box.top()), White);
    QCOMPARE(image.pixel(box.left(), box.bottom() + 1), White);
}

void tst_VellixView::setSearchModel()
{
    VellixSearchModel model;
    VellixView view;
    view.setCurrentSearchResultIndex(3);
    SignalRecorder recorder(&view, SignalRecorder::SkipQObjectSignals);

    view.setSearchModel(&model);
    QCOMPARE(recorder.formatted(), QStringList({ "searchModelChanged()", "currentSearchResultIndexChanged(-1)" }));
    QCOMPARE(recorder.records().at(0).args.at(0).value<VellixSearchModel *>(), &model);
    QCOMPARE(view.searchModel(), &model);
    QCOMPARE(view.currentSearchResultIndex(), -1);

    recorder.clear();
    view.setSearchModel(&model);
    QCOMPARE(recorder.count(), 0);

    {
        VellixSearchModel doomed;
        view.setSearchModel(&doomed);
        QCOMPARE(recorder.formatted(), QStringList({ "searchModelChanged()" }));
    }
    // Destroyed elsewhere: no model any more, and unsetting changes nothing.
    QCOMPARE(view.searchModel(), nullptr);
    recorder.clear();
    view.setSearchModel(nullptr);
    QCOMPARE(recorder.count(), 0);
}

void tst_VellixView::searchHighlights_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("outlined");  // index among the hits of page 0, -1: none

    QTest::newRow("no current result") << -1 << -1;
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("fourth") << 3 << 3;
    QTest::newRow("on the other page") << 4 << -1;
    QTest::newRow("the row count") << 5 << -1;
    QTest::newRow("past the row count") << 9 << -1;
}

void tst_VellixView::searchHighlights()
{
    QFETCH(int, current);
    QFETCH(int, outlined);

    VellixDocument doc;
    QVERIFY(load(doc, "search-hits"));
    VellixSearchModel model;
    model.setDocument(&doc);
    model.setSearchString(QStringLiteral("quartz"));
    // Every page searched: five rows.
    QVERIFY(model.resultAtIndex(4).isValid());
    QCOMPARE(model.rowCount(), 5);
    const QList<VellixLink> hits = model.resultsOnPage(0);
    QCOMPARE(hits.size(), 4);

    VellixView view;
    prepare(view, QSize(420, 540));
    QVERIFY(showAndWait(view));
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
    view.setSearchModel(&model);
    view.setCurrentSearchResultIndex(current);
    QTRY_VERIFY(d(view)->pageImages.contains(0));

    const QRect page = d(view)->layout.pageGeometries.value(0).rect;
    const QImage image = grabViewport(view);
    const qreal dpr = image.devicePixelRatio();
    QRegion outlines;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        QCOMPARE(hits.at(i).rectangles().size(), 1);
        const QRect r = hitRect(hits.at(i).rectangles().first(), page, 2.0 / 3.0);
        // The fill lies over the glyphs and the white between them.
        const int filled = countNear(image, r.adjusted(2, 2, -2, -2), HitOverWhite, 4);
        QVERIFY2(filled * 5 >= (r.width() - 4) * (r.height() - 4) * dpr * dpr,
                 qPrintable(QStringLiteral("hit %1: %2 pixels").arg(i).arg(filled)));
        QCOMPARE(countNear(image, r.adjusted(4, 4, -4, -4), Cyan, 0), 0);
        const int cyan = countNear(image, r.adjusted(-3, -3, 3, 3), Cyan, 0);
        if (i == outlined) {
            // A closed 2-pixel outline around the hit.
            QVERIFY2(cyan >= 3 * (r.width() + r.height()) * dpr * dpr, qPrintable(QString::number(cyan)));
            outlines += r.adjusted(-3, -3, 3, 3);
        } else {
            QCOMPARE(cyan, 0);
        }
    }
    // No other highlight on the page.
    QCOMPARE(countNear(image, QRect(page.left(), page.top(), page.width(), 30), HitOverWhite, 4), 0);
    int cyanElsewhere = countNear(image, image.rect(), Cyan, 0);
    for (const QRect &r : outlines)
        cyanElsewhere -= countNear(image, r, Cyan, 0);
    QCOMPARE(cyanElsewhere, 0);
}

// What is on screen follows the model's resets and new rows without being asked.
void tst_VellixView::highlightsFollowTheModel()
{
    VellixDocument doc;
    QVERIFY(load(doc, "search-hits"));
    VellixSearchModel model;
    model.setDocument(&doc);
    VellixView view;
    prepare(view, QSize(420, 540));
    QVERIFY(showAndWait(view));
    view.setZoomFactor(0.5);
    view.pageNavigator()->jump(1, QPointF(), 0);
    view.setDocument(&doc);
    view.setSearchModel(&model);
    // Page 1's hit becomes row 4 once page 0 has been searched.
    view.setCurrentSearchResultIndex(4);
    QTRY_VERIFY(d(view)->pageImages.contains(1));
    QTRY_VERIFY_WITH_TIMEOUT(rendererIdle(view), 60000);

    // A reset: painting searches page 1 first, where the only hit is row 0 for now.
    model.setSearchString(QStringLiteral("quartz"));
    const QRect page = d(view)->layout.pageGeometries.value(1).rect;
    QTRY_VERIFY(countNear(screenContent(view), page, HitOverWhite, 4) > 50);
    QCOMPARE(model.resultsOnPage(1).size(), 1);
    const QRect hit = hitRect(model.resultsOnPage(1).first().rectangles().first(), page, 2.0 / 3.0);

    // Rows inserted before it by the search of page 0 make it the current result.
    model.updatePage(0);
    QCOMPARE(model.rowCount(), 5);
    QTRY_VERIFY(countNear(screenContent(view), hit.adjusted(-3, -3, 3, 3), Cyan, 0) > hit.width());

    // Another reset takes them all away.
    model.setSearchString(QStringLiteral("no such text"));
    QTRY_COMPARE(countNear(screenContent(view), page, HitOverWhite, 4), 0);
    QCOMPARE(countNear(screenContent(view), page, Cyan, 0), 0);
}

// Painting asks the search model for the hits of each page it shows. The rows that this
// announces may reach a receiver that reloads the document, which lays the view out
// again in the middle of the paint; the paint must not go on over the old layout.
void tst_VellixView::documentReloadedWhilePainting()
{
    VellixDocument doc;
    QVERIFY(load(doc, "search-hits"));
    VellixSearchModel model;
    model.setDocument(&doc);
    VellixView view;
    // Both pages on screen, so that the paint goes on after the first one reloaded.
    prepare(view, QSize(420, 1200));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
    view.setSearchModel(&model);
    QVERIFY(showAndWait(view));
    QCOMPARE(d(view)->layout.pageGeometries.size(), 2);

    int reloads = 0;
    bool reloaded = true;
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&] {
        if (reloads == 3)
            return;
        ++reloads;
        doc.close();
        reloaded = reloaded && load(doc, "search-hits");
    });
    // Before the model's timer searches a page, each paint does.
    model.setSearchString(QStringLiteral("quartz"));
    QVERIFY(QTest::qWaitFor([&] {
        view.viewport()->repaint();
        return reloads == 3 && model.rowCount() == 5;
    }, 20000));
    QVERIFY(reloaded);
    QCOMPARE(d(view)->layout.pageGeometries.size(), 2);
}

namespace {

// The view-links fixture at zoom 0.5 in a 420 x 600 viewport: page 0 at (6, 6), 2/3 pixel per point.
constexpr double LinkScale = 2.0 / 3.0;
const QPoint toLink(87, 60);          // a link to page 1 at 72..172 x 72..92 points
const QPoint urlLink(100, 127);       // a link with only a URL
const QPoint pageWithoutLink(272, 72);
const QPoint offPages(3, 60);         // in the left margin

void prepareLinks(VellixView &view, VellixDocument &doc)
{
    prepare(view, QSize(420, 600));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(0.5);
    view.setDocument(&doc);
}

} // namespace

void tst_VellixView::linkCursor()
{
    VellixDocument doc;
    QVERIFY(load(doc, "view-links"));
    VellixView view;
    prepareLinks(view, doc);
    QVERIFY(showAndWait(view));
    QWidget *viewport = view.viewport();
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);

    const QList<QPair<QPoint, Qt::CursorShape>> moves = {
        { toLink, Qt::PointingHandCursor },
        { pageWithoutLink, Qt::ArrowCursor },
        { toLink, Qt::PointingHandCursor },
        // Off every page the cursor stays as it was.
        { offPages, Qt::PointingHandCursor },
        { urlLink, Qt::ArrowCursor },
        { offPages, Qt::ArrowCursor },
    };
    for (const auto &move : moves) {
        QTest::mouseMove(viewport, move.first);
        QTRY_COMPARE(viewport->cursor().shape(), move.second);
        QCOMPARE(view.cursor().shape(), move.second);
    }
}

void tst_VellixView::linkFollowing_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("jumps");

    QTest::newRow("link to page 1") << 0.5 << QPoint() << toLink << true;
    QTest::newRow("link with only a URL") << 0.5 << QPoint() << urlLink << false;
    QTest::newRow("page without a link there") << 0.5 << QPoint() << pageWithoutLink << false;
    QTest::newRow("off every page") << 0.5 << QPoint() << offPages << false;
    // Zoom 1: the reversed-corner link spans 102..235 x 502..528 document pixels.
    QTest::newRow("scrolled onto a link") << 1.0 << QPoint(0, 500) << QPoint(139, 15) << true;
    QTest::newRow("not scrolled") << 1.0 << QPoint() << QPoint(139, 15) << false;
}

void tst_VellixView::linkFollowing()
{
    QFETCH(double, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, release);
    QFETCH(bool, jumps);

    VellixDocument doc;
    QVERIFY(load(doc, "view-links"));
    VellixView view;
    prepareLinks(view, doc);
    view.setZoomFactor(zoom);
    QVERIFY(showAndWait(view));
    setScroll(view, scroll);
    VellixPageNavigator *navigator = view.pageNavigator();
    QCOMPARE(navigator->currentPage(), 0);

    // What the link model itself finds there.
    VellixLinkModel links;
    links.setDocument(&doc);
    const QPointF documentPoint = QPointF(release + scroll) - QPointF(6, 6);
    const VellixLink expected = links.linkAt(documentPoint / (4.0 / 3.0 * zoom));
    QCOMPARE(expected.isValid(), jumps);

    QSignalSpy jumped(navigator, &VellixPageNavigator::jumped);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(jumped.count(), 0);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(jumped.count(), jumps ? 1 : 0);
    if (!jumps) {
        QCOMPARE(navigator->currentPage(), 0);
        return;
    }
    QCOMPARE(navigator->currentPage(), expected.page());
    QCOMPARE(navigator->currentLocation(), expected.location());
    QCOMPARE(navigator->currentZoom(), expected.zoom() == 0 ? 1.0 : expected.zoom());
    // The view scrolls to the top of the page and keeps its own zoom.
    QCOMPARE(view.verticalScrollBar()->value(),
             qMin(int(d(view)->pageTop(expected.page())), view.verticalScrollBar()->maximum()));
    QCOMPARE(view.zoomFactor(), zoom);
}

void tst_VellixView::linksWithoutZoomKeepIt_data()
{
    QTest::addColumn<PageMode>("pageMode");
    QTest::addColumn<ZoomMode>("zoomMode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qreal>("linkZoom"); // 0: none, the zoom shown is recorded

    const auto add = [](const char *name, PageMode pageMode, ZoomMode zoomMode) {
        for (const FixtureDestination &dest : fixtureKeepZoomDestinations) {
            QTest::addRow("%s, %s", name, dest.title)
                    << pageMode << zoomMode << QString::fromLatin1(dest.title) << dest.zoom;
        }
    };
    add("single page", PageMode::SinglePage, ZoomMode::Custom);
    add("all pages", PageMode::MultiPage, ZoomMode::Custom);
    add("fit to width", PageMode::MultiPage, ZoomMode::FitToWidth);
}

// A destination without a zoom leaves the view at its own, and the history
// records the zoom shown; one with a zoom is recorded with it.
void tst_VellixView::linksWithoutZoomKeepIt()
{
    QFETCH(PageMode, pageMode);
    QFETCH(ZoomMode, zoomMode);
    QFETCH(QString, title);
    QFETCH(qreal, linkZoom);

    const FixtureDestination *dest = nullptr;
    for (const FixtureDestination &candidate : fixtureKeepZoomDestinations) {
        if (title == QLatin1String(candidate.title))
            dest = &candidate;
    }
    QVERIFY(dest);

    VellixDocument doc;
    QVERIFY(load(doc, "destinations-keep-zoom"));
    VellixView view;
    prepare(view, QSize(600, 700));
    view.setPageMode(pageMode);
    view.setZoomMode(zoomMode);
    view.setZoomFactor(1.5);
    view.setDocument(&doc);
    QVERIFY(showAndWait(view));
    VellixPageNavigator *navigator = view.pageNavigator();
    QCOMPARE(navigator->currentPage(), 0);

    const PageGeometry page0 = d(view)->layout.pageGeometries.value(0);
    const double shown = zoomMode == ZoomMode::Custom ? 1.5 : page0.scale;
    QVERIFY(shown > 0 && !qFuzzyCompare(shown, 1.0));
    const QPointF centre = dest->linkRect.center() * (d(view)->screenResolution * shown);
    const QPoint click = (page0.rect.topLeft() - scrollValue(view) + centre).toPoint();
    QVERIFY(view.viewport()->rect().contains(click));

    QSignalSpy jumped(navigator, &VellixPageNavigator::jumped);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, click);
    QCOMPARE(jumped.count(), 1);
    QCOMPARE(navigator->currentPage(), dest->page);
    QCOMPARE(navigator->currentZoom(), linkZoom > 0 ? linkZoom : shown);
    QCOMPARE(view.zoomMode(), zoomMode);
    QCOMPARE(view.zoomFactor(), 1.5);
}

void tst_VellixView::linkDebugMessages()
{
    VellixDocument doc;
    QVERIFY(load(doc, "view-links"));
    VellixView view;
    prepareLinks(view, doc);
    QVERIFY(showAndWait(view));
    // The link model shares the category; only the view's own lines are checked.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.links.debug=true"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
            QStringLiteral("^QPointF\\([0-9.]+,[0-9.]+\\) : QPointF\\([0-9.]+,[0-9.]+\\) pt -> VellixLink\\(page=1 ")));
    QTest::mouseMove(view.viewport(), toLink);
    QTRY_COMPARE(view.cursor().shape(), Qt::PointingHandCursor);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
            QStringLiteral("^QMouseEvent\\(MouseButtonRelease.* : jumping to VellixLink\\(page=1 ")));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, toLink);
    QCOMPARE(view.pageNavigator()->currentPage(), 1);
}

void tst_VellixView::destructionOrders_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("view, then document") << "view first";
    QTest::newRow("document, then view") << "document first";
    QTest::newRow("document, a child of the view") << "document child";
    QTest::newRow("view deleted from the document's signal") << "view from status";
    QTest::newRow("search model, then view") << "search model first";
    QTest::newRow("search model, a child of the view") << "search model child";
}

// Renders are still on their way in every case.
void tst_VellixView::destructionOrders()
{
    QFETCH(QString, order);

    QPointer<VellixDocument> doc = new VellixDocument;
    QVERIFY(load(*doc, "text-and-vector"));
    QPointer<VellixView> view = new VellixView;
    prepare(*view, QSize(400, 600));
    QVERIFY(showAndWait(*view));
    view->setPageMode(PageMode::MultiPage);
    view->setZoomFactor(1.5);
    // Before the view's own connection, so that it goes while the signal is still out.
    if (order == QLatin1String("view from status")) {
        connect(doc.data(), &VellixDocument::statusChanged, view.data(), [&view] { delete view; });
    }
    view->setDocument(doc);
    if (order == QLatin1String("document child"))
        doc->setParent(view);
    QPointer<VellixSearchModel> search = new VellixSearchModel;
    search->setDocument(doc);
    search->setSearchString(QStringLiteral("quiet"));
    view->setSearchModel(search);
    if (order == QLatin1String("search model child"))
        search->setParent(view);
    grabViewport(*view);

    if (order == QLatin1String("view first")) {
        delete view;
        QTest::qWait(50);
        delete doc;
    } else if (order == QLatin1String("document first")) {
        delete doc;
        QCOMPARE(view->document(), nullptr);
        grabViewport(*view);
        QTest::qWait(100);
        view->resize(300, 300);
        grabViewport(*view);
        delete view;
    } else if (order == QLatin1String("document child")) {
        delete view;
        QVERIFY(!doc);
    } else if (order == QLatin1String("search model first")) {
        delete search;
        QCOMPARE(view->searchModel(), nullptr);
        grabViewport(*view);
        QTest::qWait(50);
        delete view;
    } else if (order == QLatin1String("search model child")) {
        delete view;
        QVERIFY(!search);
    } else {
        doc->close();
        QVERIFY(!view);
        delete doc;
    }
    QTest::qWait(50);
    delete search;
    delete doc;
}

// At zoom 8 one page image takes hundreds of megabytes: pages off screen are
// kept only within the budget, pages on screen whatever their size.
void tst_VellixView::cacheStaysWithinBudget()
{
    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(300, 300));
    QVERIFY(showAndWait(view));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomFactor(8);
    view.setDocument(&doc);
    // Images of the real size would take gigabytes; the test stores small ones itself.
    renderer(view)->setDocument(nullptr);
    VellixViewPrivate *dv = d(view);

    const QImage mebibyte(512, 512, QImage::Format_ARGB32_Premultiplied);
    const QImage large(2048, 1024, QImage::Format_ARGB32_Premultiplied);
    // Room for four pages off screen, not five.
    dv->pageImageCacheBudget = 4 * mebibyte.sizeInBytes() + 1000;
    const auto offScreenBytes = [dv] {
        qint64 bytes = 0;
        for (auto it = dv->pageImages.cbegin(); it != dv->pageImages.cend(); ++it)
            bytes += dv->isPageVisible(it.key()) ? 0 : it->image.sizeInBytes();
        return bytes;
    };

    // Page by page, each image arriving while its page is on screen alone; the newest pages
    // off screen stay.
    for (int page = 0; page < 12; ++page) {
        setScroll(view, QPoint(0, int(dv->pageTop(page))));
        QVERIFY(dv->isPageVisible(page));
        QVERIFY(!dv->isPageVisible(page + 1));
        dv->storePageImage(page, mebibyte.size(), mebibyte);
        QVERIFY(dv->pageImages.contains(page));
        QVERIFY(offScreenBytes() <= dv->pageImageCacheBudget);
        for (int older = 0; older < page; ++older)
            QCOMPARE(dv->pageImages.contains(older), older >= page - 4);
    }

    // The page on screen keeps an image larger than the whole budget, until it leaves the
    // screen.
    dv->storePageImage(11, large.size(), large);
    QVERIFY(dv->pageImages.contains(11));
    QVERIFY(offScreenBytes() <= dv->pageImageCacheBudget);
    setScroll(view, QPoint(0, int(dv->pageTop(12))));
    QVERIFY(!dv->pageImages.contains(11));
    QVERIFY(dv->pageImages.contains(10));
    QVERIFY(offScreenBytes() <= dv->pageImageCacheBudget);

    // Such an image for a page off screen is not kept at all, and takes nothing else along.
    dv->storePageImage(30, large.size(), large);
    QVERIFY(!dv->pageImages.contains(30));
    for (int page = 7; page <= 10; ++page)
        QVERIFY(dv->pageImages.contains(page));

    // Two pages on screen at once both stay, however little room is left.
    dv->pageImageCacheBudget = 0;
    const int boundary = int(dv->pageTop(20)) - 150;
    setScroll(view, QPoint(0, boundary));
    QVERIFY(dv->isPageVisible(19) && dv->isPageVisible(20));
    dv->storePageImage(19, large.size(), large);
    dv->storePageImage(20, large.size(), large);
    QVERIFY(dv->pageImages.contains(19) && dv->pageImages.contains(20));
    QCOMPARE(dv->pageImages.size(), 2);
}

void tst_VellixView::zoomKeepsPlace_data()
{
    QTest::addColumn<ZoomMode>("zoomMode");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("userScroll");
    QTest::addColumn<QList<double>>("zooms");

    // Without a scroll of its own the view stays at the top of the page it jumped to.
    QTest::newRow("after a jump, in") << ZoomMode::Custom << 0.5 << QSize(500, 400) << 30 << 0
                                      << QList<double>{ 0.625 };
    QTest::newRow("after a jump, in and out") << ZoomMode::Custom << 1.0 << QSize(500, 400) << 30 << 0
                                              << QList<double>{ 1.25, 1.5625, 1.25, 1.0, 0.8, 0.1 };
    // The end of the range holds the last page lower than its top at every zoom.
    QTest::newRow("last page, clamped") << ZoomMode::Custom << 0.25 << QSize(500, 800) << 59 << 0
                                        << QList<double>{ 0.3125, 0.2, 0.25 };
    // Scrolled into the page, the point of it under the probe line stays there.
    QTest::newRow("inside the page") << ZoomMode::Custom << 0.5 << QSize(500, 400) << 30 << 150
                                     << QList<double>{ 0.625, 2.0, 0.25, 8.0 };
    QTest::newRow("first page") << ZoomMode::Custom << 1.0 << QSize(500, 400) << 0 << 10
                                << QList<double>{ 2.0, 0.5 };
    QTest::newRow("wide, inside the page") << ZoomMode::Custom << 2.0 << QSize(300, 200) << 45 << 900
                                           << QList<double>{ 2.5, 1.25, 3.0 };
    // As the viewer zooms from a fitted mode: custom mode first, then the factor.
    QTest::newRow("from fit to width") << ZoomMode::FitToWidth << 1.0 << QSize(500, 400) << 30 << 100
                                       << QList<double>{ 1.5, 0.75 };
}

// The page the navigator names and the place in it survive every zoom, with no
// move in between.
void tst_VellixView::zoomKeepsPlace()
{
    QFETCH(ZoomMode, zoomMode);
    QFETCH(double, zoom);
    QFETCH(QSize, viewport);
    QFETCH(int, page);
    QFETCH(int, userScroll);
    QFETCH(QList<double>, zooms);

    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, viewport);
    QVERIFY(showAndWait(view));
    view.setPageMode(PageMode::MultiPage);
    view.setZoomMode(zoomMode);
    view.setZoomFactor(zoom);
    view.setDocument(&doc);
    VellixPageNavigator *navigator = view.pageNavigator();
    navigator->jump(page, QPointF(), 0);
    if (userScroll)
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + userScroll);
    QCOMPARE(navigator->currentPage(), page);

    QScrollBar *vertical = view.verticalScrollBar();
    QScrollBar *horizontal = view.horizontalScrollBar();
    const QPointF anchor(0.5 * view.viewport()->width(), 0.4 * view.viewport()->height());
    // Where the anchor is in the page, as fractions of its size.
    const auto place = [&] {
        const QRect rect = d(view)->layout.pageGeometries.value(page).rect;
        return QPointF((horizontal->value() + anchor.x() - rect.left()) / rect.width(),
                       (vertical->value() + anchor.y() - rect.top()) / rect.height());
    };
    QSignalSpy moves(navigator, &VellixPageNavigator::currentPageChanged);
    for (double factor : std::as_const(zooms)) {
        const QPointF before = place();
        const bool hadRoomAcross = horizontal->value() > 0 && horizontal->value() < horizontal->maximum();
        view.setZoomMode(ZoomMode::Custom);
        view.setZoomFactor(factor);
        QCOMPARE(navigator->currentPage(), page);
        const QRect rect = d(view)->layout.pageGeometries.value(page).rect;
        if (userScroll == 0) {
            QCOMPARE(vertical->value(), qMin(rect.top(), vertical->maximum()));
            continue;
        }
        // At either end of the document the place may lie beyond the scroll range.
        if (vertical->value() == vertical->minimum() || vertical->value() == vertical->maximum())
            continue;
        const QPointF after = place();
        QVERIFY2(qAbs(after.y() - before.y()) * rect.height() <= 1.0,
                 qPrintable(QStringLiteral("zoom %1: %2 of the page's height instead of %3")
                                    .arg(factor).arg(after.y()).arg(before.y())));
        if (hadRoomAcross && horizontal->value() > 0 && horizontal->value() < horizontal->maximum())
            QVERIFY(qAbs(after.x() - before.x()) * rect.width() <= 1.0);
    }
    QCOMPARE(moves.count(), 0);
}

void tst_VellixView::pageModeKeepsPlace_data()
{
    QTest::addColumn<PageMode>("from");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("userScroll");

    // Without a scroll of its own the view shows the top of the page it jumped to.
    QTest::newRow("single to all, after a jump") << PageMode::SinglePage << 1.0 << 10 << 0;
    QTest::newRow("all to single, after a jump") << PageMode::MultiPage << 1.0 << 30 << 0;
    // The end of the range holds the last page lower than its top.
    QTest::newRow("single to all, last page") << PageMode::SinglePage << 0.25 << 59 << 0;
    // Scrolled into the page, the point of it under the probe line stays there.
    QTest::newRow("single to all, inside the page") << PageMode::SinglePage << 2.0 << 10 << 300;
    QTest::newRow("all to single, inside the page") << PageMode::MultiPage << 2.0 << 30 << 500;
    QTest::newRow("single to all, first page") << PageMode::SinglePage << 1.0 << 0 << 100;
}

// Switching the page mode shows the page the navigator names, at the same place.
void tst_VellixView::pageModeKeepsPlace()
{
    QFETCH(PageMode, from);
    QFETCH(double, zoom);
    QFETCH(int, page);
    QFETCH(int, userScroll);

    VellixDocument doc;
    QVERIFY(load(doc, "many-pages"));
    VellixView view;
    prepare(view, QSize(500, 400));
    QVERIFY(showAndWait(view));
    view.setPageMode(from);
    view.setZoomFactor(zoom);
    view.setDocument(&doc);
    VellixPageNavigator *navigator = view.pageNavigator();
    navigator->jump(page, QPointF(), 0);
    QScrollBar *vertical = view.verticalScrollBar();
    if (userScroll)
        vertical->setValue(vertical->value() + userScroll);
    QCOMPARE(navigator->currentPage(), page);

    const QPointF anchor(0.5 * view.viewport()->width(), 0.4 * view.viewport()->height());
    const auto placeY = [&] {
        const QRect rect = d(view)->layout.pageGeometries.value(page).rect;
        return (vertical->value() + anchor.y() - rect.top()) / rect.height();
    };
    const double before = placeY();
    QSignalSpy moves(navigator, &VellixPageNavigator::currentPageChanged);
    const PageMode to = from == PageMode::SinglePage ? PageMode::MultiPage : PageMode::SinglePage;
    view.setPageMode(to);

    const auto check = [&] {
        QCOMPARE(navigator->currentPage(), page);
        const QRect rect = d(view)->layout.pageGeometries.value(page).rect;
        QVERIFY(d(view)->isPageVisible(page));
        // After a jump its top stays in view.
        if (userScroll == 0)
            QVERIFY(rect.top() >= vertical->value() && rect.top() < vertical->value() + view.viewport()->height());
        // At either end of the document the place may lie beyond the scroll range.
        if (vertical->value() > vertical->minimum() && vertical->value() < vertical->maximum()) {
            QVERIFY2(qAbs(placeY() - before) * rect.height() <= 1.0,
                     qPrintable(QStringLiteral("%1 of the page's height instead of %2").arg(placeY()).arg(before)));
        }
        QCOMPARE(moves.count(), 0);
    };
    check();
    if (QTest::currentTestFailed())
        return;
    // And back again.
    view.setPageMode(from);
    check();
}

QTEST_MAIN(tst_VellixView)
#include "tst_vellixview.moc"
