// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "quicktesthelpers.h"
#include "quickviewtesthelpers.h"

#include <vellixquickpageimage_p.h>
#include <vellixquickpagenavigator_p.h>

#include <vellixpagenavigator.h>

#include <QtCore/qloggingcategory.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qpointingdevice.h>
#include <QtGui/qpolygon.h>
#include <QtGui/qscreen.h>
#include <QtGui/qevent.h>
#include <QtQuick/qquickitem.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <cmath>

using Polygons = QList<QPolygonF>;

namespace {

constexpr int viewWidth = 800;
constexpr int viewHeight = 600;
constexpr qreal letterWidth = 612;
constexpr qreal letterHeight = 792;
constexpr qreal spacing = 6;
constexpr qreal margin = 10;

// The view in a window-sized item, with properties bound to what an application
// would show, so that a missing change signal shows up.
const char viewQml[] = R"(
import QtQuick
import Vellix.Quick
Item {
    id: top
    width: %1; height: %2
    property alias view: view
    property alias doc: doc
    property int boundPage: view.currentPage
    property bool boundBack: view.backEnabled
    property bool boundForward: view.forwardEnabled
    property string boundSelectedText: view.selectedText
    PdfDocument { id: doc; objectName: "doc"; source: "%3" }
    PdfMultiPageView { id: view; objectName: "view"; anchors.fill: parent; document: doc; %4 }
}
)";

const QStringList caughtSchemes = { QStringLiteral("http"), QStringLiteral("https"),
                                    QStringLiteral("mailto"), QStringLiteral("file"),
                                    QStringLiteral("vellix-test") };

} // namespace

// PdfMultiPageView with the real module, documents and page images: layout, zoom,
// navigation and history, scrolling, search, links, selection and pinch.
class tst_QuickMultiPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void geometry_data();
    void geometry();
    void scaleFunctions_data();
    void scaleFunctions();
    void renderedForTheScreen_data();
    void renderedForTheScreen();
    void scaleFunctionsWithoutPageSize_data();
    void scaleFunctionsWithoutPageSize();
    void zoomFromJumps_data();
    void zoomFromJumps();
    void documentChange_data();
    void documentChange();
    void pendingJump();
    void backForwardKeepsOffset();
    void historyWalks_data();
    void historyWalks();
    void centreBetweenPages();
    void scrollBarPressAndDrag();
    void links_data();
    void links();
    void searchStepping();
    void rotatedSearchStepping_data();
    void rotatedSearchStepping();
    void dragSelection();
    void copyTheSelectionMade();
    void declaredRenderScale_data();
    void declaredRenderScale();
    void withoutDocument();
    void pinchLimits_data();
    void pinchLimits();
    void pinch_data();
    void pinch();

private:
    // viewProperties: more of the view's properties, as declared in QML.
    bool createView(const QString &source, const QString &viewProperties = QString());
    QVariant eval(const QString &expression) const;
    qreal real(const QString &expression) const { return eval(expression).toReal(); }
    QQuickItem *delegateAt(int row) const;
    QObject *doc() const { return m_root->findChild<QObject *>(QStringLiteral("doc")); }
    qreal scale() const { return m_view->property("renderScale").toReal(); }
    qreal contentY() const { return m_table->property("contentY").toReal(); }
    void setContentY(qreal y) { m_table->setProperty("contentY", y); }
    // A point in page points (from the top-left corner) on the page in row, in the window.
    QPointF windowPoint(int row, QPointF pagePoint) const;
    QQuickItem *scrollBar() const;
    QPointF scrollBarHandle() const;
    QObject *delegateChild(int row, const char *name) const;
    bool pageReady(int row) const;
    qreal rowTop(int row, qreal scale = 1, qreal height = letterHeight) const
    {
        return row * (height * scale + spacing);
    }

    QPointingDevice *m_touchDevice = nullptr;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    QObject *m_view = nullptr;
    QQuickItem *m_table = nullptr;
};

void tst_QuickMultiPageView::initTestCase()
{
    // Each touch update reaches the handlers when it is sent, not merged with the next
    // one at the next frame, so the test sees the scale its fingers made.
    qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    m_touchDevice = QTest::createTouchDevice();
}

void tst_QuickMultiPageView::cleanupTestCase()
{
    delete m_touchDevice;
    m_touchDevice = nullptr;
}

void tst_QuickMultiPageView::init()
{
    // Any warning is a fault (binding loops, refused scales, a table asked for nonsense)
    // unless the test expects it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
    m_window.reset(new QQuickWindow);
    m_window->resize(viewWidth, viewHeight);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_QuickMultiPageView::cleanup()
{
    m_view = nullptr;
    m_table = nullptr;
    m_root.reset();
    releaseSceneResources(m_window.get());
    m_window.reset();
    QTest::qWait(0);
    m_engine.reset();
    QTest::qWait(0);
}

bool tst_QuickMultiPageView::createView(const QString &source, const QString &viewProperties)
{
    QString errors;
    const QByteArray qml = QString::fromLatin1(viewQml).arg(viewWidth).arg(viewHeight).arg(source)
                                   .arg(viewProperties).toUtf8();
    m_root = createQml(*m_engine, qml, &errors);
    if (!m_root) {
        qWarning() << errors;
        return false;
    }
    qobject_cast<QQuickItem *>(m_root.get())->setParentItem(m_window->contentItem());
    m_view = m_root->findChild<QObject *>(QStringLiteral("view"));
    m_table = m_root->findChild<QQuickItem *>(QStringLiteral("tableView"));
    return m_view && m_table;
}

// Evaluated in the view's own file, where its ids are known.
QVariant tst_QuickMultiPageView::eval(const QString &expression) const
{
    return evaluate(m_table, expression);
}

QQuickItem *tst_QuickMultiPageView::delegateAt(int row) const
{
    return qvariant_cast<QQuickItem *>(eval(QStringLiteral("tableView.itemAtCell(0, %1)").arg(row)));
}

QObject *tst_QuickMultiPageView::delegateChild(int row, const char *name) const
{
    QQuickItem *item = delegateAt(row);
    return item ? item->findChild<QObject *>(QLatin1String(name)) : nullptr;
}

QPointF tst_QuickMultiPageView::windowPoint(int row, QPointF pagePoint) const
{
    auto *paper = qobject_cast<QQuickItem *>(delegateChild(row, "paper"));
    if (!paper)
        return QPointF(-1, -1);
    const qreal pageScale = paper->property("pageScale").toReal();
    return paper->mapToScene(pagePoint * pageScale);
}

QQuickItem *tst_QuickMultiPageView::scrollBar() const
{
    return qvariant_cast<QQuickItem *>(eval(QStringLiteral("tableView.ScrollBar.vertical")));
}

// The middle of the vertical scroll bar's handle, in the window.
QPointF tst_QuickMultiPageView::scrollBarHandle() const
{
    QQuickItem *bar = scrollBar();
    const qreal position = bar->property("position").toReal();
    const qreal size = bar->property("size").toReal();
    return bar->mapToScene(QPointF(bar->width() / 2, (position + size / 2) * bar->height()));
}

bool tst_QuickMultiPageView::pageReady(int row) const
{
    QObject *image = delegateChild(row, "image");
    return image && image->property("status").toInt() == 1; // Image.Ready
}

void tst_QuickMultiPageView::geometry_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("sideways");

    // mixed-sizes: 612 x 792, 842 x 595 and a small page turned by the document itself.
    QTest::newRow("upright") << "mixed-sizes.pdf" << 0.0 << 1.0 << false;
    QTest::newRow("upright, zoomed") << "mixed-sizes.pdf" << 0.0 << 2.0 << false;
    QTest::newRow("90") << "mixed-sizes.pdf" << 90.0 << 1.0 << true;
    QTest::newRow("90, zoomed") << "mixed-sizes.pdf" << 90.0 << 2.0 << true;
    QTest::newRow("-90") << "mixed-sizes.pdf" << -90.0 << 2.0 << true;
    QTest::newRow("450") << "mixed-sizes.pdf" << 450.0 << 2.0 << true;
    QTest::newRow("180") << "mixed-sizes.pdf" << 180.0 << 2.0 << false;
    QTest::newRow("45") << "mixed-sizes.pdf" << 45.0 << 2.0 << false;
    QTest::newRow("small pages") << "view-links.pdf" << 0.0 << 0.5 << false;
}

