// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"
#include "vellixsearchmodel_p.h"
#include "vellixtesthooks_p.h"

#include <vellixdocument.h>
#include <vellixsearchmodel.h>

#include <QAbstractItemModelTester>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qversionnumber.h>
#include <QtTest/qtest.h>

#include <functional>

using Role = VellixSearchModel::Role;

namespace {

const QString returnSymbol = QString(QChar(0x23CE));

// Rows of "needle" in the search fixture, page by page.
const QList<int> needlePages = { 0, 0, 0, 2, 4 };

// Whether the timer has come to the end of the document.
bool searchFinished()
{
    return vellixTestHooks().searchesFinished > 0;
}

// The timer has stopped: nothing is searched until the search string or the
// document changes.
bool timerStopped(VellixSearchModel &model)
{
    return VellixSearchModelPrivate::get(&model)->tickTimer == -1;
}

int searchesOfPage(int page)
{
    return vellixTestHooks().searchesOfPage(page);
}

// The signals that tell views about rows, and the model's own ones, in order.
QStringList modelSignals(const SignalRecorder &recorder)
{
    static const QStringList shown = { "modelAboutToBeReset", "modelReset", "rowsAboutToBeInserted",
                                       "rowsInserted",        "rowsRemoved", "dataChanged",
                                       "documentChanged",     "searchStringChanged", "countChanged" };
    QStringList result;
    const QStringList formatted = recorder.formatted();
    for (QString line : formatted) {
        if (!shown.contains(line.section(u'(', 0, 0)))
            continue;
        // The parent index of a list's rows is always the invalid one and prints empty.
        line.replace(QLatin1String("(,"), QLatin1String("("));
        result.append(line);
    }
    return result;
}

// A model reset, with the change signal of the property that caused it inside. The
// model hears its own signals first, so countChanged() comes before other receivers
// learn of the change.
QStringList reset(const char *property = nullptr)
{
    QStringList result = { QStringLiteral("modelAboutToBeReset()") };
    if (property)
        result.append(QString::fromLatin1(property) + QLatin1String("Changed()"));
    result += QStringList{ QStringLiteral("countChanged()"), QStringLiteral("modelReset()") };
    return result;
}

QStringList inserted(int first, int last)
{
    return { QStringLiteral("rowsAboutToBeInserted(%1,%2)").arg(first).arg(last),
             QStringLiteral("countChanged()"),
             QStringLiteral("rowsInserted(%1,%2)").arg(first).arg(last) };
}

QList<int> pagesOfRows(const VellixSearchModel &model)
{
    QList<int> pages;
    for (int row = 0; row < model.rowCount(); ++row)
        pages.append(model.index(row).data(int(Role::Page)).toInt());
    return pages;
}

} // namespace

class tst_VellixSearchModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void metaObjectInterface();
    void roleNames();
    void hits_data();
    void hits();
    void timerSearchesPageByPage();
    void onDemandBeforeTheTimer();
    void rowsBeyondTheKnownOnes();
    void queriesWhileRowsAreAnnounced();
    void outOfRangeQueries();
    void noDocument();
    void resetsAndInsertions();
    void changeMidSearch_data();
    void changeMidSearch();
    void changeFromRowInsertion_data();
    void changeFromRowInsertion();
    void documentDeletedMidSearch();
    void unloadablePageRetried();
    void patternsWithoutSearch_data();
    void patternsWithoutSearch();
    void applicationRecordsNothing();

private:
    QScopedPointer<VellixDocument> m_doc;
};

void tst_VellixSearchModel::initTestCase()
{
    // As in an application, which never turns them on.
    QVERIFY(!VellixTestHooks::isRecording());
}

void tst_VellixSearchModel::init()
{
    vellixTestHooks().reset();
    m_doc.reset(new VellixDocument);
    QCOMPARE(m_doc->load(fixturePath(QStringLiteral("search"))), VellixDocument::Error::None);
    QCOMPARE(m_doc->pageCount(), 5);
}

