// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "quicktesthelpers.h"
#include "quickviewtesthelpers.h"

#include <vellixquickdocument_p.h>
#include <vellixquickpageimage_p.h>
#include <vellixquickpagenavigator_p.h>
#include <vellixquicksearchmodel_p.h>
#include <vellixquickselection_p.h>

#include <vellixdocument.h>
#include <vellixpagenavigator.h>

#include <QtCore/qregularexpression.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qevent.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qstylehints.h>
#include <QtGui/qpointingdevice.h>
#include <QtQuick/qquickitem.h>
#include <QtQuick/qquickwindow.h>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtTest/qtest.h>

#include <cmath>

namespace {

// Warnings of one logging category, collected while the object lives; everything is
// still passed on to the handler before it, so QTest keeps seeing it.
class CategoryWarnings
{
public:
    // The state is static because a Qt message handler is a plain function pointer without an
    // object behind it. So one instance may live at a time. The category pointer is kept, not
    // copied, and must stay valid as long as the object; the string literal used in linkTaps()
    // does.
    explicit CategoryWarnings(const char *category)
    {
        s_category = category;
        s_messages.clear();
        s_previous = qInstallMessageHandler(handler);
    }
    // Restores the handler that was installed before, so collecting ends with the scope.
    ~CategoryWarnings() { qInstallMessageHandler(s_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The names are compared by content, as equal category names need not share an address.
        // Debug, info and critical messages are not collected, and a category whose name merely
        // begins with the wanted one does not match.
        if (type == QtWarningMsg && context.category && qstrcmp(context.category, s_category) == 0)
            s_messages.append(message);
        s_previous(type, context, message);
    }
    static inline const char *s_category = nullptr;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

// The schemes that the link fixtures use; no test may reach the platform's handlers.
const QStringList urlSchemes = { QStringLiteral("http"), QStringLiteral("https"),
                                 QStringLiteral("mailto"), QStringLiteral("file"),
                                 QStringLiteral("vellix-test"), QStringLiteral("javascript") };

// True for an opaque pixel whose blue exceeds its red by more than 12. White (255, 255, 255)
// fails, red 200 with blue 213 passes and red 200 with blue 212 does not. Green plays no part.
bool isBluish(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 12 && qAlpha(pixel) == 255;
}

} // namespace

// PdfPageView with the real module, documents and page images, in a window that is shown
// so that the pointer handlers get events.
class tst_QuickPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() and cleanupTestCase() once around the whole class, but init()
    // and cleanup() around every data row. So each row starts with a new engine and window, while
    // the touch device is shared.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test finds these slots by name: a function ending in _data fills the table, and the
    // function without the suffix then runs once per row. Renaming one of a pair without the other
    // separates the test from its rows.
    void renderScaleSetsWidth_data();
    void renderScaleSetsWidth();
    void fitFunctions_data();
    void fitFunctions();
    void zoomFromNavigation_data();
    void zoomFromNavigation();
    void zoomHandlersEnabled_data();
    void zoomHandlersEnabled();
    void wheelGesture_data();
    void wheelGesture();
    void pinchGesture_data();
    void pinchGesture();
    void gesturesDoNotCompound_data();
    void gesturesDoNotCompound();
    void gesturesKeepThePlace_data();
    void gesturesKeepThePlace();
    void textSelectionByDrag_data();
    void textSelectionByDrag();
    void searchStepping_data();
    void searchStepping();
    void searchHighlights_data();
    void searchHighlights();
    void linkTaps_data();
    void linkTaps();
    void historyOneEntryPerMove();
    void historyWalks_data();
    void historyWalks();
    void pageChangeKeepsZoom_data();
    void pageChangeKeepsZoom();
    void pagesOutsideTheDocument_data();
    void pagesOutsideTheDocument();
    void declaredRenderScale_data();
    void declaredRenderScale();
    void withoutDocument_data();
    void withoutDocument();
    void documentChange_data();
    void documentChange();

private:
    // The viewProperties text is pasted as it stands into the PdfPageView element, so it has to be
    // valid QML, for instance "renderScale: 2". A false result means that an object the tests rely
    // on was not found.
    bool load(const QString &fixture, const QByteArray &viewProperties = QByteArray());
    bool waitForImage();
    QObject *handler(const char *className) const;
    QList<QQuickItem *> linkDelegates() const;
    // The inverse of pagePointAt(): from points on the page to window coordinates. Both go through
    // the image's pageScale, so they are meaningful once that belongs to the rendering on show.
    QPointF scenePos(QPointF points) const;
    // The default position has a negative x, which stands for "not given"; pinch() uses the same
    // convention.
    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier,
               QPointF pos = QPointF(-1, -1));
    QPointF pinch(qreal factor, qreal *scaleAtRelease = nullptr, QPointF centre = QPointF(-1, -1),
                  QPointF *pointsAtRelease = nullptr);
    QPointF pagePointAt(QPointF scene) const;
    bool waitForRendering();
    qreal shownZoom() const;
    void tapLink(int index);
    void call(const char *function, const QVariant &a = QVariant(), const QVariant &b = QVariant(),
              const QVariant &c = QVariant());

    // Width in points of the current page, without zoom or rotation. It follows currentPage at
    // once, while the image may still show the page before, so wait for the rendering before
    // combining the two.
    qreal pageWidth() const
    {
        return m_document->document()->pagePointSize(m_view->property("currentPage").toInt()).width();
    }
    // The width asked for, not the one loaded; implicitWidth() tells the latter. It is 0 after
    // resetScale() and after a fit that sets a height instead, such as a sourceSize of 0 x 600.
    int sourceWidth() const { return m_image->sourceSize().width(); }

    QPointingDevice *m_touch = nullptr;
    // Declared in order of dependence: the root's objects need the window and the engine, so they
    // are destroyed before both. Members go in reverse order of declaration, which gives the same
    // sequence as cleanup().
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    // This and the plain pointers below it, except the test's own bookkeeping, point into the
    // object tree under m_root. They dangle once m_root is reset, which is why cleanup() clears
    // them.
    QQuickItem *m_view = nullptr;
    VellixQuickDocument *m_document = nullptr;
    VellixQuickPageImage *m_image = nullptr;
    VellixPageNavigator *m_navigator = nullptr;
    VellixQuickSelection *m_selection = nullptr;
    VellixQuickSearchModel *m_searchModel = nullptr;
    std::unique_ptr<UrlRecorder> m_urls;
};