// The column is as wide as the widest page (or the view), the rows as tall as their
// pages, both at the current scale and turned with the pages.
void tst_QuickMultiPageView::geometry()
{
    QFETCH(QString, source);
    QFETCH(qreal, rotation);
    QFETCH(qreal, scale);
    QFETCH(bool, sideways);

    QVERIFY(createView(source));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("pageRotation", rotation);
    m_view->setProperty("renderScale", scale);

    const int rows = eval(QStringLiteral("tableView.rows")).toInt();
    QCOMPARE(rows, m_root->findChild<QObject *>(QStringLiteral("doc"))->property("pageCount").toInt());
    qreal widest = 0;
    for (int row = 0; row < rows; ++row) {
        const QSizeF size = eval(QStringLiteral("root.document.pagePointSize(%1)").arg(row)).toSizeF();
        widest = qMax(widest, sideways ? size.height() : size.width());
        const qreal height = (sideways ? size.width() : size.height()) * scale;
        // Only rows in view are measured.
        eval(QStringLiteral("tableView.positionViewAtRow(%1, Qt.AlignTop)").arg(row));
        QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(%1)").arg(row)), height);
    }
    const qreal scrollBar = real(QStringLiteral("tableView.ScrollBar.vertical.width"));
    QVERIFY(scrollBar > 0);
    QTRY_COMPARE(real(QStringLiteral("tableView.columnWidth(0)")),
                 qMax(qreal(viewWidth), widest * scale) + scrollBar + 2);

    // The paper turns about its centre.
    eval(QStringLiteral("tableView.positionViewAtRow(0, Qt.AlignTop)"));
    QTRY_VERIFY(delegateAt(0));
    QObject *paper = delegateChild(0, "paper");
    QVERIFY(paper);
    QCOMPARE(paper->property("rotation").toReal(), rotation);
}

void tst_QuickMultiPageView::scaleFunctions_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<qreal>("expected");

    // letter.pdf: 612 x 792 points.
    QTest::newRow("width") << "scaleToWidth(800, 600)" << 0.0 << 800 / letterWidth;
    QTest::newRow("width, 90") << "scaleToWidth(800, 600)" << 90.0 << 800 / letterHeight;
    QTest::newRow("width, 270") << "scaleToWidth(800, 600)" << 270.0 << 800 / letterHeight;
    QTest::newRow("width, 180") << "scaleToWidth(800, 600)" << 180.0 << 800 / letterWidth;
    QTest::newRow("page, square") << "scaleToPage(1000, 1000)" << 0.0 << 1000 / letterHeight;
    QTest::newRow("page, square, 90") << "scaleToPage(1000, 1000)" << 90.0 << 1000 / letterHeight;
    QTest::newRow("page, wide") << "scaleToPage(2000, 500)" << 0.0 << 500 / letterHeight;
    QTest::newRow("page, wide, 90") << "scaleToPage(2000, 500)" << 90.0 << 500 / letterWidth;
    QTest::newRow("page, narrow") << "scaleToPage(306, 2000)" << 0.0 << 0.5;
    QTest::newRow("page, narrow, 90") << "scaleToPage(396, 2000)" << 90.0 << 0.5;
    QTest::newRow("reset") << "resetScale()" << 0.0 << 1.0;
}

void tst_QuickMultiPageView::scaleFunctions()
{
    QFETCH(QString, call);
    QFETCH(qreal, rotation);
    QFETCH(qreal, expected);

    QVERIFY(createView(QStringLiteral("letter.pdf")));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("pageRotation", rotation);
    m_view->setProperty("renderScale", 3);
    eval(QStringLiteral("root.") + call);
    QCOMPARE(m_view->property("renderScale").toReal(), expected);
    // The table follows the new scale.
    QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(0)")),
                 (rotation == 90 || rotation == 270 ? letterWidth : letterHeight) * expected);
}

void tst_QuickMultiPageView::renderedForTheScreen_data()
{
    QTest::addColumn<qreal>("scale");

    QTest::newRow("1") << 1.0;
    QTest::newRow("3") << 3.0;
    QTest::newRow("0.7") << 0.7;
    QTest::newRow("1.25") << 1.25;
}

// Each page asks for its width in logical pixels; the page image renders that for the
// window's device pixel ratio, so the ratio is applied once, not twice.
void tst_QuickMultiPageView::renderedForTheScreen()
{
    QFETCH(qreal, scale);

    QVERIFY(createView(QStringLiteral("letter.pdf")));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("renderScale", scale);
    auto *image = qobject_cast<VellixQuickPageImage *>(delegateChild(0, "image"));
    QVERIFY(image);
    const int logical = int(letterWidth * scale);
    QTRY_COMPARE(image->sourceSize(), QSize(logical, 0));
    QTRY_VERIFY(pageReady(0));
    const qreal dpr = m_window->effectiveDevicePixelRatio();
    QTRY_COMPARE(image->image().width(), qRound(logical * dpr));
    QCOMPARE(image->image().height(), qRound(logical * dpr * letterHeight / letterWidth));
    QCOMPARE(image->implicitWidth(), qreal(logical));
    // Shown at the page's size in the view, neither cropped nor doubled.
    QCOMPARE(image->width(), letterWidth * scale);
    // Within the pixel the truncated source width loses.
    QVERIFY(qAbs(image->paintedWidth() - letterWidth * scale) < 1);
    const QImage grabbed = m_window->grabWindow();
    QCOMPARE(grabbed.width(), qRound(viewWidth * dpr));
}

void tst_QuickMultiPageView::scaleFunctionsWithoutPageSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("call");

    QTest::newRow("no viewport width") << "letter.pdf" << "scaleToWidth(0, 600)";
    QTest::newRow("negative viewport width") << "letter.pdf" << "scaleToWidth(-800, 600)";
    QTest::newRow("viewport width NaN") << "letter.pdf" << "scaleToWidth(NaN, 600)";
    QTest::newRow("viewport width infinite") << "letter.pdf" << "scaleToWidth(Infinity, 600)";
    QTest::newRow("page, no viewport height") << "letter.pdf" << "scaleToPage(800, 0)";
    QTest::newRow("page, no viewport width") << "letter.pdf" << "scaleToPage(0, 600)";
    QTest::newRow("page, negative viewport") << "letter.pdf" << "scaleToPage(-800, -600)";
    QTest::newRow("page, viewport NaN") << "letter.pdf" << "scaleToPage(800, NaN)";
    QTest::newRow("width, no document loaded") << "" << "scaleToWidth(800, 600)";
    QTest::newRow("page, no document loaded") << "" << "scaleToPage(800, 600)";
    QTest::newRow("width, not a PDF") << "not-a-pdf.pdf" << "scaleToWidth(800, 600)";
    QTest::newRow("page, no pages") << "no-pages.pdf" << "scaleToPage(800, 600)";
}

