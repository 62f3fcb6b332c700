// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "quicktesthelpers.h"
#include "signalrecorder.h"
#include "vellixsearchmodel_p.h"
#include "vellixtesthooks_p.h"

#include <vellixquicksearchmodel_p.h>

#include <QAbstractItemModelTester>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlexpression.h>
#include <QtTest/qtest.h>

using Polygons = QList<QPolygonF>;

namespace {

// The search fixture has five pages. "needle" is found three times on page 0, once
// on page 2 and once on page 4; "hay stack" once, across a line break on page 2.
const QByteArray searchQml = R"(
import QtQuick
import Vellix.Quick
Item {
    id: root
    property string source: "search.pdf"
    property alias search: search
    property int pagePolygons: search.currentPageBoundingPolygons.length
    property int resultPolygons: search.currentResultBoundingPolygons.length
    property int linkPage: search.currentResultLink.page
    property rect resultRect: search.currentResultBoundingRect
    property int rows: view.count
    PdfDocument { id: doc; objectName: "doc"; source: root.source }
    PdfSearchModel { id: search; objectName: "search"; document: doc }
    Repeater { id: view; model: search; Item {} }
}
)";

// Full signatures, as SignalRecorder formats signals without arguments. An entry that lacks the
// parentheses would never match.
const QStringList currentSignals = {
    QStringLiteral("currentPageChanged()"),
    QStringLiteral("currentResultChanged()"),
    QStringLiteral("currentResultLinkChanged()"),
    QStringLiteral("currentPageBoundingPolygonsChanged()"),
    QStringLiteral("currentResultBoundingPolygonsChanged()"),
    QStringLiteral("currentResultBoundingRectChanged()"),
};

// The signals of the current page and result, in order.
QStringList currentSignalsOf(const SignalRecorder &recorder)
{
    // Keeps the order of emission and the repeats, because the tests compare whole lists. Model
    // signals such as rowsInserted are dropped, and "currentPageChanged()" is shortened to
    // "currentPageChanged".
    QStringList names;
    const QStringList all = recorder.formatted();
    for (const QString &name : all) {
        if (currentSignals.contains(name))
            names.append(name.left(name.indexOf(u'(')));
    }
    return names;
}

// What a change of page tells, in this order. The polygons and the rectangle of the current result
// are included because they are empty while another page is current; the link is not, since it
// belongs to the result whatever page is looked at.
const QStringList pageSignals = { QStringLiteral("currentPageChanged"),
                                  QStringLiteral("currentPageBoundingPolygonsChanged"),
                                  QStringLiteral("currentResultBoundingPolygonsChanged"),
                                  QStringLiteral("currentResultBoundingRectChanged") };
// What a change of result tells when the page stays the same. If the page changes as well,
// pageSignals comes first, as the sums in currentResult_data() show.
const QStringList resultSignals = { QStringLiteral("currentResultChanged"),
                                    QStringLiteral("currentResultLinkChanged"),
                                    QStringLiteral("currentResultBoundingPolygonsChanged"),
                                    QStringLiteral("currentResultBoundingRectChanged") };

// What QML gets from the invokable, back as polygons.
Polygons polygonsOnPage(QObject *root, int page)
{
    // Goes through the QML engine on purpose, so that the invokable and the conversion of its
    // return value are tested along with the search.
    const QVariant value = evaluate(root, QStringLiteral("search.boundingPolygonsOnPage(%1)").arg(page));
    // The value may arrive as the C++ list itself or as a list of variants, and both forms are
    // accepted.
    if (value.canConvert<Polygons>())
        return value.value<Polygons>();
    Polygons polygons;
    const QVariantList list = value.toList();
    for (const QVariant &item : list)
        polygons.append(item.value<QPolygonF>());
    return polygons;
}

