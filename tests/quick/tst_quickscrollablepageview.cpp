// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "quicktesthelpers.h"
#include "quickviewtesthelpers.h"

#include <vellixquickdocument_p.h>
#include <vellixquicklinkmodel_p.h>
#include <vellixquickpageimage_p.h>
#include <vellixquickpagenavigator_p.h>
#include <vellixquicksearchmodel_p.h>
#include <vellixquickselection_p.h>

#include <vellixpagenavigator.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qlist.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmutex.h>
#include <QtCore/qscopeguard.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qevent.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qpointingdevice.h>
#include <QtQuick/qquickitem.h>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <cmath>
#include <memory>

using ImageStatus = QQuickImageBase::Status;

namespace {

// The view over a document in a window of the view's size. The outer item binds
// the view's read-only state, so a change that is not notified shows as a stale value.
const char sceneQml[] = R"(
import QtQuick
import Vellix.Quick
Item {
    id: root
    property int boundPage: view.currentPage
    property bool boundBack: view.backEnabled
    property bool boundForward: view.forwardEnabled
    property int boundStatus: view.status
    PdfDocument { id: doc; objectName: "doc"; source: "%1" }
    PdfScrollablePageView {
        id: view; objectName: "view"
        width: %2; height: %3
        document: doc
        %4
    }
    function selectionRect(page, start, length) {
        return doc.getSelectionAtIndex(page, start, length).boundingRectangle
    }
}
)";

// quick-scrollview-links: the n-th link of page 0, in points of the view.
QPointF linkCentre(int n)
{
    // The links stand 24 points apart down the page, so link 0 is at (120, 14) and link 3 at (120,
    // 86). Link 13, the last, is at y 326, which at scale 1.25 is 407.5 in the window; that is why
    // linkTaps() uses a window 420 high. The result is in page points and must go through
    // Scene::windowPoint() before it can be clicked.
    return QPointF(120, 14 + 24 * n);
}

// One loaded sceneQml with everything a test looks at. The three unique_ptr members own the
// engine, the window and the QML tree; the raw pointers below them are looked up inside that tree
// and die with it in the destructor. Nearly all the helpers dereference them unchecked, so a test
// calls complete() first and stops when it is false.
struct Scene
{
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> root;
    QQuickItem *view = nullptr;
    VellixQuickDocument *doc = nullptr;
    VellixQuickPageImage *image = nullptr;
    VellixPageNavigator *nav = nullptr;
    VellixQuickSelection *selection = nullptr;
    VellixQuickSearchModel *search = nullptr;
    VellixQuickLinkModel *links = nullptr;
    QString errors;

    // viewProperties: more of the view's properties, as declared in QML.
    Scene(const QString &source, QSize size = QSize(300, 240), const QString &viewProperties = QString())
        : engine(new QQmlEngine), window(new QQuickWindow)
    {
        prepareQuickTest(*engine);
        // Each arg() fills the lowest numbered marker still in the text, so the calls must stay in
        // the order source, width, height, further properties. With the defaults and "letter.pdf"
        // the view gets that source, a width of 300, a height of 240, and nothing in place of the
        // fourth marker.
        const QByteArray qml = QString::fromLatin1(sceneQml).arg(source).arg(size.width())
                                       .arg(size.height()).arg(viewProperties).toUtf8();
        root = createQml(*engine, qml, &errors);
        // A QML error leaves all the looked-up pointers null. complete() then returns false, and
        // the test fails with the text in errors rather than by dereferencing a null pointer.
        if (!root)
            return;
        // The zero sizes of fitWithoutPageSize() are meant for the view alone. For QSize(0, 240)
        // the view is declared 0 wide while its window becomes 1 x 240, so there is still a window
        // to show.
        window->resize(size.expandedTo(QSize(1, 1)));
        // This sets the visual parent, which puts the tree into the window's scene. It hands over
        // no ownership: root still deletes the item, and has to do so before the window goes.
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window->contentItem());
        view = root->findChild<QQuickItem *>(QStringLiteral("view"));
        doc = root->findChild<VellixQuickDocument *>(QStringLiteral("doc"));
        // The scene's QML cannot name objects inside the view, so from here on they are found by
        // their C++ type. findChild() searches the whole tree below root and gives null when there
        // is no match, which complete() then reports.
        image = root->findChild<VellixQuickPageImage *>();
        // The tests look at the C++ navigator behind the QML one, since that holds the recorded
        // page, location and zoom. Without the QML object nav stays null and complete() is false.
        if (auto *quickNav = root->findChild<VellixQuickPageNavigator *>())
            nav = quickNav->navStack();
        selection = root->findChild<VellixQuickSelection *>();
        search = root->findChild<VellixQuickSearchModel *>();
        links = root->findChild<VellixQuickLinkModel *>();
        window->show();
    }

    ~Scene()
    {
        // The order matters: the items go first, while their window and engine still exist, then
        // the scene's resources with the window still there to be passed on, then the window, and
        // the engine last because the QML objects were created by it.
        root.reset();
        releaseSceneResources(window.get());
        window.reset();
        engine.reset();
        // processEvents() does not carry out deleteLater() requests, so they are sent explicitly.
        // Without this, objects of one scene could live on into the next test and be counted or
        // heard there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    bool complete() const
    {
        // The pointers have to be tested one by one, because a view that loads but lacks one of
        // its inner objects gives no QML error. In that case errors can be empty although the
        // result is false.
        return root && view && doc && image && nav && selection && search && links;
    }

    bool waitReady() const
    {
        // Events are processed while waiting, which the load needs in order to finish. Waiting
        // stops as soon as the status is Ready; an image that ends in an error uses up the full
        // minute and then gives false. Tests that expect a failed load therefore wait for the
        // status to leave Loading instead.
        return QTest::qWaitFor([this] { return image->status() == QQuickImageBase::Ready; }, 60000);
    }

    // Evaluated among the view's own ids (paper, image, pinch, pageNavigator ...).
    QVariant inside(const QString &expression) const { return evaluate(image, expression); }
    // The arguments are QML source text, not values: call("goToPage", "2") evaluates goToPage(2),
    // and a point has to be written out as Qt.point(x, y). The call runs in the scope of the view,
    // whereas inside() runs in the scope of the image and so reaches the view's private ids.
    QVariant call(const char *function, const QString &arguments = QString()) const
    {
        return evaluate(view, QStringLiteral("%1(%2)").arg(QLatin1String(function), arguments));
    }

    qreal renderScale() const { return view->property("renderScale").toReal(); }
    void setRenderScale(qreal scale) { view->setProperty("renderScale", scale); }
    QPointF content() const
    {
        return QPointF(view->property("contentX").toReal(), view->property("contentY").toReal());
    }
    void setContent(QPointF position)
    {
        view->setProperty("contentX", position.x());
        view->setProperty("contentY", position.y());
    }
    // The scale at which the page is painted now, as opposed to renderScale(), the scale asked
    // for. After a change the two agree only once the new picture is there, so tests that click on
    // the page wait for this value first.
    qreal pageScale() const { return image->property("pageScale").toReal(); }
    // A point of the shown page, in points, as a window position (unrotated page).
    QPoint windowPoint(QPointF pagePoint) const
    {
        // Points times scale give a place on the paper, and taking off the scroll position gives a
        // place in the view, which lies at the window's origin. Link 0 at (120, 14), scale 1.25
        // and no scrolling give (150, 17.5), rounded to (150, 18).
        return (pagePoint * pageScale() - content()).toPoint();
    }
    QSizeF paperSize() const
    {
        // paper is an id inside the view, so its size cannot be read as a property from outside.
        // Packing both sides into one Qt.size() reads them in a single evaluation.
        return inside(QStringLiteral("Qt.size(paper.width, paper.height)")).toSizeF();
    }
};

// Collects the warnings of a stretch of a test, with their category.
class WarningLog
{
public:
    // A Qt message handler is a plain function without an object, so the collected messages and
    // the handler to restore are static. Hence only one log may exist at a time: a second one
    // would empty the lists of the first and remember this class's own handler as the previous
    // one. debugOutput() ends its first log in a block of its own before it makes the second.
    WarningLog()
    {
        QMutexLocker lock(&mutex);
        messages.clear();
        debugMessages.clear();
        previous = qInstallMessageHandler(&WarningLog::handler);
    }
    // While a log exists its handler passes nothing on, so the messages it takes do not show in
    // the test output. Tests that expect silence therefore put warnings() into their failure text.
    ~WarningLog() { qInstallMessageHandler(previous); }

    QStringList warnings() const
    {
        // The handler runs on whichever thread logs, so the list is copied under the same lock
        // that guards the appending. The caller gets a snapshot that later messages do not change.
        QMutexLocker lock(&mutex);
        return messages;
    }
    // The view's own debug messages, where the logging rules let them through.
    QStringList debug() const
    {
        QMutexLocker lock(&mutex);
        return debugMessages;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Debug messages are kept from this one category alone. Warnings and critical messages are
        // kept from every category, so a QML binding error or a complaint of the image loader also
        // breaks a test that expects silence. Anything else is dropped.
        if (type == QtDebugMsg && qstrcmp(context.category, "vellix.singlepageview") == 0) {
            QMutexLocker lock(&mutex);
            debugMessages.append(message);
        } else if (type == QtWarningMsg || type == QtCriticalMsg) {
            QMutexLocker lock(&mutex);
            // The category goes in front so that a test can tell who warned. A refused link, for
            // example, is stored as "vellix.singlepageview: not opening link ...", the beginning
            // that linkTaps() looks for. A message without a category is filed under "default",
            // since the pointer may be null.
            messages.append(QLatin1String(context.category ? context.category : "default")
                            + QLatin1String(": ") + message);
        }
    }

    static inline QMutex mutex;
    static inline QStringList messages;
    static inline QStringList debugMessages;
    static inline QtMessageHandler previous = nullptr;
};

// The schemes of the link fixture's addresses; none may reach the desktop.
const QStringList handledSchemes = { QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto"), QStringLiteral("file"),
                                     QStringLiteral("ftp"), QStringLiteral("vellixtest"),
                                     QStringLiteral("javascript"), QStringLiteral("qrc") };

// Qt Quick holds touch moves back until its next frame; a test that reads what a
// move did must have it delivered first, whatever the load of the machine.
void deliverTouchMoves(QQuickWindow *window)
{
    QQuickWindowPrivate::get(window)->flushFrameSynchronousEvents();
}