// Without a page size or a viewport to fit into, the scale stays: never 0, NaN or
// infinite, and no warning from the pages' selections.
void tst_QuickMultiPageView::scaleFunctionsWithoutPageSize()
{
    QFETCH(QString, source);
    QFETCH(QString, call);

    QVERIFY(createView(source));
    QObject *doc = m_root->findChild<QObject *>(QStringLiteral("doc"));
    if (!source.isEmpty())
        QTRY_VERIFY(doc->property("status").toInt() >= 2); // Ready or Error
    m_view->setProperty("renderScale", 1.5);
    eval(QStringLiteral("root.") + call);
    QCOMPARE(m_view->property("renderScale").toReal(), 1.5);
    QTest::qWait(0);
}

void tst_QuickMultiPageView::zoomFromJumps_data()
{
    QTest::addColumn<QString>("jump");
    QTest::addColumn<qreal>("expected");

    const QString view = QStringLiteral("root.goToLocation(1, Qt.point(0, 100), %1)");
    // What back() or forward() would hand the view from a place recorded elsewhere.
    const QString history = QStringLiteral("pageNavigator.jump(1, Qt.point(0, 100), %1)");
    QTest::newRow("0 keeps the zoom") << view.arg(0) << 1.5;
    QTest::newRow("negative keeps the zoom") << view.arg(-2) << 1.5;
    QTest::newRow("NaN keeps the zoom") << view.arg(QStringLiteral("NaN")) << 1.5;
    QTest::newRow("2") << view.arg(2) << 2.0;
    QTest::newRow("10") << view.arg(10) << 10.0;
    QTest::newRow("too large") << view.arg(1000) << 10.0;
    QTest::newRow("infinite") << view.arg(QStringLiteral("Infinity")) << 1.5;
    QTest::newRow("too small") << view.arg(0.001) << 0.1;
    QTest::newRow("history, 2") << history.arg(2) << 2.0;
    QTest::newRow("history, too large") << history.arg(1000) << 10.0;
    QTest::newRow("history, too small") << history.arg(0.001) << 0.1;
}

// A jump with a zoom sets the scale within the pinch range and lays the table out again
// (Qt 6.4's table keeps the old row heights otherwise), in one step of the history.
void tst_QuickMultiPageView::zoomFromJumps()
{
    QFETCH(QString, jump);
    QFETCH(qreal, expected);

    // Small pages: at a scale of 10 they still fit the image reader's memory limit.
    constexpr qreal height = 250;
    QVERIFY(createView(QStringLiteral("quick-multiview-small.pdf")));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("renderScale", 1.5);
    QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(0)")), height * 1.5);

    eval(jump);
    QCOMPARE(scale(), expected);
    QTRY_COMPARE(m_root->property("boundPage").toInt(), 1);
    QTRY_VERIFY(delegateAt(1));
    QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(1)")), height * expected);
    QTRY_COMPARE(delegateAt(1)->height(), height * expected);
    QTRY_COMPARE(delegateAt(1)->y(), height * expected + spacing);
    // The location lies 10 pixels below the top of the viewport.
    const qreal bottom = real(QStringLiteral("tableView.contentHeight")) - m_table->height();
    QTRY_COMPARE(contentY(), qMax(0.0, qMin(delegateAt(1)->y() + 100 * expected - margin, bottom)));
    QCOMPARE(m_root->property("boundBack").toBool(), true);

    // The way back takes the zoom back too: the place before the jump was recorded at
    // the scale the application set.
    eval(QStringLiteral("root.back()"));
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(scale(), 1.5);
    QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(0)")), height * 1.5);
}

void tst_QuickMultiPageView::documentChange_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("wider, more pages") << "many-pages.pdf" << "mixed-sizes.pdf";
    QTest::newRow("other sizes, as many pages") << "selection-words.pdf" << "a4-two.pdf";
}

// Another document: its first page at the top, a history of its own that the bound
// properties show, scale 1, and a table measured on the new pages.
void tst_QuickMultiPageView::documentChange()
{
    QFETCH(QString, first);
    QFETCH(QString, second);

    QVERIFY(createView(first));
    QTRY_VERIFY(pageReady(0));
    eval(QStringLiteral("root.goToPage(1)"));
    QTRY_COMPARE(m_root->property("boundPage").toInt(), 1);
    QVERIFY(m_root->property("boundBack").toBool());
    eval(QStringLiteral("root.back()"));
    QVERIFY(m_root->property("boundForward").toBool());
    eval(QStringLiteral("root.forward()"));
    QTRY_COMPARE(m_root->property("boundPage").toInt(), 1);
    m_view->setProperty("renderScale", 2);
    QTRY_VERIFY(contentY() > 0);

    doc()->setProperty("source", second);
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    QCOMPARE(m_root->property("boundForward").toBool(), false);
    QCOMPARE(scale(), 1.0);
    QTRY_COMPARE(doc()->property("status").toInt(), 2); // Ready
    QTRY_COMPARE(contentY(), 0.0);
    QTRY_VERIFY(pageReady(0));

    // Zoomed, the column holds the widest page of the new document, the rows its pages.
    m_view->setProperty("renderScale", 2);
    const int pages = doc()->property("pageCount").toInt();
    qreal widest = 0;
    for (int page = 0; page < pages; ++page)
        widest = qMax(widest, eval(QStringLiteral("root.document.pagePointSize(%1).width").arg(page)).toReal());
    QTRY_VERIFY(real(QStringLiteral("tableView.columnWidth(0)")) >= widest * 2);
    const QSizeF firstPage = eval(QStringLiteral("root.document.pagePointSize(0)")).toSizeF();
    QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(0)")), firstPage.height() * 2);
    QTRY_COMPARE(delegateAt(0)->height(), firstPage.height() * 2);
    // The way back leads nowhere in the new document.
    eval(QStringLiteral("root.back()"));
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
}

// A jump asked for before the document has pages waits for them; only the last one is
// made.
void tst_QuickMultiPageView::pendingJump()
{
    QVERIFY(createView(QString()));
    eval(QStringLiteral("root.goToLocation(3, Qt.point(0, 50), 0)"));
    eval(QStringLiteral("root.goToLocation(1, Qt.point(0, 100), 0)"));
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(m_root->property("boundBack").toBool(), false);

    doc()->setProperty("source", QStringLiteral("many-pages.pdf"));
    QTRY_COMPARE(m_root->property("boundPage").toInt(), 1);
    QTRY_COMPARE(contentY(), rowTop(1) + 100 - margin);
    QVERIFY(m_root->property("boundBack").toBool());
    eval(QStringLiteral("root.back()"));
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    QTRY_COMPARE(contentY(), 0.0);
}