// The first polygon replaces the null start value and the others are united with it. An empty list
// gives a null rectangle.
QRectF boundsOf(const Polygons &polygons)
{
    QRectF bounds;
    for (const QPolygonF &polygon : polygons)
        bounds = bounds.isNull() ? polygon.boundingRect() : bounds.united(polygon.boundingRect());
    return bounds;
}

} // namespace

// PdfSearchModel from QML: the current page and result with wrap-around, and the
// polygons that views draw over the hits.
class tst_QuickSearchModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void currentPage_data();
    void currentPage();
    void currentResult_data();
    void currentResult();
    void noResults();
    void hitOnTwoLines();
    void polygonsOutOfRange_data();
    void polygonsOutOfRange();
    void bindingsFollowSearchString();
    void bindingsFollowDocumentLoad();
    void notifiesWhenRowsArrive();
    void detach_data();
    void detach();
    void stepsAheadOfTheSearch_data();
    void stepsAheadOfTheSearch();
    void readsSearchNoFurther_data();
    void readsSearchNoFurther();

private:
    struct Scene
    {
        std::unique_ptr<QObject> root;
        VellixQuickSearchModel *search = nullptr;
    };
    Scene makeScene(const QString &source = QStringLiteral("search.pdf"));
    // Waits until every page has been searched.
    static bool searchDone(VellixQuickSearchModel *search, int expectedRows);
    // The timer has nothing more to search, and searches nothing until the
    // search string or the document changes.
    static bool searchTimerStopped(VellixQuickSearchModel *search);

    std::unique_ptr<QQmlEngine> m_engine;
};

void tst_QuickSearchModel::initTestCase()
{
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
}

void tst_QuickSearchModel::init()
{
    vellixTestHooks().reset();
}

void tst_QuickSearchModel::cleanup()
{
    vellixTestHooks().stopRecording();
}

// The source is passed as an initial property, so it is in place before the bindings are evaluated
// and the default in the QML is not loaded first. An empty string gives a PdfDocument without a
// file.
tst_QuickSearchModel::Scene tst_QuickSearchModel::makeScene(const QString &source)
{
    Scene scene;
    QString errors;
    QQmlComponent component(m_engine.get());
    component.setData(searchQml, fixtureBaseUrl());
    scene.root.reset(component.createWithInitialProperties({ { QStringLiteral("source"), source } }));
    if (!scene.root) {
        qWarning() << component.errorString();
        return scene;
    }
    scene.search = scene.root->findChild<VellixQuickSearchModel *>(QStringLiteral("search"));
    return scene;
}

bool tst_QuickSearchModel::searchTimerStopped(VellixQuickSearchModel *search)
{
    return VellixSearchModelPrivate::get(search)->tickTimer == -1;
}

bool tst_QuickSearchModel::searchDone(VellixQuickSearchModel *search, int expectedRows)
{
    // A pass over a document without pages also counts as finished: the rows
    // tell the search of the loaded document from it.
    return QTest::qWaitFor([&] {
        return vellixTestHooks().searchesFinished > 0 && searchTimerStopped(search)
                && search->count() == expectedRows;
    }, 60000);
}

void tst_QuickSearchModel::currentPage_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("signalNames");

    const QString fivePages = QStringLiteral("search.pdf");
    // A value below 0 goes to the last page, here 5 - 1 = 4.
    QTest::newRow("back past the first") << fivePages << 0 << -1 << 4 << pageSignals;
    QTest::newRow("forward past the last") << fivePages << 4 << 5 << 0 << pageSignals;
    QTest::newRow("far past the last") << fivePages << 2 << 50 << 0 << pageSignals;
    // Not a modulo, which would lead from -7 to page 3: however far below 0 the value is, it goes
    // to the last page.
    QTest::newRow("far before the first") << fivePages << 2 << -7 << 4 << pageSignals;
    QTest::newRow("inside") << fivePages << 0 << 3 << 3 << pageSignals;
    QTest::newRow("same page") << fivePages << 3 << 3 << 3 << QStringList();
    // Compared before wrapping: the page it wraps to is stored and told again.
    QTest::newRow("wraps onto the current page") << fivePages << 0 << 5 << 0 << pageSignals;
    // The last page of none is 0 - 1 = -1, and that is what gets stored.
    QTest::newRow("no pages, back") << QStringLiteral("no-pages.pdf") << 0 << -1 << -1 << pageSignals;
    // 5 is past the end, so 0 is stored. The signals come although the page was 0 before, because
    // 5 is compared with 0 before it is wrapped.
    QTest::newRow("no pages, forward") << QStringLiteral("no-pages.pdf") << 0 << 5 << 0 << pageSignals;
    // Without a document the value is ignored: no wrapping, no signals.
    QTest::newRow("no document") << QString() << 0 << 3 << 0 << QStringList();
}