void tst_QuickPageView::initTestCase()
{
    // Made once and used by every pinch; the pointer handlers see its points as coming from one
    // and the same touch screen.
    m_touch = QTest::createTouchDevice();
    // The software renderer draws the same pixels on every machine, also headless.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void tst_QuickPageView::cleanupTestCase()
{
    // Unregisters it; a device left registered at exit is reported as a leak.
    delete std::exchange(m_touch, nullptr);
}

void tst_QuickPageView::init()
{
    // Set up before any QML is loaded, so that a link opened during the test is caught from the
    // start.
    m_urls = std::make_unique<UrlRecorder>(urlSchemes);
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
    m_window.reset(new QQuickWindow);
    // Large enough for a letter page at twice its size: 612 x 792 points become 1224 x 1584
    // pixels. The drags and taps of the tests therefore hit positions inside the window.
    m_window->resize(1300, 1700);
    m_window->show();
    // Until the window is exposed nothing is rendered, and waiting for images or sending pointer
    // events would give unreliable results.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_QuickPageView::cleanup()
{
    // The QML objects go first, while their window and engine still exist. Resetting the engine or
    // the window before them would pull the ground from under bindings and scene items that are
    // still alive.
    m_root.reset();
    releaseSceneResources(m_window.get());
    m_window.reset();
    m_engine.reset();
    // One pass through the event loop handles what the teardown has queued. Objects given to
    // deleteLater() are then deleted explicitly, so that none of them is left over for the next
    // row.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Released after the QML objects are gone, so that it covers whatever they do while being
    // destroyed.
    m_urls.reset();
    m_view = nullptr;
    m_document = nullptr;
    m_image = nullptr;
    m_navigator = nullptr;
    m_selection = nullptr;
    m_searchModel = nullptr;
}

// The view in an item that binds to its page and history, so that a missing change
// notification shows in these properties.
bool tst_QuickPageView::load(const QString &fixture, const QByteArray &viewProperties)
{
    // Without a fixture the document is declared with an empty source. Otherwise the name gets its
    // suffix here: "letter" becomes "letter.pdf", so the callers give names without one.
    const QByteArray source = fixture.isEmpty() ? QByteArray() : fixture.toUtf8() + ".pdf";
    // The objectName values are what findChild() looks for below, since QML ids cannot be seen
    // from C++. The three bound properties re-evaluate on a change signal, whereas reading the
    // view's property directly would return the right value even if no signal came.
    const QByteArray qml = "import QtQuick\nimport Vellix.Quick\nItem {\n"
                           "    property alias view: view\n"
                           "    property int boundPage: view.currentPage\n"
                           "    property bool boundBack: view.backEnabled\n"
                           "    property bool boundForward: view.forwardEnabled\n"
                           "    PdfDocument { id: doc; objectName: \"doc\"; source: \"" + source + "\" }\n"
                           "    PdfPageView { id: view; objectName: \"view\"; document: doc; "
                           + viewProperties + " }\n}\n";
    QString errors;
    m_root = createQml(*m_engine, qml, &errors);
    if (!m_root) {
        // The QML errors are printed here, because the caller's QVERIFY(load(...)) would otherwise
        // report no more than a false result.
        qWarning("%s", qPrintable(errors));
        return false;
    }
    // An item created from C++ has no visual parent. Without this one it would not belong to the
    // window, and so would be neither drawn nor given any pointer events.
    qobject_cast<QQuickItem *>(m_root.get())->setParentItem(m_window->contentItem());
    m_view = m_root->findChild<QQuickItem *>(QStringLiteral("view"));
    m_document = m_root->findChild<VellixQuickDocument *>(QStringLiteral("doc"));
    // These parts of the view are found by their type, so the search depends on no object name
    // inside the view. findChild() searches the whole subtree and returns null when there is no
    // match.
    m_image = m_view->findChild<VellixQuickPageImage *>();
    m_selection = m_view->findChild<VellixQuickSelection *>();
    m_searchModel = m_view->findChild<VellixQuickSearchModel *>();
    auto *navigator = m_view->findChild<VellixQuickPageNavigator *>();
    // The tests read the history from the navigator behind the QML type, which holds the current
    // location and zoom, and not from the QML wrapper itself.
    m_navigator = navigator ? navigator->navStack() : nullptr;
    return m_image && m_selection && m_searchModel && m_navigator;
}

bool tst_QuickPageView::waitForImage()
{
    // Asks for a loaded image in an item that has a width, but not whether its size is the one
    // requested last. Use waitForRendering() for that. This one also works when sourceSize has no
    // width, as after resetScale().
    return QTest::qWaitFor([this] {
        return m_image->status() == QQuickImageBase::Ready && m_image->width() > 0;
    }, 60000);
}

// Looks a handler up by class name, since Qt's pointer handler types are private C++ classes. The
// first match in the view's subtree is returned, or null, so a test that reads properties from it
// should check the pointer.
QObject *tst_QuickPageView::handler(const char *className) const
{
    const QList<QObject *> all = m_view->findChildren<QObject *>();
    for (QObject *object : all) {
        if (object->inherits(className))
            return object;
    }
    return nullptr;
}

QList<QQuickItem *> tst_QuickPageView::linkDelegates() const
{
    QList<QQuickItem *> delegates;
    // Only direct visual children are looked at. They come in stacking order, which need not be
    // their order on the page; tapLink() sorts them by y for that reason.
    const QList<QQuickItem *> items = m_view->childItems();
    for (QQuickItem *item : items) {
        // The class name of a type defined in QML carries a generated suffix, so only its
        // beginning can be compared.
        if (QByteArray(item->metaObject()->className()).startsWith("PdfLinkDelegate"))
            delegates.append(item);
    }
    return delegates;
}

QPointF tst_QuickPageView::scenePos(QPointF points) const
{
    // pageScale turns points into pixels of the unscaled item; mapToScene() then adds the view's
    // position, scale and rotation. With a pageScale of 2 and the view at the origin, (73, 84)
    // becomes (146, 168).
    const qreal pageScale = m_image->property("pageScale").toReal();
    return m_view->mapToScene(points * pageScale);
}

void tst_QuickPageView::call(const char *function, const QVariant &a, const QVariant &b,
                             const QVariant &c)
{
    // QML functions take their parameters as QVariant, and invokeMethod() finds a function by its
    // exact number of arguments. So those given are counted first, and the matching call is chosen
    // below.
    QVariantList args;
    for (const QVariant &arg : { a, b, c }) {
        // An invalid QVariant means "not given". Zero is a valid value: a page of 0 or a zoom of
        // 0.0 is passed on as an argument.
        if (arg.isValid())
            args.append(arg);
    }
    bool ok = false;
    switch (args.size()) {
    case 0:
        ok = QMetaObject::invokeMethod(m_view, function);
        break;
    case 1:
        ok = QMetaObject::invokeMethod(m_view, function, Q_ARG(QVariant, args.at(0)));
        break;
    case 2:
        ok = QMetaObject::invokeMethod(m_view, function, Q_ARG(QVariant, args.at(0)),
                                       Q_ARG(QVariant, args.at(1)));
        break;
    default:
        ok = QMetaObject::invokeMethod(m_view, function, Q_ARG(QVariant, args.at(0)),
                                       Q_ARG(QVariant, args.at(1)), Q_ARG(QVariant, args.at(2)));
        break;
    }
    // A failure here returns from call() but not from the test function. A caller that must not go
    // on after it has to ask QTest::currentTestFailed(), as historyWalks() does.
    QVERIFY2(ok, function);
}

// The page point, in points, under a point of the scene.
QPointF tst_QuickPageView::pagePointAt(QPointF scene) const
{
    // mapFromScene() takes off the view's position, scale and rotation, and the division takes off
    // the rendering's pixels per point. With a pageScale of 2 and the view at the origin, (146,
    // 168) gives (73, 84).
    return m_view->mapFromScene(scene) / m_image->property("pageScale").toReal();
}

// Until the page image shows the size last asked for.
bool tst_QuickPageView::waitForRendering()
{
    // The loaded width has to equal the requested one, so an image left from an earlier size does
    // not count. A requested width of 0 does not pass either, so this would run into its timeout
    // after resetScale() or after a fit that sets only a height.
    return QTest::qWaitFor([this] {
        return m_image->status() == QQuickImageBase::Ready && sourceWidth() > 0
                && m_image->implicitWidth() == sourceWidth();
    }, 60000);
}

// Pixels per point as the page is painted now, the item's own scale included.
qreal tst_QuickPageView::shownZoom() const
{
    // Worked out from the loaded pixels and not from renderScale, so it can serve to check that
    // property. A 200 point page loaded 400 pixels wide, in a view scaled by 1.26, gives 400 *
    // 1.26 / 200 = 2.52.
    return m_image->implicitWidth() * m_view->scale() / pageWidth();
}

// Taps the index-th link of the page on show, counted from the top.
void tst_QuickPageView::tapLink(int index)
{
    QVERIFY(waitForImage());
    // The links may turn up later than the image, hence the repeated check. The size is tested
    // first, because at() must not be called with an index past the end.
    QTRY_VERIFY(linkDelegates().size() > index && linkDelegates().at(index)->isVisible());
    QList<QQuickItem *> links = linkDelegates();
    std::sort(links.begin(), links.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QQuickItem *link = links.at(index);
    // Mapped through the scene, so that the tap hits the link's middle at whatever position and
    // scale the view has.
    const QPointF centre = link->mapToScene(QPointF(link->width() / 2, link->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

// One notch is 120; events sent back to back make one gesture. Without a position, the
// middle of the view.
void tst_QuickPageView::wheel(int delta, Qt::KeyboardModifiers modifiers, QPointF pos)
{
    // Any negative x counts as "no position", so points left of the window cannot be given.
    if (pos.x() < 0)
        pos = m_view->mapToScene(QPointF(m_view->width() / 2, m_view->height() / 2));
    // An angle delta without a pixel delta or a scroll phase is what an ordinary mouse wheel
    // sends. sendEvent() delivers it before it returns, so several calls in a row fall into one
    // gesture of the wheel handler, which ends after a short time without events.
    QWheelEvent event(pos, m_window->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_window.get(), &event);
}

// Two fingers around the middle of the view (or the given point of the scene): they
// first move together past the drag threshold, which starts the gesture at their
// distance of then, and then apart (or together) until that distance has changed by
// factor. Returns the point between them at the release, and in *pointsAtRelease the
// page point under it just before.
QPointF tst_QuickPageView::pinch(qreal factor, qreal *scaleAtRelease, QPointF centre,
                                 QPointF *pointsAtRelease)
{
    // Taken from the view's size at the start; the centre then stays fixed in the scene however
    // the view moves or grows during the gesture.
    if (centre.x() < 0)
        centre = m_view->mapToScene(QPointF(m_view->width() / 2, m_view->height() / 2));
    // Half the distance between the fingers, limited to a quarter of the width shown so that both
    // touch the page. A view 612 pixels wide gives min(100, 153) = 100; one of 200 pixels gives
    // 50.
    const qreal startHalf = qMin(100.0, m_view->width() * m_view->scale() / 4);
    // The positions are rounded to whole pixels, so the distance reached can differ slightly from
    // the factor asked for. That is why callers compare with the scale measured before the
    // release, or allow a tolerance.
    auto points = [&](qreal half, qreal dy) {
        return std::make_pair((centre + QPointF(-half, dy)).toPoint(),
                              (centre + QPointF(half, dy)).toPoint());
    };
    // One sequence for the whole gesture, so that each event knows the points' last state.
    QTest::QTouchEventSequence touch = QTest::touchEvent(m_window.get(), m_touch, false);
    // The sequence was created without automatic commits, so both points go out in one event. Sent
    // one by one, the fingers would briefly have a distance that belongs to neither step.
    auto send = [&](QTest::QTouchEventSequence &sequence) {
        sequence.commit();
        // Touch moves wait for the next frame otherwise.
        QQuickWindowPrivate::get(m_window.get())->flushFrameSynchronousEvents();
    };
    auto now = points(startHalf, 0);
    send(touch.press(0, now.first).press(1, now.second));
    // Three times the platform's drag threshold, so that the common movement surely exceeds it.
    // With a threshold of 10 pixels, the fingers travel 30 pixels upwards in ten steps of 3.
    const qreal shift = 3 * QGuiApplication::styleHints()->startDragDistance();
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        now = points(startHalf, -shift * i / steps);
        send(touch.move(0, now.first).move(1, now.second));
    }
    for (int i = 1; i <= steps; ++i) {
        // Goes evenly from startHalf to startHalf * factor. With 100 and a factor of 1.2 the steps
        // are 102, 104 and so on up to 120, which makes a distance of 240 instead of 200.
        now = points(startHalf * (1 + (factor - 1) * i / steps), -shift);
        send(touch.move(0, now.first).move(1, now.second));
    }
    // Read before the release, because ending the gesture may render the page anew and put the
    // view's scale back to 1.
    if (scaleAtRelease)
        *scaleAtRelease = m_view->scale();
    // The sum is turned into QPointF before it is halved, which keeps half pixels that integer
    // points would round away.
    const QPointF between = QPointF(now.first + now.second) / 2;
    if (pointsAtRelease)
        *pointsAtRelease = pagePointAt(between);
    // The fingers are lifted where they last were, so the release itself adds no movement to the
    // gesture.
    send(touch.release(0, now.first).release(1, now.second));
    return between;
}

void tst_QuickPageView::renderScaleSetsWidth_data()
{
    QTest::addColumn<qreal>("renderScale");
    QTest::addColumn<int>("width");

    // letter: 612 x 792 points
    QTest::newRow("twice") << 2.0 << 1224;
    QTest::newRow("half") << 0.5 << 306;
    // 612 * 1.337 is 818.24; the requested width is cut to 818, not rounded up.
    QTest::newRow("fraction dropped") << 1.337 << 818;
}

void tst_QuickPageView::renderScaleSetsWidth()
{
    QFETCH(qreal, renderScale);
    QFETCH(int, width);

    QVERIFY(load(QStringLiteral("letter")));
    QVERIFY(waitForImage());
    // Without a requested size the page is loaded at one pixel per point. The view is then scaled
    // by hand, so that the checks below can show that a new renderScale sets the scale back to 1.
    QCOMPARE(m_image->implicitWidth(), 612.0);
    m_view->setScale(1.5);

    m_view->setProperty("renderScale", renderScale);
    // The request changes at once, and so does the scale. The image itself follows later, which is
    // why its width is waited for while these two are compared directly. A height of 0 leaves it
    // to follow from the width.
    QCOMPARE(m_image->sourceSize(), QSize(width, 0));
    QCOMPARE(m_view->scale(), 1.0);
    QTRY_COMPARE(m_image->implicitWidth(), qreal(width));
    QCOMPARE(m_view->width(), qreal(width));

    // Back to one pixel per point, which renderScale then reads.
    m_view->setScale(1.5);
    call("resetScale");
    QCOMPARE(m_image->sourceSize(), QSize(0, 0));
    QCOMPARE(m_view->scale(), 1.0);
    QCOMPARE(m_view->property("renderScale").toReal(), 1.0);
    QTRY_COMPARE(m_image->implicitWidth(), 612.0);
    QCOMPARE(m_image->implicitHeight(), 792.0);
}

void tst_QuickPageView::fitFunctions_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("function");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<QSize>("sourceSize"); // invalid: left alone
    QTest::addColumn<bool>("vCentred");

    const QString letter = QStringLiteral("letter"); // 612 x 792
    const QString page = QStringLiteral("scaleToPage");
    const QString width = QStringLiteral("scaleToWidth");
    const QSizeF wide(800, 600);

    // The smaller ratio decides: 800 / 612 is about 1.31 and 600 / 792 about 0.76, so the page is
    // fitted by height. In the tall viewport below, 400 / 612 is about 0.65 and 800 / 792 about
    // 1.01, so there it is the width.
    QTest::newRow("page, upright, wide viewport") << letter << page << 0.0 << wide << QSize(0, 600) << true;
    QTest::newRow("page, upright, tall viewport") << letter << page << 0.0 << QSizeF(400, 800)
                                                  << QSize(400, 0) << true;
    QTest::newRow("page, upside down") << letter << page << 180.0 << wide << QSize(0, 600) << true;
    // Turned sideways the page is 792 wide and 612 high: fitted by the viewport's height
    // through the image's width, or by its width through the image's height.
    QTest::newRow("page, turned 90") << letter << page << 90.0 << wide << QSize(600, 0) << true;
    QTest::newRow("page, turned -270") << letter << page << -270.0 << wide << QSize(600, 0) << true;
    // Shown sideways the page is 792 wide: 600 / 792 is about 0.76 against 800 / 612, about 1.31.
    // The viewport's width decides, and it is met by the image's height, which lies horizontally
    // after the turn.
    QTest::newRow("page, turned 90, tall viewport") << letter << page << 90.0 << QSizeF(600, 800)
                                                    << QSize(0, 600) << true;
    QTest::newRow("width, upright") << letter << width << 0.0 << wide << QSize(800, 0) << false;
    QTest::newRow("width, turned 90") << letter << width << 90.0 << wide << QSize(600, 0) << true;
    QTest::newRow("width, turned -270") << letter << width << -270.0 << wide << QSize(600, 0) << true;

    // From here on the expected size is invalid, which tells the test that the call must change
    // neither the requested size nor the view's scale and position.
    QTest::newRow("page, no document") << QString() << page << 0.0 << wide << QSize() << false;
    QTest::newRow("width, no document") << QString() << width << 0.0 << wide << QSize() << false;
    QTest::newRow("page, no viewport height") << letter << page << 0.0 << QSizeF(800, 0) << QSize() << false;
    QTest::newRow("page, negative viewport") << letter << page << 0.0 << QSizeF(-800, 600) << QSize()
                                             << false;
    QTest::newRow("width, no viewport width") << letter << width << 0.0 << QSizeF(0, 600) << QSize()
                                              << false;
}

void tst_QuickPageView::fitFunctions()
{
    QFETCH(QString, fixture);
    QFETCH(QString, function);
    QFETCH(qreal, rotation);
    QFETCH(QSizeF, viewport);
    QFETCH(QSize, sourceSize);
    QFETCH(bool, vCentred);

    // Nothing may divide by an unknown size or hand the selection a broken scale.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("renderScale|NaN|Infinity|nan|inf")));
    QVERIFY(load(fixture));
    if (!fixture.isEmpty())
        QVERIFY(waitForImage());
    m_view->setRotation(rotation);
    // A position and a scale that no fit would produce. If they are still there afterwards, the
    // call has left the view alone; if it did fit the page, they must be gone.
    m_view->setPosition(QPointF(7, 9));
    m_view->setScale(1.5);
    const QSize before = m_image->sourceSize();

    call(function.toLatin1(), viewport.width(), viewport.height());
    if (!sourceSize.isValid()) {
        QCOMPARE(m_image->sourceSize(), before);
        QCOMPARE(m_view->scale(), 1.5);
        QCOMPARE(m_view->position(), QPointF(7, 9));
        QVERIFY(std::isfinite(m_view->property("renderScale").toReal()));
        if (fixture.isEmpty()) {
            // Nor does a new renderScale have a page width to multiply.
            m_view->setProperty("renderScale", 2.0);
            QCOMPARE(m_image->sourceSize(), before);
        }
        return;
    }
    QCOMPARE(m_image->sourceSize(), sourceSize);
    QCOMPARE(m_view->scale(), 1.0);
    QVERIFY(waitForImage());
    // x and y are those of the unrotated item, hence implicitWidth() even for a page on its side.
    // For the upright page in 800 x 600 the image is about 464 wide, so x is about 168.
    QTRY_COMPARE(m_view->x(), (viewport.width() - m_image->implicitWidth()) / 2);
    QCOMPARE(m_view->y(), vCentred ? (viewport.height() - m_image->implicitHeight()) / 2 : 0.0);
    if (function != QLatin1String("scaleToPage"))
        return;
    // The whole page as shown fits the viewport, touching it on one side.
    const bool sideways = qAbs(std::fmod(rotation, 180.0)) == 90;
    // fmod() keeps the sign: -270 gives -90, which counts as sideways through its absolute value,
    // while 180 gives 0. On its side the page swaps the roles of width and height.
    const QSizeF shown = sideways ? QSizeF(m_image->implicitHeight(), m_image->implicitWidth())
                                  : QSizeF(m_image->implicitWidth(), m_image->implicitHeight());
    QVERIFY2(shown.width() <= viewport.width() + 1 && shown.height() <= viewport.height() + 1,
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    // The one pixel allowed here and above makes room for the whole pixels in which the image is
    // sized.
    QVERIFY(qAbs(shown.width() - viewport.width()) <= 1 || qAbs(shown.height() - viewport.height()) <= 1);
}

void tst_QuickPageView::zoomFromNavigation_data()
{
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<qreal>("renderScale");

    // Before: renderScale 1.5.
    QTest::newRow("in range") << 2.0 << 2.0;
    // The shown zoom is limited to the range 0.1 to 10, and values outside are brought to the
    // nearer limit. Zero and negative values are no zoom at all, so the 1.5 from before is kept.
    QTest::newRow("beyond the maximum") << 50.0 << 10.0;
    QTest::newRow("below the minimum") << 0.01 << 0.1;
    QTest::newRow("zero keeps the zoom") << 0.0 << 1.5;
    QTest::newRow("negative keeps the zoom") << -3.0 << 1.5;
}

void tst_QuickPageView::zoomFromNavigation()
{
    QFETCH(qreal, zoom);
    QFETCH(qreal, renderScale);

    // A zoom out of range has to be limited without a complaint about renderScale, so such a
    // warning fails the row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("renderScale")));
    QVERIFY(load(QStringLiteral("quick-pageview-links")));
    QVERIFY(waitForImage());
    m_view->setProperty("renderScale", 1.5);

    // The page, the history and renderScale are compared right after the call, without waiting;
    // only the image is given time to load.
    call("goToLocation", 2, QPointF(10, 20), zoom);
    QCOMPARE(m_view->property("currentPage").toInt(), 2);
    QCOMPARE(m_navigator->currentLocation(), QPointF(10, 20));
    QCOMPARE(m_view->property("renderScale").toReal(), renderScale);
    if (zoom > 0) {
        // The size of the page that was reached: 200 points wide.
        QCOMPARE(m_image->sourceSize(), QSize(int(200 * renderScale), 0));
    }
    QVERIFY(waitForImage());
    QCOMPARE(m_image->currentFrame(), 2);
}

void tst_QuickPageView::zoomHandlersEnabled_data()
{
    QTest::addColumn<bool>("zoomEnabled");
    QTest::addColumn<qreal>("renderScale");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("enabled");

    // The product of renderScale and scale is what counts: 2.0 * 5.0 = 10 is still allowed, 2.0 *
    // 5.1 = 10.2 is not. At the other end 0.5 * 0.2 = 0.1 is allowed and 0.5 * 0.19 = 0.095 is
    // not.
    QTest::newRow("at the maximum") << true << 2.0 << 5.0 << true;
    QTest::newRow("past the maximum") << true << 2.0 << 5.1 << false;
    QTest::newRow("at the minimum") << true << 0.5 << 0.2 << true;
    QTest::newRow("below the minimum") << true << 0.5 << 0.19 << false;
    QTest::newRow("zoom disabled") << false << 1.0 << 1.0 << false;
}

void tst_QuickPageView::zoomHandlersEnabled()
{
    QFETCH(bool, zoomEnabled);
    QFETCH(qreal, renderScale);
    QFETCH(qreal, scale);
    QFETCH(bool, enabled);

    QVERIFY(load(QStringLiteral("letter")));
    QObject *pinchHandler = handler("QQuickPinchHandler");
    QObject *wheelHandler = handler("QQuickWheelHandler");
    QVERIFY(pinchHandler && wheelHandler);
    m_view->setProperty("zoomEnabled", zoomEnabled);
    // renderScale has to be set before the scale, since a new renderScale puts the scale back to 1
    // and would undo the value under test.
    m_view->setProperty("renderScale", renderScale);
    m_view->setScale(scale);
    QCOMPARE(pinchHandler->property("enabled").toBool(), enabled);
    QCOMPARE(wheelHandler->property("enabled").toBool(), enabled);
    // Back within range, both work again.
    m_view->setScale(1);
    m_view->setProperty("renderScale", 1.0);
    // Compared with zoomEnabled and not with true: returning to the range must not switch the
    // handlers on where zooming is disabled.
    QCOMPARE(pinchHandler->property("enabled").toBool(), zoomEnabled);
    QCOMPARE(wheelHandler->property("enabled").toBool(), zoomEnabled);
}

void tst_QuickPageView::wheelGesture_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qreal>("factor"); // of the source width; 0: not re-rendered
    QTest::addColumn<qreal>("scale");  // left on the view

    // Three notches double the size, so one is the cube root of 2, about 1.26. At renderScale 1.5
    // the letter page is 918 pixels wide, and one notch in makes it int(1156.6) = 1156.
    const qreal notch = std::pow(2.0, 1.0 / 3.0);
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("a quarter notch stays a scaled picture")
            << QString() << QList<int>{ 30 } << ctrl << 0.0 << std::pow(notch, 0.25);
    QTest::newRow("a notch in") << QString() << QList<int>{ 120 } << ctrl << notch << 1.0;
    QTest::newRow("a notch in from the natural size") << QStringLiteral("natural") << QList<int>{ 120 }
                                                      << ctrl << notch << 1.0;
    QTest::newRow("a notch out") << QString() << QList<int>{ -120 } << ctrl << 1 / notch << 1.0;
    // The factors multiply to about 1.59 within the one gesture, and a single new rendering is
    // expected at its end, with the view's scale back at 1.
    QTest::newRow("two notches in one gesture") << QString() << QList<int>{ 120, 120 } << ctrl
                                                << notch * notch << 1.0;
    // On a screen with a device pixel ratio above 1 nothing may multiply by it again.
    QTest::newRow("in and out again") << QString() << QList<int>{ 120, -120 } << ctrl << 0.0 << 1.0;
    QTest::newRow("without Control") << QString() << QList<int>{ 120 } << Qt::KeyboardModifiers()
                                     << 0.0 << 1.0;
    QTest::newRow("zoom disabled") << QStringLiteral("disable") << QList<int>{ 120 } << ctrl << 0.0 << 1.0;
    // No source width to scale: nothing is re-rendered.
    QTest::newRow("after resetScale") << QStringLiteral("reset") << QList<int>{ 120 } << ctrl << 0.0
                                      << notch;
}

void tst_QuickPageView::wheelGesture()
{
    QFETCH(QString, before);
    QFETCH(QList<int>, deltas);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qreal, factor);
    QFETCH(qreal, scale);

    QVERIFY(load(QStringLiteral("letter")));
    QVERIFY(waitForImage());
    // The natural size is one pixel per point whatever the screen's pixel ratio.
    const bool natural = before == QLatin1String("natural");
    // 1.5 makes the width an explicit 918, unlike the natural row, where no size is requested at
    // all.
    const qreal renderScale = natural ? 1.0 : 1.5;
    if (!natural)
        m_view->setProperty("renderScale", renderScale);
    QVERIFY(waitForImage());
    if (before == QLatin1String("disable"))
        m_view->setProperty("zoomEnabled", false);
    else if (before == QLatin1String("reset"))
        call("resetScale");
    QObject *wheelHandler = handler("QQuickWheelHandler");
    QVERIFY(wheelHandler);
    // In the natural row no width was requested, so the page's own 612 is the start to multiply.
    // After resetScale() the requested width is 0, which the factor of 0 in that row expects to
    // remain.
    const int width = natural ? 612 : sourceWidth();
    const qreal zoom = m_view->property("renderScale").toReal();

    for (int delta : deltas)
        wheel(delta, modifiers);
    // The wheel handler stays active for a while after the last event, and the new rendering is
    // requested when it ends. Checking earlier would see the scaled picture in between.
    QTRY_VERIFY(!wheelHandler->property("active").toBool());
    QCOMPARE(m_view->scale(), scale);
    if (factor == 0) {
        QCOMPARE(sourceWidth(), width);
        // The size rendered has not changed, so neither has renderScale. After a quarter notch the
        // zoom shown is therefore renderScale times the scale of about 1.06 left on the view.
        QCOMPARE(m_view->property("renderScale").toReal(), zoom);
        return;
    }
    // The product is cut to whole pixels. One pixel of difference is accepted, since floating
    // point arithmetic can end up on either side of a whole number.
    const int expected = int(width * factor);
    QVERIFY2(qAbs(sourceWidth() - expected) <= 1,
             qPrintable(QStringLiteral("%1 instead of %2").arg(sourceWidth()).arg(expected)));
    QCOMPARE(m_image->sourceSize().height(), 0);
    // renderScale follows the zoom that is shown, so the zoom limits hold for the next gesture.
    QCOMPARE(m_view->property("renderScale").toReal(), sourceWidth() / 612.0);
    QVERIFY(waitForImage());
    QCOMPARE(m_image->implicitWidth(), qreal(sourceWidth()));
}

void tst_QuickPageView::pinchGesture_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<bool>("reRendered");

    // The two small changes leave a scaled picture, and the two larger ones are expected to load
    // the page at its new size.
    QTest::newRow("a little wider") << 1.05 << false;
    QTest::newRow("wider") << 1.2 << true;
    QTest::newRow("a little narrower") << 0.95 << false;
    QTest::newRow("narrower") << 0.6 << true;
}

void tst_QuickPageView::pinchGesture()
{
    QFETCH(qreal, factor);
    QFETCH(bool, reRendered);

    QVERIFY(load(QStringLiteral("letter")));
    QVERIFY(waitForImage());
    m_view->setProperty("renderScale", 1.0 + 1.0 / 612); // an explicit width of 613
    // One pixel more than the natural 612, so a width taken from the page instead of the request
    // would be noticed in the results below.
    QCOMPARE(sourceWidth(), 613);
    QVERIFY(waitForImage());
    QObject *pinchHandler = handler("QQuickPinchHandler");
    QVERIFY(pinchHandler);

    qreal scale = 0;
    pinch(factor, &scale);
    // The fingers stand on whole pixels and the gesture begins at some point past the threshold,
    // so the scale reached is close to the factor but not necessarily equal to it.
    QVERIFY2(qAbs(scale - factor) < 0.02, qPrintable(QString::number(scale)));
    QTRY_VERIFY(!pinchHandler->property("active").toBool());
    // The fingers stay level with each other, and the page must not be turned by the pinch.
    QCOMPARE(m_view->rotation(), 0.0);
    if (!reRendered) {
        QCOMPARE(sourceWidth(), 613);
        QCOMPARE(m_view->scale(), scale);
        return;
    }
    // Based on the scale measured during the gesture, not on the intended factor. At exactly 1.2
    // this is int(735.6) = 735, at 0.6 int(367.8) = 367.
    QCOMPARE(sourceWidth(), int(613 * scale));
    QCOMPARE(m_view->scale(), 1.0);
    QVERIFY(waitForImage());
    QCOMPARE(m_image->implicitWidth(), qreal(int(613 * scale)));
}

void tst_QuickPageView::gesturesDoNotCompound_data()
{
    QTest::addColumn<qreal>("start"); // renderScale
    QTest::addColumn<bool>("useWheel");
    QTest::addColumn<qreal>("factor"); // notches of the wheel, or of the fingers' distance
    QTest::addColumn<int>("gestures");
    QTest::addColumn<qreal>("renderScale");

    // The third page, 200 x 200 points: at most 2000 pixels wide, at least 20.
    QTest::newRow("wheel in") << 1.0 << true << 1.0 << 12 << 10.0;
    QTest::newRow("wheel out") << 1.0 << true << -1.0 << 12 << 0.1;
    QTest::newRow("pinch wider") << 1.0 << false << 2.5 << 3 << 10.0;
    QTest::newRow("pinch narrower") << 1.0 << false << 0.4 << 3 << 0.1;
    // Too small a change to re-render, but past the limit, which disables both handlers:
    // the view must not stay there.
    QTest::newRow("wheel a little past the maximum") << 9.6 << true << 0.25 << 1 << 10.0;
    QTest::newRow("pinch a little past the maximum") << 9.6 << false << 1.05 << 1 << 10.0;
    QTest::newRow("wheel a little past the minimum") << 0.104 << true << -0.25 << 1 << 0.1;
}

void tst_QuickPageView::gesturesDoNotCompound()
{
    QFETCH(qreal, start);
    QFETCH(bool, useWheel);
    QFETCH(qreal, factor);
    QFETCH(int, gestures);
    QFETCH(qreal, renderScale);

    QVERIFY(load(QStringLiteral("quick-pageview-links")));
    QVERIFY(waitForImage());
    call("goToPage", 2);
    // Setting another value first makes the next assignment a real change even where start is 1.0,
    // the value there already. So an explicit width is requested in every row.
    m_view->setProperty("renderScale", start + 1);
    m_view->setProperty("renderScale", start);
    QVERIFY(waitForImage());
    // Cut to whole pixels: 9.6 gives 1920, and 0.104 gives int(20.8) = 20.
    QCOMPARE(m_image->implicitWidth(), qreal(int(200 * start)));
    QObject *pinchHandler = handler("QQuickPinchHandler");
    QObject *wheelHandler = handler("QQuickWheelHandler");

    for (int i = 0; i < gestures; ++i) {
        // Every gesture starts from the last one's rendering, centred in the window.
        m_view->setPosition(QPointF((m_window->width() - m_view->width()) / 2,
                                    (m_window->height() - m_view->height()) / 2));
        if (useWheel) {
            // A quarter notch is a delta of 30. The loop waits for the handler to become inactive,
            // so each round is a gesture of its own and not a longer one.
            wheel(int(120 * factor));
            QTRY_VERIFY(!wheelHandler->property("active").toBool());
        } else {
            pinch(factor);
            QTRY_VERIFY(!pinchHandler->property("active").toBool());
        }
        // Checked after each gesture, since a size outside the limits could be corrected by the
        // next one and would not show at the end.
        QVERIFY2(sourceWidth() >= 20 && sourceWidth() <= 2000, qPrintable(QString::number(sourceWidth())));
    }
    // The limits are exact in pixels, int(200 * 10) = 2000 and int(200 * 0.1) = 20, so no
    // tolerance is needed here.
    QCOMPARE(sourceWidth(), int(200 * renderScale));
    QCOMPARE(m_view->property("renderScale").toReal(), renderScale);
    QCOMPARE(m_view->scale(), 1.0);
    // Still zoomable in the other direction.
    QVERIFY(pinchHandler->property("enabled").toBool());
    QVERIFY(waitForImage());
    QCOMPARE(m_image->implicitWidth(), 200 * renderScale);
}

void tst_QuickPageView::gesturesKeepThePlace_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("page");
    QTest::addColumn<qreal>("start"); // renderScale
    QTest::addColumn<bool>("useWheel");
    QTest::addColumn<QList<qreal>>("gestures"); // notches of the wheel, or factors of the fingers' distance
    QTest::addColumn<QPointF>("at");            // in the window, the same for every gesture

    const QString letter = QStringLiteral("letter"); // 612 x 792
    const QString links = QStringLiteral("quick-pageview-links"); // third page 200 x 200
    // The list constructor takes a count and a value: twelve gestures of one notch each. Unlimited
    // they would multiply the size by 16, so the later ones meet the maximum.
    const QList<qreal> twelveIn(12, 1.0);
    QTest::newRow("wheel, three notches in") << letter << 0 << 1.0 << true << QList<qreal>{ 1, 1, 1 }
                                             << QPointF(300, 300);
    QTest::newRow("wheel, in and out near a corner") << letter << 0 << 1.0 << true
                                                     << QList<qreal>{ 1, 1, -1, 1, -1, -1, -1 }
                                                     << QPointF(40, 60);
    QTest::newRow("wheel, a quarter notch stays a picture") << letter << 0 << 1.0 << true
                                                            << QList<qreal>{ 0.25, 0.25 } << QPointF(500, 100);
    QTest::newRow("wheel, twelve notches in") << links << 2 << 1.0 << true << twelveIn << QPointF(150, 150);
    // The re-render stops at the limit, short of the gesture's scale.
    QTest::newRow("wheel, past the maximum and back") << links << 2 << 9.6 << true << QList<qreal>{ 0.5, -1 }
                                                      << QPointF(700, 900);
    QTest::newRow("wheel, past the minimum and back") << links << 2 << 0.11 << true
                                                      << QList<qreal>{ -1, 1 } << QPointF(15, 12);
    QTest::newRow("pinch, wider twice, then narrower") << letter << 0 << 1.0 << false
                                                       << QList<qreal>{ 1.5, 1.5, 0.6 } << QPointF(250, 400);
    QTest::newRow("pinch, a little") << letter << 0 << 1.0 << false << QList<qreal>{ 1.05, 0.95 }
                                     << QPointF(400, 500);
    QTest::newRow("pinch, past the maximum") << links << 2 << 9.6 << false << QList<qreal>{ 1.3, 0.7 }
                                             << QPointF(700, 900);
}

void tst_QuickPageView::gesturesKeepThePlace()
{
    // The page point under the pointer before a gesture must be under it again afterwards, once
    // the page has been rendered at its new size. As nothing is put back in between, small shifts
    // would add up and exceed the tolerance.
    QFETCH(QString, fixture);
    QFETCH(int, page);
    QFETCH(qreal, start);
    QFETCH(bool, useWheel);
    QFETCH(QList<qreal>, gestures);
    QFETCH(QPointF, at);

    QVERIFY(load(fixture));
    QVERIFY(waitForImage());
    call("goToPage", page);
    m_view->setProperty("renderScale", start);
    QVERIFY(waitForRendering());
    QObject *pinchHandler = handler("QQuickPinchHandler");
    QObject *wheelHandler = handler("QQuickWheelHandler");

    for (int i = 0; i < gestures.size(); ++i) {
        // Neither the view nor the pointer is put back between the gestures.
        QPointF points;
        QPointF anchor = at;
        if (useWheel) {
            // The pointer does not move during a wheel gesture, so the page point is taken before
            // it. In a pinch the page travels with the fingers, and the point is taken just before
            // they are lifted.
            points = pagePointAt(at);
            wheel(int(120 * gestures.at(i)), Qt::ControlModifier, at);
            QTRY_VERIFY(!wheelHandler->property("active").toBool());
        } else {
            anchor = pinch(gestures.at(i), nullptr, at, &points);
            QTRY_VERIFY(!pinchHandler->property("active").toBool());
        }
        QVERIFY(waitForRendering());
        // Maps the remembered page point back into the window with the new scale and position. Up
        // to 3 pixels of distance are accepted, as sizes and finger positions are whole pixels.
        const QPointF now = scenePos(points);
        QVERIFY2(QLineF(now, anchor).length() < 3,
                 qPrintable(QStringLiteral("gesture %1: %2,%3 moved to %4,%5 at zoom %6")
                                    .arg(i).arg(anchor.x()).arg(anchor.y()).arg(now.x()).arg(now.y())
                                    .arg(shownZoom())));
        // Taken from the picture, so it also covers a scale left on the view. The 0.01 at either
        // end allows for widths in whole pixels.
        const qreal zoom = shownZoom();
        QVERIFY2(zoom > 0.1 - 0.01 && zoom < 10 + 0.01, qPrintable(QString::number(zoom)));
    }
    // Still under the pointer, and zoomable both ways.
    QVERIFY(pinchHandler->property("enabled").toBool());
}

void tst_QuickPageView::textSelectionByDrag_data()
{
    QTest::addColumn<qreal>("renderScale");
    QTest::addColumn<QPointF>("from"); // in points
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("text");

    // selection-words: "alpha beta gamma delta" in Helvetica 24 from 72 to about 329 points,
    // baseline 92 points from the top; "beta" ends at about 184.
    const QString line = QStringLiteral("alpha beta gamma delta");
    // The drags start and end just inside the text, 73 to 328 where the line goes from 72 to about
    // 329. The two words end at 182, before the end of "beta" at about 184.
    QTest::newRow("the line") << 1.0 << QPointF(73, 84) << QPointF(328, 84) << line;
    QTest::newRow("the line, backwards") << 1.0 << QPointF(328, 84) << QPointF(73, 84) << line;
    QTest::newRow("the line, zoomed in") << 2.0 << QPointF(73, 84) << QPointF(328, 84) << line;
    QTest::newRow("the line, zoomed out") << 0.75 << QPointF(73, 84) << QPointF(328, 84) << line;
    QTest::newRow("two words") << 1.0 << QPointF(73, 84) << QPointF(182, 84)
                               << QStringLiteral("alpha beta");
    QTest::newRow("two words, zoomed in") << 2.0 << QPointF(73, 84) << QPointF(182, 84)
                                          << QStringLiteral("alpha beta");
}

void tst_QuickPageView::textSelectionByDrag()
{
    QFETCH(qreal, renderScale);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QString, text);

    QVERIFY(load(QStringLiteral("selection-words")));
    QVERIFY(waitForImage());
    m_view->setProperty("renderScale", renderScale);
    QVERIFY(waitForImage());
    // scenePos() uses pageScale, so the mouse positions may be worked out only when it has reached
    // its new value. For 0.75 this is 459 / 612.
    QTRY_COMPARE(m_image->property("pageScale").toReal(), int(612 * renderScale) / 612.0);

    const QPoint start = scenePos(from).toPoint();
    const QPoint end = scenePos(to).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    const int steps = 8;
    // The movement is sent in eight steps, as a real drag would come. A press and a release alone
    // would give the handler no movement to follow.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(m_window.get(), start + (end - start) * i / steps);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, end);
    QCOMPARE(m_view->property("selectedText").toString().trimmed(), text);
    QVERIFY(!m_selection->geometry().isEmpty());

    // The selection holds after the release; moving the mouse changes nothing.
    QTest::mouseMove(m_window.get(), scenePos(QPointF(300, 300)).toPoint());
    QCOMPARE(m_view->property("selectedText").toString().trimmed(), text);

    // Emptied first, so that the text found afterwards can have come from the copy alone and not
    // from an earlier row.
    QGuiApplication::clipboard()->clear();
    call("copySelectionToClipboard");
    QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), text);
}