// goToPage() keeps the offset within the page the view leaves; back() and forward()
// return to the places recorded, and the bound properties follow.
void tst_QuickMultiPageView::backForwardKeepsOffset()
{
    QVERIFY(createView(QStringLiteral("many-pages.pdf")));
    QTRY_VERIFY(pageReady(0));
    // Already there: nothing to record.
    eval(QStringLiteral("root.goToPage(0)"));
    QCOMPARE(m_root->property("boundBack").toBool(), false);

    eval(QStringLiteral("root.goToPage(3)"));
    QTRY_COMPARE(contentY(), rowTop(3));
    QCOMPARE(m_root->property("boundPage").toInt(), 3);
    setContentY(rowTop(3) + 100);
    eval(QStringLiteral("root.goToPage(5)"));
    QTRY_COMPARE(contentY(), rowTop(5) + 100);
    QCOMPARE(m_root->property("boundPage").toInt(), 5);

    struct Step { const char *call; int page; qreal y; bool back; bool forward; };
    const Step steps[] = {
        { "back", 3, rowTop(3) + 100, true, true },
        { "back", 0, 0, false, true },
        { "back", 0, 0, false, true },
        // Each page where the view was on it when it left.
        { "forward", 3, rowTop(3) + 100, true, true },
        { "forward", 5, rowTop(5) + 100, true, false },
        { "forward", 5, rowTop(5) + 100, true, false },
    };
    for (const Step &step : steps) {
        eval(QStringLiteral("root.%1()").arg(QLatin1String(step.call)));
        QCOMPARE(m_root->property("boundPage").toInt(), step.page);
        QTRY_COMPARE(contentY(), step.y);
        QCOMPARE(m_root->property("boundBack").toBool(), step.back);
        QCOMPARE(m_root->property("boundForward").toBool(), step.forward);
    }

    // A page whose delegate is gone (far out of view) leaves no offset to keep.
    eval(QStringLiteral("root.goToPage(40)"));
    QTRY_COMPARE(contentY(), rowTop(40) + 100);
    setContentY(rowTop(40) + 50);
    QTRY_VERIFY(!delegateAt(5));
    eval(QStringLiteral("pageNavigator.previousPage = 5"));
    eval(QStringLiteral("root.goToPage(20)"));
    QTRY_COMPARE(contentY(), rowTop(20));
}

void tst_QuickMultiPageView::historyWalks_data()
{
    QTest::addColumn<QStringList>("steps");

    // Each step is a call of the view, or "scroll x y" (where a flick or the application
    // leaves the content), "zoom s" (renderScale), "link n" (a click on the n-th link of
    // the first page: to page 4 keeping the zoom, to page 2 at 0.1, to page 3 at 2) or
    // "search text". Six Letter pages.
    QTest::newRow("pages")
            << QStringList{ "goToPage(3)", "scroll 0 2500", "goToPage(5)", "goToPage(1)", "scroll 0 1000",
                            "goToPage(4)" };
    QTest::newRow("location with a zoom")
            << QStringList{ "zoom 1.5", "scroll 100 300", "goToLocation(2, Qt.point(100, 200), 2)",
                            "scroll 150 3500", "goToPage(0)" };
    QTest::newRow("search hits, then scrolling and pages")
            << QStringList{ "zoom 1.25", "search Page", "searchForward()", "scroll 0 3100", "searchForward()",
                            "zoom 1.75", "goToPage(0)", "goToLocation(3, Qt.point(0, 300), 0)" };
    QTest::newRow("links")
            << QStringList{ "link 0", "scroll 0 3000", "goToPage(0)", "link 2", "scroll 200 2600",
                            "goToPage(0)", "link 1" };
    QTest::newRow("zooming between jumps")
            << QStringList{ "goToPage(2)", "zoom 1.5", "goToLocation(1, Qt.point(50, 400), 0)", "zoom 0.6",
                            "goToPage(4)", "zoom 2", "scroll 300 1900", "goToPage(3)" };
}

// Wherever the user went, back() and forward() show each place again as it was left:
// its page, its scroll position and its zoom.
void tst_QuickMultiPageView::historyWalks()
{
    QFETCH(QStringList, steps);
    QVERIFY(createView(QStringLiteral("quick-multiview-links.pdf")));
    QTRY_VERIFY(pageReady(0));
    auto *quickNav = m_root->findChild<VellixQuickPageNavigator *>();
    QVERIFY(quickNav && quickNav->navStack());

    // What the view shows: the page at its centre, where the viewport is on that page
    // (in pixels from the page's corner; the table's own content positions drift with
    // the estimates it makes of rows it has not loaded) and the zoom.
    struct Place { int page; QPointF content; qreal zoom; };
    const auto shown = [&] {
        const QVariantMap centre = eval(QStringLiteral("tableView.centreLookup()")).toMap();
        return Place{ centre.value(QStringLiteral("page")).toInt(),
                      centre.value(QStringLiteral("location")).toPointF() * scale(), scale() };
    };
    const QRectF linkRects[] = { QRectF(72, 700, 100, 20), QRectF(72, 650, 100, 20), QRectF(72, 600, 100, 20) };
    QList<Place> places{ shown() };
    QSignalSpy jumps(quickNav->navStack(), &VellixPageNavigator::jumped);
    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        const qsizetype jumpsBefore = jumps.size();
        if (words.first() == QLatin1String("scroll")) {
            m_table->setProperty("contentX", words.at(1).toDouble());
            setContentY(words.at(2).toDouble());
        } else if (words.first() == QLatin1String("zoom")) {
            m_view->setProperty("renderScale", words.at(1).toDouble());
        } else if (words.first() == QLatin1String("link")) {
            const QRectF rect = linkRects[words.at(1).toInt()];
            QTRY_VERIFY(pageReady(0));
            QTRY_VERIFY(qAbs(delegateChild(0, "paper")->property("pageScale").toReal() - scale()) < 0.01);
            const QPointF centre(rect.center().x(), letterHeight - rect.center().y());
            QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, windowPoint(0, centre).toPoint());
        } else if (words.first() == QLatin1String("search")) {
            m_view->setProperty("searchString", words.at(1));
            QTRY_VERIFY(eval(QStringLiteral("searchModel.rowCount()")).toInt() > 0);
        } else {
            eval(QStringLiteral("root.") + step);
        }
        QVERIFY2(jumps.size() - jumpsBefore <= 1, qPrintable(step));
        if (words.first() == QLatin1String("link"))
            QVERIFY2(jumps.size() > jumpsBefore, qPrintable(step + QStringLiteral(": the click missed the link")));
        // What the table does at its next frame (loading the rows scrolled to) is part of
        // what the user sees.
        QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
        m_window->update();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 60000);
        QCoreApplication::processEvents();
        QVERIFY2(shown().page >= 0, qPrintable(step + QStringLiteral(": no page at the centre of the view")));
        const Place place = shown();
        if (jumps.size() > jumpsBefore)
            places.append(place);
        else
            places.last() = place;
    }
    QVERIFY(places.size() > 2);

    const auto check = [&](qsizetype index, const char *direction) {
        const Place &place = places.at(index);
        const auto matches = [&] {
            const Place now = shown();
            return m_root->property("boundPage").toInt() == place.page && now.page == place.page
                    && qAbs(now.content.x() - place.content.x()) <= 2 && qAbs(now.content.y() - place.content.y()) <= 2
                    && qFuzzyCompare(now.zoom, place.zoom);
        };
        if (QTest::qWaitFor(matches))
            return;
        const Place now = shown();
        QFAIL(qPrintable(QStringLiteral("%1 to place %2: page %3 at %4, %5 on it, zoom %6, instead of page %7 at %8, %9, zoom %10")
                                 .arg(QLatin1String(direction)).arg(index).arg(now.page).arg(now.content.x())
                                 .arg(now.content.y()).arg(now.zoom).arg(place.page).arg(place.content.x())
                                 .arg(place.content.y()).arg(place.zoom)));
    };
    for (qsizetype index = places.size() - 2; index >= 0; --index) {
        eval(QStringLiteral("root.back()"));
        check(index, "back");
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    for (qsizetype index = 1; index < places.size(); ++index) {
        eval(QStringLiteral("root.forward()"));
        check(index, "forward");
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(m_root->property("boundForward").toBool(), false);
}

// With the centre of the view in the gap between two pages there is no page to record:
// the history is left alone, and the current page is never -1.
void tst_QuickMultiPageView::centreBetweenPages()
{
    QVERIFY(createView(QStringLiteral("many-pages.pdf")));
    QTRY_VERIFY(pageReady(0));
    // The centre of the view falls into the gap below the first page.
    const qreal gapMiddle = letterHeight + spacing / 2;
    const qreal y = gapMiddle - viewHeight / 2;
    setContentY(y);
    QTRY_COMPARE(contentY(), y);
    QCOMPARE(eval(QStringLiteral("tableView.cellAtPos(root.width / 2, root.height / 2).y")).toInt(), -1);

    // The end of a scroll: nothing to record.
    QQuickItem *bar = scrollBar();
    QVERIFY(bar);
    bar->setProperty("active", true);
    bar->setProperty("active", false);
    QCOMPARE(m_root->property("boundPage").toInt(), 0);

    // A press on the scroll bar: no place to push.
    const QPoint handle = scrollBarHandle().toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, handle);
    QTRY_VERIFY(bar->property("pressed").toBool());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(m_window.get(), QPoint(viewWidth / 2, viewHeight / 2));
    QTRY_VERIFY(!bar->property("active").toBool());
    QCOMPARE(m_root->property("boundBack").toBool(), false);
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QCOMPARE(contentY(), y);
}