void tst_QuickSearchModel::currentPage()
{
    QFETCH(QString, source);
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(QStringList, signalNames);

    Scene scene = makeScene(source);
    QVERIFY(scene.search);
    // An empty source alone still leaves a PdfDocument attached. For this row it is detached first
    // and then destroyed, so that the model really has none.
    if (source.isEmpty())
        evaluate(scene.root.get(), QStringLiteral("search.document = null, doc.destroy()"));
    QCOMPARE(scene.search->document() != nullptr, !source.isEmpty());
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"needle\""));
    evaluate(scene.root.get(), QStringLiteral("search.currentPage = %1").arg(start));
    // This start value has to be stored as it is, or the step tested below would begin on another
    // page than the row says.
    QCOMPARE(scene.search->currentPage(), source.isEmpty() ? 0 : start);

    // The recorder comes after the setup, so the signals from setting the search string and the
    // start page are left out. Nothing waits between here and the check, which keeps the search
    // timer from adding its own.
    SignalRecorder recorder(scene.search, SignalRecorder::SkipQObjectSignals);
    evaluate(scene.root.get(), QStringLiteral("search.currentPage = %1").arg(value));
    QCOMPARE(evaluate(scene.root.get(), QStringLiteral("search.currentPage")).toInt(), stored);
    QCOMPARE(currentSignalsOf(recorder), signalNames);
}

void tst_QuickSearchModel::currentResult_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("signalNames");

    // Results 0, 1 and 2 lie on page 0, 3 on page 2, 4 on page 4.
    QTest::newRow("back past the first") << 0 << -1 << 4 << 4 << pageSignals + resultSignals;
    QTest::newRow("forward past the last") << 4 << 5 << 0 << 0 << pageSignals + resultSignals;
    // With five results, 9 leads to result 0 and not to 9 % 5 = 4. Results 1 and 0 are both on
    // page 0, so the page signals stay out.
    QTest::newRow("far past the last") << 1 << 9 << 0 << 0 << resultSignals;
    QTest::newRow("far before the first") << 3 << -3 << 4 << 4 << pageSignals + resultSignals;
    QTest::newRow("next on the same page") << 0 << 1 << 1 << 0 << resultSignals;
    QTest::newRow("next on another page") << 2 << 3 << 3 << 2 << pageSignals + resultSignals;
    QTest::newRow("previous on another page") << 3 << 2 << 2 << 0 << pageSignals + resultSignals;
    // An unchanged value is dropped before anything else happens, so no signals at all.
    QTest::newRow("same result") << 2 << 2 << 2 << 0 << QStringList();
    // 5 differs from the current 0, so it passes the comparison, wraps to 0 and is told again,
    // although the result stays the same.
    QTest::newRow("wraps onto the current result") << 0 << 5 << 0 << 0 << resultSignals;
}