void tst_QuickPageView::searchStepping_data()
{
    QTest::addColumn<QList<int>>("steps"); // +1 forward, -1 back
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("page");

    // search-hits: four hits of "quartz" on the first page, one on the second.
    QTest::newRow("forward on the page") << QList<int>{ 1 } << 1 << 0;
    QTest::newRow("forward to the next page") << QList<int>{ 1, 1, 1, 1 } << 4 << 1;
    QTest::newRow("forward past the last wraps") << QList<int>{ 1, 1, 1, 1, 1 } << 0 << 0;
    QTest::newRow("back past the first wraps") << QList<int>{ -1 } << 4 << 1;
    QTest::newRow("back and forward again") << QList<int>{ -1, 1 } << 0 << 0;
}

void tst_QuickPageView::searchStepping()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, result);
    QFETCH(int, page);

    QVERIFY(load(QStringLiteral("search-hits")));
    QVERIFY(waitForImage());
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    // The search delivers its results over time. Stepping before all five are there would wrap too
    // early.
    QTRY_COMPARE(m_searchModel->rowCount(), 5);

    int pageChanges = 0;
    int lastPage = 0;
    for (int step : steps) {
        call(step > 0 ? "searchForward" : "searchBack");
        const int now = m_view->property("currentPage").toInt();
        // The comparison adds 1 where a step has changed the page. Five steps forward count two
        // changes: to the second page with the fourth, and back to the first with the fifth.
        pageChanges += now != lastPage;
        lastPage = now;
    }
    QCOMPARE(m_searchModel->currentResult(), result);
    // Read through the binding in the root item, so it also shows that the change was signalled.
    // Image and search model must have followed to the same page.
    QCOMPARE(m_root->property("boundPage").toInt(), page);
    QCOMPARE(m_image->currentFrame(), page);
    QCOMPARE(m_searchModel->currentPage(), page);
    QVERIFY(waitForImage());
    // One history entry per page change: as many backs bring us to the start.
    for (int i = 0; i < pageChanges; ++i)
        call("back");
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    // No way back is left after that many steps, so the steps within a page have added no entries
    // of their own.
    QCOMPARE(m_root->property("boundBack").toBool(), false);
}