// The QML layer binds to these by name, index and revision.
void tst_VellixSearchModel::metaObjectInterface()
{
    const QMetaObject &mo = VellixSearchModel::staticMetaObject;
    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod method = mo.method(i);
        methods.append(QString::fromLatin1(method.methodSignature())
                       + (method.revision() ? QStringLiteral("@%1").arg(method.revision(), 0, 16)
                                            : QString()));
    }
    QCOMPARE(methods, QStringList({ "documentChanged()", "searchStringChanged()", "countChanged()@608",
                                    "setSearchString(QString)", "setDocument(VellixDocument*)" }));
    QCOMPARE(mo.method(mo.indexOfMethod("countChanged()")).methodType(), QMetaMethod::Signal);
    QCOMPARE(mo.method(mo.indexOfMethod("setDocument(VellixDocument*)")).methodType(), QMetaMethod::Slot);

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty property = mo.property(i);
        properties.append(QString::fromLatin1(property.name()) + u' '
                          + QString::fromLatin1(property.notifySignal().name())
                          + (property.isWritable() ? QStringLiteral(" writable") : QString())
                          + (property.isFinal() ? QStringLiteral(" final") : QString())
                          + (property.revision() ? QStringLiteral(" @%1").arg(property.revision(), 0, 16)
                                                 : QString()));
    }
    QCOMPARE(properties, QStringList({ "document documentChanged writable",
                                       "searchString searchStringChanged writable",
                                       "count countChanged final @608" }));

    QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 1);
    const QMetaEnum roles = QMetaEnum::fromType<Role>();
    QCOMPARE(roles.name(), "Role");
    QVERIFY(roles.isScoped());
    QStringList keys;
    for (int i = 0; i < roles.keyCount(); ++i)
        keys.append(QString::fromLatin1(roles.key(i)) + u'=' + QString::number(roles.value(i)));
    QCOMPARE(keys, QStringList({ "Page=256", "IndexOnPage=257", "Location=258", "ContextBefore=259",
                                 "ContextAfter=260", "NRoles=261" }));
}

void tst_VellixSearchModel::roleNames()
{
    VellixSearchModel model;
    const QHash<int, QByteArray> expected = {
        { int(Role::Page), "page" },
        { int(Role::IndexOnPage), "indexOnPage" },
        { int(Role::Location), "location" },
        { int(Role::ContextBefore), "contextBefore" },
        { int(Role::ContextAfter), "contextAfter" },
    };
    QCOMPARE(model.roleNames(), expected);
}