void tst_QuickSearchModel::currentResult()
{
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, result);
    QFETCH(int, page);
    QFETCH(QStringList, signalNames);

    Scene scene = makeScene();
    QVERIFY(scene.search);
    // Checks the model's signals and indexes for consistency during the whole test and reports a
    // violation as a test failure.
    QAbstractItemModelTester tester(scene.search, QAbstractItemModelTester::FailureReportingMode::QtTest);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"needle\""));
    // Wrapping depends on the number of results found so far, so all five have to be there before
    // a result is chosen.
    QVERIFY(searchDone(scene.search, 5));
    evaluate(scene.root.get(), QStringLiteral("search.currentResult = %1").arg(start));
    QCOMPARE(scene.search->currentResult(), start);

    SignalRecorder recorder(scene.search, SignalRecorder::SkipQObjectSignals);
    evaluate(scene.root.get(), QStringLiteral("search.currentResult = %1").arg(value));
    QCOMPARE(evaluate(scene.root.get(), QStringLiteral("search.currentResult")).toInt(), result);
    QCOMPARE(evaluate(scene.root.get(), QStringLiteral("search.currentPage")).toInt(), page);
    QCOMPARE(currentSignalsOf(recorder), signalNames);
    // What the bindings show is the new result, on its page.
    QCOMPARE(scene.root->property("linkPage").toInt(), page);
    // A "needle" lies on one line and gives one polygon. All hits of the page are counted below:
    // three on page 0, one each on pages 2 and 4.
    QCOMPARE(scene.root->property("resultPolygons").toInt(), 1);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), page == 0 ? 3 : 1);
    const QRectF rect = scene.root->property("resultRect").toRectF();
    QCOMPARE(rect, scene.search->resultAtIndex(result).rectangles().value(0));
    // value(0) gives an empty rectangle when there is none, so two empty ones would also pass the
    // comparison above. This rules that out.
    QVERIFY(!rect.isEmpty());
}

void tst_QuickSearchModel::noResults()
{
    Scene scene = makeScene();
    QVERIFY(scene.search);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"zebra\""));
    QVERIFY(searchDone(scene.search, 0));

    SignalRecorder recorder(scene.search, SignalRecorder::SkipQObjectSignals);
    // The warnings name the index after wrapping. With no results, 1 is past the end and becomes
    // 0, while -1 becomes 0 - 1 = -1. Neither exists, so result and page stay as they were and no
    // signal is sent.
    QTest::ignoreMessage(QtWarningMsg, "failed to find result 0 in range 0 -> 0");
    evaluate(scene.root.get(), QStringLiteral("search.currentResult = 1"));
    QTest::ignoreMessage(QtWarningMsg, "failed to find result -1 in range 0 -> 0");
    evaluate(scene.root.get(), QStringLiteral("search.currentResult = -1"));
    QCOMPARE(scene.search->currentResult(), 0);
    QCOMPARE(scene.search->currentPage(), 0);
    QCOMPARE(currentSignalsOf(recorder), QStringList());

    QCOMPARE(scene.root->property("pagePolygons").toInt(), 0);
    QCOMPARE(scene.root->property("resultPolygons").toInt(), 0);
    // A page of -1 marks the link as not pointing to any result.
    QCOMPARE(scene.root->property("linkPage").toInt(), -1);
    QCOMPARE(scene.root->property("resultRect").toRectF(), QRectF());
    QCOMPARE(scene.root->property("rows").toInt(), 0);
}

