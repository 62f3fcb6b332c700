// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"

#include <vellixdocument.h>
#include <vellixlink.h>
#include <vellixlinkmodel.h>

#include <QAbstractItemModelTester>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <chrono>
#include <future>
#include <iterator>
#include <vector>

using Role = VellixLinkModel::Role;
using Status = VellixDocument::Status;
using Rects = QList<QRectF>;

// The alias is declared as a meta-type so that the rows test can pass a link's list of rectangles
// through its data table: addColumn and QFETCH look the column's type up in the meta-type system.
Q_DECLARE_METATYPE(Rects)

namespace {

// Many tests lean on the shape of this fixture: page 0 gives 17 rows, page 1 gives 2, page 2 gives
// none, and pages 3 and -1 fail to load. Adding a link to it shifts row numbers and counts
// throughout these tests.
const QString links = QStringLiteral("links");

// What the links fixture's first page warns about while it is read, in order.
const QStringList firstPageWarnings = {
    QStringLiteral("link with invalid location and/or zoom @ QList(QRectF(200,72 100x20))"),
    QStringLiteral("skipping link with empty URI @ QList(QRectF(250,172 100x20))"),
    QStringLiteral("skipping link with invalid page number -1"),
    QStringLiteral("skipping link with invalid page number 5"),
    QStringLiteral("skipping link with empty file path @ QList(QRectF(350,322 100x20))"),
};

// Call this right before each step that reads page 0. Each ignoreMessage() covers one message, so
// a second read needs a second call, and QtTest fails the test if an announced message does not
// come. The helper therefore demands the warnings as well as silencing them.
void expectFirstPageWarnings()
{
    for (const QString &warning : firstPageWarnings)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
}

// The signals of one complete reset, in order. Tests append this list once for each reset they
// expect, so a missing, doubled or interleaved reset shows up as a difference in the recorded
// list.
const QStringList reset = { QStringLiteral("modelAboutToBeReset()"), QStringLiteral("modelReset()") };

// Collects the display text of the rows, which is the address for a link that has a URL. Links to
// a page show a text such as "Page 1 location ..." instead, so compare the result as addresses
// just for rows known to carry one.
QStringList urls(const VellixLinkModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row).data(Qt::DisplayRole).toString());
    return result;
}

} // namespace

class tst_VellixLinkModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void metaObjectInterface();
    void roleNames();
    void newModel();
    void rows_data();
    void rows();
    void rowsPerPage_data();
    void rowsPerPage();
    void warnings();
    void data();
    void linkAt_data();
    void linkAt();
    void setDocumentAndPage();
    void documentStatus();
    void pageThatFailsToLoad();
    void documentDestroyed();
    void staleDocument();
    void destinationsOnTransformedPages_data();
    void destinationsOnTransformedPages();
    void reentrantReset();
    void noRowsOfADocumentChangedDuringReset_data();
    void noRowsOfADocumentChangedDuringReset();
    void engineFreeDuringReset();

private:
    // An empty rule string replaces the filter that init() sets, so the link warnings get through
    // again. A test that expects them has to call this before the model reads the page, or its
    // ignoreMessage() calls stay unanswered and fail it.
    static void showWarnings() { QLoggingCategory::setFilterRules(QString()); }
};

// Fit destinations and dropped links warn on every read; only the tests about warnings want them.
void tst_VellixLinkModel::init()
{
    // QtTest calls init() before each test function and again for each data row. A test that lifts
    // the filter therefore need not put it back: the next one starts with the warnings off again.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.links.warning=false"));
}