// Pressing the scroll bar records the place without moving the view, also when the
// page at the centre starts below the top of the viewport; the page at the centre
// after the drag becomes the current page, and back() returns to where it started.
void tst_QuickMultiPageView::scrollBarPressAndDrag()
{
    QVERIFY(createView(QStringLiteral("many-pages.pdf")));
    QTRY_VERIFY(pageReady(0));
    // Page 1 starts 250 pixels below the top of the viewport and holds its centre.
    const qreal start = rowTop(1) - 250;
    setContentY(start);
    QTRY_COMPARE(contentY(), start);
    QQuickItem *bar = scrollBar();
    QVERIFY(bar);

    QPoint point = scrollBarHandle().toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, point);
    QTRY_VERIFY(bar->property("pressed").toBool());
    QCOMPARE(m_root->property("boundBack").toBool(), true);
    QCOMPARE(m_root->property("boundPage").toInt(), 1);
    QCOMPARE(contentY(), start);
    QCoreApplication::processEvents();
    QCOMPARE(contentY(), start);

    for (int step = 0; step < 10; ++step) {
        point.ry() += 8;
        QTest::mouseMove(m_window.get(), point);
    }
    QTRY_VERIFY(contentY() > start + 500);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, point);
    // The bar stays active while hovered.
    QTest::mouseMove(m_window.get(), QPoint(viewWidth / 2, viewHeight / 2));
    QTRY_VERIFY(!bar->property("active").toBool());
    const int centrePage = int((contentY() + viewHeight / 2) / (letterHeight + spacing));
    QVERIFY(centrePage > 1);
    QTRY_COMPARE(m_root->property("boundPage").toInt(), centrePage);
    const qreal end = contentY();

    // The end of the drag replaced the place pushed by the press, so back() leads to the
    // place recorded before it.
    eval(QStringLiteral("root.back()"));
    QCOMPARE(m_root->property("boundPage").toInt(), 0);
    QTRY_COMPARE(contentY(), 0.0);
    eval(QStringLiteral("root.forward()"));
    QCOMPARE(m_root->property("boundPage").toInt(), centrePage);
    QTRY_COMPARE(contentY(), end);
}

void tst_QuickMultiPageView::links_data()
{
    QTest::addColumn<QRectF>("rect");       // as in the fixture: PDF space on page 0
    QTest::addColumn<int>("page");          // expected page; -1 for an address
    QTest::addColumn<qreal>("locationY");
    QTest::addColumn<qreal>("zoom");        // the scale after the jump
    QTest::addColumn<QString>("opened");    // the address handed to the platform
    QTest::addColumn<QString>("refused");   // the address warned about

    QTest::newRow("page 4, keeps the zoom") << QRectF(72, 700, 100, 20) << 4 << 144.0 << 1.0
                                            << QString() << QString();
    QTest::newRow("zoom too small") << QRectF(72, 650, 100, 20) << 2 << 0.0 << 0.1
                                    << QString() << QString();
    QTest::newRow("zoom 2") << QRectF(72, 600, 100, 20) << 3 << 0.0 << 2.0 << QString() << QString();
    QTest::newRow("https") << QRectF(300, 700, 100, 20) << -1 << 0.0 << 1.0
                           << "https://example.com/a" << QString();
    QTest::newRow("http in capitals") << QRectF(300, 650, 100, 20) << -1 << 0.0 << 1.0
                                      << "http://example.com/B" << QString();
    QTest::newRow("mailto") << QRectF(300, 600, 100, 20) << -1 << 0.0 << 1.0
                            << "mailto:someone@example.com" << QString();
    QTest::newRow("file") << QRectF(300, 550, 100, 20) << -1 << 0.0 << 1.0
                          << QString() << "file:///etc/hostname";
    QTest::newRow("other scheme") << QRectF(300, 500, 100, 20) << -1 << 0.0 << 1.0
                                  << QString() << "vellix-test:thing";
    QTest::newRow("launch") << QRectF(300, 450, 100, 20) << -1 << 0.0 << 1.0
                            << QString() << "file:notes.txt";
    QTest::newRow("mailto with an attachment") << QRectF(300, 400, 100, 20) << -1 << 0.0 << 1.0
                                               << "mailto:someone@example.com?subject=Notes&body=See" << QString();
}

struct Warnings
{
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && qstrcmp(context.category, "vellix.multipageview") == 0) {
            lines.append(message);
            return;
        }
        previous(type, context, message);
    }
};