bool isFiniteValue(qreal value)
{
    // Tells NaN and both infinities from ordinary numbers. The callers need it beside their
    // comparisons: infinity passes a check for greater than 0.
    return std::isfinite(value);
}

} // namespace

// PdfScrollablePageView with the real module, fixtures and pointer input.
class tst_QuickScrollablePageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void renderScaleSizes_data();
    void renderScaleSizes();
    void rotation_data();
    void rotation();
    void fit_data();
    void fit();
    void fitWithoutPageSize_data();
    void fitWithoutPageSize();
    void zoomClamps_data();
    void zoomClamps();
    void unusableRenderScale_data();
    void unusableRenderScale();
    void debugOutput();
    void jumpScrolling_data();
    void jumpScrolling();
    void history();
    void historyWalks_data();
    void historyWalks();
    void endOfFlick();
    void wheel_data();
    void wheel();
    void pinchLimits_data();
    void pinchLimits();
    void pinch_data();
    void pinch();
    void pinchWithinBand_data();
    void pinchWithinBand();
    void mouseSelection();
    void touchTapClearsSelection();
    void searchStepping();
    void rotatedSearchStepping_data();
    void rotatedSearchStepping();
    void searchHighlights();
    void linkTaps_data();
    void linkTaps();
    void documentChange_data();
    void documentChange();
    void declaredRenderScale_data();
    void declaredRenderScale();
    void withoutDocument();
    void mailFields_data();
    void mailFields();

private:
    // One touch device serves all the touch tests. This class owns it through a plain pointer,
    // from initTestCase() to the delete in cleanupTestCase().
    QPointingDevice *m_touch = nullptr;
    // Takes the addresses of the listed schemes in place of the desktop for the whole run.
    // linkTaps() and mailFields() read from its urls what would have been opened.
    std::unique_ptr<UrlRecorder> m_urls;
};

void tst_QuickScrollablePageView::initTestCase()
{
    m_touch = QTest::createTouchDevice();
    m_urls = std::make_unique<UrlRecorder>(handledSchemes);
}

void tst_QuickScrollablePageView::cleanupTestCase()
{
    m_urls.reset();
    delete m_touch;
    m_touch = nullptr;
}

void tst_QuickScrollablePageView::init()
{
    // init() runs before each data row, not once per function. The tests count the recorded
    // addresses, so those of an earlier row must be gone.
    m_urls->urls.clear();
}