// The interface that the QML layer binds to by name and index.
void tst_VellixLinkModel::metaObjectInterface()
{
    const QMetaObject &mo = VellixLinkModel::staticMetaObject;
    QCOMPARE(mo.superClass(), &QAbstractListModel::staticMetaObject);
    // Starting at methodOffset() leaves out what the base classes declare. The comparison covers
    // order as well as names, because the position of a method is part of what is checked:
    // inserting a signal before pageChanged(int) would move the indexes used below.
    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    QCOMPARE(methods, QStringList({ "documentChanged()", "pageChanged(int)", "setDocument(VellixDocument*)",
                                    "setPage(int)", "onStatusChanged(VellixDocument::Status)" }));
    // Offset 1 is pageChanged(int) and offset 4 is onStatusChanged() in the list just compared.
    // The parameter name matters too, since QML signal handlers can refer to a signal's arguments
    // by name.
    QCOMPARE(mo.method(mo.methodOffset() + 1).parameterNames(), QList<QByteArray>({ "page" }));
    QCOMPARE(mo.method(mo.methodOffset() + 4).access(), QMetaMethod::Private);

    // Each property is joined with the signature of its notify signal, so the comparison also
    // fails when a property loses its signal or gets another one. A property without one would end
    // in a bare colon.
    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty property = mo.property(i);
        QVERIFY(property.isWritable());
        // QML types derive from the model and may override these.
        QVERIFY(!property.isFinal());
        properties.append(QString::fromLatin1(property.name()) + u':'
                          + QString::fromLatin1(property.notifySignal().methodSignature()));
    }
    QCOMPARE(properties, QStringList({ "document:documentChanged()", "page:pageChanged(int)" }));

    // The numbers are pinned along with the names. Link=256 is Qt::UserRole, the first value free
    // for a model's own roles, and NRoles=262 ends the range: a role inserted in the middle would
    // renumber those after it.
    const QMetaEnum roles = QMetaEnum::fromType<Role>();
    QCOMPARE(roles.name(), "Role");
    QVERIFY(roles.isScoped());
    QStringList keys;
    for (int i = 0; i < roles.keyCount(); ++i)
        keys.append(QString::fromLatin1(roles.key(i)) + u'=' + QString::number(roles.value(i)));
    QCOMPARE(keys, QStringList({ "Link=256", "Rectangle=257", "Url=258", "Page=259", "Location=260",
                                 "Zoom=261", "NRoles=262" }));
}

void tst_VellixLinkModel::roleNames()
{
    VellixLinkModel model;
    // NRoles has no entry here, as it marks the end of the range and carries no data. The whole
    // hash is compared, so the standard Qt role names must be absent as well.
    const QHash<int, QByteArray> expected = {
        { int(Role::Link), "link" }, { int(Role::Rectangle), "rectangle" }, { int(Role::Url), "url" },
        { int(Role::Page), "page" }, { int(Role::Location), "location" },   { int(Role::Zoom), "zoom" },
    };
    QCOMPARE(model.roleNames(), expected);
}

void tst_VellixLinkModel::newModel()
{
    VellixLinkModel model;
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.page(), 0);
    QCOMPARE(model.rowCount(), 0);
    // With no document there is no link to find, and linkAt() answers with an invalid link. The
    // point lies on the first link of the links fixture, the one other tests find at the same
    // place.
    QVERIFY(!model.linkAt(QPointF(100, 80)).isValid());
    QVERIFY(model.linkAt(QPointF(100, 80)).url().isEmpty());
}