void tst_QuickSearchModel::hitOnTwoLines()
{
    Scene scene = makeScene();
    QVERIFY(scene.search);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"hay stack\""));
    QVERIFY(searchDone(scene.search, 1));
    // With a single result, -1 wraps to 0. Setting 0 directly would do nothing, because it is
    // already the current value, and the page would not move on to 2.
    evaluate(scene.root.get(), QStringLiteral("search.currentResult = -1"));
    QCOMPARE(scene.search->currentResult(), 0);
    QCOMPARE(scene.search->currentPage(), 2);

    // Read through the link in QML and used as the reference for the polygons and the bounding
    // rectangle further down.
    const QList<QRectF> rects = evaluate(scene.root.get(),
            QStringLiteral("search.currentResultLink.rectangles")).value<QList<QRectF>>();
    QCOMPARE(rects.size(), 2);
    // The two lines: they do not overlap.
    QVERIFY(rects.at(0).bottom() <= rects.at(1).top());

    const Polygons polygons = scene.search->property("currentResultBoundingPolygons").value<Polygons>();
    QCOMPARE(polygons.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Four corners, with the first one repeated as the fifth point to close the outline.
        QCOMPARE(polygons.at(i).size(), 5);
        QVERIFY(polygons.at(i).isClosed());
        QCOMPARE(polygons.at(i).boundingRect(), rects.at(i));
    }
    // This is the one hit on page 2, so the polygons of the page, of the result and from the
    // invokable have to be the same.
    QCOMPARE(scene.search->property("currentPageBoundingPolygons").value<Polygons>(), polygons);
    QCOMPARE(polygonsOnPage(scene.root.get(), 2), polygons);

    const QRectF bounds = scene.root->property("resultRect").toRectF();
    // One rectangle around both lines, which therefore also covers space between them that is not
    // part of the hit.
    QCOMPARE(bounds, rects.at(0).united(rects.at(1)));
    QCOMPARE(bounds, boundsOf(polygons));

    // Looking at another page: the current result is not on it.
    evaluate(scene.root.get(), QStringLiteral("search.currentPage = 1"));
    QCOMPARE(scene.root->property("resultPolygons").toInt(), 0);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 0);
    QCOMPARE(scene.root->property("resultRect").toRectF(), QRectF());
    // The link still names page 2: it follows the current result, while the polygons and the
    // rectangle also depend on the current page.
    QCOMPARE(scene.root->property("linkPage").toInt(), 2);
}

void tst_QuickSearchModel::polygonsOutOfRange_data()
{
    QTest::addColumn<QString>("searchString");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("polygons");

    QTest::newRow("before the first page") << "needle" << -1 << 0;
    // The pages are numbered 0 to 4, so the page count itself is the first number out of range.
    QTest::newRow("page count") << "needle" << 5 << 0;
    QTest::newRow("first page") << "needle" << 0 << 3;
    QTest::newRow("last page") << "needle" << 4 << 1;
    QTest::newRow("page without hits") << "needle" << 3 << 0;
    // An empty search string matches nothing. Each page is asked for, including those where
    // "needle" has hits.
    for (int page = 0; page < 5; ++page)
        QTest::addRow("empty search string, page %d", page) << QString() << page << 0;
}

void tst_QuickSearchModel::polygonsOutOfRange()
{
    QFETCH(QString, searchString);
    QFETCH(int, page);
    QFETCH(int, polygons);

    Scene scene = makeScene();
    QVERIFY(scene.search);
    // Set directly and followed by the question without running the event loop, so the search
    // timer has had no chance to reach the page.
    scene.search->setSearchString(searchString);
    // Asked at once: the page is searched on demand.
    const Polygons found = polygonsOnPage(scene.root.get(), page);
    QCOMPARE(found.size(), polygons);
}

void tst_QuickSearchModel::bindingsFollowSearchString()
{
    Scene scene = makeScene();
    QVERIFY(scene.search);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"needle\""));
    QVERIFY(searchDone(scene.search, 5));
    // Page 0 and result 0 are current from the start, so three polygons and a rectangle show
    // without choosing anything.
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 3);
    QCOMPARE(scene.root->property("linkPage").toInt(), 0);
    const QRectF needle = scene.root->property("resultRect").toRectF();
    QVERIFY(!needle.isEmpty());

    // The only hit of the new search is on page 2; nothing of the old one shows
    // once the event loop has run.
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"hay stack\""));
    // The link moves to page 2 with the new result 0, but the current page stays 0. That is why
    // the polygons and the rectangle are empty here until the page is set below.
    QTRY_COMPARE(scene.root->property("linkPage").toInt(), 2);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 0);
    QCOMPARE(scene.root->property("resultRect").toRectF(), QRectF());

    evaluate(scene.root.get(), QStringLiteral("search.currentPage = 2"));
    // The hit runs over a line break and so has two polygons, which are also all that page 2 has
    // to show.
    QCOMPARE(scene.root->property("resultPolygons").toInt(), 2);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 2);
    QVERIFY(scene.root->property("resultRect").toRectF() != needle);

    // Cleared: nothing at all.
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"\""));
    // The bindings follow once the event loop runs, so the first value is polled; the others are
    // expected to be up to date with it.
    QTRY_COMPARE(scene.root->property("linkPage").toInt(), -1);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 0);
    QCOMPARE(scene.root->property("resultPolygons").toInt(), 0);
    QCOMPARE(scene.root->property("resultRect").toRectF(), QRectF());
}