// A tap on a link into the document jumps there, as one step of the history; only
// http, https and mailto addresses go to the platform, anything else is warned about.
void tst_QuickMultiPageView::links()
{
    QFETCH(QRectF, rect);
    QFETCH(int, page);
    QFETCH(qreal, locationY);
    QFETCH(qreal, zoom);
    QFETCH(QString, opened);
    QFETCH(QString, refused);

    // Opens what a link hands to the platform, instead of the platform.
    UrlRecorder catcher(caughtSchemes);
    Warnings::lines.clear();
    Warnings::previous = qInstallMessageHandler(Warnings::handler);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(Warnings::previous); });

    QVERIFY(createView(QStringLiteral("quick-multiview-links.pdf")));
    QTRY_VERIFY(pageReady(0));
    const QPointF centre(rect.center().x(), letterHeight - rect.center().y());
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, windowPoint(0, centre).toPoint());

    if (page >= 0) {
        QTRY_COMPARE(m_root->property("boundPage").toInt(), page);
        QCOMPARE(scale(), zoom);
        QTRY_VERIFY(delegateAt(page));
        QTRY_COMPARE(delegateAt(page)->height(), letterHeight * zoom);
        const qreal bottom = real(QStringLiteral("tableView.contentHeight")) - m_table->height();
        QTRY_COMPARE(contentY(), qMax(0.0, qMin(delegateAt(page)->y() + locationY * zoom - margin, bottom)));
        QCOMPARE(m_root->property("boundBack").toBool(), true);
        eval(QStringLiteral("root.back()"));
        QCOMPARE(m_root->property("boundPage").toInt(), 0);
        QTRY_COMPARE(contentY(), 0.0);
    } else {
        // Handed over at once, or never.
        QTRY_COMPARE(catcher.urls.size() + Warnings::lines.size(), 1);
        QCOMPARE(m_root->property("boundBack").toBool(), false);
        QCOMPARE(contentY(), 0.0);
    }
    if (opened.isEmpty())
        QCOMPARE(catcher.urls, QList<QUrl>());
    else
        QCOMPARE(catcher.urls, QList<QUrl>({ QUrl(opened) }));
    if (refused.isEmpty()) {
        QCOMPARE(Warnings::lines, QStringList());
    } else {
        QCOMPARE(Warnings::lines.size(), 1);
        QCOMPARE(Warnings::lines.constFirst(),
                 QStringLiteral("not opening link %1 (only http, https and mailto are opened)").arg(refused));
    }
}

// Stepping through the results scrolls just enough to show each with 10 pixels to
// spare; every page in view shows its results, only the current one's page outlines it.
void tst_QuickMultiPageView::searchStepping()
{
    QVERIFY(createView(QStringLiteral("search-hits.pdf")));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("renderScale", 1.5);
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(eval(QStringLiteral("searchModel.rowCount()")).toInt(), 5);

    // Four results on the first page, one on the second; every page in view shows its own.
    QTRY_COMPARE(evaluate(delegateChild(0, "searchHighlights"), QStringLiteral("paths.length")).toInt(), 4);
    const int pageOfResult[] = { 0, 0, 0, 0, 1 };
    const int steps[] = { 1, 1, 1, 1, 1, -1, -1 };
    int result = 0;
    qreal previousY = contentY();
    for (const int step : steps) {
        eval(step > 0 ? QStringLiteral("root.searchForward()") : QStringLiteral("root.searchBack()"));
        result = (result + step + 5) % 5;
        QCOMPARE(eval(QStringLiteral("searchModel.currentResult")).toInt(), result);
        const int page = pageOfResult[result];
        QTRY_COMPARE(m_root->property("boundPage").toInt(), page);
        QTRY_VERIFY(pageReady(page));
        const QRectF hit = eval(QStringLiteral("searchModel.currentResultLink.rectangles[0]")).toRectF();
        QVERIFY(!hit.isEmpty());
        const qreal top = delegateAt(page)->y() + hit.top() * 1.5 - margin;
        const qreal bottom = delegateAt(page)->y() + hit.bottom() * 1.5 + margin;
        QTRY_VERIFY(contentY() <= top + 0.5 && contentY() + m_table->height() >= bottom - 0.5);
        // As little as needed, also onto another page: unmoved, or one edge where the
        // margin is (within the pixel the table may round to).
        QVERIFY2(contentY() == previousY || qAbs(contentY() - top) <= 1
                         || qAbs(contentY() + m_table->height() - bottom) <= 1,
                 qPrintable(QStringLiteral("page %1: %2 from %3 for %4..%5").arg(page).arg(contentY())
                                    .arg(previousY).arg(top).arg(bottom)));
        previousY = contentY();

        for (int p = 0; p < 2; ++p) {
            if (!delegateAt(p) || !pageReady(p))
                continue;
            QObject *outline = delegateChild(p, "currentResultShape");
            QTRY_COMPARE(outline->property("visible").toBool(), p == page);

        }
    }

    // A new search string refreshes the highlights of every page in view.
    m_view->setProperty("searchString", QStringLiteral("last"));
    QTRY_COMPARE(eval(QStringLiteral("searchModel.rowCount()")).toInt(), 1);
    QTRY_COMPARE(evaluate(delegateChild(0, "searchHighlights"), QStringLiteral("paths.length")).toInt(), 0);
}

void tst_QuickMultiPageView::rotatedSearchStepping_data()
{
    QTest::addColumn<qreal>("rotation");

    QTest::newRow("0") << 0.0;
    QTest::newRow("90") << 90.0;
    QTest::newRow("180") << 180.0;
    QTest::newRow("270") << 270.0;
}

// On turned pages every step brings the hit into view where the turned page shows it.
void tst_QuickMultiPageView::rotatedSearchStepping()
{
    QFETCH(qreal, rotation);
    QVERIFY(createView(QStringLiteral("search-hits.pdf")));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("pageRotation", rotation);
    m_view->setProperty("renderScale", 1.5);
    m_view->setProperty("searchString", QStringLiteral("quartz"));
    QTRY_COMPARE(eval(QStringLiteral("searchModel.rowCount()")).toInt(), 5);

    const QRectF viewport = m_table->mapRectToScene(QRectF(0, 0, m_table->width(), m_table->height()));
    for (int step = 0; step < 6; ++step) {
        eval(QStringLiteral("root.searchForward()"));
        const int page = eval(QStringLiteral("searchModel.currentResultLink.page")).toInt();
        const QRectF hit = eval(QStringLiteral("searchModel.currentResultLink.rectangles[0]")).toRectF();
        QVERIFY(!hit.isEmpty());
        QTRY_COMPARE(m_root->property("boundPage").toInt(), page);
        QTRY_VERIFY(delegateAt(page));
        const auto shownHit = [&] {
            auto *image = qobject_cast<QQuickItem *>(delegateChild(page, "image"));
            return image ? image->mapRectToScene(QRectF(hit.topLeft() * 1.5, hit.size() * 1.5)) : QRectF();
        };
        QTRY_VERIFY2(viewport.adjusted(-1, -1, 1, 1).contains(shownHit()),
                     qPrintable(QStringLiteral("hit %1 at %2, %3 (%4 x %5)")
                                        .arg(eval(QStringLiteral("searchModel.currentResult")).toInt())
                                        .arg(shownHit().x()).arg(shownHit().y()).arg(shownHit().width())
                                        .arg(shownHit().height())));
    }
}