void tst_VellixSearchModel::hits_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("indexOnPage");
    QTest::addColumn<QList<QRectF>>("rectangles");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("display");

    const QString r = returnSymbol;
    const QString n = QStringLiteral("needle");
    // Page 0's text starts with the hit; the context after it runs into the next line.
    QTest::newRow("start of page") << n << 5 << 0 << 0 << 0 << QList<QRectF>{ { 73, 63, 37, 9 } }
            << QString() << " first, then needle and NEEDLE on one line." + r + "A second line witho"
            << "<b>needle</b> first, then needle and NEEDLE on one line." + r + "A second line witho";
    QTest::newRow("second on the line") << n << 5 << 1 << 0 << 1 << QList<QRectF>{ { 167, 63, 35, 9 } }
            << "Needle first, then " << " and NEEDLE on one line." + r + "A second line without that word."
            << "Needle first, then <b>needle</b> and NEEDLE on one line." + r + "A second line without that word.";
    // The bold part is the search string; the context keeps the document's capitals.
    QTest::newRow("other case") << n << 5 << 2 << 0 << 2 << QList<QRectF>{ { 230, 63, 46, 9 } }
            << "Needle first, then needle and " << " on one line." + r + "A second line without that word."
            << "Needle first, then needle and <b>needle</b> on one line." + r + "A second line without that word.";
    QTest::newRow("markup in the text") << n << 5 << 3 << 2 << 0 << QList<QRectF>{ { 328, 63, 35, 9 } }
            << "Markup like <b>bold</b> & \"quotes\" around the "
            << " here." + r + "This line is long enough to put more than sixty-four let"
            << "Markup like &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quotes&quot; around the <b>needle</b> here." + r
                    + "This line is long enough to put more than sixty-four let";
    QTest::newRow("end of page") << n << 5 << 4 << 4 << 0 << QList<QRectF>{ { 255, 63, 35, 9 } }
            << "The very last word on this page is " << QString()
            << "The very last word on this page is <b>needle</b>";
    // A space of the search string matches the line break: one rectangle per line,
    // and 64 characters of context on each side.
    QTest::newRow("across lines") << "hay stack" << 1 << 0 << 2 << 0
            << QList<QRectF>{ { 438, 79, 19, 12 }, { 72, 95, 28, 9 } }
            << "e is long enough to put more than sixty-four letters before the "
            << ", which goes on in the next line so that its context is cut afte"
            << "e is long enough to put more than sixty-four letters before the <b>hay stack</b>, which goes "
               "on in the next line so that its context is cut afte";
    QTest::newRow("markup searched for") << "<B>" << 1 << 0 << 2 << 0 << QList<QRectF>{ { 137, 63, 20, 9 } }
            << "Markup like " << "bold</b> & \"quotes\" around the needle here." + r + "This line is long e"
            << "Markup like <b>&lt;B&gt;</b>bold&lt;/b&gt; &amp; &quot;quotes&quot; around the needle here." + r
                    + "This line is long e";
    QTest::newRow("ampersand and quotes") << "& \"" << 1 << 0 << 2 << 0 << QList<QRectF>{ { 208, 63, 14, 9 } }
            << "Markup like <b>bold</b> " << "quotes\" around the needle here." + r + "This line is long enough to put"
            << "Markup like &lt;b&gt;bold&lt;/b&gt; <b>&amp; &quot;</b>quotes&quot; around the needle here." + r
                    + "This line is long enough to put";
}

// Every role of a hit, once the whole document has been searched.
void tst_VellixSearchModel::hits()
{
    QFETCH(QString, pattern);
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(int, page);
    QFETCH(int, indexOnPage);
    QFETCH(QList<QRectF>, rectangles);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, display);

    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(pattern);
    // A row past all hits searches every page at once.
    QVERIFY(!model.resultAtIndex(100).isValid());
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.count(), rows);

    const QModelIndex index = model.index(row);
    QVERIFY(index.isValid());
    QCOMPARE(index.data(int(Role::Page)), QVariant(page));
    QCOMPARE(index.data(int(Role::IndexOnPage)), QVariant(indexOnPage));
    QCOMPARE(index.data(int(Role::Location)), QVariant(rectangles.first().topLeft()));
    QCOMPARE(index.data(int(Role::ContextBefore)), QVariant(before));
    QCOMPARE(index.data(int(Role::ContextAfter)), QVariant(after));
    QCOMPARE(index.data(Qt::DisplayRole), QVariant(display));
    for (int role : { int(Qt::DecorationRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Role::NRoles), -1 })
        QVERIFY2(!index.data(role).isValid(), qPrintable(QString::number(role)));

    const VellixLink hit = model.resultAtIndex(row);
    QCOMPARE(hit.page(), page);
    QCOMPARE(hit.rectangles(), rectangles);
    QCOMPARE(hit.location(), rectangles.first().topLeft());
    QCOMPARE(hit.zoom(), 0.0);
    QCOMPARE(hit.contextBefore(), before);
    QCOMPARE(hit.contextAfter(), after);
    QVERIFY(hit.url().isEmpty());

    const QList<VellixLink> onPage = model.resultsOnPage(page);
    QVERIFY(indexOnPage < onPage.size());
    QCOMPARE(onPage.at(indexOnPage).rectangles(), rectangles);
}