void tst_QuickScrollablePageView::cleanup()
{
    // Covers objects that were released with deleteLater() outside a Scene, whose destructor does
    // this for itself; withoutDocument(), for example, makes its view without one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_QuickScrollablePageView::renderScaleSizes_data()
{
    QTest::addColumn<qreal>("scale");

    QTest::newRow("1") << 1.0;
    QTest::newRow("2") << 2.0;
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("fraction") << 1.37;
}

void tst_QuickScrollablePageView::renderScaleSizes()
{
    QFETCH(qreal, scale);
    Scene scene(QStringLiteral("letter.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    QCOMPARE(scene.root->property("boundStatus").toInt(), int(QQuickImageBase::Ready));

    scene.setRenderScale(scale);
    // 612 x 792 points.
    QCOMPARE(scene.image->width(), 612 * scale);
    QCOMPARE(scene.image->height(), 792 * scale);
    // The picture is asked for in whole pixels while the item keeps the exact size. At 1.37 the
    // item is 838.44 wide and the source 838. The height of 0 in sourceSize leaves the height to
    // follow from the page's proportions.
    const int sourceWidth = int(612 * scale);
    QCOMPARE(scene.view->property("sourceSize").toSize(), QSize(sourceWidth, 0));
    QCOMPARE(scene.paperSize(), QSizeF(612 * scale, 792 * scale));
    QCOMPARE(scene.view->property("contentWidth").toReal(), 612 * scale);
    QCOMPARE(scene.view->property("contentHeight").toReal(), 792 * scale);

    // Rendered once at the window's device pixel ratio, not twice.
    const qreal dpr = scene.window->effectiveDevicePixelRatio();
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);
    // Ready alone does not tell at which scale the picture was rendered, so its width is waited
    // for as well. With a source width of 838 and a device pixel ratio of 2 it must become 1676; a
    // ratio applied twice would give 3352.
    QTRY_COMPARE(scene.image->image().width(), qRound(sourceWidth * dpr));
    // The height comes from the width and is rounded to whole pixels: 838 x 792 / 612 is 1084.47.
    // Hence a tolerance of one pixel, and for the same reason a small relative tolerance on the
    // painted scale below.
    QVERIFY(qAbs(scene.image->image().height() - sourceWidth * dpr * 792 / 612) <= 1);
    // Painted to fit the rendered pixels: exact but for the rounding of the height.
    QTRY_VERIFY2(qAbs(scene.pageScale() - scale) < 1e-3 * scale, qPrintable(QString::number(scene.pageScale())));
    // The selection must use the painted scale rather than the requested one, or its shapes would
    // drift away from the text by the rounding.
    QCOMPARE(scene.selection->renderScale(), scene.pageScale());
}

void tst_QuickScrollablePageView::rotation_data()
{
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<bool>("swapped");

    // The rows fix when the paper takes the page's sides the other way round. At exactly 45 and
    // 135 degrees it keeps the upright size, while 100 degrees, between them, swaps. The rows -90
    // and 450 swap as 90 does, so neither the sign nor a full turn makes a difference.
    QTest::newRow("0") << 0.0 << false;
    QTest::newRow("45") << 45.0 << false;
    QTest::newRow("90") << 90.0 << true;
    QTest::newRow("135") << 135.0 << false;
    QTest::newRow("180") << 180.0 << false;
    QTest::newRow("270") << 270.0 << true;
    QTest::newRow("-90") << -90.0 << true;
    QTest::newRow("450") << 450.0 << true;
    QTest::newRow("100") << 100.0 << true;
}

void tst_QuickScrollablePageView::rotation()
{
    QFETCH(qreal, rotation);
    QFETCH(bool, swapped);
    Scene scene(QStringLiteral("letter.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());

    scene.view->setProperty("pageRotation", rotation);
    QCOMPARE(scene.image->rotation(), rotation);
    // The scale is still 1 here, so the paper's size in pixels equals the page's size in points:
    // 612 x 792 upright, 792 x 612 when swapped.
    const QSizeF expected = swapped ? QSizeF(792, 612) : QSizeF(612, 792);
    QCOMPARE(scene.paperSize(), expected);
    QCOMPARE(scene.view->property("contentWidth").toReal(), expected.width());
    QCOMPARE(scene.view->property("contentHeight").toReal(), expected.height());
    // The image turns about its centre in the middle of the paper.
    const QPointF centre = scene.image->mapToItem(scene.view->property("contentItem").value<QQuickItem *>(),
                                                  QPointF(306, 396));
    // The middle of the image, (306, 396), has to land in the middle of the paper, which for a
    // quarter turn is (396, 306). It is mapped to the content item rather than to the view so that
    // scrolling plays no part. The small tolerance allows for the rounding of a rotation by angles
    // such as 45 degrees.
    QVERIFY2(qAbs(centre.x() - expected.width() / 2) < 0.01 && qAbs(centre.y() - expected.height() / 2) < 0.01,
             qPrintable(QStringLiteral("centre at %1, %2").arg(centre.x()).arg(centre.y())));
}

void tst_QuickScrollablePageView::fit_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<qreal>("expected");

    // A 300 x 240 view on a 612 x 792 page.
    QTest::newRow("width") << "scaleToWidth" << 0.0 << 300.0 / 612;
    QTest::newRow("width, turned") << "scaleToWidth" << 90.0 << 300.0 / 792;
    QTest::newRow("width, half turn") << "scaleToWidth" << 180.0 << 300.0 / 612;
    // Fitting the page takes the smaller of the two ratios. Upright, 300 / 612 is 0.490 and 240 /
    // 792 is 0.303, so the height decides. Turned, the page is 792 x 612 and 300 / 792 = 0.379 is
    // below 240 / 612 = 0.392, so the width does. At 45 degrees the upright size still counts.
    QTest::newRow("page") << "scaleToPage" << 0.0 << 240.0 / 792;
    QTest::newRow("page, turned") << "scaleToPage" << -90.0 << 300.0 / 792;
    QTest::newRow("page, 45") << "scaleToPage" << 45.0 << 240.0 / 792;
}

void tst_QuickScrollablePageView::fit()
{
    QFETCH(QString, function);
    QFETCH(qreal, rotation);
    QFETCH(qreal, expected);
    Scene scene(QStringLiteral("letter.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.view->setProperty("pageRotation", rotation);
    // The scale and the scroll position start away from what a fit leaves behind. Otherwise a fit
    // that did not scroll back to the corner would go unnoticed.
    scene.setRenderScale(2);
    scene.setContent(QPointF(100, 150));

    // The arguments do not count: the view's own size does.
    scene.call(function.toLatin1().constData(), QStringLiteral("1000, 50"));
    QCOMPARE(scene.renderScale(), expected);
    QCOMPARE(scene.content(), QPointF(0, 0));
    // A fit writes its zoom into the place already recorded and adds no new one, so back stays
    // disabled.
    QCOMPARE(scene.nav->currentZoom(), expected);
    QCOMPARE(scene.view->property("backEnabled").toBool(), false);
}

void tst_QuickScrollablePageView::fitWithoutPageSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("viewSize");

    // Each row takes away something a fit has to divide by or fit into. The missing file and the
    // page that cannot load give no page size; the other rows have a view with one or both sides
    // 0, which would lead to a scale of 0.
    QTest::newRow("no document") << "no-such-file.pdf" << 0 << QSize(300, 240);
    QTest::newRow("page that cannot load") << "search-missing-page.pdf" << 1 << QSize(300, 240);
    QTest::newRow("zero width") << "letter.pdf" << 0 << QSize(0, 240);
    QTest::newRow("zero height") << "letter.pdf" << 0 << QSize(300, 0);
    QTest::newRow("zero size") << "letter.pdf" << 0 << QSize(0, 0);
}

void tst_QuickScrollablePageView::fitWithoutPageSize()
{
    QFETCH(QString, source);
    QFETCH(int, page);
    QFETCH(QSize, viewSize);
    Scene scene(source, viewSize);
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    // Loading may end either way: the missing file ends in Error, the real files in Ready. The
    // test needs a settled document, not a good one.
    QTRY_VERIFY(scene.doc->document()->status() == VellixDocument::Status::Ready
                || scene.doc->document()->status() == VellixDocument::Status::Error);
    // Page 0 is shown from the start, so the call is needed for the other rows alone. The
    // navigator accepts page 1 even though that page has no size.
    if (page != 0) {
        scene.call("goToPage", QString::number(page));
        QCOMPARE(scene.nav->currentPage(), page);
    }
    // A page without a picture does not become Ready, so the wait is for the end of the loading.
    // It also keeps warnings of the load itself out of the log opened further down.
    QTRY_VERIFY(scene.image->status() != QQuickImageBase::Loading);
    // These two decide the one case in which a fit may still succeed: a known page in a view 300
    // wide and 0 high. There scaleToWidth() gives 300 / 612, about 0.49, while scaleToPage()
    // changes nothing.
    const bool pageKnown = scene.doc->document()->pagePointSize(page).width() > 0;
    const bool zeroHeightOnly = viewSize.width() > 0 && viewSize.height() == 0;
    // 1.5 is neither the starting scale nor the result of a fit here, so finding it again proves
    // that a refused fit left the scale alone.
    scene.setRenderScale(1.5);

    {
        WarningLog log;
        scene.call("scaleToPage", QStringLiteral("300, 240"));
        QCOMPARE(scene.renderScale(), 1.5);
        scene.call("scaleToWidth", QStringLiteral("300, 240"));
        // Fitting the width needs no height.
        QCOMPARE(scene.renderScale(), pageKnown && zeroHeightOnly ? 300.0 / 612 : 1.5);
        // Bindings and queued work may complain later than the call. They are run while the log
        // still exists.
        QCoreApplication::processEvents();
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    }

    // A division by a missing size would show up as infinity or NaN. These checks follow such a
    // number to the places it could reach: the history, the selection, the size of the image and
    // the size asked of the renderer.
    QVERIFY(isFiniteValue(scene.nav->currentZoom()) && scene.nav->currentZoom() > 0);
    QVERIFY(isFiniteValue(scene.nav->currentLocation().x()) && isFiniteValue(scene.nav->currentLocation().y()));
    QVERIFY(isFiniteValue(scene.selection->renderScale()) && scene.selection->renderScale() > 0);
    QVERIFY(isFiniteValue(scene.image->width()) && scene.image->width() >= 0);
    QVERIFY(isFiniteValue(scene.image->height()) && scene.image->height() >= 0);
    QVERIFY(scene.view->property("sourceSize").toSize().width() >= 0);
}

void tst_QuickScrollablePageView::zoomClamps_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<qreal>("expected");

    // Pages 3 and 4 are small: a high zoom renders few pixels.
    QTest::newRow("goToLocation zoom 50") << "goToLocation(3, Qt.point(10, 10), 50)" << 10.0;
    // The range for a zoom given with a place is 0.1 to 10: 50 becomes 10, 0.001 becomes 0.1, and
    // 3 passes unchanged. A zoom of 0 or below means no zoom at all, so the 1.25 set by the test
    // remains.
    QTest::newRow("goToLocation zoom 0.001") << "goToLocation(3, Qt.point(10, 10), 0.001)" << 0.1;
    QTest::newRow("goToLocation zoom 3") << "goToLocation(3, Qt.point(10, 10), 3)" << 3.0;
    QTest::newRow("goToLocation zoom 0") << "goToLocation(3, Qt.point(10, 10), 0)" << 1.25;
    QTest::newRow("goToLocation zoom -1") << "goToLocation(3, Qt.point(10, 10), -1)" << 1.25;
    // The application may go beyond the range; the history brings it back into it.
    QTest::newRow("set renderScale 20") << "goToPage(3), renderScale = 20" << 20.0;
    // The commas make one QML expression evaluated from left to right. Page 3 is left at scale 20
    // when goToPage(4) runs, and back() then shows it at 10. The next row does the same at the
    // lower end, from 0.01 to 0.1.
    QTest::newRow("history zoom 20") << "goToPage(3), renderScale = 20, goToPage(4), back()" << 10.0;
    QTest::newRow("history zoom 0.01") << "goToPage(3), renderScale = 0.01, goToPage(4), back()" << 0.1;
}

void tst_QuickScrollablePageView::zoomClamps()
{
    QFETCH(QString, action);
    QFETCH(qreal, expected);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    // A zoom given with a place applies before the jump, on the page shown: a small one.
    scene.call("goToPage", QStringLiteral("4"));
    // The value expected by the two rows whose zoom is to be ignored. It differs from the starting
    // scale of 1, so a reset would be noticed.
    scene.setRenderScale(1.25);

    // The action is a whole expression, with assignments and several calls, so it cannot go
    // through call(), which builds a single function call.
    evaluate(scene.view, action);
    QCOMPARE(scene.renderScale(), expected);
    // The history must agree with the view in all rows, also in the one that sets 20: recording
    // does not limit the zoom, and the value comes back into the range when a place is shown
    // again.
    QCOMPARE(scene.nav->currentZoom(), expected);
}

void tst_QuickScrollablePageView::unusableRenderScale_data()
{
    QTest::addColumn<qreal>("scale");

    QTest::newRow("0") << 0.0;
    QTest::newRow("negative") << -2.0;
    QTest::newRow("NaN") << qQNaN();
    QTest::newRow("infinity") << qInf();
}

// Whatever the application sets, the history and the selection get usable numbers.
void tst_QuickScrollablePageView::unusableRenderScale()
{
    QFETCH(qreal, scale);
    Scene scene(QStringLiteral("letter.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.setContent(QPointF(30, 40));

    WarningLog log;
    scene.setRenderScale(scale);
    // With such a scale the page is given no size at all. A NaN or infinite width must not get
    // into the item's geometry or into the size asked of the renderer.
    QCOMPARE(scene.image->width(), 0.0);
    QCOMPARE(scene.image->height(), 0.0);
    QCOMPARE(scene.view->property("sourceSize").toSize().width(), 0);
    scene.call("goToLocation", QStringLiteral("0, Qt.point(300, 400), 0"));
    // The jump passes zoom 0, which asks to keep the scale shown, but that scale is the unusable
    // one. The history records 1 in its place, together with the location exactly as given.
    QCOMPARE(scene.nav->currentZoom(), 1.0);
    QCOMPARE(scene.nav->currentLocation(), QPointF(300, 400));
    // A scroll position is worked out from location times scale. With NaN or infinity that product
    // must not reach contentX and contentY, because nothing could be placed from there.
    QVERIFY(isFiniteValue(scene.content().x()) && isFiniteValue(scene.content().y()));
    QVERIFY(isFiniteValue(scene.selection->renderScale()) && scene.selection->renderScale() > 0);
    QTRY_VERIFY(scene.image->status() != QQuickImageBase::Loading);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));

    // And it comes back from there.
    scene.setRenderScale(1.5);
    QCOMPARE(scene.image->width(), 612 * 1.5);
    QCOMPARE(scene.nav->currentZoom(), 1.5);
}

void tst_QuickScrollablePageView::debugOutput()
{
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    {
        // Off unless the logging rules switch it on.
        WarningLog log;
        scene.call("goToPage", QStringLiteral("2"));
        scene.call("scaleToWidth", QStringLiteral("300, 240"));
        QVERIFY2(log.debug().isEmpty(), qPrintable(log.debug().join(QLatin1Char('\n'))));
    }
    // Filter rules hold for the whole process. The guard below takes them back even when a failed
    // check returns early, so later tests do not run with the debug output switched on.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.singlepageview.debug=true"));
    const auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    WarningLog log;
    scene.call("goToLocation", QStringLiteral("2, Qt.point(600, 500), 0"));
    scene.call("scaleToWidth", QStringLiteral("300, 240"));
    const QStringList messages = log.debug();
    // One message for each of the two calls. The location used is far enough away to scroll, and
    // the first message also tells where the view ended up.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.at(0).startsWith(QLatin1String("going to zoom "))
                     && messages.at(0).contains(QLatin1String(" loc "))
                     && messages.at(0).contains(QLatin1String(" on page 2 ended up @ ")),
             qPrintable(messages.at(0)));
    QVERIFY2(messages.at(1).startsWith(QLatin1String("scaling "))
                     && messages.at(1).contains(QLatin1String(" to fit 300 rotated? false scale ")),
             qPrintable(messages.at(1)));
}

void tst_QuickScrollablePageView::jumpScrolling_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("expected");

    // A 300 x 240 view: a third is 100 across and 80 down; centring a target takes
    // it to 150, 120 of the view.
    QTest::newRow("error of exactly a third stays") << 1.0 << QPointF(500, 500) << QPointF(750, 620)
                                                    << QPointF(500, 500);
    // Traced across: the target 751 lies at 251 of the view, 101 from the centre and so more than
    // a third off, and the view moves to 751 - 150 = 601. Down, 620 - 500 is exactly the centre,
    // so y stays at 500. Each axis is decided on its own.
    QTest::newRow("error beyond a third centres") << 1.0 << QPointF(500, 500) << QPointF(751, 620)
                                                  << QPointF(601, 500);
    QTest::newRow("up, exactly a third") << 1.0 << QPointF(500, 500) << QPointF(650, 540)
                                         << QPointF(500, 500);
    // At 539 the target is at 39 of the view, 81 above the centre and just over the 80 allowed, so
    // y becomes 539 - 120 = 419. In the row before, 540 is exactly 80 off and does not scroll.
    QTest::newRow("up, beyond a third") << 1.0 << QPointF(500, 500) << QPointF(650, 539)
                                        << QPointF(500, 419);
    QTest::newRow("near the left edge goes to 0") << 1.0 << QPointF(200, 500) << QPointF(50, 620)
                                                  << QPointF(0, 500);
    // The distance is measured to the scroll position after it has been limited to 0, not to the
    // ideal centre. Centring 50 would need -100, limited to 0; from 90 that is less than 100 away,
    // so the view stays, although the target is left of what is shown. From 200, in the row
    // before, it does go to 0.
    QTest::newRow("near the left edge, within a third") << 1.0 << QPointF(90, 500) << QPointF(50, 620)
                                                        << QPointF(90, 500);
    QTest::newRow("near the top edge goes to 0") << 1.0 << QPointF(500, 300) << QPointF(650, 10)
                                                 << QPointF(500, 0);
    QTest::newRow("both axes") << 1.0 << QPointF(0, 0) << QPointF(1000, 800) << QPointF(850, 680);
    QTest::newRow("at scale 2") << 2.0 << QPointF(0, 0) << QPointF(500, 400) << QPointF(850, 680);
    // The target is scaled before it is compared: 500 and 400 at scale 2 are 1000 and 800, centred
    // at 850 and 680. From 750 and 600 that is exactly a third on both axes, so nothing moves.
    QTest::newRow("at scale 2, a third") << 2.0 << QPointF(750, 600) << QPointF(500, 400)
                                         << QPointF(750, 600);
}

void tst_QuickScrollablePageView::jumpScrolling()
{
    QFETCH(qreal, scale);
    QFETCH(QPointF, start);
    QFETCH(QPointF, target);
    QFETCH(QPointF, expected);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    // The scale is set before the page change and has to survive both it and the jump, whose zoom
    // of 0 means to keep what is shown.
    scene.setRenderScale(scale);
    scene.call("goToPage", QStringLiteral("2")); // 2000 x 1500 points
    QCOMPARE(scene.nav->currentPage(), 2);
    QCOMPARE(scene.content(), QPointF(0, 0));
    scene.setContent(start);

    scene.call("goToLocation", QStringLiteral("2, Qt.point(%1, %2), 0").arg(target.x()).arg(target.y()));
    // The history records the place asked for, not the view's centre, whether or not the view had
    // to scroll.
    QCOMPARE(scene.nav->currentLocation(), target);
    QCOMPARE(scene.renderScale(), scale);
    QCOMPARE(scene.content(), expected);
}

void tst_QuickScrollablePageView::history()
{
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    QObject *root = scene.root.get();
    const auto back = [&] { return root->property("boundBack").toBool(); };
    const auto forward = [&] { return root->property("boundForward").toBool(); };
    QCOMPARE(back(), false);
    QCOMPARE(forward(), false);

    // A change of scale overwrites the place with the view's centre in points.
    scene.setContent(QPointF(60, 90));
    scene.setRenderScale(1.5);
    QCOMPARE(scene.nav->currentZoom(), 1.5);
    // The centre of the 300 x 240 view is 150, 120 from its corner. Scrolled to (60, 90) at the
    // new scale of 1.5 this gives (210 / 1.5, 210 / 1.5) = (140, 140). The scroll position itself
    // is not changed by the scale.
    QCOMPARE(scene.nav->currentLocation(), QPointF((60 + 150) / 1.5, (90 + 120) / 1.5));
    QCOMPARE(back(), false);

    // The page shown already: no place, no scroll, no change of scale.
    scene.call("goToPage", QStringLiteral("0"));
    QCOMPARE(back(), false);
    QCOMPARE(scene.content(), QPointF(60, 90));
    QCOMPARE(scene.renderScale(), 1.5);

    // Another page: its top-left corner at the current zoom.
    scene.call("goToPage", QStringLiteral("1"));
    QCOMPARE(root->property("boundPage").toInt(), 1);
    QCOMPARE(scene.nav->currentLocation(), QPointF(0, 0));
    QCOMPARE(scene.nav->currentZoom(), 1.5);
    QCOMPARE(scene.renderScale(), 1.5);
    QCOMPARE(back(), true);
    // The picture, the links, the selection and the search each keep a page number of their own.
    // If one lagged behind, its overlay would show the content of another page.
    QCOMPARE(scene.image->currentFrame(), 1);
    QCOMPARE(scene.links->page(), 1);
    QCOMPARE(scene.selection->page(), 1);
    QCOMPARE(scene.search->currentPage(), 1);

    // A zoom given with the place is the place's own: the place left behind keeps
    // the zoom it was shown at.
    scene.call("goToLocation", QStringLiteral("2, Qt.point(500, 400), 2"));
    QCOMPARE(root->property("boundPage").toInt(), 2);
    QCOMPARE(scene.renderScale(), 2.0);
    QCOMPARE(scene.nav->currentZoom(), 2.0);
    // At the new zoom of 2 the place (500, 400) lies at (1000, 800) of the content, and centring
    // it gives 1000 - 150 and 800 - 120.
    QCOMPARE(scene.content(), QPointF(850, 680));
    // The same place again adds none.
    scene.call("goToLocation", QStringLiteral("2, Qt.point(500, 400), 0"));
    scene.call("goToPage", QStringLiteral("2"));

    scene.call("back");
    QCOMPARE(root->property("boundPage").toInt(), 1);
    // Page 1 was left at 1.5 and the zoom of 2 came with the jump to page 2. Had the new zoom been
    // written into the old place before the jump, 2 would show here.
    QCOMPARE(scene.renderScale(), 1.5);
    QCOMPARE(forward(), true);
    scene.call("back");
    QCOMPARE(root->property("boundPage").toInt(), 0);
    QCOMPARE(scene.renderScale(), 1.5);
    QCOMPARE(back(), false);
    QCOMPARE(forward(), true);
    // Back at the centre recorded on page 0, which stays recorded as it was.
    QCOMPARE(scene.content(), QPointF(60, 90));
    // (60 + 150) / 1.5 and (90 + 120) / 1.5 from the first part of the test. Showing a place again
    // must not write a slightly different centre over it.
    QCOMPARE(scene.nav->currentLocation(), QPointF(140, 140));

    scene.call("forward");
    scene.call("forward");
    QCOMPARE(root->property("boundPage").toInt(), 2);
    QCOMPARE(scene.renderScale(), 2.0);
    QCOMPARE(forward(), false);
    QCOMPARE(back(), true);
    // At the end of the history another step forward changes nothing.
    scene.call("forward");
    QCOMPARE(root->property("boundPage").toInt(), 2);

    // resetScale() keeps the scroll position.
    scene.setContent(QPointF(400, 300));
    scene.call("resetScale");
    QCOMPARE(scene.renderScale(), 1.0);
    QCOMPARE(scene.content(), QPointF(400, 300));
    QCOMPARE(scene.nav->currentZoom(), 1.0);
    // At scale 1 the unchanged scroll position (400, 300) has its centre at (550, 420). It
    // replaces the location of the current place, so there is still something to go back to and
    // nothing forward.
    QCOMPARE(scene.nav->currentLocation(), QPointF(550, 420));
    QCOMPARE(back(), true);
    QCOMPARE(forward(), false);
}

void tst_QuickScrollablePageView::historyWalks_data()
{
    QTest::addColumn<QStringList>("steps");

    // Each step is a call of the view, or "scroll x y" (where a flick or the application
    // leaves the content), "zoom s" (renderScale), "link n" (a click on the n-th link of
    // the first page) or "search text".
    QTest::newRow("location with a zoom")
            << QStringList{ "zoom 1.5", "scroll 60 90", "goToLocation(2, Qt.point(500, 400), 2)",
                            "scroll 700 500", "goToPage(1)" };
    QTest::newRow("search hit, then pages")
            << QStringList{ "zoom 2", "search page", "searchForward()", "goToPage(3)", "zoom 1.5",
                            "goToPage(0)", "goToLocation(2, Qt.point(300, 300), 0)" };
    QTest::newRow("search steps and scrolling")
            << QStringList{ "zoom 1.5", "search page", "searchForward()", "scroll 120 100", "searchForward()",
                            "scroll 40 30", "goToPage(4)" };
    QTest::newRow("links")
            << QStringList{ "zoom 1.25", "link 0", "scroll 300 200", "goToPage(0)", "link 3",
                            "goToLocation(2, Qt.point(100, 100), 0)", "goToPage(0)", "link 1" };
    QTest::newRow("scrolling and zooming between jumps")
            << QStringList{ "goToPage(2)", "scroll 400 300", "zoom 0.5", "goToLocation(2, Qt.point(1000, 800), 0)",
                            "scroll 100 50", "zoom 3", "goToPage(1)", "zoom 0.75", "goToPage(2)" };
    // At scale 1 the first jump scrolls to (450, 380). Centring the second target would need (500,
    // 400), only 50 and 20 away, so the view stays while a place is still added. The history then
    // holds two places that look the same until the scrolling that follows moves the second.
    QTest::newRow("near places on one page")
            << QStringList{ "goToLocation(2, Qt.point(600, 500), 0)", "goToLocation(2, Qt.point(650, 520), 0)",
                            "scroll 500 420", "goToLocation(2, Qt.point(100, 100), 2)" };
}

// Wherever the user went, back() and forward() show each place again as it was left:
// its page, its scroll position and its zoom.
void tst_QuickScrollablePageView::historyWalks()
{
    QFETCH(QStringList, steps);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());

    // What a user sees of a place: the page on screen, the scroll position and the scale, all read
    // from the view and not from the history under test.
    struct Place { int page; QPointF content; qreal zoom; };
    const auto shown = [&] { return Place{ scene.image->currentFrame(), scene.content(), scene.renderScale() }; };
    QList<Place> places{ shown() };
    // The test keeps its own list of places beside the navigator's. This signal tells whether a
    // step began a new place or merely changed the one shown.
    QSignalSpy jumps(scene.nav, &VellixPageNavigator::jumped);
    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        const qsizetype jumpsBefore = jumps.size();
        if (words.first() == QLatin1String("scroll")) {
            scene.setContent(QPointF(words.at(1).toDouble(), words.at(2).toDouble()));
        } else if (words.first() == QLatin1String("zoom")) {
            scene.setRenderScale(words.at(1).toDouble());
        } else if (words.first() == QLatin1String("link")) {
            // The click position is worked out from the painted scale, so after a change of page
            // or zoom the new picture has to be there before the link can be hit.
            QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);
            QTRY_COMPARE(scene.pageScale(), scene.renderScale());
            QTest::mouseClick(scene.window.get(), Qt::LeftButton, {},
                              scene.windowPoint(linkCentre(words.at(1).toInt())));
        } else if (words.first() == QLatin1String("search")) {
            scene.view->setProperty("searchString", words.at(1));
            QTRY_VERIFY(scene.search->rowCount() > 0);
            // Lets the work queued by the new results run now, so that whatever it moves is
            // counted for this step and not for the next.
            QCoreApplication::processEvents();
        } else {
            evaluate(scene.view, step);
        }
        // A step adds at most one place, as the list below it assumes. In the first data row the
        // zoom and the scroll change place 0, goToLocation() adds place 1, the second scroll
        // changes that one, and goToPage(1) adds place 2: three places, two steps back.
        QVERIFY2(jumps.size() - jumpsBefore <= 1, qPrintable(step));
        if (words.first() == QLatin1String("link"))
            QVERIFY2(jumps.size() > jumpsBefore, qPrintable(step + QStringLiteral(": the click missed the link")));
        if (jumps.size() > jumpsBefore)
            places.append(shown());
        else
            places.last() = shown();
    }
    // Fewer places would leave hardly any history to walk through, and the loops below would prove
    // little.
    QVERIFY(places.size() > 2);

    const auto check = [&](qsizetype index, const char *direction) {
        const Place &place = places.at(index);
        const Place now = shown();
        const QString where = QStringLiteral("%1 to place %2: page %3 at %4, %5 zoom %6 instead of page %7 at %8, %9 zoom %10")
                .arg(QLatin1String(direction)).arg(index).arg(now.page).arg(now.content.x()).arg(now.content.y())
                .arg(now.zoom).arg(place.page).arg(place.content.x()).arg(place.content.y()).arg(place.zoom);
        // The history holds a centre in points, from which the scroll position is worked out
        // again, hence the tolerance of 2 pixels. The page has to match exactly and the zoom up to
        // floating point rounding.
        QVERIFY2(now.page == place.page && qAbs(now.content.x() - place.content.x()) <= 2
                         && qAbs(now.content.y() - place.content.y()) <= 2 && qFuzzyCompare(now.zoom, place.zoom),
                 qPrintable(where));
    };
    // The last place is on screen already, so the way back begins with the one before it and ends
    // at place 0, where back must be disabled.
    for (qsizetype index = places.size() - 2; index >= 0; --index) {
        scene.call("back");
        check(index, "back");
        // A failed check inside the lambda returns from the lambda alone. Without this test the
        // loop would go on and bury the first wrong place under further failures.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(scene.root->property("boundBack").toBool(), false);
    for (qsizetype index = 1; index < places.size(); ++index) {
        scene.call("forward");
        check(index, "forward");
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(scene.root->property("boundForward").toBool(), false);
}

void tst_QuickScrollablePageView::endOfFlick()
{
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.call("goToPage", QStringLiteral("2"));
    QCOMPARE(scene.root->property("boundBack").toBool(), true);

    // A flick may start and end between two looks at "moving"; its signals are not missed.
    QSignalSpy started(scene.view, SIGNAL(movementStarted()));
    // The signals are connected by name because they come from the view's Qt Quick base type,
    // which is known here only as a QQuickItem.
    QSignalSpy ended(scene.view, SIGNAL(movementEnded()));
    // A negative velocity moves the content towards the left and the top, so contentX and contentY
    // grow from 0.
    QMetaObject::invokeMethod(scene.view, "flick", Q_ARG(qreal, -1500), Q_ARG(qreal, -1500));
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
    QCOMPARE(started.size(), 1);
    QVERIFY(!scene.view->property("moving").toBool());
    const QPointF content = scene.content();
    QVERIFY(content.x() > 0 && content.y() > 0);
    // Once the movement has ended, the centre of the view replaces the recorded location: at scale
    // 1 that is the scroll position plus (150, 120). It changes the current place and adds none,
    // as the back and forward states show.
    QTRY_COMPARE(scene.nav->currentLocation(), content + QPointF(150, 120));
    QCOMPARE(scene.nav->currentPage(), 2);
    QCOMPARE(scene.root->property("boundBack").toBool(), true);
    QCOMPARE(scene.root->property("boundForward").toBool(), false);

    // The place recorded is where back() returns to.
    scene.call("goToPage", QStringLiteral("0"));
    scene.call("back");
    QCOMPARE(scene.content(), content);
}

void tst_QuickScrollablePageView::wheel_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("plain") << Qt::KeyboardModifiers();
    QTest::newRow("control") << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void tst_QuickScrollablePageView::wheel()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));

    // The view zooms by pinching and by its functions; the wheel only scrolls.
    const QPointF position(150, 120);
    // Three notches downwards, sent straight to the window. Both rows expect the same result, so
    // holding Control must not turn the wheel into a zoom, neither of the render scale nor of the
    // paper.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent event(position, scene.window->mapToGlobal(position), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(scene.window.get(), &event);
    }
    QTRY_VERIFY(scene.content().y() > 0);
    QCOMPARE(scene.renderScale(), 1.0);
    QCOMPARE(scene.inside(QStringLiteral("paper.scale")).toReal(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!scene.view->property("moving").toBool(), 60000);
    // Scrolling by wheel is recorded like the end of a flick, as the new centre of the current
    // place, once the movement has come to rest.
    QTRY_COMPARE(scene.nav->currentLocation(), scene.content() + QPointF(150, 120));
    QCOMPARE(scene.nav->currentZoom(), 1.0);
    QCOMPARE(scene.root->property("boundBack").toBool(), false);
}