void tst_QuickSearchModel::bindingsFollowDocumentLoad()
{
    // The search string comes first; the document's pages only later.
    Scene scene = makeScene(QString());
    QVERIFY(scene.search);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"needle\""));
    // The search string is kept although there is nothing to search yet. It is not set again after
    // the document has loaded.
    QCOMPARE(scene.root->property("linkPage").toInt(), -1);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 0);

    // The document's source is bound to this property of the root item, so changing it loads the
    // file.
    scene.root->setProperty("source", QStringLiteral("search.pdf"));
    QTRY_COMPARE(scene.root->property("linkPage").toInt(), 0);
    QCOMPARE(scene.root->property("pagePolygons").toInt(), 3);
    QCOMPARE(scene.root->property("resultPolygons").toInt(), 1);
    QVERIFY(!scene.root->property("resultRect").toRectF().isEmpty());
    QVERIFY(searchDone(scene.search, 5));
    // The Repeater has to have taken over every row, which shows that the views were told of them.
    QCOMPARE(scene.root->property("rows").toInt(), 5);

    // Another file, with its own hits on its own pages.
    scene.root->setProperty("source", QStringLiteral("search-hits.pdf"));
    // The search string is still "needle", and the new file has no hit for it on the current page.
    // Polygons left over from the old file would keep this from reaching 0.
    QTRY_COMPARE(scene.root->property("pagePolygons").toInt(), 0);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"quartz\""));
    QTRY_COMPARE(scene.root->property("pagePolygons").toInt(), 4);
    QCOMPARE(scene.root->property("linkPage").toInt(), 0);
}

void tst_QuickSearchModel::notifiesWhenRowsArrive()
{
    // Nothing reads the model here, so only the timer searches.
    QString errors;
    // A QML text of its own, without the Repeater and the bindings of searchQml. Those would have
    // pages searched on demand, and the order of the signals would no longer come from the timer
    // alone.
    std::unique_ptr<QObject> root = createQml(*m_engine, R"(
import QtQuick
import Vellix.Quick
Item {
    PdfDocument { id: doc; source: "search.pdf" }
    PdfSearchModel { id: search; objectName: "search"; document: doc }
}
)", &errors);
    QVERIFY2(root, qPrintable(errors));
    auto *search = root->findChild<VellixQuickSearchModel *>(QStringLiteral("search"));
    QVERIFY(search);
    // Attached before the search string is set, since the model reset that this causes is the
    // first expected event.
    SignalRecorder recorder(search, SignalRecorder::SkipQObjectSignals);
    evaluate(root.get(), QStringLiteral("search.searchString = \"needle\""));
    QVERIFY(searchDone(search, 5));

    // After the reset and after each of the three pages with hits, every
    // current-result property is told, the polygons first.
    const QStringList told = { QStringLiteral("currentPageBoundingPolygonsChanged"),
                               QStringLiteral("currentResultBoundingPolygonsChanged"),
                               QStringLiteral("currentResultLinkChanged"),
                               QStringLiteral("currentResultBoundingRectChanged") };
    QStringList expected;
    QStringList events;
    const QStringList all = recorder.formatted();
    for (const QString &name : all) {
        // Shortened to the bare name so that signals with arguments, such as rowsInserted, can be
        // matched too. Anything not in the lists is left out, so other signals may come in
        // between.
        const QString bare = name.left(name.indexOf(u'('));
        if (bare == QLatin1String("modelReset") || bare == QLatin1String("rowsInserted")
            || told.contains(bare)) {
            events.append(bare);
        }
    }
    // Four model events, each followed by the four property signals, make 20 entries. The three
    // hits on page 0 arrive in one insertion, followed by one each for pages 2 and 4; pages
    // without hits leave no event.
    for (const char *event : { "modelReset", "rowsInserted", "rowsInserted", "rowsInserted" })
        expected << QLatin1String(event) << told;
    QCOMPARE(events, expected);
}