// A mouse drag across a page selects its text and keeps it when released, without
// scrolling the view; the copy goes to the clipboard; a touch tap clears it.
void tst_QuickMultiPageView::dragSelection()
{
    QVERIFY(createView(QStringLiteral("selection-words.pdf")));
    QTRY_VERIFY(pageReady(0));
    // "alpha beta gamma delta": from the left of "alpha" to the left of "delta".
    const auto charPoint = [this](int index) {
        const QRectF rect = eval(QStringLiteral("root.document.getSelectionAtIndex(0, %1, 1).boundingRectangle")
                                         .arg(index)).toRectF();
        return windowPoint(0, QPointF(rect.left() + 1, rect.center().y())).toPoint();
    };
    const QPoint from = charPoint(0);
    const QPoint to = charPoint(17);
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(m_window.get(), from + (to - from) * step / 10);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, to);
    const QString selected = QStringLiteral("alpha beta gamma ");
    QTRY_COMPARE(m_root->property("boundSelectedText").toString(), selected);
    QCOMPARE(contentY(), 0.0);
    QCoreApplication::processEvents();
    QCOMPARE(m_root->property("boundSelectedText").toString(), selected);
    QVERIFY(!delegateChild(0, "selection")->property("geometry").value<Polygons>().isEmpty());

    QGuiApplication::clipboard()->clear();
    eval(QStringLiteral("root.copySelectionToClipboard()"));
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);

    eval(QStringLiteral("root.selectAll()"));
    QCOMPARE(m_root->property("boundSelectedText").toString(),
             eval(QStringLiteral("root.document.getAllText(0).text")).toString());

    QTest::touchEvent(m_window.get(), m_touchDevice).press(0, from);
    QTest::touchEvent(m_window.get(), m_touchDevice).release(0, from);
    QTRY_COMPARE(m_root->property("boundSelectedText").toString(), QString());
    QTRY_VERIFY(qobject_cast<QQuickItem *>(delegateChild(0, "selection"))->hasActiveFocus());
}