void tst_QuickPageView::searchHighlights_data()
{
    QTest::addColumn<qreal>("renderScale");

    QTest::newRow("one pixel per point") << 1.0;
    QTest::newRow("zoomed in") << 1.5;
    QTest::newRow("zoomed out") << 0.5;
}

void tst_QuickPageView::searchHighlights()
{
    QFETCH(qreal, renderScale);

    QVERIFY(load(QStringLiteral("search-hits")));
    QVERIFY(waitForImage());
    m_view->setProperty("renderScale", renderScale);
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(m_searchModel->rowCount(), 5);
    // The model has five rows for the whole document, but four polygons for the page on show. Both
    // are waited for, since they need not be ready together.
    QTRY_COMPARE(m_searchModel->currentPageBoundingPolygons().size(), 4);
    QVERIFY(waitForImage());
    const qreal pageScale = m_image->property("pageScale").toReal();
    QCOMPARE(pageScale, int(612 * renderScale) / 612.0);

    // The first hit, "quartz" at 72 points from the left with its baseline 92 points from
    // the top: about 67 points wide and as high as the font.
    const QRectF first = m_searchModel->currentResultBoundingPolygons().value(0).boundingRect();
    QVERIFY2(qAbs(first.left() - 72) < 2 && qAbs(first.width() - 66.7) < 3 && first.top() > 60
                     && first.top() < 80 && first.bottom() > 88 && first.bottom() < 100,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(first.x()).arg(first.y())
                                .arg(first.width()).arg(first.height())));

    const QImage grab = m_window->grabWindow();
    // The grabbed image is in device pixels and the scene is not, so the ratio comes from their
    // widths. It applies to the sampled position after the mapping to the scene.
    const qreal dpr = qreal(grab.width()) / m_window->width();
    auto pixel = [&](QPointF points) {
        const QPointF scene = m_view->mapToScene(points * pageScale) * dpr;
        return grab.pixel(scene.toPoint());
    };
    // Over every hit the page is tinted wherever the glyphs leave it free.
    const QList<QPolygonF> hits = m_searchModel->currentPageBoundingPolygons();
    for (const QPolygonF &hit : hits) {
        const QRectF box = hit.boundingRect();
        int tinted = 0;
        // Samples the middle line of the hit at steps of one point, leaving one point free at both
        // ends. A hit 66.7 points wide needs more than 16.7 tinted samples, so at least 17; the
        // others may fall on dark glyphs.
        for (qreal x = box.left() + 1; x < box.right() - 1; x += 1)
            tinted += isBluish(pixel(QPointF(x, box.center().y())));
        QVERIFY2(tinted > box.width() / 4,
                 qPrintable(QStringLiteral("%1 tinted at %2,%3").arg(tinted).arg(box.x()).arg(box.y())));
        // and left alone beside it.
        QVERIFY(!isBluish(pixel(QPointF(box.right() + 20, box.center().y()))));
        // 15 points above the box the page must have its own colour, so a highlight that is too
        // high or shifted is noticed too.
        QVERIFY(!isBluish(pixel(QPointF(box.center().x(), box.top() - 15))));
    }
}