// One data row for each link on pages 0 and 1, numbered as the model lists them. A link that leads
// to no page of this document has destination -1, location (0, 0) and zoom 1, while zoom 0 stands
// for keeping the reader's zoom, so the two must not be mixed up.
void tst_VellixLinkModel::rows_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<Rects>("rects");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<QUrl>("url");

    const QPointF origin(0, 0);
    const QUrl none;
    // Page 0 is 792 points high, page 1 400; view coordinates run downwards from the top.
    QTest::newRow("goto other page") << 0 << 0 << Rects{ { 72, 72, 100, 20 } } << 1 << QPointF(20, 20) << 2.0
                                     << none;
    // Without a zoom of their own, destinations keep the reader's: zoom 0.
    QTest::newRow("fit") << 0 << 1 << Rects{ { 200, 72, 100, 20 } } << 1 << origin << 0.0 << none;
    // The target is on the link's own page. Its distance of 292 from the top of a page 792 points
    // high is 500 from the bottom, where PDF coordinates begin.
    QTest::newRow("this page, zoom 0") << 0 << 2 << Rects{ { 72, 122, 100, 20 } } << 0 << QPointF(72, 292)
                                       << 0.0 << none;
    QTest::newRow("xyz all null") << 0 << 3 << Rects{ { 200, 122, 100, 20 } } << 1 << origin << 0.0 << none;
    QTest::newRow("uri") << 0 << 4 << Rects{ { 72, 172, 150, 20 } } << -1 << origin << 1.0
                         << QUrl(QStringLiteral("https://example.com/uri?q=1"));
    QTest::newRow("launch") << 0 << 5 << Rects{ { 72, 222, 100, 20 } } << -1 << origin << 1.0
                            << QUrl::fromLocalFile(QStringLiteral("notes.txt"));
    QTest::newRow("launch, Latin-1 name") << 0 << 6 << Rects{ { 200, 222, 100, 20 } } << -1 << origin << 1.0
                                          << QUrl::fromLocalFile(QStringLiteral("café.pdf"));
    QTest::newRow("launch, UTF-16 name") << 0 << 7 << Rects{ { 350, 222, 100, 20 } } << -1 << origin << 1.0
                                         << QUrl::fromLocalFile(QStringLiteral("Grüße – 日本.pdf"));
    // The page numbers belong to the other file, though this one has such pages too.
    QTest::newRow("other file") << 0 << 8 << Rects{ { 72, 272, 100, 20 } } << -1 << origin << 1.0
                                << QUrl::fromLocalFile(QStringLiteral("other.pdf"));
    QTest::newRow("other file, UTF-16 name") << 0 << 9 << Rects{ { 200, 272, 100, 20 } } << -1 << origin << 1.0
                                             << QUrl::fromLocalFile(QStringLiteral("другой.pdf"));
    // An embedded file yields neither a page nor a URL, yet the link keeps its row, so row numbers
    // after it count it too.
    QTest::newRow("embedded file") << 0 << 10 << Rects{ { 350, 272, 100, 20 } } << -1 << origin << 1.0 << none;
    // The rectangle is expected normalized, with positive width and height, whatever order its
    // corners have in the file. Otherwise a hit test on it could miss.
    QTest::newRow("reversed rect") << 0 << 11 << Rects{ { 72, 372, 100, 20 } } << 1 << origin << 1.0 << none;
    // One link with two rectangles: the first is 300 wide, the second, right below it, 100 wide.
    // They stay separate instead of being merged into one bounding box, which linkAt() depends on.
    QTest::newRow("quadrilaterals") << 0 << 12 << Rects{ { 72, 392, 300, 20 }, { 72, 412, 100, 20 } } << -1
                                    << origin << 1.0 << QUrl(QStringLiteral("https://example.com/quad"));
    // This annotation overlaps the web address in the next row. Annotations are listed before
    // addresses found in the text, and that order decides which of the two a point on both belongs
    // to.
    QTest::newRow("over a web address") << 0 << 13 << Rects{ { 90, 477, 60, 20 } } << -1 << origin << 1.0
                                        << QUrl(QStringLiteral("https://example.com/over"));
    QTest::newRow("web address") << 0 << 14 << Rects{ { 95, 483, 117, 11 } } << -1 << origin << 1.0
                                 << QUrl(QStringLiteral("https://example.com/a"));
    QTest::newRow("web address without scheme") << 0 << 15 << Rects{ { 239, 483, 94, 12 } } << -1 << origin
                                                << 1.0 << QUrl(QStringLiteral("http://www.example.org"));
    // An address broken over two lines becomes a single row with one rectangle per line, and its
    // URL is joined across the break.
    QTest::newRow("web address over two lines") << 0 << 16 << Rects{ { 100, 523, 130, 12 }, { 73, 537, 22, 11 } }
                                                << -1 << origin << 1.0
                                                << QUrl(QStringLiteral("http://example.com/long-path"));

    // Back to the taller page: placed with its height, not with the height of this one.
    QTest::newRow("page 1, goto page 0") << 1 << 0 << Rects{ { 20, 30, 100, 20 } } << 0 << QPointF(72, 72)
                                         << 1.5 << none;
    QTest::newRow("page 1, web address") << 1 << 1 << Rects{ { 32, 93, 91, 9 } } << -1 << origin << 1.0
                                         << QUrl(QStringLiteral("http://example.net/p1"));
}

void tst_VellixLinkModel::rows()
{
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(Rects, rects);
    QFETCH(int, destination);
    QFETCH(QPointF, location);
    QFETCH(qreal, zoom);
    QFETCH(QUrl, url);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    model.setDocument(&doc);
    model.setPage(page);
    // Checked before the index is made, because an index for a row past the end would be invalid
    // and the comparisons below would then fail without showing the cause.
    QVERIFY(row < model.rowCount());

    const QModelIndex index = model.index(row);
    const VellixLink link = index.data(int(Role::Link)).value<VellixLink>();
    QCOMPARE(link.rectangles(), rects);
    QCOMPARE(link.page(), destination);
    QCOMPARE(link.location(), location);
    QCOMPARE(link.zoom(), zoom);
    QCOMPARE(link.url(), url);
    // Links on a page have no surrounding text to offer, so both context strings must stay empty
    // for each kind of link in the table.
    QVERIFY(link.contextBefore().isEmpty());
    QVERIFY(link.contextAfter().isEmpty());

    // The roles say the same as the link.
    QCOMPARE(index.data(Qt::DisplayRole), QVariant(link.toString()));
    // The Rectangle role carries a single rectangle, the first. For the "quadrilaterals" row that
    // is the 300-wide one, and the full list has to be taken from the Link role.
    QCOMPARE(index.data(int(Role::Rectangle)), QVariant(rects.constFirst()));
    QCOMPARE(index.data(int(Role::Url)), QVariant(url));
    QCOMPARE(index.data(int(Role::Page)), QVariant(destination));
    QCOMPARE(index.data(int(Role::Location)), QVariant(location));
    // The type is compared apart from the value, because toReal() would convert an int or a string
    // as well and hide a change of type.
    QCOMPARE(index.data(int(Role::Zoom)).metaType(), QMetaType::fromType<qreal>());
    QCOMPARE(index.data(int(Role::Zoom)).toReal(), zoom);
}