// Left alone, the model searches one page per tick, in page order, and announces
// each page's rows as they are found.
void tst_VellixSearchModel::timerSearchesPageByPage()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    QCOMPARE(model.rowCount(), 0);

    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
    // Six ticks of 100 ms: five pages, then the one that finds no more.
    QVERIFY2(elapsed.elapsed() >= 450, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(modelSignals(recorder), inserted(0, 2) + inserted(3, 3) + inserted(4, 4));
    QCOMPARE(pagesOfRows(model), needlePages);
    for (int page = 0; page < 5; ++page)
        QCOMPARE(searchesOfPage(page), 1);
    QCOMPARE(vellixTestHooks().searchedPages(), QList<int>({ 0, 1, 2, 3, 4 }));

    // Nothing more happens once every page has been searched.
    recorder.clear();
    QVERIFY(timerStopped(model));
    QCoreApplication::processEvents();
    QCOMPARE(recorder.count(), 0);
}

// Pages asked for are searched at once; their rows go where their page puts them,
// also when earlier pages are only searched later.
void tst_VellixSearchModel::onDemandBeforeTheTimer()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);

    QList<VellixLink> onPage = model.resultsOnPage(4);
    QCOMPARE(onPage.size(), 1);
    QCOMPARE(onPage.first().page(), 4);
    QCOMPARE(onPage.first().contextBefore(), QStringLiteral("The very last word on this page is "));
    QCOMPARE(modelSignals(recorder), inserted(0, 0));
    QCOMPARE(model.index(0).data(int(Role::Page)), QVariant(4));
    QCOMPARE(model.index(0).data(int(Role::IndexOnPage)), QVariant(0));

    recorder.clear();
    model.updatePage(2);
    QCOMPARE(modelSignals(recorder), inserted(0, 0));
    QCOMPARE(pagesOfRows(model), QList<int>({ 2, 4 }));

    // A page searched already is not searched again, and one without hits inserts nothing.
    recorder.clear();
    QCOMPARE(model.resultsOnPage(2).size(), 1);
    QCOMPARE(model.resultsOnPage(1).size(), 0);
    QCOMPARE(model.resultsOnPage(3).size(), 0);
    QCOMPARE(recorder.count(), 0);

    // The timer catches up with page 0 and puts its hits first; it skips the rest.
    QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
    QCOMPARE(modelSignals(recorder), inserted(0, 2));
    QCOMPARE(pagesOfRows(model), needlePages);
    for (int page = 0; page < 5; ++page)
        QCOMPARE(searchesOfPage(page), 1);
}

// A row the views know is answered as it is; only a row past them makes further
// pages searched, in page order, until it exists.
void tst_VellixSearchModel::rowsBeyondTheKnownOnes()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);

    QCOMPARE(model.resultsOnPage(4).size(), 1);
    // Row 0 is page 4's hit; pages 0 to 3 stay unsearched.
    QCOMPARE(model.resultAtIndex(0).page(), 4);
    QCOMPARE(model.index(0).data(int(Role::Page)), QVariant(4));
    QCOMPARE(searchesOfPage(0), 0);

    // Row 1 does not exist yet: page 0 is searched, which makes it one of page 0's hits.
    recorder.clear();
    const VellixLink second = model.resultAtIndex(1);
    QCOMPARE(second.page(), 0);
    QCOMPARE(second.contextBefore(), QStringLiteral("Needle first, then "));
    QCOMPARE(modelSignals(recorder), inserted(0, 2));
    QCOMPARE(searchesOfPage(1), 0);

    // Row 4 needs pages 1 and 2 as well, but not page 3.
    recorder.clear();
    QCOMPARE(model.resultAtIndex(4).page(), 4);
    QCOMPARE(modelSignals(recorder), inserted(3, 3));
    QCOMPARE(searchesOfPage(1), 1);
    QCOMPARE(searchesOfPage(2), 1);
    QCOMPARE(searchesOfPage(3), 0);
    QCOMPARE(pagesOfRows(model), needlePages);

    // Past the last hit: every page is searched, and nothing is found.
    QVERIFY(!model.resultAtIndex(5).isValid());
    QCOMPARE(model.resultAtIndex(5).page(), -1);
    QCOMPARE(searchesOfPage(3), 1);
    QCOMPARE(model.rowCount(), 5);
}