void tst_QuickScrollablePageView::pinchLimits_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("minimum");
    QTest::addColumn<qreal>("maximum");

    QTest::newRow("1") << 1.0 << 0.1 << 10.0;
    // The pinch multiplies the render scale, so its limits are the range 0.1 to 10 divided by that
    // scale: at 2 they are 0.05 and 5. At 20 the quotient 10 / 20 would force the page smaller at
    // the first touch, so the maximum is held at 1.
    QTest::newRow("2") << 2.0 << 0.05 << 5.0;
    QTest::newRow("20") << 20.0 << 0.005 << 1.0;
    // Below the range a pinch may only make the page larger, and it starts where it is.
    QTest::newRow("0.05") << 0.05 << 1.0 << 200.0;
}

void tst_QuickScrollablePageView::pinchLimits()
{
    QFETCH(qreal, scale);
    QFETCH(qreal, minimum);
    QFETCH(qreal, maximum);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.call("goToPage", QStringLiteral("4")); // 40 x 30 points: little to render at 20
    scene.setRenderScale(scale);
    QCOMPARE(scene.inside(QStringLiteral("pinch.minimumScale")).toReal(), minimum);
    QCOMPARE(scene.inside(QStringLiteral("pinch.maximumScale")).toReal(), maximum);
}