void tst_VellixLinkModel::rowsPerPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("count");

    // Page 0 has 14 annotation links, rows 0 to 13, followed by 3 web addresses found in the text,
    // rows 14 to 16.
    QTest::newRow("annotations, then web addresses") << 0 << 17;
    QTest::newRow("smaller page") << 1 << 2;
    QTest::newRow("no links") << 2 << 0;
}

void tst_VellixLinkModel::rowsPerPage()
{
    QFETCH(int, page);
    QFETCH(int, count);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    // The tester is attached before the document is set, so it watches the resets as well as the
    // finished rows and reports a breach of the model rules as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    model.setPage(page);
    QCOMPARE(model.rowCount(), count);
    // Any parent gives the same count.
    if (count > 0)
        QCOMPARE(model.rowCount(model.index(0)), count);
}

// Links that cannot be used are reported once each, while the page is read; nothing else is.
void tst_VellixLinkModel::warnings()
{
    showWarnings();
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    // The pattern matches a warning with any text, so from here on a warning that was not
    // announced fails the test. Messages announced with ignoreMessage() are taken out first.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    expectFirstPageWarnings();
    model.setDocument(&doc);
    QCOMPARE(model.rowCount(), 17);

    // Nothing is announced for pages 1 and 2, so a warning from either of them would fail the test
    // through the pattern set above.
    model.setPage(1);
    model.setPage(2);
    QCOMPARE(model.rowCount(), 0);

    expectFirstPageWarnings();
    model.setPage(0);
    // mid(12) starts at the quadrilaterals link, the first of five rows in a run that all have a
    // web address. Reading page 0 a second time must give the same rows in the same order, not add
    // to the old ones.
    QCOMPARE(urls(model).mid(12), QStringList({ "https://example.com/quad", "https://example.com/over",
                                                "https://example.com/a", "http://www.example.org",
                                                "http://example.com/long-path" }));
}

void tst_VellixLinkModel::data()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    model.setDocument(&doc);
    model.setPage(1);
    QCOMPARE(model.rowCount(), 2);

    const QModelIndex first = model.index(0);
    // The display text is made for people. The destination has index 0 and is shown as page 1, and
    // its zoom of 1.5 is shown without decimals as 2. Take exact values from the Page and Zoom
    // roles.
    QCOMPARE(first.data(Qt::DisplayRole).toString(), QStringLiteral("Page 1 location 72.0, 72.0 zoom 2"));
    QCOMPARE(model.index(1).data(Qt::DisplayRole).toString(), QStringLiteral("http://example.net/p1"));
    // Roles the model does not serve give an invalid variant. NRoles and the value after it test
    // the upper end of the model's own range, and -1 lies below all roles.
    for (int role : { int(Qt::DecorationRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Role::NRoles),
                      int(Role::NRoles) + 1, -1 })
        QVERIFY2(!first.data(role).isValid(), qPrintable(QString::number(role)));

    // Rows outside the list, asked through indexes of a model with more rows.
    VellixLinkModel larger;
    // index() on the two-row model would return an invalid index for row 2 and the row check in
    // data() would go untested. Borrowed indexes are valid, so data() has to compare the row with
    // its own count: 2 is the first row outside, 16 the last row of the larger model.
    larger.setDocument(&doc);
    QCOMPARE(larger.rowCount(), 17);
    for (int row : { 2, 16 }) {
        const QModelIndex outside = larger.index(row);
        QVERIFY(outside.isValid());
        for (int role : { int(Qt::DisplayRole), int(Role::Link), int(Role::Rectangle), int(Role::Url),
                          int(Role::Page), int(Role::Location), int(Role::Zoom) })
            QVERIFY(!model.data(outside, role).isValid());
    }
    QVERIFY(!model.data(QModelIndex(), int(Role::Link)).isValid());
}