void tst_QuickPageView::linkTaps_data()
{
    QTest::addColumn<qreal>("linkTop"); // of a link on the first page, in points
    QTest::addColumn<int>("page");      // -1: stays on the first page
    QTest::addColumn<qreal>("renderScale");
    QTest::addColumn<QUrl>("opened");
    QTest::addColumn<bool>("warned");

    // quick-pageview-links; renderScale is 1.5 before the tap.
    QTest::newRow("internal, zoom 2") << 72.0 << 1 << 2.0 << QUrl() << false;
    QTest::newRow("internal, zoom past the maximum") << 102.0 << 2 << 10.0 << QUrl() << false;
    QTest::newRow("internal, zoom below the minimum") << 132.0 << 2 << 0.1 << QUrl() << false;
    // 0: a destination without a zoom, which older link models read as 1.
    QTest::newRow("internal, no zoom") << 162.0 << 1 << 0.0 << QUrl() << false;
    QTest::newRow("https") << 192.0 << -1 << 1.5 << QUrl(QStringLiteral("https://example.com/a")) << false;
    QTest::newRow("http in capitals") << 222.0 << -1 << 1.5
                                      << QUrl(QStringLiteral("HTTP://example.com/upper")) << false;
    QTest::newRow("mailto in mixed case") << 252.0 << -1 << 1.5
                                          << QUrl(QStringLiteral("MailTo:someone@example.com")) << false;
    // In this row and the three after it nothing is opened, the page and zoom stay as they are,
    // and one warning is expected.
    QTest::newRow("file") << 282.0 << -1 << 1.5 << QUrl() << true;
    QTest::newRow("other scheme") << 312.0 << -1 << 1.5 << QUrl() << true;
    QTest::newRow("launch") << 342.0 << -1 << 1.5 << QUrl() << true;
    QTest::newRow("javascript") << 372.0 << -1 << 1.5 << QUrl() << true;
}