// Views asking while rows are about to be inserted see the rows as they were: the
// new ones are not there yet, and no other page is searched meanwhile, which would
// move the rows being announced.
void tst_VellixSearchModel::queriesWhileRowsAreAnnounced()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));
    QCOMPARE(model.resultsOnPage(4).size(), 1);

    QStringList seen;
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] {
        seen.append(QStringLiteral("rows %1, row 0 on page %2, page 2 has %3, row 1 %4")
                            .arg(model.rowCount())
                            .arg(model.resultAtIndex(0).page())
                            .arg(model.resultsOnPage(2).size())
                            .arg(model.resultAtIndex(1).isValid() ? "exists" : "does not exist"));
    });
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    model.updatePage(0);
    QCOMPARE(seen, QStringList({ "rows 1, row 0 on page 4, page 2 has 0, row 1 does not exist" }));
    QCOMPARE(modelSignals(recorder), inserted(0, 2));
    QCOMPARE(pagesOfRows(model), QList<int>({ 0, 0, 0, 4 }));
    QCOMPARE(searchesOfPage(2), 0);

    // The page that was put off is searched in its turn.
    QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
    QCOMPARE(pagesOfRows(model), needlePages);
    QCOMPARE(searchesOfPage(2), 1);
}

void tst_VellixSearchModel::outOfRangeQueries()
{
    VellixSearchModel model;
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));

    for (int page : { -1, 5, 1000 })
        QVERIFY(model.resultsOnPage(page).isEmpty());
    model.updatePage(-1);
    model.updatePage(5);
    QVERIFY(vellixTestHooks().searchedPages().isEmpty());
    QCOMPARE(model.rowCount(), 0);

    QVERIFY(!model.resultAtIndex(-1).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), int(Role::Page)).isValid());
    // Asking about an invalid index searches nothing.
    QVERIFY(vellixTestHooks().searchedPages().isEmpty());

    QVERIFY(model.resultAtIndex(0).isValid());
    // A list: its rows have no children, whatever a view asks.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QVERIFY(!model.index(0, 0, model.index(0)).isValid());
}

void tst_VellixSearchModel::noDocument()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.searchString(), QString());
    model.setSearchString(QStringLiteral("needle"));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.resultsOnPage(0).isEmpty());
    QVERIFY(!model.resultAtIndex(0).isValid());
    // The first tick stops the timer without searching or finishing anything.
    QTRY_VERIFY_WITH_TIMEOUT(timerStopped(model), 60000);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(vellixTestHooks().searchedPages().isEmpty());
    QVERIFY(!searchFinished());

    // A document that failed to load has no pages to search.
    VellixDocument failed;
    QCOMPARE(failed.load(fixturePath(QStringLiteral("not-a-pdf"))), VellixDocument::Error::InvalidFileFormat);
    model.setDocument(&failed);
    QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.resultsOnPage(0).isEmpty());
    model.setDocument(nullptr);
}