void tst_VellixLinkModel::linkAt_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("row");   // -1: no link there

    QTest::newRow("goto") << 0 << QPointF(100, 80) << 0;
    // The rectangle runs from (350, 222) to (450, 242), so this point lies one unit inside its
    // lower right corner. A rectangle placed or sized slightly wrong would miss it.
    QTest::newRow("launch, UTF-16 name") << 0 << QPointF(449, 241) << 7;
    QTest::newRow("between links") << 0 << QPointF(185, 80) << -1;
    // This point is inside the link with the empty URI, which covers 250 to 350 across and 172 to
    // 192 down. A link that is dropped with a warning must not be found by position either.
    QTest::newRow("dropped link") << 0 << QPointF(260, 180) << -1;
    QTest::newRow("reversed rect") << 0 << QPointF(150, 380) << 11;
    QTest::newRow("first quadrilateral") << 0 << QPointF(350, 400) << 12;
    QTest::newRow("second quadrilateral") << 0 << QPointF(100, 420) << 12;
    // The box around both quadrilaterals would reach from 72 to 372 across and 392 to 432 down and
    // hold this point. The second one ends at 172, so a test against the single rectangles finds
    // nothing.
    QTest::newRow("in the rect, outside the quadrilaterals") << 0 << QPointF(300, 422) << -1;
    // The point (120, 490) is in the rectangles of rows 13 and 14 alike. The earlier row wins,
    // while (200, 490) in the next entry is past the annotation's right edge at 150 and falls to
    // the address.
    QTest::newRow("annotation over a web address") << 0 << QPointF(120, 490) << 13;
    QTest::newRow("web address beside the annotation") << 0 << QPointF(200, 490) << 14;
    QTest::newRow("web address, second line") << 0 << QPointF(80, 543) << 16;
    QTest::newRow("page corner") << 0 << QPointF(0, 0) << -1;
    QTest::newRow("off the page") << 0 << QPointF(-10, 900) << -1;
    QTest::newRow("page 1") << 1 << QPointF(30, 40) << 0;
    // Where page 0 has its first link: not on page 1.
    QTest::newRow("page 1, where page 0 has a link") << 1 << QPointF(100, 80) << -1;
}

void tst_VellixLinkModel::linkAt()
{
    QFETCH(int, page);
    QFETCH(QPointF, point);
    QFETCH(int, row);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    model.setDocument(&doc);
    model.setPage(page);

    const VellixLink link = model.linkAt(point);
    // A miss has no row to compare with, so the test ends here. The link returned must be empty as
    // well as invalid, since a caller may read its URL without asking first.
    if (row < 0) {
        QVERIFY(!link.isValid());
        QVERIFY(link.url().isEmpty());
        QVERIFY(link.rectangles().isEmpty());
        return;
    }
    const VellixLink expected = model.index(row).data(int(Role::Link)).value<VellixLink>();
    QCOMPARE(link.rectangles(), expected.rectangles());
    QCOMPARE(link.url(), expected.url());
    QCOMPARE(link.page(), expected.page());
}

void tst_VellixLinkModel::setDocumentAndPage()
{
    VellixDocument doc;
    VellixDocument other;
    QCOMPARE(other.load(fixturePath(links)), VellixDocument::Error::None);

    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    QSignalSpy pageSpy(&model, &VellixLinkModel::pageChanged);

    // Not yet loaded: nothing to show, so nothing to reset; the rows come with Ready.
    model.setDocument(&doc);
    // The model announces a reset if it has rows to take away or has read a page. Here it has
    // neither, so just the property signal is sent.
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()" }));
    QCOMPARE(model.document(), &doc);
    QCOMPARE(model.rowCount(), 0);
    recorder.clear();
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    QCOMPARE(recorder.formatted(), reset);
    QCOMPARE(model.rowCount(), 17);

    recorder.clear();
    model.setPage(1);
    // The property signal comes before the reset, so a receiver of pageChanged() can still see the
    // rows of the page before.
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(1)" }) + reset);
    QCOMPARE(model.page(), 1);
    QCOMPARE(model.rowCount(), 2);

    recorder.clear();
    model.setPage(1);
    model.setDocument(&doc);
    // Setting the page or document the model already has is a no-op: no signal is sent and the
    // page is not read again.
    QCOMPARE(recorder.count(), 0);

    // Another document starts at its first page.
    model.setDocument(&other);
    // The model was on page 1, so the new document brings it back to 0. Both property signals come
    // first and one reset covers both changes; a second reset would mean that page 1 of the new
    // document was read in between.
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "pageChanged(0)" }) + reset);
    QCOMPARE(model.page(), 0);
    QCOMPARE(model.rowCount(), 17);
    // The two page changes so far are the explicit one to page 1 and the return to page 0 that
    // came with the other document.
    QCOMPARE(pageSpy.size(), 2);
    QCOMPARE(pageSpy.at(1).at(0).toInt(), 0);

    // Already on page 0: it reads the page without a page change.
    recorder.clear();
    model.setDocument(&doc);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()" }) + reset);

    // No document, no rows.
    recorder.clear();
    model.setDocument(nullptr);
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()" }) + reset);
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.linkAt(QPointF(100, 80)).isValid());
    recorder.clear();
    // Without a document a page change is still stored and signalled, but there is nothing to read
    // and no row to remove, hence no reset.
    model.setPage(1);
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(1)" }));

    // The document let go no longer reaches the model.
    doc.close();
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    // The recorder is deliberately not cleared before this: the list must be the same as before
    // the document was closed and loaded, which shows that the model no longer listens to it.
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(1)" }));
}