void tst_QuickPageView::linkTaps()
{
    QFETCH(qreal, linkTop);
    QFETCH(int, page);
    QFETCH(qreal, renderScale);
    QFETCH(QUrl, opened);
    QFETCH(bool, warned);

    QVERIFY(load(QStringLiteral("quick-pageview-links")));
    QVERIFY(waitForImage());
    m_view->setProperty("renderScale", 1.5);
    QVERIFY(waitForImage());
    QTRY_COMPARE(linkDelegates().size(), 11);
    // Delegates can exist before they are shown, and an invisible one would not receive the click.
    QTRY_VERIFY(linkDelegates().first()->isVisible());

    if (renderScale == 0) {
        // The zoom the link model gives the destination, or the one on show for none.
        for (QQuickItem *link : linkDelegates()) {
            if (link->property("rectangle").toRectF().top() == linkTop)
                renderScale = link->property("zoom").toReal();
        }
        // No usable zoom from the model means that the zoom on show, 1.5, has to stay. The
        // expected value is settled before the tap, while the first page's delegates still exist.
        if (renderScale <= 0)
            renderScale = 1.5;
    }
    CategoryWarnings warnings("vellix.singlepageview");
    // Ten points below the link's upper edge and 122 from the left. The collector above starts
    // just before the click, so warnings from loading do not enter the count.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, scenePos(QPointF(122, linkTop + 10)).toPoint());
    // A page of -1 stands for a link that leads outside the document, so qMax() makes it the first
    // page, where the view has to remain.
    QCOMPARE(m_root->property("boundPage").toInt(), qMax(page, 0));
    QCOMPARE(m_view->property("renderScale").toReal(), renderScale);
    QCOMPARE(m_urls->urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{ opened });
    QCOMPARE(warnings.messages().size(), warned ? 1 : 0);
    if (warned) {
        QVERIFY2(warnings.messages().first().contains(
                         QLatin1String("(only http, https and mailto are opened)")),
                 qPrintable(warnings.messages().first()));
    }
    if (page < 0) {
        // Opening an address, or refusing to, is no move within the document and must leave no
        // history entry.
        QCOMPARE(m_root->property("boundBack").toBool(), false);
        return;
    }
    QCOMPARE(m_image->currentFrame(), page);
    QVERIFY(waitForImage());
    // One history entry for the tap.
    QCOMPARE(m_root->property("boundBack").toBool(), true);
    call("back");
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    QCOMPARE(m_root->property("boundForward").toBool(), true);
    // Leads to the same page again without adding an entry: nothing lies further ahead afterwards.
    call("forward");
    QCOMPARE(m_root->property("boundPage").toInt(), page);
    QCOMPARE(m_root->property("boundForward").toBool(), false);
}

void tst_QuickPageView::historyOneEntryPerMove()
{
    QVERIFY(load(QStringLiteral("quick-pageview-links")));
    QVERIFY(waitForImage());
    // The three calls leave two entries behind the current page, because the repeated one adds
    // none. So two steps back reach the first page and end the way back.
    call("goToPage", 1);
    call("goToPage", 2);
    call("goToPage", 2); // already there
    QCOMPARE(m_root->property("boundPage").toInt(), 2);
    QCOMPARE(m_image->currentFrame(), 2);

    call("back");
    QCOMPARE(m_root->property("boundPage").toInt(), 1);
    QCOMPARE(m_root->property("boundForward").toBool(), true);
    call("back");
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    call("forward");
    call("forward");
    QCOMPARE(m_root->property("boundPage").toInt(), 2);
    QCOMPARE(m_root->property("boundForward").toBool(), false);
    QVERIFY(waitForImage());
    // The third page at its natural size: 200 points and, as no zoom was set, as many pixels.
    QCOMPARE(m_image->implicitWidth(), 200.0);
}