void tst_QuickScrollablePageView::pinch_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("fromHalf"); // half the distance of the fingers, before
    QTest::addColumn<int>("toHalf"); // and after
    QTest::addColumn<qreal>("lowest"); // range of the render scale afterwards
    QTest::addColumn<qreal>("highest");
    QTest::addColumn<bool>("keepsPoint"); // false where the page ends up smaller than the view
    QTest::addColumn<bool>("thenBack"); // a second pinch the other way still zooms

    // The fingers start on the page: 1200 x 1000 points (page 2), 50 x 50 (page 3).
    // The drag threshold takes its share, so the reached scale is a range.
    QTest::newRow("spread") << 2 << 1.0 << 50 << 100 << 1.2 << 2.0 << true << false;
    QTest::newRow("pinch in") << 2 << 1.0 << 100 << 50 << 0.5 << 0.8 << true << false;
    // 0.25 x 5 / 60 is about 0.02, well below the range, so the pinch stops at 0.1. The page is
    // then 120 x 100 in a view of 400 x 300 and cannot be scrolled to keep a point under the
    // fingers.
    QTest::newRow("down to the lowest total") << 2 << 0.25 << 60 << 5 << 0.1 << 0.1 << false << false;
    // 8 x 120 / 10 would be 96, so the pinch stops at 10, which is a factor of 1.25. The page of
    // 50 x 50 points is then 500 x 500, larger than the view, and the point can be kept.
    QTest::newRow("up to the highest total") << 3 << 8.0 << 10 << 120 << 10.0 << 10.0 << true << true;
    // Stopped at the limit within 10 %: rendered at the limit, not left a picture there.
    QTest::newRow("up to the highest total, from near it") << 3 << 9.6 << 10 << 120 << 10.0 << 10.0
                                                           << true << true;
}

void tst_QuickScrollablePageView::pinch()
{
    QFETCH(int, page);
    QFETCH(qreal, scale);
    QFETCH(int, fromHalf);
    QFETCH(int, toHalf);
    QFETCH(qreal, lowest);
    QFETCH(qreal, highest);
    QFETCH(bool, keepsPoint);
    QFETCH(bool, thenBack);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"), QSize(400, 300));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());
    scene.call("goToPage", QString::number(page));
    scene.setRenderScale(scale);
    // Bounds the scroll position by the page. Page 2 at scale 1 is 1200 x 1000, so (300, 200) fits
    // and is used. At 0.25 it is 300 x 250, smaller than the view, and the position becomes (0,
    // 0).
    const QSizeF pageSize = scene.doc->document()->pagePointSize(page);
    // Scrolled into the page where it is larger than the view.
    scene.setContent(QPointF(qBound(0.0, pageSize.width() * scale - 400, 300.0 * scale),
                             qBound(0.0, pageSize.height() * scale - 300, 200.0 * scale)));
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);

    const QPoint centre(200, 150);
    // The page point midway between the fingers before the pinch: for page 2 at scale 1, scrolled
    // to (300, 200), it is (500, 350). It is compared with its place after the pinch.
    const QPointF pagePoint = (QPointF(centre) + scene.content()) / scale;
    const QPoint dx(1, 0);
    QQuickWindow *window = scene.window.get();
    qreal pinchedScale = 0;
    // Both fingers move along a horizontal line through the centre, so the point between them
    // stays where it is. The scale and the active state are read before the release, because
    // afterwards the pinch is over and the paper's scale has been taken into the render scale.
    const auto gesture = [&](int from, int to) {
        QTest::touchEvent(window, m_touch).press(0, centre - dx * from, window).press(1, centre + dx * from, window);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            // Whole-number steps that end exactly at the target: from 50 to 100 the half distance
            // runs 54, 58, 62 and so on up to 100.
            const int half = from + (to - from) * i / steps;
            QTest::touchEvent(window, m_touch).move(0, centre - dx * half, window)
                    .move(1, centre + dx * half, window);
            deliverTouchMoves(window);
        }
        pinchedScale = scene.inside(QStringLiteral("paper.scale")).toReal();
        const bool started = scene.inside(QStringLiteral("pinch.active")).toBool();
        QTest::touchEvent(window, m_touch).release(0, centre - dx * to, window).release(1, centre + dx * to, window);
        return started;
    };
    QVERIFY2(gesture(fromHalf, toHalf), "the pinch did not start");
    QTRY_VERIFY(!scene.inside(QStringLiteral("pinch.active")).toBool());

    const qreal after = scene.renderScale();
    // After the release the paper has to be back at its origin and at scale 1. A rest of the pinch
    // would be multiplied with the new render scale and would shift links and selection.
    QCOMPARE(scene.inside(QStringLiteral("Qt.point(paper.x, paper.y)")).toPointF(), QPointF(0, 0));
    QVERIFY2(after >= lowest - 1e-9 && after <= highest + 1e-9,
             qPrintable(QStringLiteral("render scale %1 after pinching to %2").arg(after).arg(pinchedScale)));
    QCOMPARE(scene.inside(QStringLiteral("paper.scale")).toReal(), 1.0);
    QCOMPARE(scene.nav->currentZoom(), after);
    // The page point under the fingers stays there.
    const QPointF shownAt = pagePoint * after - scene.content();
    // The reached scale and the scroll position are both rounded along the way, so the point may
    // be off by a few pixels, but not by 4 or more in total.
    QVERIFY2(!keepsPoint || (shownAt - QPointF(centre)).manhattanLength() < 4,
             qPrintable(QStringLiteral("page point now at %1, %2").arg(shownAt.x()).arg(shownAt.y())));
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);
    QCOMPARE(scene.view->property("sourceSize").toSize().width(), int(pageSize.width() * after));
    if (!thenBack)
        return;

    // At a limit the handler still takes the other way.
    QVERIFY2(gesture(toHalf, fromHalf), "the pinch back did not start");
    QTRY_VERIFY(!scene.inside(QStringLiteral("pinch.active")).toBool());
    const qreal back = scene.renderScale();
    // More than a tenth of change is required, since a smaller one would leave the render scale
    // alone. From 10 the pinch back has to end below about 9.09. It would fail here if the handler
    // had stuck to the limit it reached.
    QVERIFY2(toHalf > fromHalf ? back < after / 1.1 : back > after * 1.1,
             qPrintable(QStringLiteral("render scale %1 after pinching back from %2").arg(back).arg(after)));
    QCOMPARE(scene.inside(QStringLiteral("paper.scale")).toReal(), 1.0);
}