void tst_VellixLinkModel::documentStatus()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    model.setPage(1);
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);

    // Closing takes the rows away at once.
    doc.close();
    QCOMPARE(recorder.formatted(), reset);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.linkAt(QPointF(30, 40)).isValid());
    recorder.clear();
    doc.close();
    // The second close finds the model empty already, so there is no reset to announce.
    QCOMPARE(recorder.count(), 0);

    // Loaded again, the model's page is read again.
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    QCOMPARE(recorder.formatted(), reset);
    QCOMPARE(model.page(), 1);
    QCOMPARE(model.rowCount(), 2);

    // Reloading over a ready document: its rows go while it unloads, the new ones come with Ready.
    recorder.clear();
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    // One reset and not two: the two old rows go while the document unloads, and the failed read
    // of page 1 has neither rows to remove nor rows to bring.
    QCOMPARE(recorder.formatted(), reset);   // the letter's page 1 does not exist
    QCOMPARE(model.rowCount(), 0);
    recorder.clear();
    model.setPage(0);
    // Page 0 of the letter can be read but has no links. The reset is sent even though the count
    // goes from 0 to 0, unlike after a page that fails to load with the model already empty.
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(0)" }) + reset);
    QCOMPARE(model.rowCount(), 0);

    recorder.clear();
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    // The letter left no rows to take away, so unloading is silent and the one reset comes when
    // the new document is ready. In the reload below, 17 rows go first and 17 come back, which
    // makes two.
    QCOMPARE(recorder.formatted(), reset);
    QCOMPARE(model.rowCount(), 17);
    recorder.clear();
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    QCOMPARE(recorder.formatted(), reset + reset);
    QCOMPARE(model.rowCount(), 17);

    // A load that fails leaves nothing of the document before it.
    recorder.clear();
    QCOMPARE(doc.load(fixturePath(QStringLiteral("not-a-pdf"))), VellixDocument::Error::InvalidFileFormat);
    // The single reset belongs to unloading the old document. The failure itself adds none, as the
    // model is empty by then.
    QCOMPARE(recorder.formatted(), reset);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.linkAt(QPointF(100, 80)).isValid());
}

void tst_VellixLinkModel::pageThatFailsToLoad()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    model.setPage(1);
    QCOMPARE(model.rowCount(), 2);
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    showWarnings();
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    // The rows of the page before must not stay behind.
    QTest::ignoreMessage(QtWarningMsg, "failed to load page 3");
    model.setPage(3);
    // The page number is kept although the page cannot be loaded, and the reset takes away the two
    // rows of page 1. Without it linkAt() would go on answering with links of a page no longer
    // shown.
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(3)" }) + reset);
    QCOMPARE(model.page(), 3);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.linkAt(QPointF(30, 40)).isValid());

    // Nothing left to reset.
    recorder.clear();
    QTest::ignoreMessage(QtWarningMsg, "failed to load page -1");
    model.setPage(-1);
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(-1)" }));
    QCOMPARE(model.page(), -1);

    recorder.clear();
    model.setPage(1);
    // A failed page leaves no lasting state behind: the next page that can be read fills the model
    // as usual.
    QCOMPARE(recorder.formatted(), QStringList({ "pageChanged(1)" }) + reset);
    QCOMPARE(model.rowCount(), 2);
}