void tst_QuickPageView::historyWalks_data()
{
    // Each action as words: "page N", "location N X Y ZOOM", "link N" (the N-th link of the
    // page on show from the top), "search" (the next hit), "back", "forward", "scale Z" (renderScale),
    // "wheel N" (notches in the middle of the view), "width W" (scaleToWidth).
    QTest::addColumn<QStringList>("actions");

    // quick-pageview-walk: pages 612, 300 and 200 points wide, a hit on each. The first
    // page's links lead to page 1 at (20, 20) zoom 2 and to page 2 at (10, 50) zoom 0, the
    // second page's to page 0 at (72, 72) zoom 0.5.
    QTest::newRow("pages after a zoom") << QStringList{ "scale 2", "page 1", "page 2", "scale 0.5", "page 0" };
    QTest::newRow("search steps") << QStringList{ "scale 1.5", "search", "search", "scale 2", "search" };
    // From 1.5 the second link keeps the zoom on page 2. After the return to page 0 its first link
    // leads to page 1 at zoom 2, and the first link there goes back to page 0 at zoom 0.5.
    QTest::newRow("links with and without a zoom")
            << QStringList{ "scale 1.5", "link 1", "page 0", "link 0", "link 0" };
    QTest::newRow("locations") << QStringList{ "location 1 10 20 2", "location 2 5 5 0", "wheel 1",
                                               "location 0 72 72 -1", "page 1" };
    QTest::newRow("fits and gestures between the moves")
            << QStringList{ "width 800", "page 2", "wheel 1", "search", "wheel -1", "link 0" };
    // The search follows a step back, so it replaces the entry for page 1 and becomes the new end
    // of the history. The walk then goes back and forward over that entry before it continues.
    QTest::newRow("back and forward in the middle, then on")
            << QStringList{ "scale 1.5", "page 1", "wheel 2", "back", "scale 3", "search", "back", "forward",
                            "link 0", "wheel -1" };
}

void tst_QuickPageView::historyWalks()
{
    QFETCH(QStringList, actions);

    // One entry of the test's own history, which is kept beside the navigator's and compared with
    // it. The defaults describe the view after loading: first page, origin, one pixel per point.
    struct Place
    {
        int page = 0;
        QPointF location;
        qreal zoom = 1;
    };
    QVERIFY(load(QStringLiteral("quick-pageview-walk")));
    QVERIFY(waitForRendering());
    // Set before the walk starts, so that a "search" action steps to the next hit at once. With
    // one hit per page, each step changes the page.
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(m_searchModel->rowCount(), 3);
    QObject *wheelHandler = handler("QQuickWheelHandler");

    // What the view shows, once it has rendered it.
    auto shown = [this](Place *place) {
        // A failure here leaves only the lambda. So the loops below ask QTest::currentTestFailed()
        // after calls that can fail.
        QVERIFY(waitForRendering());
        place->page = m_view->property("currentPage").toInt();
        place->location = m_navigator->currentLocation();
        place->zoom = shownZoom();
    };
    auto check = [&](const Place &expected, const QString &where) {
        Place now;
        shown(&now);
        const QString text = QStringLiteral("%1: page %2 at %3,%4 zoom %5, expected page %6 at %7,%8 zoom %9")
                                     .arg(where).arg(now.page).arg(now.location.x()).arg(now.location.y())
                                     .arg(now.zoom).arg(expected.page).arg(expected.location.x())
                                     .arg(expected.location.y()).arg(expected.zoom);
        QVERIFY2(now.page == expected.page, qPrintable(text));
        // The distance is in points on the page, not in pixels, so it does not depend on the zoom.
        QVERIFY2(QLineF(now.location, expected.location).length() < 1, qPrintable(text));
        // Within a few pixels of the width.
        QVERIFY2(qAbs(now.zoom - expected.zoom) * pageWidth() <= 2, qPrintable(text));
        // The history and renderScale hold the zoom shown.
        QVERIFY2(qAbs(m_navigator->currentZoom() - now.zoom) * pageWidth() <= 2, qPrintable(text));
        // A gesture may leave its change as a scale on the view, so the product is compared. The
        // difference times the page width is in pixels: on a 200 point page, 0.01 of zoom makes 2
        // pixels.
        QVERIFY2(qAbs(m_view->property("renderScale").toReal() * m_view->scale() - now.zoom) * pageWidth() <= 2,
                 qPrintable(text));
    };

    // The places the user left, as they were left; cursor is the place on show.
    QList<Place> places(1);
    int cursor = 0;
    for (const QString &action : actions) {
        const QStringList words = action.split(u' ');
        const QString verb = words.first();
        auto arg = [&](int i) { return words.at(i).toDouble(); };
        // These actions add a history entry. Zooming, fitting and the wheel change the place on
        // show without adding one.
        const bool moves = verb == u"page" || verb == u"location" || verb == u"link" || verb == u"search";
        if (moves || verb == u"back" || verb == u"forward") {
            // The current place is read again just before it is left, as zooming since the arrival
            // may have changed it. The history is expected to bring back that last state, not the
            // one on arrival.
            shown(&places[cursor]);
            if (QTest::currentTestFailed())
                return;
        }
        if (moves) {
            // A move from the middle drops what lay ahead. With four places and the cursor at 1,
            // two remain, the new one is appended as the third and the cursor becomes 2.
            places.resize(cursor + 1);
            places.append(Place());
            ++cursor;
        }
        if (verb == u"page") {
            call("goToPage", int(arg(1)));
        } else if (verb == u"location") {
            call("goToLocation", int(arg(1)), QPointF(arg(2), arg(3)), arg(4));
        } else if (verb == u"link") {
            tapLink(int(arg(1)));
        } else if (verb == u"search") {
            call("searchForward");
        } else if (verb == u"back" || verb == u"forward") {
            call(verb == u"back" ? "back" : "forward");
            // The cursor moves with the history, and the place it reaches was recorded when the
            // walk last left it, so it can be compared right away.
            cursor += verb == u"back" ? -1 : 1;
            check(places.at(cursor), action);
        } else if (verb == u"scale") {
            m_view->setProperty("renderScale", arg(1));
        } else if (verb == u"wheel") {
            // The notch is sent to the middle of the view, which is known for certain when the
            // page has its final size.
            QVERIFY(waitForRendering());
            wheel(int(120 * arg(1)));
            QTRY_VERIFY(!wheelHandler->property("active").toBool());
        } else if (verb == u"width") {
            call("scaleToWidth", arg(1), 1000.0);
        } else {
            QFAIL(qPrintable(action));
        }
        if (QTest::currentTestFailed())
            return;
        // The walks are written so that every move reaches a different page. Otherwise the view
        // could add no entry where the list above has one, and the two would no longer match.
        if (moves)
            QVERIFY2(m_view->property("currentPage").toInt() != places.at(cursor - 1).page, qPrintable(action));
    }
    // The last place has not been left by any action, so its final state is recorded here. The way
    // forward below ends with it.
    shown(&places[cursor]);

    // First back to the beginning and then forward to the end, with the picture compared at each
    // stop. The ends are checked as well, so an entry too many or too few is noticed.
    for (int i = cursor - 1; i >= 0; --i) {
        QVERIFY(m_root->property("boundBack").toBool());
        call("back");
        check(places.at(i), QStringLiteral("back to %1").arg(i));
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    for (int i = 1; i < places.size(); ++i) {
        QVERIFY(m_root->property("boundForward").toBool());
        call("forward");
        check(places.at(i), QStringLiteral("forward to %1").arg(i));
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(m_root->property("boundForward").toBool(), false);
}

void tst_QuickPageView::pageChangeKeepsZoom_data()
{
    QTest::addColumn<QString>("move");

    QTest::newRow("goToPage") << QStringLiteral("page");
    QTest::newRow("goToLocation without a zoom") << QStringLiteral("location");
    QTest::newRow("search step") << QStringLiteral("search");
    QTest::newRow("link with zoom 0") << QStringLiteral("link");
}

void tst_QuickPageView::pageChangeKeepsZoom()
{
    QFETCH(QString, move);

    // quick-pageview-walk: 612 points wide, and a page of 300 points reached by each move.
    QVERIFY(load(QStringLiteral("quick-pageview-walk")));
    QVERIFY(waitForImage());
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(m_searchModel->rowCount(), 3);
    // An explicit zoom of 2 before the move. It has to hold for a page of another width, so the
    // pixels must change with the page while renderScale does not.
    m_view->setProperty("renderScale", 2.0);
    QVERIFY(waitForRendering());
    QCOMPARE(m_image->implicitWidth(), 1224.0);

    if (move == u"page") {
        call("goToPage", 1);
    } else if (move == u"location") {
        call("goToLocation", 1, QPointF(5, 5), 0.0);
    } else if (move == u"search") {
        call("searchForward");
    } else {
        // A destination without a zoom of its own, as the second link of the first page
        // leads to the 200 point page.
        QVERIFY(waitForImage());
        QTRY_VERIFY(!linkDelegates().isEmpty());
        // Calls the delegate's tapped with a destination made up here, so the zoom is certainly 0
        // and does not depend on what the link model reports for the fixture.
        evaluate(linkDelegates().first(), QStringLiteral("tapped({ page: 2, location: Qt.point(10, 50), zoom: 0 })"));
    }
    const int page = move == u"link" ? 2 : 1;
    QCOMPARE(m_view->property("currentPage").toInt(), page);
    QVERIFY(waitForRendering());
    // 600 pixels for the page of 300 points, and 400 for the 200 point page that the link leads
    // to.
    QCOMPARE(m_image->implicitWidth(), 2.0 * pageWidth());
    QCOMPARE(m_view->property("renderScale").toReal(), 2.0);

    // Going back must render the first page at its own width again, and not keep the pixels of the
    // page just left.
    call("back");
    QVERIFY(waitForRendering());
    QCOMPARE(m_image->implicitWidth(), 1224.0);
}

void tst_QuickPageView::pagesOutsideTheDocument_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("page");

    // quick-pageview-links: three pages.
    QTest::newRow("just past the end") << QStringLiteral("goToPage") << 3;
    QTest::newRow("far past the end") << QStringLiteral("goToPage") << 600;
    QTest::newRow("-1") << QStringLiteral("goToPage") << -1;
    QTest::newRow("location past the end") << QStringLiteral("goToLocation") << 5;
    QTest::newRow("location at -1") << QStringLiteral("goToLocation") << -1;
}

void tst_QuickPageView::pagesOutsideTheDocument()
{
    QFETCH(QString, function);
    QFETCH(int, page);

    // The pattern matches any warning that has text, so a page outside the document has to be
    // refused silently.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(load(QStringLiteral("quick-pageview-links")));
    QVERIFY(waitForImage());
    // Starts in the middle, with a page on either side. A number brought into the range instead of
    // refused would then end on another page and be noticed.
    call("goToPage", 1);
    QVERIFY(waitForRendering());

    if (function == u"goToPage")
        call("goToPage", page);
    else
        call("goToLocation", page, QPointF(10, 10), 3.0);
    // Not gone to, and nothing recorded.
    QCOMPARE(m_root->property("boundPage").toInt(), 1);
    QCOMPARE(m_searchModel->currentPage(), 1);
    QCOMPARE(m_image->currentFrame(), 1);
    // The refused location came with a zoom of 3.0, and that must not be applied either.
    QCOMPARE(m_view->property("renderScale").toReal(), 1.0);
    QCOMPARE(m_root->property("boundForward").toBool(), false);
    QVERIFY(waitForRendering());
    QCOMPARE(m_image->implicitWidth(), 300.0);

    // One step back already reaches the start, and one forward the end, so the refused call has
    // added nothing between or behind them.
    call("back");
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(m_searchModel->currentPage(), 0);
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    call("forward");
    QCOMPARE(m_root->property("boundPage").toInt(), 1);
    QCOMPARE(m_root->property("boundForward").toBool(), false);
    QVERIFY(waitForRendering());
}

void tst_QuickPageView::declaredRenderScale_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<qreal>("renderScale");
    QTest::addColumn<bool>("sourceLater");
    QTest::addColumn<QString>("next"); // another document afterwards

    // letter: 612 points wide.
    const QByteArray twice("renderScale: 2");
    QTest::newRow("twice, document given at once") << twice << 2.0 << false << QString();
    QTest::newRow("twice, source set afterwards") << twice << 2.0 << true << QString();
    QTest::newRow("below one") << QByteArray("renderScale: 0.5") << 0.5 << false << QString();
    QTest::newRow("one") << QByteArray("renderScale: 1") << 1.0 << true << QString();
    QTest::newRow("twice, then another document") << twice << 2.0 << false << QStringLiteral("mixed-sizes");
    // A size given instead holds, and renderScale reads its zoom.
    QTest::newRow("sourceSize") << QByteArray("sourceSize: Qt.size(918, 0)") << 1.5 << false << QString();
    QTest::newRow("sourceSize, source set afterwards") << QByteArray("sourceSize: Qt.size(918, 0)") << 1.5
                                                       << true << QString();
}