void tst_QuickSearchModel::detach_data()
{
    QTest::addColumn<QString>("how");
    // An assignment replaces the binding to root.doc while the document lives on. The other row
    // leaves the binding alone and removes the document itself.
    QTest::newRow("null") << "search.document = null";
    QTest::newRow("destroyed") << "doc.destroy()";
}

void tst_QuickSearchModel::detach()
{
    QFETCH(QString, how);

    // A document made by QML, so that QML may destroy it.
    QString errors;
    std::unique_ptr<QObject> root = createQml(*m_engine, R"(
import QtQuick
import Vellix.Quick
Item {
    id: root
    property PdfDocument doc: docComponent.createObject(root)
    property bool hasDocument: search.document !== null
    property int rows: view.count
    property int linkPage: search.currentResultLink.page
    property int pagePolygons: search.currentPageBoundingPolygons.length
    Component { id: docComponent; PdfDocument { source: "search.pdf" } }
    PdfSearchModel { id: search; objectName: "search"; document: root.doc; searchString: "needle" }
    Repeater { id: view; model: search; Item {} }
}
)", &errors);
    QVERIFY2(root, qPrintable(errors));
    auto *search = root->findChild<VellixQuickSearchModel *>(QStringLiteral("search"));
    QVERIFY(search);
    QAbstractItemModelTester tester(search, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Some pages searched, the search still running.
    QTRY_VERIFY(search->count() >= 3);
    QCOMPARE(root->property("hasDocument").toBool(), true);

    evaluate(root.get(), how);
    QTRY_COMPARE(root->property("hasDocument").toBool(), false);
    QCOMPARE(search->document(), nullptr);
    QCOMPARE(search->count(), 0);
    QCOMPARE(root->property("rows").toInt(), 0);
    QTRY_COMPARE(root->property("linkPage").toInt(), -1);
    // Told once the event loop has run.
    QTRY_COMPARE(root->property("pagePolygons").toInt(), 0);

    // The search ran on no further: the timer finds nothing to search and stops.
    QTRY_VERIFY_WITH_TIMEOUT(searchTimerStopped(search), 60000);
    QCOMPARE(search->count(), 0);
    QCOMPARE(root->property("rows").toInt(), 0);
    // A new search without a document finds nothing either.
    search->setSearchString(QStringLiteral("hay stack"));
    QTRY_VERIFY_WITH_TIMEOUT(searchTimerStopped(search), 60000);
    QCOMPARE(search->count(), 0);
}

void tst_QuickSearchModel::stepsAheadOfTheSearch_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QList<int>>("pages");

    // "beacon" is found twice on page 1 and once on page 36 of 40.
    QTest::newRow("next") << 1 << QList<int>{ 1, 2, 0 } << QList<int>{ 1, 36, 1 };
    QTest::newRow("previous") << -1 << QList<int>{ 2, 1, 0 } << QList<int>{ 36, 1, 1 };
}