void tst_VellixLinkModel::documentDestroyed()
{
    auto *doc = new VellixDocument;
    QCOMPARE(doc->load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(doc);
    model.setPage(1);
    QVERIFY(model.linkAt(QPointF(30, 40)).isValid());

    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    delete doc;
    // The model drops its rows and its pointer by itself when the document dies. The list holds
    // the reset alone, so documentChanged() is not sent in this case, though document() is null
    // afterwards.
    QCOMPARE(recorder.formatted(), reset);
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.linkAt(QPointF(30, 40)).isValid());

    // Nothing to let go of; the next document is read as usual.
    recorder.clear();
    // document() has been null since the deletion, so this sets the same value again and no signal
    // follows.
    model.setDocument(nullptr);
    QCOMPARE(recorder.count(), 0);
    VellixDocument next;
    QCOMPARE(next.load(fixturePath(links)), VellixDocument::Error::None);
    model.setDocument(&next);
    // The model stood on page 1 when its document was deleted. The 17 rows show that the next
    // document is read from page 0.
    QCOMPARE(model.rowCount(), 17);

    // A document destroyed while it never was ready leaves nothing either.
    auto *unloaded = new VellixDocument;
    // This document was never loaded, and setting it already removed the rows of the one before.
    // Its deletion then has nothing to reset and just clears the pointer.
    model.setDocument(unloaded);
    QCOMPARE(model.rowCount(), 0);
    recorder.clear();
    delete unloaded;
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(model.document(), nullptr);
}

// Whatever the model shows belongs to the document it has now.
void tst_VellixLinkModel::staleDocument()
{
    VellixDocument first;
    QCOMPARE(first.load(fixturePath(links)), VellixDocument::Error::None);
    const QPointF onFirst(100, 80);

    // Checks the three ways a row could leak from an earlier document: the count, a hit test at a
    // point that has a link in the first one, and an index for row 0.
    const auto expectEmpty = [&](VellixLinkModel &model) {
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.linkAt(onFirst).isValid());
        QVERIFY(!model.index(0).data(int(Role::Link)).isValid());
    };

    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&first);
    QVERIFY(model.linkAt(onFirst).isValid());

    // A document that is still empty.
    VellixDocument empty;
    model.setDocument(&empty);
    expectEmpty(model);

    // One that failed to load.
    model.setDocument(&first);
    QVERIFY(model.linkAt(onFirst).isValid());
    VellixDocument failed;
    QCOMPARE(failed.load(fixturePath(QStringLiteral("not-a-pdf"))), VellixDocument::Error::InvalidFileFormat);
    model.setDocument(&failed);
    expectEmpty(model);

    // One without links at the same spot.
    model.setDocument(&first);
    VellixDocument letter;
    QCOMPARE(letter.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    // Unlike the two documents before it, this one is ready and its page can be read. The model
    // must end up empty because the page has no links, not because it refused to read.
    model.setDocument(&letter);
    expectEmpty(model);
    // And the one before, closed behind the model's back while it shows another, does not come back.
    first.close();
    // While the letter was set, the model did not hear of this close. It therefore has to look at
    // the document's present state when it is set and cannot count on rows it once read from it.
    model.setDocument(&first);
    expectEmpty(model);
}

void tst_VellixLinkModel::destinationsOnTransformedPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<qreal>("zoom");

    // The bookmark model's test reads the same tables from the outline.
    const auto add = [](const char *fixture, const auto &table) {
        for (const FixtureDestination &dest : table) {
            QTest::addRow("%s: %s", fixture, dest.title)
                    << QString::fromLatin1(fixture) << int(std::size(table)) << dest.linkRect << dest.page
                    << dest.location << dest.zoom;
        }
    };
    add("destinations", fixtureDestinations);
    add("destinations-keep-zoom", fixtureKeepZoomDestinations);
}

// A destination point is placed through the page it lies on, with that page's rotation
// and the origin of its boxes, not through the page of the link.
void tst_VellixLinkModel::destinationsOnTransformedPages()
{
    QFETCH(QString, fixture);
    QFETCH(int, rows);
    QFETCH(QRectF, rect);
    QFETCH(int, destination);
    QFETCH(QPointF, location);
    QFETCH(qreal, zoom);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    VellixLinkModel model;
    model.setDocument(&doc);
    QCOMPARE(model.rowCount(), rows);

    // The link is looked up by position, so the test does not depend on the order of rows. The
    // model stays on page 0, where the links are, while the destination may be on another page.
    const VellixLink link = model.linkAt(rect.center());
    QCOMPARE(link.rectangles(), QList<QRectF>{ rect });
    QCOMPARE(link.page(), destination);
    QCOMPARE(link.location(), location);
    QCOMPARE(link.zoom(), zoom);
}