// Every change of the results reaches the views: resets when the document, its
// page count or the search string change, insertions as pages are searched.
void tst_VellixSearchModel::resetsAndInsertions()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    const auto step = [&](const std::function<void()> &action, const QStringList &expected, int rows) {
        recorder.clear();
        action();
        const QStringList actual = modelSignals(recorder);
        if (actual != expected || model.rowCount() != rows) {
            qWarning("signals %s, %d rows", qPrintable(actual.join(u' ')), model.rowCount());
            return false;
        }
        return true;
    };
    VellixDocument *doc = m_doc.data();

    QVERIFY(step([&] { model.setSearchString(QStringLiteral("needle")); }, reset("searchString"), 0));
    QVERIFY(step([&] { model.setSearchString(QStringLiteral("needle")); }, {}, 0));
    QVERIFY(step([&] { model.setDocument(doc); }, reset("document"), 0));
    QVERIFY(step([&] { model.setDocument(doc); }, {}, 0));
    QCOMPARE(model.document(), doc);
    QVERIFY(step([&] { model.resultsOnPage(0); }, inserted(0, 2), 3));

    // The document's page count goes to 0 and comes back.
    QVERIFY(step([&] { doc->close(); }, reset(), 0));
    QVERIFY(model.resultsOnPage(0).isEmpty());
    QVERIFY(step([&] { QCOMPARE(doc->load(fixturePath(QStringLiteral("search"))), VellixDocument::Error::None); },
                 reset(), 0));
    QVERIFY(step([&] { model.resultAtIndex(10); }, inserted(0, 2) + inserted(3, 3) + inserted(4, 4), 5));

    // Another file in the same document: fewer pages, and none of the old rows.
    QVERIFY(step([&] { QCOMPARE(doc->load(fixturePath(QStringLiteral("search-missing-page"))),
                                VellixDocument::Error::None); },
                 reset() + reset(), 0));
    QVERIFY(step([&] { QCOMPARE(model.resultsOnPage(2).size(), 1); }, inserted(0, 0), 1));
    QVERIFY(model.resultsOnPage(4).isEmpty());

    QVERIFY(step([&] { model.setSearchString(QString()); }, reset("searchString"), 0));
    QVERIFY(step([&] { model.resultAtIndex(0); }, {}, 0));
    QVERIFY(step([&] { model.setSearchString(QStringLiteral("NEEDLE")); }, reset("searchString"), 0));
    QVERIFY(step([&] { model.resultsOnPage(0); }, inserted(0, 0), 1));
    QVERIFY(step([&] { model.setDocument(nullptr); }, reset("document"), 0));
    QCOMPARE(model.document(), nullptr);
    QVERIFY(model.resultsOnPage(0).isEmpty());
    // The old document's page count no longer reaches the model.
    QVERIFY(step([&] { doc->close(); }, {}, 0));
}

void tst_VellixSearchModel::changeMidSearch_data()
{
    QTest::addColumn<bool>("changeDocument");
    QTest::newRow("search string") << false;
    QTest::newRow("document") << true;
}

// A change while the timer runs starts the search again at page 0; nothing of the
// old search survives or arrives late.
void tst_VellixSearchModel::changeMidSearch()
{
    QFETCH(bool, changeDocument);

    VellixDocument other;
    QCOMPARE(other.load(fixturePath(QStringLiteral("search-missing-page"))), VellixDocument::Error::None);

    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() >= 3, 60000);
    QVERIFY(!searchFinished());

    vellixTestHooks().reset();
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    if (changeDocument) {
        QTest::ignoreMessage(QtWarningMsg, "failed to load page 1");
        model.setDocument(&other);
        QCOMPARE(modelSignals(recorder), reset("document"));
        QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
        QCOMPARE(modelSignals(recorder), reset("document") + inserted(0, 0) + inserted(1, 1));
        QCOMPARE(pagesOfRows(model), QList<int>({ 0, 2 }));
    } else {
        model.setSearchString(QStringLiteral("hay stack"));
        QCOMPARE(modelSignals(recorder), reset("searchString"));
        QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
        QCOMPARE(modelSignals(recorder), reset("searchString") + inserted(0, 0));
        QCOMPARE(pagesOfRows(model), QList<int>({ 2 }));
    }
    // The search began again at page 0 and searched each page once; nothing of
    // the old search ran on. (Page 1 of the other document cannot be loaded.)
    QCOMPARE(vellixTestHooks().searchedPages(),
             changeDocument ? QList<int>({ 0, 2 }) : QList<int>({ 0, 1, 2, 3, 4 }));
    QCOMPARE(vellixTestHooks().searchesFinished.load(), 1);
}

void tst_VellixSearchModel::changeFromRowInsertion_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("pages");   // of the rows once all is searched; -1: no document

    QTest::newRow("search string") << "searchString" << QList<int>{ 2 };
    QTest::newRow("other document") << "document" << QList<int>{ 0, 2 };
    QTest::newRow("no document") << "null" << QList<int>{ -1 };
    QTest::newRow("document closed") << "close" << QList<int>{};
    QTest::newRow("document deleted") << "delete" << QList<int>{ -1 };
}