void tst_QuickScrollablePageView::pinchWithinBand_data()
{
    QTest::addColumn<qreal>("target"); // the paper's scale at the end of the pinch
    QTest::addColumn<bool>("rendersAgain");

    // The rows lie on both sides of a band of a tenth around 1. A pinch that ends at 1.05 or 0.95
    // leaves the render scale at 1 and keeps the scaled picture; at 1.2 the page is rendered anew.
    QTest::newRow("larger by 5 %") << 1.05 << false;
    QTest::newRow("smaller by 5 %") << 0.95 << false;
    QTest::newRow("larger by 20 %") << 1.2 << true;
}

void tst_QuickScrollablePageView::pinchWithinBand()
{
    QFETCH(qreal, target);
    QFETCH(bool, rendersAgain);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"), QSize(400, 300));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());
    scene.call("goToPage", QStringLiteral("2"));
    scene.setContent(QPointF(300, 200));
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);

    // The pinch starts only well into the spread; from there on the paper's scale
    // follows the distance of the fingers, which are moved until it is near the target.
    const QPoint centre(200, 150);
    const QPoint dx(1, 0);
    QQuickWindow *window = scene.window.get();
    const auto paperScale = [&] { return scene.inside(QStringLiteral("paper.scale")).toReal(); };
    int half = 50;
    const auto moveTo = [&](int to) {
        // The fingers go one pixel at a time with each move delivered at once, so the paper's
        // scale can be read between two moves and the loop below can approach the target slowly.
        for (; half != to; half += half < to ? 1 : -1) {
            QTest::touchEvent(window, m_touch).move(0, centre - dx * half, window)
                    .move(1, centre + dx * half, window);
            deliverTouchMoves(window);
        }
    };
    QTest::touchEvent(window, m_touch).press(0, centre - dx * half, window).press(1, centre + dx * half, window);
    moveTo(100);
    QVERIFY(scene.inside(QStringLiteral("pinch.active")).toBool());
    QVERIFY(paperScale() > 1);
    // The number of steps is limited, so a pinch that stops following the fingers ends in a failed
    // check below and not in an endless loop.
    for (int step = 0; step < 100 && qAbs(paperScale() - target) > 0.015; ++step)
        moveTo(half + (paperScale() < target ? 1 : -1));
    const qreal beforeRelease = paperScale();
    QTest::touchEvent(window, m_touch).release(0, centre - dx * half, window).release(1, centre + dx * half, window);
    QTRY_VERIFY(!scene.inside(QStringLiteral("pinch.active")).toBool());

    QCOMPARE(scene.inside(QStringLiteral("Qt.point(paper.x, paper.y)")).toPointF(), QPointF(0, 0));
    if (rendersAgain) {
        // Rendered again, the page has taken the pinch's factor into its render scale, about 1.2
        // with some room for the approach, and the paper itself is back at 1.
        QVERIFY2(scene.renderScale() > 1.1 && scene.renderScale() < 1.3, qPrintable(QString::number(scene.renderScale())));
        QCOMPARE(paperScale(), 1.0);
        return;
    }
    // The page stays a picture scaled by the pinch, not rendered again...
    const qreal pinched = paperScale();
    QVERIFY2(pinched > 0.9 && pinched < 1.1 && qAbs(pinched - target) < 0.03,
             qPrintable(QStringLiteral("%1, before the release %2 at %3").arg(pinched).arg(beforeRelease).arg(half)));
    QCOMPARE(scene.renderScale(), 1.0);
    // The picture still has the width of page 2 at scale 1, which shows that nothing was asked of
    // the renderer.
    QCOMPARE(scene.view->property("sourceSize").toSize().width(), 1200);
    // ...until the next change of scale drops what is left of the pinch.
    scene.setRenderScale(1.5);
    QCOMPARE(paperScale(), 1.0);
}