// A view that changes the page while the model announces its reset gets one reset after the other.
void tst_VellixLinkModel::reentrantReset()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The recorder is connected before the lambdas below. Slots run in the order they were
    // connected, so modelAboutToBeReset() is written down before the lambda changes the page, and
    // the expected list relies on that.
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);

    int resets = 0;
    QList<int> rowsSeen;
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [&] {
        if (++resets == 1)
            model.setPage(1);
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { rowsSeen.append(model.rowCount()); });
    model.setDocument(&doc);

    // The page change is signalled at once, inside the first reset, but its own reset waits until
    // the first has ended. Nested begin and end signals would break the views and the tester.
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "modelAboutToBeReset()", "pageChanged(1)",
                                                 "modelReset()" }) + reset);
    // The first reset still delivers the 17 rows of page 0, read before it was announced, although
    // page() is already 1 by then. The second brings the two rows of page 1.
    QCOMPARE(rowsSeen, QList<int>({ 17, 2 }));
    QCOMPARE(model.page(), 1);
    QCOMPARE(model.rowCount(), 2);
}

void tst_VellixLinkModel::noRowsOfADocumentChangedDuringReset_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("rowsSeen");   // at each modelReset

    // The first number is 0 in each case, because the rows read for the document as it was are
    // dropped. A second number appears where the change leaves a document to read: 0 for the
    // letter, which has no links, and 17 for the reloaded file.
    QTest::newRow("closed") << "close" << QList<int>{ 0 };
    QTest::newRow("another file loaded") << "load" << QList<int>{ 0, 0 };
    QTest::newRow("same file loaded again") << "reload" << QList<int>{ 0, 17 };
    QTest::newRow("another document") << "document" << QList<int>{ 0, 0 };
}

// The rows read for a reset belong to the document as it was read: whoever hears that
// the reset begins may close or reload it, and then those rows must not show.
void tst_VellixLinkModel::noRowsOfADocumentChangedDuringReset()
{
    QFETCH(QString, change);
    QFETCH(QList<int>, rowsSeen);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixDocument letter;
    QCOMPARE(letter.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    VellixLinkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    bool changed = false;
    QList<int> seen;
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [&] {
        // The flag is set before the change is made, and the change runs once. The resets it
        // causes come back to this lambda, and without the guard "reload" would load the file
        // again for each of them.
        if (std::exchange(changed, true))
            return;
        if (change == QLatin1String("close"))
            doc.close();
        else if (change == QLatin1String("load"))
            doc.load(fixturePath(QStringLiteral("letter")));
        else if (change == QLatin1String("reload"))
            doc.load(fixturePath(links));
        else
            model.setDocument(&letter);
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] {
        seen.append(model.rowCount());
        // The 1 is the destination of the first link on page 0, not the page of the model. Count
        // and hit test are checked together so that neither can still answer from dropped rows.
        if (model.rowCount() > 0)
            QCOMPARE(model.linkAt(QPointF(100, 80)).page(), 1);
        else
            QVERIFY(!model.linkAt(QPointF(100, 80)).isValid());
    });
    model.setDocument(&doc);
    QCOMPARE(seen, rowsSeen);
    QCOMPARE(model.rowCount(), rowsSeen.constLast());
}

// The engine is free while views hear of the reset: a receiver may wait for another thread
// that uses it.
void tst_VellixLinkModel::engineFreeDuringReset()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(links)), VellixDocument::Error::None);
    VellixLinkModel model;

    QList<bool> answered;
    // Kept to the end: a future of std::async waits in its destructor.
    std::vector<std::future<QSizeF>> sizes;
    const auto askFromAnotherThread = [&] {
        // std::launch::async forces a real second thread; a deferred call would run in the waiting
        // thread or not at all. The size is asked of the same document the model is reading, so
        // the call needs the engine.
        sizes.push_back(std::async(std::launch::async, [&doc] { return doc.pagePointSize(1); }));
        // With the engine still held, the other thread could not answer before the slot returns.
        // The time limit turns that deadlock into a false entry after five seconds. A future local
        // to this lambda would block in its destructor instead, which is why it goes into the
        // vector.
        answered.append(sizes.back().wait_for(std::chrono::seconds(5)) == std::future_status::ready);
    };
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, askFromAnotherThread);
    connect(&model, &QAbstractItemModel::modelReset, this, askFromAnotherThread);
    model.setDocument(&doc);
    // One answer for each signal of the single reset: the engine has to be free at its start and
    // at its end. An empty or shorter list would mean that a signal was missed.
    QCOMPARE(answered, QList<bool>({ true, true }));
    QCOMPARE(sizes.back().get(), QSizeF(300, 400));
    QCOMPARE(model.rowCount(), 17);
}

QTEST_MAIN(tst_VellixLinkModel)
#include "tst_vellixlinkmodel.moc"