// Whoever hears of new rows may change what the model searches while it is in the
// middle of a search of several pages: the search stops there, nothing of it is
// kept, and the new one runs as usual.
void tst_VellixSearchModel::changeFromRowInsertion()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, pages);

    VellixDocument other;
    QCOMPARE(other.load(fixturePath(QStringLiteral("search-missing-page"))), VellixDocument::Error::None);
    if (change == QLatin1String("document"))
        QTest::ignoreMessage(QtWarningMsg, "failed to load page 1");

    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));

    int insertions = 0;
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&] {
        if (++insertions > 1)
            return;
        if (change == QLatin1String("searchString"))
            model.setSearchString(QStringLiteral("hay stack"));
        else if (change == QLatin1String("document"))
            model.setDocument(&other);
        else if (change == QLatin1String("null"))
            model.setDocument(nullptr);
        else if (change == QLatin1String("close"))
            m_doc->close();
        else
            m_doc.reset();
    });

    // Row 4 lies on page 4: searching page 0 announces the first rows, and the change
    // comes while the search would go on to the next pages.
    const VellixLink link = model.resultAtIndex(4);
    QVERIFY(!link.isValid());
    QCOMPARE(insertions, 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(searchesOfPage(1), 0);

    if (pages == QList<int>{ -1 }) {
        QCOMPARE(model.document(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(timerStopped(model), 60000);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.resultsOnPage(0).isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(vellixTestHooks().searchesFinished.load(), 1, 60000);
    QCOMPARE(pagesOfRows(model), pages);
}

// The model does not own the document: when it goes, the model empties and stops.
void tst_VellixSearchModel::documentDeletedMidSearch()
{
    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(QStringLiteral("needle"));
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() >= 3, 60000);

    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    m_doc.reset();
    // Closing on the way out empties the model; then the document is gone.
    QCOMPARE(modelSignals(recorder), reset() + QStringList{ "documentChanged()" });
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.rowCount(), 0);

    recorder.clear();
    const QList<int> searched = vellixTestHooks().searchedPages();
    QVERIFY(timerStopped(model));
    QCoreApplication::processEvents();
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(vellixTestHooks().searchedPages(), searched);
    QVERIFY(!searchFinished());
    QVERIFY(model.resultsOnPage(1).isEmpty());
    QVERIFY(!model.resultAtIndex(0).isValid());
    QVERIFY(!model.index(0).data(int(Role::Page)).isValid());

    // And the model takes a new one as if it were its first.
    auto *doc = new VellixDocument;
    QCOMPARE(doc->load(fixturePath(QStringLiteral("search"))), VellixDocument::Error::None);
    model.setDocument(doc);
    QVERIFY(!model.resultAtIndex(5).isValid());
    QCOMPARE(pagesOfRows(model), needlePages);

    // A document deleted later, from the event loop, all the same.
    doc->deleteLater();
    QTRY_COMPARE(model.document(), nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// A page the engine cannot load stays unsearched: the timer tries it once, and every
// later question about it tries again.
void tst_VellixSearchModel::unloadablePageRetried()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("search-missing-page"))), VellixDocument::Error::None);
    QCOMPARE(doc.pageCount(), 3);

    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    model.setSearchString(QStringLiteral("needle"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QTest::ignoreMessage(QtWarningMsg, "failed to load page 1");
    QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
    QCOMPARE(pagesOfRows(model), QList<int>({ 0, 2 }));

    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    QTest::ignoreMessage(QtWarningMsg, "failed to load page 1");
    QVERIFY(model.resultsOnPage(1).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "failed to load page 1");
    model.updatePage(1);
    // Rows that exist need no search; one past them tries the page again.
    QCOMPARE(model.resultAtIndex(1).page(), 2);
    QTest::ignoreMessage(QtWarningMsg, "failed to load page 1");
    QVERIFY(!model.resultAtIndex(2).isValid());
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(model.rowCount(), 2);
}

void tst_VellixSearchModel::patternsWithoutSearch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QString>("searched");   // what the rows show in bold

    const QString nul(QChar(u'\0'));
    QTest::newRow("empty") << QString() << QList<int>{} << QString();
    QTest::newRow("one space") << " " << QList<int>{} << QString();
    QTest::newRow("white space") << " \t\n\u00a0 " << QList<int>{} << QString();
    // These end in white space and would match up to the end of page 4's text.
    QTest::newRow("space at the end") << "needle " << needlePages << "needle";
    QTest::newRow("white space at the end") << "NeEdLe \t\r\n" << needlePages << "NeEdLe";
    QTest::newRow("no-break space at the end") << "needle\u00a0" << needlePages << "needle";
    // The engine reads a pattern only up to its first NUL: one that starts there is
    // empty to it, one with a space before it ends in that space.
    QTest::newRow("NUL alone") << nul << QList<int>{} << QString();
    QTest::newRow("NUL first") << nul + "needle" << QList<int>{} << QString();
    QTest::newRow("space and NUL") << " " + nul << QList<int>{} << QString();
    QTest::newRow("NUL after text") << "needle" + nul << needlePages << "needle";
    QTest::newRow("NUL after a space") << "needle " + nul << needlePages << "needle";
    QTest::newRow("text after NUL") << "needle" + nul + " in a haystack" << needlePages << "needle";
}