void tst_QuickPageView::declaredRenderScale()
{
    QFETCH(QByteArray, declared);
    QFETCH(qreal, renderScale);
    QFETCH(bool, sourceLater);
    QFETCH(QString, next);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    // With sourceLater the view is created while there is no page whose width could be multiplied.
    // The declared value has to be kept until the document arrives.
    QVERIFY(load(sourceLater ? QString() : QStringLiteral("letter"), declared));
    if (sourceLater)
        m_document->setSource(QUrl(QStringLiteral("letter.pdf")));
    QTRY_COMPARE(m_document->document()->status(), VellixDocument::Status::Ready);
    QVERIFY(waitForRendering());
    QCOMPARE(m_view->property("renderScale").toReal(), renderScale);
    // The width is cut to whole pixels: 612 * 0.5 = 306 and 612 * 2 = 1224.
    QCOMPARE(m_image->implicitWidth(), std::trunc(612 * renderScale));
    QCOMPARE(m_view->scale(), 1.0);
    if (next.isEmpty())
        return;

    m_document->setSource(QUrl(next + QStringLiteral(".pdf")));
    QTRY_COMPARE(m_document->document()->status(), VellixDocument::Status::Ready);
    QVERIFY(waitForRendering());
    // The declared zoom outlasts the change of document, and the width is now worked out from the
    // new document's page.
    QCOMPARE(m_view->property("renderScale").toReal(), renderScale);
    QCOMPARE(m_image->implicitWidth(), std::trunc(pageWidth() * renderScale));
}

void tst_QuickPageView::withoutDocument_data()
{
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("no source") << QByteArray("PdfDocument {}");
    QTest::newRow("not a PDF") << QByteArray("PdfDocument { source: \"not-a-pdf.pdf\" }");
}

// Shows nothing, and every function is a quiet no-op.
void tst_QuickPageView::withoutDocument()
{
    QFETCH(QByteArray, document);

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    // Built here and not with load(), because the document is itself the value under test and the
    // view is the root object. m_document and m_navigator stay null, so helpers that use them,
    // such as pageWidth(), cannot be called.
    const QByteArray qml = "import QtQuick\nimport Vellix.Quick\n"
                           "PdfPageView {\n    renderScale: 2\n    document: " + document + "\n}\n";
    QString errors;
    m_root = createQml(*m_engine, qml, &errors);
    QVERIFY2(m_root, qPrintable(errors));
    m_view = qobject_cast<QQuickItem *>(m_root.get());
    m_view->setParentItem(m_window->contentItem());
    m_image = m_view->findChild<VellixQuickPageImage *>();
    QVERIFY(m_image);
    // Null in the first row, where there is no document. Only the row with a source has a status
    // to wait for; it must have failed before the calls below mean anything.
    auto *doc = qobject_cast<VellixQuickDocument *>(m_view->property("document").value<QObject *>());
    if (doc && !doc->source().isEmpty())
        QTRY_COMPARE(doc->document()->status(), VellixDocument::Status::Error);

    call("goToPage", 1);
    call("goToLocation", 2, QPointF(10, 10), 3.0);
    call("back");
    call("forward");
    call("scaleToWidth", 800.0, 600.0);
    call("scaleToPage", 800.0, 600.0);
    m_view->setProperty("renderScale", 1.5);
    call("resetScale");
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    call("searchForward");
    call("selectAll");
    // The view has no size, so the event goes to its origin instead of a middle.
    wheel(120);
    QCOMPARE(m_view->property("currentPage").toInt(), 0);
    QCOMPARE(m_view->property("backEnabled").toBool(), false);
    QVERIFY(m_image->status() != QQuickImageBase::Ready);
    QCOMPARE(m_view->width(), 0.0);
    QCOMPARE(m_view->property("selectedText").toString(), QString());
}

void tst_QuickPageView::documentChange_data()
{
    QTest::addColumn<QList<int>>("moves"); // pages to go to; -1 is back()
    QTest::addColumn<QString>("next");
    QTest::addColumn<QSize>("firstPageSize");
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("text");

    // quick-pageview-links: 612 x 792, 300 x 400, 200 x 200.
    QTest::newRow("from the last page") << QList<int>{ 1, 2 } << QStringLiteral("view-links")
                                        << QSize(612, 792) << 3 << QString();
    QTest::newRow("with history both ways") << QList<int>{ 1, 2, -1 } << QStringLiteral("mixed-sizes")
                                            << QSize(612, 792) << 0 << QStringLiteral("Letter portrait");
    QTest::newRow("on the first page, forward history") << QList<int>{ 1, -1 }
                                                        << QStringLiteral("view-links")
                                                        << QSize(612, 792) << 3 << QString();
}

void tst_QuickPageView::documentChange()
{
    QFETCH(QList<int>, moves);
    QFETCH(QString, next);
    QFETCH(QSize, firstPageSize);
    QFETCH(int, links);
    QFETCH(QString, text);

    QVERIFY(load(QStringLiteral("quick-pageview-links")));
    QVERIFY(waitForImage());
    for (int move : moves) {
        if (move < 0)
            call("back");
        else
            call("goToPage", move);
    }
    QVERIFY(waitForImage());
    // Makes sure that there is a history to clear; without one the checks after the change would
    // pass for nothing.
    QVERIFY(m_root->property("boundBack").toBool() || m_root->property("boundForward").toBool());

    // Page, history, image, selection and search are compared right after this call, before the
    // new document is waited for. None of them may keep a page number of the old document for a
    // while.
    m_document->setSource(QUrl(next + QStringLiteral(".pdf")));
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    QCOMPARE(m_root->property("boundForward").toBool(), false);
    QCOMPARE(m_image->currentFrame(), 0);
    QCOMPARE(m_selection->page(), 0);
    QCOMPARE(m_searchModel->currentPage(), 0);
    QTRY_COMPARE(m_document->document()->status(), VellixDocument::Status::Ready);
    QVERIFY(waitForImage());
    // The view was not zoomed, so the pixels equal the new first page's size in points.
    QTRY_COMPARE(QSizeF(m_image->implicitWidth(), m_image->implicitHeight()), QSizeF(firstPageSize));
    QTRY_COMPARE(linkDelegates().size(), links);
    // The selection reads the new document's first page.
    call("selectAll");
    // Fixtures whose first page holds no text give an empty selection, so text left from the old
    // document would be noticed.
    QCOMPARE(m_view->property("selectedText").toString().trimmed(), text);
}

// Supplies main() with the application object that the windows, the clipboard and the event loop
// need. The moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_QuickPageView)

#include "tst_quickpageview.moc"