void tst_QuickScrollablePageView::mouseSelection()
{
    Scene scene(QStringLiteral("selection-words.pdf"), QSize(640, 400));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());
    scene.setRenderScale(1.5);
    // charPoint() below converts with the painted scale, so the new picture must be in place
    // before any position is computed.
    QTRY_COMPARE(scene.pageScale(), 1.5);
    scene.setContent(QPointF(20, 30));

    // "alpha beta gamma delta": from the left part of "b" to the left part of "d".
    const auto charPoint = [&](int index) {
        // selectionRect() belongs to the scene's root, hence the evaluation there. It gives the
        // box of one character in page points; one point inside its left edge falls on the left
        // part of the glyph, so the caret goes before that character.
        const QRectF rect = evaluate(scene.root.get(), QStringLiteral("selectionRect(0, %1, 1)").arg(index))
                                    .toRectF();
        return scene.windowPoint(QPointF(rect.left() + 1, rect.center().y()));
    };
    // Counted from 0, "b" of "beta" is character 6 and "d" of "delta" is 17. The selection runs
    // from before 6 to before 17 and so ends with the space after "gamma".
    const QPoint from = charPoint(6);
    const QPoint to = charPoint(17);
    QTest::mousePress(scene.window.get(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(scene.window.get(), from + (to - from) * i / 10);
    QTest::mouseRelease(scene.window.get(), Qt::LeftButton, {}, to);

    QCOMPARE(scene.view->property("selectedText").toString(), QStringLiteral("beta gamma "));
    // The drag selected: it did not scroll.
    QCOMPARE(scene.content(), QPointF(20, 30));
    // Held after the release.
    QTest::mouseMove(scene.window.get(), from);
    QCOMPARE(scene.view->property("selectedText").toString(), QStringLiteral("beta gamma "));

    // Emptied first, so that the text found afterwards can only come from the copy.
    QGuiApplication::clipboard()->clear();
    scene.call("copySelectionToClipboard");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta gamma "));

    scene.call("selectAll");
    QCOMPARE(scene.view->property("selectedText").toString(), QStringLiteral("alpha beta gamma delta"));
}

void tst_QuickScrollablePageView::touchTapClearsSelection()
{
    Scene scene(QStringLiteral("selection-words.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());
    scene.call("selectAll");
    QVERIFY(!scene.view->property("selectedText").toString().isEmpty());
    // Focus is taken away so that the check after the tap shows that the tap itself gives it back.
    scene.selection->setFocus(false);
    QVERIFY(!scene.selection->hasActiveFocus());

    const QPoint point(150, 200);
    // Press and release at one point without a move between them make a tap; a drag would scroll.
    QTest::touchEvent(scene.window.get(), m_touch).press(0, point, scene.window.get());
    QTest::touchEvent(scene.window.get(), m_touch).release(0, point, scene.window.get());
    QTRY_COMPARE(scene.view->property("selectedText").toString(), QString());
    QVERIFY(scene.selection->hasActiveFocus());
    QVERIFY(scene.selection->geometry().isEmpty());

    // Nothing selected: a copy leaves the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    scene.call("copySelectionToClipboard");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void tst_QuickScrollablePageView::searchStepping()
{
    Scene scene(QStringLiteral("search-hits.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.setRenderScale(2);
    scene.view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(scene.search->rowCount(), 5);

    // Four hits on page 0 and one on page 1; the first is current from the start,
    // and stepping runs around at both ends.
    QCOMPARE(scene.search->currentResult(), 0);
    // Starting from hit 0, five steps pass all the hits and come round to 0, and a sixth goes on
    // to 1. The order crosses from page 0 to page 1 and back again.
    const int forwardOrder[] = { 1, 2, 3, 4, 0, 1 };
    const auto check = [&](int expected) {
        QCOMPARE(scene.search->currentResult(), expected);
        const VellixLink hit = scene.search->currentResultLink();
        QCOMPARE(scene.root->property("boundPage").toInt(), hit.page());
        QCOMPARE(scene.image->currentFrame(), hit.page());
        // A step is a jump to the hit's own location, and the scale of 2 has to stay as it is.
        QCOMPARE(scene.nav->currentLocation(), hit.location());
        QCOMPARE(scene.renderScale(), 2.0);
    };
    for (int expected : forwardOrder) {
        const QPointF before = scene.content();
        scene.call("searchForward");
        check(expected);
        if (QTest::currentTestFailed())
            return;
        const QPointF location = scene.search->currentResultLink().location();
        // Centred where it was more than a third of the view away, and never above 0.
        const QPointF centred(qMax(0.0, location.x() * 2 - 150), qMax(0.0, location.y() * 2 - 120));
        // The rule of jumpScrolling(), worked out here separately for each axis: the view goes to
        // the centred position if that is more than 100 across or 80 down from where it was, and
        // otherwise keeps its position on that axis.
        const QPointF expectedContent(qAbs(centred.x() - before.x()) > 100 ? centred.x() : before.x(),
                                      qAbs(centred.y() - before.y()) > 80 ? centred.y() : before.y());
        QCOMPARE(scene.content(), expectedContent);
    }
    // The forward steps ended at hit 1. One step back gives 0, and the next runs round the start
    // to hit 4, which is on page 1.
    scene.call("searchBack");
    check(0);
    scene.call("searchBack");
    check(4);
    QCOMPARE(scene.search->currentPage(), 1);
}

void tst_QuickScrollablePageView::rotatedSearchStepping_data()
{
    QTest::addColumn<qreal>("rotation");

    QTest::newRow("0") << 0.0;
    QTest::newRow("90") << 90.0;
    QTest::newRow("180") << 180.0;
    QTest::newRow("270") << 270.0;
}

// On a turned page every step shows the hit where the turned page has it.
void tst_QuickScrollablePageView::rotatedSearchStepping()
{
    QFETCH(qreal, rotation);
    Scene scene(QStringLiteral("search-hits.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.view->setProperty("pageRotation", rotation);
    scene.setRenderScale(2);
    scene.view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(scene.search->rowCount(), 5);

    const QRectF viewport(0, 0, scene.view->width(), scene.view->height());
    // Six steps over five hits, so the run from the last hit back to the first is covered at each
    // rotation too.
    for (int step = 0; step < 6; ++step) {
        scene.call("searchForward");
        const VellixLink hit = scene.search->currentResultLink();
        QCOMPARE(scene.image->currentFrame(), hit.page());
        QCOMPARE(scene.renderScale(), 2.0);
        // The image is as large as the page at the scale, and turns the hit with it.
        const QRectF points = hit.rectangles().value(0);
        QVERIFY(!points.isEmpty());
        // Mapping through the image applies its rotation and the scroll position, which
        // Scene::windowPoint() does not allow for. The factor 2 is the render scale, turning
        // points into the image's own pixels.
        const QRectF shownHit = scene.image->mapRectToItem(scene.view, QRectF(points.topLeft() * 2, points.size() * 2));
        QVERIFY2(viewport.contains(shownHit.topLeft()) && viewport.intersects(shownHit),
                 qPrintable(QStringLiteral("hit %1 at %2, %3 (%4 x %5)").arg(scene.search->currentResult())
                                    .arg(shownHit.x()).arg(shownHit.y()).arg(shownHit.width()).arg(shownHit.height())));
    }
}

void tst_QuickScrollablePageView::searchHighlights()
{
    Scene scene(QStringLiteral("search-hits.pdf"), QSize(640, 820));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());
    // Not at one pixel per point, so that the highlights must be scaled with the page.
    constexpr qreal scale = 0.75;
    scene.setRenderScale(scale);
    scene.view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(scene.search->rowCount(), 5);
    scene.call("searchForward"); // the second hit, "two quartz"
    QCOMPARE(scene.search->currentResult(), 1);
    // At 0.75 the page is 459 x 594 and fits into the window of 640 x 820, so the step to the next
    // hit has nothing to scroll. The positions below can therefore leave the scroll position out.
    QCOMPARE(scene.content(), QPointF(0, 0));
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);
    QTRY_COMPARE(scene.pageScale(), scale);

    const auto shown = [scale](const QRectF &points) {
        return QRectF(points.topLeft() * scale, points.size() * scale);
    };
    const QRectF current = shown(scene.search->currentResultBoundingRect());
    const QRectF other = shown(scene.search->boundingPolygonsOnPage(0).value(2).boundingRect());
    QVERIFY(!current.isEmpty() && !other.isEmpty());

    const auto grabbed = [&] {
        // The grabbed picture may have several pixels for one unit of the window. It is brought to
        // the window's size so that positions can be used as they are, and without smoothing,
        // which would mix the colours being looked for.
        return scene.window->grabWindow().convertToFormat(QImage::Format_RGB32)
                .scaled(scene.window->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    const auto isCyan = [](QRgb pixel) {
        return qRed(pixel) < 100 && qGreen(pixel) > 180 && qBlue(pixel) > 180;
    };
    // The translucent light steel blue over the white page.
    const auto isHitFill = [](QRgb pixel) {
        return qBlue(pixel) > qRed(pixel) + 10 && qRed(pixel) > 150 && qBlue(pixel) > 200;
    };
    const auto cyanAround = [&](const QImage &image, const QRectF &rect) {
        int count = 0;
        // Looks at the upper edge of a hit: four rows, from two pixels above the box to one below
        // its top. Counting a few rows allows for an outline that lies slightly outside the box or
        // off by a rounding.
        const QRect band = rect.toAlignedRect().adjusted(-2, -2, 2, 2);
        for (int x = band.left(); x <= band.right(); ++x) {
            for (int y : { band.top(), band.top() + 1, band.top() + 2, band.top() + 3 })
                count += isCyan(image.pixel(x, y));
        }
        return count;
    };

    QImage image;
    // The comma expression grabs the window anew at each attempt, since the outline may be painted
    // some frames later. More than half the width in cyan counts as an outline; the other hit must
    // have none.
    QTRY_VERIFY((image = grabbed(), cyanAround(image, current) > current.width() / 2));
    QCOMPARE(cyanAround(image, other), 0);
    // Every hit of the page is filled, at its own place: the top-left corner of the
    // third hit's box and a spot next to it outside.
    const QPoint inside = (other.topLeft() + QPointF(1, 1)).toPoint();
    // A point just inside the box must be tinted, and one 8 pixels outside must be plain white.
    // Together they show that the fill has both the right place and the right extent.
    QVERIFY2(isHitFill(image.pixel(inside)), qPrintable(QString::number(image.pixel(inside), 16)));
    const QPoint outside = (other.topLeft() - QPointF(8, 8)).toPoint();
    QVERIFY2(image.pixel(outside) == qRgb(255, 255, 255), qPrintable(QString::number(image.pixel(outside), 16)));

    // Scrolled, the highlights move with the page.
    scene.setContent(QPointF(40, 50));
    // Scrolled by (40, 50), the outline and the fill have to be found that much further left and
    // up.
    QTRY_VERIFY((image = grabbed(), cyanAround(image, current.translated(-40, -50)) > current.width() / 2));
    QVERIFY(isHitFill(image.pixel(inside - QPoint(40, 50))));
}

void tst_QuickScrollablePageView::linkTaps_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("page"); // -1: an external link
    QTest::addColumn<qreal>("zoom"); // the scale afterwards
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<QString>("opened"); // empty: nothing opened
    QTest::addColumn<QString>("warned");

    QTest::newRow("internal with zoom") << 0 << 2 << 2.0 << QPointF(1000, 500) << QString() << QString();
    QTest::newRow("zoom beyond the range") << 1 << 3 << 10.0 << QPointF(10, 10) << QString() << QString();
    QTest::newRow("zoom below the range") << 2 << 3 << 0.1 << QPointF(10, 10) << QString() << QString();
    // A destination of zoom 0: the link carries the zoom the link model gives it (-1
    // here), and a link without one keeps the zoom shown.
    QTest::newRow("no zoom") << 3 << 1 << -1.0 << QPointF(20, 20) << QString() << QString();
    QTest::newRow("https") << 4 << -1 << 1.25 << QPointF() << "https://example.com/a" << QString();
    QTest::newRow("http in capitals") << 5 << -1 << 1.25 << QPointF() << "http://example.com/upper"
                                      << QString();
    QTest::newRow("mailto") << 6 << -1 << 1.25 << QPointF() << "mailto:someone@example.com" << QString();
    QTest::newRow("file") << 7 << -1 << 1.25 << QPointF() << QString() << "file:///etc/passwd";
    QTest::newRow("custom scheme") << 8 << -1 << 1.25 << QPointF() << QString() << "vellixtest:open";
    QTest::newRow("launch") << 9 << -1 << 1.25 << QPointF() << QString() << "notes.txt";
    QTest::newRow("ftp") << 10 << -1 << 1.25 << QPointF() << QString() << "ftp://example.com/c";
    QTest::newRow("relative") << 11 << -1 << 1.25 << QPointF() << QString() << "docs/readme.html";
    QTest::newRow("javascript") << 12 << -1 << 1.25 << QPointF() << QString() << "javascript:alert(1)";
    QTest::newRow("mailto with an attachment") << 13 << -1 << 1.25 << QPointF()
                                               << "mailto:someone@example.com?subject=Notes&body=See" << QString();
}

void tst_QuickScrollablePageView::linkTaps()
{
    QFETCH(int, link);
    QFETCH(int, page);
    QFETCH(qreal, zoom);
    QFETCH(QPointF, location);
    QFETCH(QString, opened);
    QFETCH(QString, warned);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"), QSize(400, 420));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    QVERIFY(scene.waitReady());
    scene.setRenderScale(1.25);
    QTRY_COMPARE(scene.pageScale(), 1.25);
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);
    // The data rows address the links by index 0 to 13, so the number is checked before one of
    // them is clicked.
    QCOMPARE(scene.links->rowCount(), 14);
    const QPointF placeBefore = scene.nav->currentLocation();
    if (zoom < 0) {
        // The zoom role is looked up by its name, as a QML delegate would see it. A value above 0
        // is expected as it stands; the -1 the model gives for this link means that the 1.25 on
        // screen remains.
        const QModelIndex index = scene.links->index(link, 0);
        const qreal linkZoom = index.data(scene.links->roleNames().key(QByteArrayLiteral("zoom"))).toReal();
        zoom = linkZoom > 0 ? linkZoom : 1.25;
    }

    WarningLog log;
    // A real click through the window, so the position, the link's area and the handler behind it
    // are tested together.
    QTest::mouseClick(scene.window.get(), Qt::LeftButton, {}, scene.windowPoint(linkCentre(link)));
    QCoreApplication::processEvents();
    const QStringList warnings = log.warnings();

    QCOMPARE(scene.renderScale(), zoom);
    if (page >= 0) {
        QCOMPARE(scene.nav->currentPage(), page);
        QCOMPARE(scene.nav->currentLocation(), location);
        QCOMPARE(scene.root->property("boundBack").toBool(), true);
        QVERIFY(m_urls->urls.isEmpty());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        // Following an internal link adds one place: a single step back returns to page 0 at the
        // scale of before and leaves nothing further back.
        scene.call("back");
        QCOMPARE(scene.nav->currentPage(), 0);
        QCOMPARE(scene.root->property("boundBack").toBool(), false);
        QCOMPARE(scene.root->property("boundForward").toBool(), true);
        QCOMPARE(scene.renderScale(), 1.25);
        return;
    }

    // The history is not touched.
    QCOMPARE(scene.nav->currentPage(), 0);
    // An external link must not change the recorded place, whether it is opened or refused.
    QCOMPARE(scene.nav->currentLocation(), placeBefore);
    QCOMPARE(scene.root->property("boundBack").toBool(), false);
    if (!opened.isEmpty()) {
        QCOMPARE(m_urls->urls, QList<QUrl>{ QUrl(opened) });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(m_urls->urls.isEmpty(), qPrintable(m_urls->urls.value(0).toString()));
    // A refused link opens nothing and gives one warning, which names the address and the schemes
    // that are opened.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QLatin1String("vellix.singlepageview: not opening link"))
                     && warnings.first().contains(warned)
                     && warnings.first().endsWith(QLatin1String("(only http, https and mailto are opened)")),
             qPrintable(warnings.first()));
}

void tst_QuickScrollablePageView::documentChange_data()
{
    QTest::addColumn<bool>("backOnce");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QSizeF>("otherPage"); // the other document's first page

    QTest::newRow("at the end of the history") << false << "letter.pdf" << QSizeF(612, 792);
    QTest::newRow("with a place forward") << true << "letter.pdf" << QSizeF(612, 792);
    QTest::newRow("more pages") << false << "search.pdf" << QSizeF(612, 792);
    QTest::newRow("other size") << false << "quick-two-sizes.pdf" << QSizeF(600, 800);
}

void tst_QuickScrollablePageView::documentChange()
{
    QFETCH(bool, backOnce);
    QFETCH(QString, other);
    QFETCH(QSizeF, otherPage);
    Scene scene(QStringLiteral("quick-scrollview-links.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    scene.call("goToPage", QStringLiteral("1"));
    scene.call("goToLocation", QStringLiteral("2, Qt.point(600, 500), 2"));
    // With a place ahead as well as behind, the change of document has to clear both directions.
    if (backOnce) {
        scene.call("back");
        QCOMPARE(scene.root->property("boundForward").toBool(), true);
    }
    scene.setContent(QPointF(120, 140));
    QVERIFY(scene.root->property("boundPage").toInt() > 0);
    QCOMPARE(scene.root->property("boundBack").toBool(), true);

    // The checks that follow do not wait: page, history, scale and scroll position have to be
    // reset by the change itself, before the new document's page is rendered. Otherwise the old
    // page number could be used on a document that has no such page.
    scene.doc->setSource(QUrl(other));
    QCOMPARE(scene.root->property("boundPage").toInt(), 0);
    QCOMPARE(scene.root->property("boundBack").toBool(), false);
    QCOMPARE(scene.root->property("boundForward").toBool(), false);
    QCOMPARE(scene.image->currentFrame(), 0);
    QCOMPARE(scene.links->page(), 0);
    QCOMPARE(scene.selection->page(), 0);
    QCOMPARE(scene.search->currentPage(), 0);
    QCOMPARE(scene.renderScale(), 1.0);
    QCOMPARE(scene.inside(QStringLiteral("paper.scale")).toReal(), 1.0);
    QCOMPARE(scene.content(), QPointF(0, 0));
    QCOMPARE(scene.nav->currentPage(), 0);
    QVERIFY(isFiniteValue(scene.nav->currentLocation().x()) && isFiniteValue(scene.nav->currentLocation().y()));

    // The new document's first page, at its size.
    QTRY_COMPARE(scene.root->property("boundStatus").toInt(), int(QQuickImageBase::Ready));
    // The size is waited for along with the status, because Ready does not tell which document the
    // picture came from. Scale 1 makes the size in pixels equal to the page's size in points.
    QTRY_COMPARE(QSizeF(scene.image->width(), scene.image->height()), otherPage);
    QCOMPARE(scene.paperSize(), otherPage);
    QCOMPARE(scene.image->image().width(),
             qRound(int(otherPage.width()) * scene.window->effectiveDevicePixelRatio()));
    QCOMPARE(scene.root->property("boundPage").toInt(), 0);
}

void tst_QuickScrollablePageView::declaredRenderScale_data()
{
    QTest::addColumn<qreal>("scale");

    QTest::newRow("2") << 2.0;
    QTest::newRow("0.5") << 0.5;
}

// A scale the application declares holds for the first document; another document
// starts again at 1.
void tst_QuickScrollablePageView::declaredRenderScale()
{
    QFETCH(qreal, scale);
    // The scale is written into the QML as a declared property, so it is set while the view is
    // being created and not afterwards, as setRenderScale() would do.
    Scene scene(QStringLiteral("letter.pdf"), QSize(300, 240), QStringLiteral("renderScale: %1").arg(scale));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));
    QVERIFY(scene.waitReady());
    QCOMPARE(scene.renderScale(), scale);
    QCOMPARE(scene.image->width(), 612 * scale);
    QTRY_VERIFY(qAbs(scene.pageScale() - scale) < 1e-3 * scale);
    // The history records it too.
    QCOMPARE(scene.nav->currentZoom(), scale);

    scene.doc->setSource(QUrl(QStringLiteral("quick-two-sizes.pdf")));
    // Checked at once after the change, like the reset in documentChange(). The new page is 600
    // points wide, which at scale 1 is also the width of the image.
    QCOMPARE(scene.renderScale(), 1.0);
    QTRY_COMPARE(scene.image->status(), QQuickImageBase::Ready);
    QCOMPARE(scene.image->width(), 600.0);
}

// Without a document the view shows nothing and says nothing.
void tst_QuickScrollablePageView::withoutDocument()
{
    // Declared before the view, so that the view is destroyed first. The log is installed before
    // the view is created and so also covers the warnings of its first bindings.
    QQmlEngine engine;
    prepareQuickTest(engine);
    WarningLog log;
    QString errors;
    std::unique_ptr<QObject> view = createQml(engine, QByteArrayLiteral(
            "import Vellix.Quick\nPdfScrollablePageView { width: 300; height: 240; document: null }"), &errors);
    QVERIFY2(view, qPrintable(errors));
    // Each of these needs a page or a document in some way. With none they must leave the scale at
    // 1 and log nothing.
    evaluate(view.get(), QStringLiteral("scaleToWidth(300, 240)"));
    evaluate(view.get(), QStringLiteral("scaleToPage(300, 240)"));
    evaluate(view.get(), QStringLiteral("goToPage(1)"));
    evaluate(view.get(), QStringLiteral("back()"));
    QCoreApplication::processEvents();
    QCOMPARE(view->property("renderScale").toReal(), 1.0);
    QCOMPARE(view->property("contentWidth").toReal(), 0.0);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));
}

void tst_QuickScrollablePageView::mailFields_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened");

    QTest::newRow("plain") << "mailto:someone@example.com" << "mailto:someone@example.com";
    QTest::newRow("message fields")
            << "mailto:a@example.com?subject=Hello%20there&body=Line&cc=b@example.com&bcc=c@example.com&to=d@example.com"
            << "mailto:a@example.com?subject=Hello%20there&body=Line&cc=b%40example.com&bcc=c%40example.com&to=d%40example.com";
    // The field and its separator go, and when nothing is left the question mark goes too. The
    // fields around a dropped one keep their order, as the next row shows.
    QTest::newRow("attach") << "mailto:a@example.com?attach=/etc/passwd" << "mailto:a@example.com";
    QTest::newRow("attach among others")
            << "mailto:a@example.com?subject=Hi&attach=%2Fhome%2Fuser%2F.ssh%2Fid_rsa&body=Bye"
            << "mailto:a@example.com?subject=Hi&body=Bye";
    // Names are compared without regard to case, and those kept are written in small letters.
    // Longer forms of the name go as well, since what counts is a list of the fields allowed.
    QTest::newRow("names in capitals") << "mailto:a@example.com?SUBJECT=Hi&Attachment=x"
                                       << "mailto:a@example.com?subject=Hi";
    // %61 is the letter "a", so the name must be decoded before it is compared. Compared as
    // written it would be an unknown name here, but the decision has to rest on what a mail client
    // would read.
    QTest::newRow("encoded name") << "mailto:a@example.com?%61ttach=/etc/passwd&subject=Hi"
                                  << "mailto:a@example.com?subject=Hi";
    // Here %26 and %3D stand for "&" and "=" inside the value. After decoding, the value has to be
    // encoded again on the way out, or its text would become a field of its own.
    QTest::newRow("field hidden in a value") << "mailto:a@example.com?body=x%26attach%3D/etc/passwd"
                                             << "mailto:a@example.com?body=x%26attach%3D%2Fetc%2Fpasswd";
    // Fields are split at "&" alone. The semicolon and what follows belong to the subject and are
    // encoded along with it.
    QTest::newRow("other separators") << "mailto:a@example.com?subject=Hi;attach=/etc/passwd"
                                      << "mailto:a@example.com?subject=Hi%3Battach%3D%2Fetc%2Fpasswd";
    QTest::newRow("unknown fields and a fragment")
            << "mailto:a@example.com?in-reply-to=%3C1%40x%3E&x-command=run&body=ok#frag"
            << "mailto:a@example.com?body=ok";
    // The subject's escapes are incomplete and cannot be decoded, so that field is left out while
    // the intact body is kept.
    QTest::newRow("broken encoding") << "mailto:a@example.com?subject=%E0%A4%A&body=ok"
                                     << "mailto:a@example.com?body=ok";
}

// A mail address reaches the platform with its addresses and the fields of a plain
// message only: some mail clients attach a local file for "attach".
void tst_QuickScrollablePageView::mailFields()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    Scene scene(QStringLiteral("letter.pdf"));
    QVERIFY2(scene.complete(), qPrintable(scene.errors));

    // Evaluated among the view's own ids, since the policy is used from there; no page has to be
    // rendered for it. The address is put into a QML string literal, so the data must not contain
    // quotes or backslashes.
    const QVariant handed = scene.inside(QStringLiteral("LinkPolicy.openExternally(\"%1\", lcSPV)").arg(address));
    QCOMPARE(handed.toBool(), true);
    QCOMPARE(m_urls->urls.size(), 1);
    // Both sides are written out fully encoded. In a decoded form %26 and "&" could look alike,
    // and that difference is what the rows are about.
    QCOMPARE(m_urls->urls.constFirst().toString(QUrl::FullyEncoded), QUrl(opened).toString(QUrl::FullyEncoded));
}

QTEST_MAIN(tst_QuickScrollablePageView)
#include "tst_quickscrollablepageview.moc"