// Stepping past the results found so far, while pages are still to be searched,
// goes on to the next hit in the document, not round the hits already known; it
// wraps to the other end only once the pages in between are searched.
void tst_QuickSearchModel::stepsAheadOfTheSearch()
{
    QFETCH(int, step);
    QFETCH(QList<int>, results);
    QFETCH(QList<int>, pages);

    Scene scene = makeScene(QStringLiteral("search-far.pdf"));
    QVERIFY(scene.search);
    vellixTestHooks().reset();
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"beacon\""));
    // Page 1 is looked at before the timer has searched a page: its two hits are all
    // that is known.
    QCOMPARE(polygonsOnPage(scene.root.get(), 1).size(), 2);
    QCOMPARE(scene.search->count(), 2);

    const QString stepping = QStringLiteral("search.currentResult = search.currentResult %1 1")
                                     .arg(QLatin1Char(step > 0 ? '+' : '-'));
    for (qsizetype i = 0; i < results.size(); ++i) {
        const int before = scene.search->currentResult();
        const qsizetype searched = vellixTestHooks().searchedPages().size();
        evaluate(scene.root.get(), stepping);
        // A step searches no more than a page before it returns; until the hit is
        // found the current result stays where it was.
        QVERIFY(vellixTestHooks().searchedPages().size() - searched <= 1);
        const int now = scene.search->currentResult();
        QVERIFY2(now == before || now == results.at(i),
                 qPrintable(QStringLiteral("step %1 went to %2").arg(i).arg(now)));
        QTRY_COMPARE_WITH_TIMEOUT(scene.search->currentResult(), results.at(i), 20000);
        QCOMPARE(scene.search->currentPage(), pages.at(i));
        QCOMPARE(scene.root->property("linkPage").toInt(), pages.at(i));
    }
    // Every page was searched once, the timer's and the steps' searches together.
    QTRY_COMPARE_WITH_TIMEOUT(vellixTestHooks().searchesFinished.load(), 1, 30000);
    QCOMPARE(scene.search->count(), 3);
    for (int page = 0; page < 40; ++page)
        QCOMPARE(vellixTestHooks().searchesOfPage(page), 1);
}

void tst_QuickSearchModel::readsSearchNoFurther_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("searchString");
    QTest::addColumn<int>("pagesSearched");
    QTest::addColumn<int>("linkPage");   // once the timer's search has come to it

    const QString noHits = QStringLiteral("zebra");
    const QString farHit = QStringLiteral("far beacon");
    QTest::newRow("link, no hits") << "currentResultLink" << noHits << 0 << -1;
    QTest::newRow("link, hit on a far page") << "currentResultLink" << farHit << 0 << 36;
    QTest::newRow("result polygons") << "currentResultBoundingPolygons" << noHits << 0 << -1;
    QTest::newRow("result rectangle") << "currentResultBoundingRect" << noHits << 0 << -1;
    // The current page itself is searched at once, and only that page.
    QTest::newRow("page polygons") << "currentPageBoundingPolygons" << noHits << 1 << -1;
}

// A new search string, and a read of a current-result property right after it:
// the read searches no page beyond the current one, however far the current result
// lies; the result appears once the timer's search reaches it.
void tst_QuickSearchModel::readsSearchNoFurther()
{
    QFETCH(QString, property);
    QFETCH(QString, searchString);
    QFETCH(int, pagesSearched);
    QFETCH(int, linkPage);

    Scene scene = makeScene(QStringLiteral("search-far.pdf"));
    QVERIFY(scene.search);
    evaluate(scene.root.get(), QStringLiteral("search.searchString = \"beacon\""));
    QTRY_COMPARE(scene.root->property("linkPage").toInt(), 1);

    vellixTestHooks().reset();
    scene.search->setSearchString(searchString);
    evaluate(scene.root.get(), QStringLiteral("search.") + property);
    QCOMPARE(vellixTestHooks().searchedPages().size(), pagesSearched);
    QCOMPARE(evaluate(scene.root.get(), QStringLiteral("search.currentResultLink.page")).toInt(), -1);

    if (linkPage >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(scene.root->property("linkPage").toInt(), linkPage, 30000);
}

QTEST_MAIN(tst_QuickSearchModel)
#include "tst_quicksearchmodel.moc"