// The engine hangs on an empty pattern and aborts on one that ends in white space
// where a hit ends the page's text; neither may reach it, also not before a NUL.
void tst_VellixSearchModel::patternsWithoutSearch()
{
    QFETCH(QString, pattern);
    QFETCH(QList<int>, pages);
    QFETCH(QString, searched);

    VellixSearchModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(m_doc.data());
    model.setSearchString(pattern);
    QCOMPARE(model.searchString(), pattern);

    // On demand, page by page and row by row, then from the timer.
    QCOMPARE(model.resultsOnPage(4).size(), pages.count(4));
    model.updatePage(0);
    QCOMPARE(model.resultAtIndex(10).isValid(), false);
    QTRY_VERIFY_WITH_TIMEOUT(searchFinished(), 60000);
    QCOMPARE(pagesOfRows(model), pages);
    if (pages.isEmpty())
        QCOMPARE(vellixTestHooks().searchedPages(), QList<int>());
    else
        QCOMPARE(model.index(4).data(Qt::DisplayRole).toString(),
                 QStringLiteral("The very last word on this page is <b>%1</b>").arg(searched));
}

// An application never turns the hooks on: however long it searches, nothing of
// that is kept for tests.
void tst_VellixSearchModel::applicationRecordsNothing()
{
    vellixTestHooks().stopRecording();
    VellixSearchModel model;
    model.setDocument(m_doc.data());
    for (int i = 0; i < 20; ++i) {
        model.setSearchString(i % 2 ? QStringLiteral("needle") : QStringLiteral("hay stack"));
        // A row past all hits searches every page.
        QVERIFY(!model.resultAtIndex(100).isValid());
        QCOMPARE(model.rowCount(), i % 2 ? 5 : 1);
    }
    {
        VellixDocument another;
        QCOMPARE(another.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    }
    m_doc.reset();
    QCOMPARE(vellixTestHooks().searchedPages(), QList<int>());
    QCOMPARE(vellixTestHooks().searchesFinished.load(), 0);
    QCOMPARE(vellixTestHooks().engineStarts.load(), 0);
    QCOMPARE(vellixTestHooks().engineStops.load(), 0);

    // Turned on, the same work is recorded.
    vellixTestHooks().reset();
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("search"))), VellixDocument::Error::None);
    model.setDocument(&doc);
    QVERIFY(!model.resultAtIndex(100).isValid());
    QCOMPARE(vellixTestHooks().searchedPages(), QList<int>({ 0, 1, 2, 3, 4 }));
    QCOMPARE(vellixTestHooks().engineStarts.load(), 1);
    model.setDocument(nullptr);
}

QTEST_MAIN(tst_VellixSearchModel)
#include "tst_vellixsearchmodel.moc"