// The copy takes the text the user selected, whichever page is at the centre of the
// view, and nothing selected leaves the clipboard as it was.
void tst_QuickMultiPageView::copyTheSelectionMade()
{
    QVERIFY(createView(QStringLiteral("many-pages.pdf")));
    QTRY_VERIFY(pageReady(0));
    evaluate(delegateChild(0, "selection"), QStringLiteral("selectAll()"));
    const QString pageText = eval(QStringLiteral("root.document.getAllText(0).text")).toString();
    QVERIFY(!pageText.isEmpty());
    QCOMPARE(m_root->property("boundSelectedText").toString(), pageText);

    // The first page still in view, the second at the centre.
    setContentY(rowTop(1) - 200);
    QTRY_VERIFY(delegateAt(1));
    QCOMPARE(eval(QStringLiteral("tableView.centreLookup().page")).toInt(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    eval(QStringLiteral("root.copySelectionToClipboard()"));
    QCOMPARE(QGuiApplication::clipboard()->text(), pageText);

    evaluate(delegateChild(0, "selection"), QStringLiteral("clear()"));
    QCOMPARE(m_root->property("boundSelectedText").toString(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    eval(QStringLiteral("root.copySelectionToClipboard()"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void tst_QuickMultiPageView::declaredRenderScale_data()
{
    QTest::addColumn<qreal>("scale");

    QTest::newRow("2") << 2.0;
    QTest::newRow("0.5") << 0.5;
}

// A scale the application declares holds for the first document; another document
// starts again at 1.
void tst_QuickMultiPageView::declaredRenderScale()
{
    QFETCH(qreal, scale);
    QVERIFY(createView(QStringLiteral("letter.pdf"), QStringLiteral("renderScale: %1").arg(scale)));
    QTRY_VERIFY(pageReady(0));
    QCOMPARE(this->scale(), scale);
    QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(0)")), letterHeight * scale);
    auto *image = qobject_cast<VellixQuickPageImage *>(delegateChild(0, "image"));
    QVERIFY(image);
    QTRY_COMPARE(image->sourceSize(), QSize(int(letterWidth * scale), 0));
    QCOMPARE(eval(QStringLiteral("pageNavigator.currentZoom")).toReal(), scale);

    doc()->setProperty("source", QStringLiteral("a4-two.pdf"));
    QCOMPARE(this->scale(), 1.0);
    QTRY_VERIFY(pageReady(0));
}

// Without a document the view shows nothing and says nothing (any warning fails).
void tst_QuickMultiPageView::withoutDocument()
{
    QString errors;
    std::unique_ptr<QObject> view = createQml(*m_engine, QByteArrayLiteral(
            "import Vellix.Quick\nPdfMultiPageView { width: 800; height: 600; document: null }"), &errors);
    QVERIFY2(view, qPrintable(errors));
    qobject_cast<QQuickItem *>(view.get())->setParentItem(m_window->contentItem());
    for (const char *call : { "scaleToWidth(800, 600)", "scaleToPage(800, 600)", "goToPage(1)", "back()",
                              "selectAll()", "copySelectionToClipboard()" })
        evaluate(view.get(), QLatin1String(call));
    QCoreApplication::processEvents();
    QCOMPARE(view->property("renderScale").toReal(), 1.0);
    auto *table = view->findChild<QQuickItem *>(QStringLiteral("tableView"));
    QVERIFY(table);
    QCOMPARE(table->property("rows").toInt(), 0);
}

void tst_QuickMultiPageView::pinchLimits_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("minimum");
    QTest::addColumn<qreal>("maximum");

    QTest::newRow("1") << 1.0 << 0.1 << 10.0;
    QTest::newRow("2") << 2.0 << 0.05 << 5.0;
    QTest::newRow("10") << 10.0 << 0.01 << 1.0;
    // Below the range a pinch may only make the page larger, and it starts where it is.
    QTest::newRow("0.05") << 0.05 << 1.0 << 200.0;
    QTest::newRow("0") << 0.0 << 1.0 << 1.0;
}

// The pinch keeps the zoom of the pages within the range.
void tst_QuickMultiPageView::pinchLimits()
{
    QFETCH(qreal, scale);
    QFETCH(qreal, minimum);
    QFETCH(qreal, maximum);
    QVERIFY(createView(QStringLiteral("quick-multiview-small.pdf")));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("renderScale", scale);
    QObject *pinchHandler = delegateChild(0, "pinch");
    QVERIFY(pinchHandler);
    QCOMPARE(pinchHandler->property("minimumScale").toReal(), minimum);
    QCOMPARE(pinchHandler->property("maximumScale").toReal(), maximum);
}

void tst_QuickMultiPageView::pinch_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qreal>("startScale");
    QTest::addColumn<int>("fromDistance");  // between the fingers, in pixels
    QTest::addColumn<int>("toDistance");
    QTest::addColumn<qreal>("stopAt");      // the fingers stop once the page is shown this much larger or smaller
    QTest::addColumn<bool>("rendered");     // the pinch ends outside the 10 % band
    QTest::addColumn<qreal>("minimum");     // bounds of the scale after the pinch
    QTest::addColumn<qreal>("maximum");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("thenBack");     // a second pinch, the other way, still zooms

    QTest::newRow("larger") << "many-pages.pdf" << 1.0 << 100 << 400 << 2.0 << true << 2.0 << 2.1 << 0 << false;
    QTest::newRow("smaller") << "many-pages.pdf" << 1.0 << 400 << 100 << 0.5 << true << 0.45 << 0.5 << 0 << false;
    QTest::newRow("within the band") << "many-pages.pdf" << 1.0 << 200 << 300 << 1.05 << false << 1.0 << 1.0
                                     << 0 << false;
    QTest::newRow("not below 0.1") << "many-pages.pdf" << 1.0 << 400 << 4 << 0.0 << true << 0.1 << 0.1 << 0 << false;
    QTest::newRow("not above 10") << "quick-multiview-small.pdf" << 10.0 << 50 << 250 << 100.0 << false
                                  << 10.0 << 10.0 << 0 << false;
    // Stopped at the limit within 10 %: rendered at the limit, not left a picture there.
    QTest::newRow("up to 10 from near it") << "quick-multiview-small.pdf" << 9.6 << 50 << 250 << 100.0 << true
                                           << 10.0 << 10.0 << 0 << true;
    // The first page is narrower than the widest, so its cell centres it with a wide
    // margin; the turned page is placed about its centre.
    for (int rotation : { 0, 90, 180, 270 }) {
        QTest::addRow("narrower page, larger, turned %d", rotation)
                << "quick-two-sizes.pdf" << 1.0 << 100 << 400 << 2.0 << true << 2.0 << 2.1 << rotation << false;
    }
}

// A pinch scales the page at once and, when it ends more than 10 % away, renders it
// again at the new scale with the page point under the fingers kept in place.
void tst_QuickMultiPageView::pinch()
{
    QFETCH(QString, source);
    QFETCH(qreal, startScale);
    QFETCH(int, fromDistance);
    QFETCH(int, toDistance);
    QFETCH(qreal, stopAt);
    QFETCH(bool, rendered);
    QFETCH(qreal, minimum);
    QFETCH(qreal, maximum);
    QFETCH(int, rotation);
    QFETCH(bool, thenBack);

    QVERIFY(createView(source, QStringLiteral("pageRotation: %1").arg(rotation)));
    QTRY_VERIFY(pageReady(0));
    m_view->setProperty("renderScale", startScale);
    QTRY_VERIFY(pageReady(0));
    const QSizeF pageSize = eval(QStringLiteral("root.document.pagePointSize(0)")).toSizeF();
    QObject *image = delegateChild(0, "image");
    auto *paper = qobject_cast<QQuickItem *>(delegateChild(0, "paper"));
    QObject *pinchHandler = delegateChild(0, "pinch");
    QVERIFY(image && paper && pinchHandler);
    QTRY_COMPARE(image->property("sourceSize").toSize().width(), int(pageSize.width() * startScale));
    const int renderedWidth = image->property("sourceSize").toSize().width();
    QSignalSpy activeChanges(pinchHandler, SIGNAL(activeChanged()));
    QList<qreal> paperScales;
    connect(paper, &QQuickItem::scaleChanged, this, [&] { paperScales.append(paper->scale()); });

    // Around a point inside the first page and the view.
    const QPointF pagePoint(qMin(pageSize.width() / 2, 300.0 / startScale),
                            qMin(pageSize.height() / 2, 250.0 / startScale));
    const QPoint centre = windowPoint(0, pagePoint * startScale / paper->property("pageScale").toReal()).toPoint();
    const QPointF before = paper->mapFromScene(centre) / startScale;
    auto points = [&](int distance) {
        return std::make_pair(centre - QPoint(distance / 2, 0), centre + QPoint(distance - distance / 2, 0));
    };
    auto [a, b] = points(fromDistance);
    // Small steps: the handler takes over only beyond the drag threshold, and measures
    // from there, so the page grows less than the fingers move apart.
    const auto spread = [&](int from, int to, qreal stop) {
        std::tie(a, b) = points(from);
        QTest::touchEvent(m_window.get(), m_touchDevice).press(0, a).press(1, b);
        const bool growing = to > from;
        const int step = growing ? 4 : -4;
        int distance = from;
        while (growing ? distance < to : distance > to) {
            distance = growing ? qMin(distance + step, to) : qMax(distance + step, to);
            std::tie(a, b) = points(distance);
            QTest::touchEvent(m_window.get(), m_touchDevice).move(0, a).move(1, b);
            if (growing ? paper->scale() >= stop : paper->scale() <= stop)
                break;
        }
    };
    spread(fromDistance, toDistance, stopAt);
    // Where it can scale nothing further, the handler need not take over at all.
    if (startScale < 10) {
        QVERIFY2(!activeChanges.isEmpty(), "the pinch never became active");
        QVERIFY(pinchHandler->property("active").toBool());
    }
    const qreal pinchedScale = paper->scale();
    QTest::touchEvent(m_window.get(), m_touchDevice).release(0, a).release(1, b);
    QTRY_VERIFY(!pinchHandler->property("active").toBool());
    QVERIFY(!m_table->property("moving").toBool());

    if (rendered) {
        QTRY_COMPARE(paper->scale(), 1.0);
        QCOMPARE(paperScales.size() >= 2 ? paperScales.at(paperScales.size() - 2) : 0.0, pinchedScale);
        QCOMPARE(scale(), startScale * pinchedScale);
        QVERIFY2(scale() >= minimum - 1e-9 && scale() <= maximum + 1e-9, qPrintable(QString::number(scale())));
        QTRY_COMPARE(image->property("sourceSize").toSize().width(), int(pageSize.width() * scale()));
        const qreal shownHeight = rotation % 180 ? pageSize.width() : pageSize.height();
        QTRY_COMPARE(delegateAt(0)->height(), shownHeight * scale());
        QTRY_COMPARE(real(QStringLiteral("tableView.rowHeight(0)")), shownHeight * scale());
        if (scale() > 1.2) {
            // The page point under the fingers stays there, as far as the content reaches.
            const QPointF after = paper->mapToScene(before * scale());
            const QPointF expected = QPointF(centre);
            QVERIFY2(qAbs(after.x() - expected.x()) < 1 && qAbs(after.y() - expected.y()) < 1,
                     qPrintable(QStringLiteral("%1,%2 instead of %3,%4").arg(after.x()).arg(after.y())
                                        .arg(expected.x()).arg(expected.y())));
        }
        if (thenBack) {
            // At a limit the handler still takes the other way.
            const qreal reached = scale();
            spread(toDistance, fromDistance, toDistance > fromDistance ? 0.0 : 100.0);
            QTest::touchEvent(m_window.get(), m_touchDevice).release(0, a).release(1, b);
            QTRY_VERIFY(!pinchHandler->property("active").toBool());
            QTRY_COMPARE(paper->scale(), 1.0);
            QVERIFY2(toDistance > fromDistance ? scale() < reached / 1.1 : scale() > reached * 1.1,
                     qPrintable(QStringLiteral("%1 after pinching back from %2").arg(scale()).arg(reached)));
        }
    } else {
        // Shown scaled, not rendered again, until the next change of scale.
        QCOMPARE(scale(), startScale);
        QCOMPARE(paper->scale(), pinchedScale);
        QCOMPARE(image->property("sourceSize").toSize().width(), renderedWidth);
        if (startScale >= 10) {
            QVERIFY(paper->scale() <= 1.0 + 1e-9);
        } else {
            QVERIFY2(paper->scale() >= stopAt && paper->scale() <= 1.1, qPrintable(QString::number(paper->scale())));
        }
        m_view->setProperty("renderScale", startScale / 2);
        QTRY_COMPARE(paper->scale(), 1.0);
    }
}

QTEST_MAIN(tst_QuickMultiPageView)
#include "tst_quickmultipageview.moc"
