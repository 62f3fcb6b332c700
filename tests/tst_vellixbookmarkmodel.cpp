// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "documentdownload.h"
#include "fixtures.h"
#include "signalrecorder.h"
#include "testhttpserver.h"

#include <vellixbookmarkmodel.h>
#include <vellixdocument.h>

#include <QAbstractItemModelTester>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qregularexpression.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <functional>
#include <iterator>

using Role = VellixBookmarkModel::Role;
using Status = VellixDocument::Status;

namespace {

// The dump() of the "outline" fixture; the linearized copy and the progressive download have to
// give the same text. The paths in entries_data lead into this tree, so "0.0.1" is the second
// child of Section 1.1.
const QString outlineTree = QStringLiteral(
        "Chapter 1(Section 1.1(Café,Grüße – 日本語 \U0001F4D6),Section 1.2),"
        "Chapter 2(Website,Through an action,Page as a number),"
        "Elsewhere,Dangling,Nowhere");

// ignoreMessage compares a plain string with the whole message, so this has to match the model's
// text exactly, without prefix or suffix.
const QString invalidLocation = QStringLiteral("bookmark with invalid location and/or zoom");

// "Title(Child,Child(Grandchild)),Title": the shape and the order of the tree.
QString dump(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    // Depth-first: an entry is followed by its children in parentheses, and a leaf gets none, so
    // an empty model gives an empty string. Commas and parentheses are not escaped, so a title
    // that contains them would make the shape ambiguous.
    QStringList items;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QString item = index.data(Qt::DisplayRole).toString();
        if (model.rowCount(index) > 0)
            item += u'(' + dump(model, index) + u')';
        items.append(item);
    }
    return items.join(u',');
}

// "1.0.2": row 1 at the top, its first child, that one's third child.
QModelIndex indexAt(const QAbstractItemModel &model, const QString &path)
{
    // The walk starts at the invalid index, which stands for the root. A missing row gives an
    // invalid index too, and the next step would then start from the root again, so each row on
    // the path before the last has to exist.
    QModelIndex index;
    for (const QString &row : path.split(u'.'))
        index = model.index(row.toInt(), 0, index);
    return index;
}

// Follows row 0 downwards, so this is the depth of the first branch and not the greatest depth of
// the tree. The "outline" tree gives 3 (Chapter 1, Section 1.1, Café), an empty model 0.
int treeDepth(const QAbstractItemModel &model)
{
    int levels = 0;
    for (QModelIndex index = model.index(0, 0); index.isValid(); index = model.index(0, 0, index))
        ++levels;
    return levels;
}

// Keeps the reset pair and documentChanged in the order they were emitted and drops other names,
// so comparing the result checks order and number together. Tests that want complete silence
// compare recorder.count() instead, which drops nothing.
QStringList resetSignals(const SignalRecorder &recorder)
{
    QStringList names = recorder.names();
    names.removeIf([](const QString &name) {
        return name != QLatin1String("modelAboutToBeReset") && name != QLatin1String("modelReset")
                && name != QLatin1String("documentChanged");
    });
    return names;
}

// A reset is expected as a complete pair in this order. A lone modelAboutToBeReset would leave
// views waiting, and it fails the comparison.
const QStringList oneReset = { QStringLiteral("modelAboutToBeReset"), QStringLiteral("modelReset") };
// Expected when a document whose tree is shown is loaded again: one reset empties the model, the
// other fills it. It is built from oneReset, which therefore has to be defined first in this file.
const QStringList twoResets = oneReset + oneReset;

} // namespace

// Checks the bookmark model from three sides: its interface, the values it reads from outlines,
// and how it follows its document. Each test builds its own documents and models, and the tests
// share just the network manager and the logging rules that init sets anew. The value tests load
// first and then attach, so the outline is read inside setDocument; the life cycle tests record
// the model's signals and compare them with oneReset or twoResets.
class tst_VellixBookmarkModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void metaObjectInterface();
    void roleNames();
    void entries_data();
    void entries();
    void tree_data();
    void tree();
    void destinationsOnTransformedPages_data();
    void destinationsOnTransformedPages();
    void titlesStartingWithMarks();
    void warnings();
    void withoutReadyDocument();
    void damagedOutlines_data();
    void damagedOutlines();
    void resetsFollowStatus();
    void progressiveLinearized();
    void documentDestroyed();
    void modelDestroyedBeforeDocument();
    void setDocumentToNull();
    void switchDocuments();

private:
    static void showWarnings();

    // Being a member, it outlives the replies the tests hold in local scoped pointers.
    QNetworkAccessManager m_manager;
};

// Fit destinations and actions warn on every read; only the tests about warnings want them.
void tst_VellixBookmarkModel::init()
{
    // Qt Test calls init before every test function and every data row. setFilterRules replaces
    // the earlier rules, so a test that called showWarnings does not affect the next one.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.bookmarks.warning=false"));
}

// Takes back the rule from init for the rest of the current test or row. It has to run before the
// model reads an outline, because the warnings are issued during that read, and a filtered message
// would leave its ignoreMessage unmet.
void tst_VellixBookmarkModel::showWarnings()
{
    QLoggingCategory::setFilterRules(QString());
}

// The interface the QML layer binds to by name and index.
void tst_VellixBookmarkModel::metaObjectInterface()
{
    const QMetaObject &mo = VellixBookmarkModel::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset leaves out what QAbstractItemModel and QObject declare. A signal,
    // slot or invokable method added to the model therefore fails the comparison, and so does a
    // change of order, which would shift the indexes.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    QCOMPARE(methods, QStringList({ QStringLiteral("documentChanged(VellixDocument*)"),
                                    QStringLiteral("_q_documentStatusChanged()") }));

    // The counts include inherited properties; the difference is the number the model declares
    // itself. With exactly one, propertyOffset is the index of that one.
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 1);
    const QMetaProperty document = mo.property(mo.propertyOffset());
    QCOMPARE(document.name(), "document");
    QVERIFY(document.isWritable());
    // QML types derive from the model and may override it.
    QVERIFY(!document.isFinal());
    QCOMPARE(document.notifySignal().name(), QByteArray("documentChanged"));

    const QMetaEnum roles = QMetaEnum::fromType<Role>();
    QCOMPARE(roles.name(), "Role");
    QVERIFY(roles.isScoped());
    QStringList keys;
    for (int i = 0; i < roles.keyCount(); ++i)
        keys.append(QString::fromLatin1(roles.key(i)) + u'=' + QString::number(roles.value(i)));
    // Title has the value of Qt::UserRole, 256, so the model's roles stay clear of Qt's own.
    // NRoles is one past the last role, 256 + 5 = 261, and a role inserted before it changes these
    // numbers for whoever stored them.
    QCOMPARE(keys, QStringList({ "Title=256", "Level=257", "Page=258", "Location=259", "Zoom=260",
                                 "NRoles=261" }));
}

void tst_VellixBookmarkModel::roleNames()
{
    VellixBookmarkModel model;
    // The first six are the names QAbstractItemModel gives by default, so the model has to add its
    // roles to them and not replace them. NRoles is a bound and has no name.
    const QHash<int, QByteArray> expected = {
        { Qt::DisplayRole, "display" },       { Qt::DecorationRole, "decoration" },
        { Qt::EditRole, "edit" },             { Qt::ToolTipRole, "toolTip" },
        { Qt::StatusTipRole, "statusTip" },   { Qt::WhatsThisRole, "whatsThis" },
        { int(Role::Title), "title" },        { int(Role::Level), "level" },
        { int(Role::Page), "page" },          { int(Role::Location), "location" },
        { int(Role::Zoom), "zoom" },
    };
    QCOMPARE(model.roleNames(), expected);
}

// The path is in the notation of indexAt, and children is the number of direct children. Page -1
// with a zero location and zoom is what an entry reports when it leads to no page of this
// document.
void tst_VellixBookmarkModel::entries_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<int>("children");

    const QString f = QStringLiteral("outline");
    // Pages 0 and 1 are 792 points high, page 2 is 595; the view's y runs downwards.
    QTest::newRow("xyz with zoom") << f << "0" << "Chapter 1" << 0 << 0 << QPointF(72, 92) << 1.5 << 2;
    // A zoom left null reads as 0, just like the explicit zero in the "zoom 0" row, so the model's
    // users cannot tell the two apart. The location still counts: y 292 from the top of a page 792
    // high is 500 above its bottom.
    QTest::newRow("xyz, zoom null") << f << "0.0" << "Section 1.1" << 1 << 0 << QPointF(72, 292) << 0.0 << 2;
    // Without x the location falls back to the origin, but the zoom of 2 is kept.
    QTest::newRow("xyz, x null") << f << "0.0.0" << "Café" << 2 << 1 << QPointF(0, 0) << 2.0 << 0;
    QTest::newRow("fit, UTF-16 title") << f << "0.0.1" << "Grüße – 日本語 \U0001F4D6" << 2 << 1 << QPointF(0, 0)
                                       << 0.0 << 0;
    QTest::newRow("xyz, all null") << f << "0.1" << "Section 1.2" << 1 << 2 << QPointF(0, 0) << 0.0 << 0;
    QTest::newRow("zoom 0") << f << "1" << "Chapter 2" << 0 << 1 << QPointF(100, 742) << 0.0 << 3;
    // An entry that leads nowhere in this document is still a row with its title, so that the tree
    // keeps its shape; its page, location and zoom say that there is no target.
    QTest::newRow("uri action") << f << "1.0" << "Website" << 1 << -1 << QPointF(0, 0) << 0.0 << 0;
    // The target is on page 2, so that page's height of 595 applies: y 575 from the top is 20
    // above the bottom. With the height of page 0 it would come out as 772.
    QTest::newRow("goto action") << f << "1.1" << "Through an action" << 1 << 2 << QPointF(10, 575) << 3.0 << 0;
    QTest::newRow("page as a number") << f << "1.2" << "Page as a number" << 1 << 1 << QPointF(30, 752) << 0.0
                                      << 0;
    QTest::newRow("other file") << f << "2" << "Elsewhere" << 0 << -1 << QPointF(0, 0) << 0.0 << 0;
    QTest::newRow("page that does not exist") << f << "3" << "Dangling" << 0 << -1 << QPointF(0, 0) << 0.0 << 0;
    QTest::newRow("no target") << f << "4" << "Nowhere" << 0 << -1 << QPointF(0, 0) << 0.0 << 0;

    const QString lin = QStringLiteral("outline-linearized");
    // Two entries are enough to show that a linearized file yields the same values; tree compares
    // the whole shape.
    QTest::newRow("linearized, first") << lin << "0" << "Chapter 1" << 0 << 0 << QPointF(72, 92) << 1.5 << 2;
    QTest::newRow("linearized, goto") << lin << "1.1" << "Through an action" << 1 << 2 << QPointF(10, 575)
                                      << 3.0 << 0;
}

void tst_VellixBookmarkModel::entries()
{
    QFETCH(QString, fixture);
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(int, level);
    QFETCH(int, page);
    QFETCH(QPointF, location);
    QFETCH(qreal, zoom);
    QFETCH(int, children);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    VellixBookmarkModel model;
    model.setDocument(&doc);

    const QModelIndex index = indexAt(model, path);
    QVERIFY(index.isValid());
    QCOMPARE(model.rowCount(index), children);

    QCOMPARE(index.data(Qt::DisplayRole), QVariant(title));
    QCOMPARE(index.data(int(Role::Title)), QVariant(title));
    QCOMPARE(index.data(int(Role::Level)), QVariant(level));
    QCOMPARE(index.data(int(Role::Page)), QVariant(page));
    QCOMPARE(index.data(int(Role::Location)), QVariant(location));
    // toReal converts, so an integer zoom would pass the next comparison unnoticed. The type is
    // therefore checked by itself.
    QCOMPARE(index.data(int(Role::Zoom)).metaType(), QMetaType::fromType<qreal>());
    QCOMPARE(index.data(int(Role::Zoom)).toReal(), zoom);

    // Neither NRoles nor what lies beyond it is a role with data, and a negative role must not
    // reach any lookup. Decoration, edit and tool tip have names in roleNames, yet the model gives
    // no data for them.
    for (int role : { int(Qt::DecorationRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Role::NRoles),
                      int(Role::NRoles) + 1, -1 })
        QVERIFY2(!index.data(role).isValid(), qPrintable(QString::number(role)));

    // A child's parent is the entry it sits under, with that entry's row.
    const QModelIndex parent = model.parent(index);
    // Dropping the last part of the path gives the parent, and the part before the last is the
    // parent's row: for "1.2" the parent is "1" in row 1. A top-level entry has no dot, and its
    // parent has to be the invalid index.
    if (path.contains(u'.')) {
        QCOMPARE(parent, indexAt(model, path.section(u'.', 0, -2)));
        QCOMPARE(parent.row(), path.section(u'.', -2, -2).toInt());
    } else {
        QVERIFY(!parent.isValid());
    }
}

void tst_VellixBookmarkModel::tree_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("tree");

    QTest::newRow("outline") << "outline" << outlineTree;
    QTest::newRow("linearized") << "outline-linearized" << outlineTree;
    QTest::newRow("encrypted, no outline") << "encrypted" << QString();
    QTest::newRow("no outline") << "letter" << QString();
    // Whatever refers back to an entry already read is left out, and only that.
    QTest::newRow("cyclic") << "outline-cyclic" << QStringLiteral("One(One.1,One.2),Two(Two.1),Three");
}

void tst_VellixBookmarkModel::tree()
{
    QFETCH(QString, fixture);
    QFETCH(QString, tree);

    VellixDocument doc;
    // Set for every row before loading, because the encrypted fixture needs it by then; the other
    // fixtures have to load with it as well.
    doc.setPassword(QStringLiteral("secret"));
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    VellixBookmarkModel model;
    // Attached while the model is still empty, so that it checks the reset in setDocument as well
    // as the finished tree.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    QCOMPARE(dump(model), tree);
    QCOMPARE(model.columnCount(), 1);
    // An entry reports one column for its children too, whether it has any or not.
    QCOMPARE(model.columnCount(model.index(0, 0)), 1);
}

void tst_VellixBookmarkModel::destinationsOnTransformedPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<qreal>("zoom");

    // The link model's test reads the same tables from the links of page 0.
    const auto add = [](const char *fixture, const auto &table) {
        for (const FixtureDestination &dest : table) {
            // The size of the table goes along as the expected number of top-level rows, so an
            // entry that is missing or added in the fixture fails every row of that table.
            QTest::addRow("%s: %s", fixture, dest.title)
                    << QString::fromLatin1(fixture) << int(std::size(table)) << QString::fromUtf8(dest.title)
                    << dest.page << dest.location << dest.zoom;
        }
    };
    add("destinations", fixtureDestinations);
    add("destinations-keep-zoom", fixtureKeepZoomDestinations);
}

// A destination point is placed through the page it lies on, with that page's rotation
// and the origin of its boxes, not just flipped by the page height.
void tst_VellixBookmarkModel::destinationsOnTransformedPages()
{
    QFETCH(QString, fixture);
    QFETCH(int, rows);
    QFETCH(QString, title);
    QFETCH(int, page);
    QFETCH(QPointF, location);
    QFETCH(qreal, zoom);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    VellixBookmarkModel model;
    model.setDocument(&doc);
    QCOMPARE(model.rowCount(), rows);

    // Without MatchRecursive or MatchWrap the search covers the top level from row 0 down, and it
    // stops at the first hit. A size of 1 therefore means the title was found, not that it is
    // unique.
    const QModelIndexList found = model.match(model.index(0, 0), int(Role::Title), title, 1,
                                              Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const QModelIndex index = found.first();
    QCOMPARE(index.data(int(Role::Page)), QVariant(page));
    QCOMPARE(index.data(int(Role::Location)), QVariant(location));
    QCOMPARE(index.data(int(Role::Zoom)).toReal(), zoom);
}

// A title may start with U+FEFF or U+FFFE: a character of the title, not a byte-order mark.
void tst_VellixBookmarkModel::titlesStartingWithMarks()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("text-bom"))), VellixDocument::Error::None);
    VellixBookmarkModel model;
    model.setDocument(&doc);

    QStringList titles;
    QList<int> pages;
    for (int row = 0; row < model.rowCount(); ++row) {
        titles.append(model.index(row, 0).data(int(Role::Title)).toString());
        pages.append(model.index(row, 0).data(int(Role::Page)).toInt());
    }
    // QChar puts the mark in front as an ordinary code unit. If the model took it for a byte-order
    // mark, it would be dropped, or U+FFFE would swap the bytes of the rest.
    QCOMPARE(titles, QStringList({ QChar(0xFEFF) + QStringLiteral("Zero width"),
                                   QChar(0xFFFE) + QStringLiteral("Reversed"), QStringLiteral("Plain") }));
    // The pages differ from the row numbers on purpose of the check: a page taken from the row
    // would give 0, 1, 2.
    QCOMPARE(pages, QList<int>({ 1, 2, 0 }));
}

// Entries that cannot be placed are reported once each; nothing else is.
void tst_VellixBookmarkModel::warnings()
{
    showWarnings();
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    VellixBookmarkModel model;
    // Fit destination, URI action, the other file's page, no target at all.
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(invalidLocation));
    // The pattern matches any warning that has text. Each ignoreMessage above takes up one
    // warning, and one that does not come fails the test as well, so exactly four are accepted.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    model.setDocument(&doc);
    // Asking for rows works on the tree already read; reading again would warn again and fail.
    QCOMPARE(model.rowCount(), 5);
}

void tst_VellixBookmarkModel::withoutReadyDocument()
{
    VellixBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
    QCOMPARE(model.columnCount(), 1);
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());

    VellixDocument failed;
    QCOMPARE(failed.load(fixturePath(QStringLiteral("not-a-pdf"))), VellixDocument::Error::InvalidFileFormat);
    model.setDocument(&failed);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());

    // Filled, then asked about rows past the end and about a second column.
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    model.setDocument(&doc);
    QCOMPARE(model.rowCount(), 5);
    // Five entries occupy rows 0 to 4, so 5 is the first row past the end.
    QVERIFY(!model.index(5, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    // Only the model makes indexes; a derived one may make them for other columns.
    struct ColumnModel : VellixBookmarkModel
    {
        // createIndex is protected, hence the derived struct. The internal pointer is carried
        // over, so the new index differs from the real one in its column alone.
        QModelIndex inColumn(const QModelIndex &index, int column) const
        {
            return createIndex(index.row(), column, index.internalPointer());
        }
    } columns;
    columns.setDocument(&doc);
    const QModelIndex first = columns.index(0, 0);
    QCOMPARE(columns.rowCount(first), 2);
    // Children hang on column 0, as Qt's item models do by convention; the same entry seen through
    // another column has none.
    QCOMPARE(columns.rowCount(columns.inColumn(first, 1)), 0);
}

void tst_VellixBookmarkModel::damagedOutlines_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("topLevel");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("lastTitle");   // down the first children of the last top-level entry
    QTest::addColumn<int>("lastLevel");
    QTest::addColumn<int>("withinMs");        // -1: as long as reading that much takes

    QTest::newRow("loops") << "outline-cyclic"
                           << "outline refers back to an entry already read; the rest of that level is left out"
                           << 3 << 2 << "Three" << 0 << 60000;
    // Levels count from 0, so the 256 levels that are kept end at level 255, whose title is "Level
    // 256".
    QTest::newRow("500 levels") << "outline-deep"
                                << "outline nested deeper than 256 levels; the deeper entries are left out"
                                << 1 << 256 << "Level 256" << 255 << 60000;
    // One entry more than the limit: rows 0 to 99999 remain, and the last is "Entry 100000".
    // Reading that many takes as long as the machine needs, so no time is set.
    QTest::newRow("100001 entries") << "outline-huge"
                                    << "outline has more than 100000 entries; the rest are left out"
                                    << 100000 << 1 << "Entry 100000" << 0 << -1;
}

void tst_VellixBookmarkModel::damagedOutlines()
{
    QFETCH(QString, fixture);
    QFETCH(QString, warning);
    QFETCH(int, topLevel);
    QFETCH(int, depth);
    QFETCH(QString, lastTitle);
    QFETCH(int, lastLevel);
    QFETCH(int, withinMs);

    showWarnings();
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    VellixBookmarkModel model;
    // It walks every row; the one of many entries adds nothing but time.
    QScopedPointer<QAbstractItemModelTester> tester;
    if (topLevel < 1000)
        tester.reset(new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    // The warning has to be announced before setDocument, because a Ready document is read right
    // there.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    QElapsedTimer timer;
    timer.start();
    model.setDocument(&doc);
    // A walk that follows the loops or the nesting without end never comes back.
    if (withinMs >= 0)
        QVERIFY2(timer.elapsed() < withinMs, qPrintable(QString::number(timer.elapsed())));

    QCOMPARE(model.rowCount(), topLevel);
    QCOMPARE(treeDepth(model), depth);
    // Starts at the last entry of the top level, which shows that everything before the cut was
    // kept, and follows first children to a leaf. In "outline-deep" the top level has a single
    // row, so this runs down the whole chain.
    QModelIndex last = model.index(topLevel - 1, 0);
    while (model.rowCount(last) > 0)
        last = model.index(0, 0, last);
    QCOMPARE(last.data(int(Role::Title)).toString(), lastTitle);
    QCOMPARE(last.data(int(Role::Level)).toInt(), lastLevel);

    // And it reads the same again on the next load.
    doc.close();
    QCOMPARE(model.rowCount(), 0);
    // An ignored message is used up by its first match, so the second read needs its own.
    // failOnWarning stays in force until the test function ends.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    QCOMPARE(model.rowCount(), topLevel);
}

void tst_VellixBookmarkModel::resetsFollowStatus()
{
    VellixDocument doc;
    VellixBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);

    // Runs one action and compares exactly the signals it caused and the rows left afterwards. It
    // returns a bool instead of using QVERIFY inside, so that the failure is reported at the
    // calling line and ends the test there.
    const auto step = [&](const char *what, const std::function<void()> &action, const QStringList &expected,
                          int rows) {
        // Drops the signals of the previous step, while the document and the model keep their
        // state. The steps therefore depend on their order.
        recorder.clear();
        action();
        const QStringList actual = resetSignals(recorder);
        if (actual != expected || model.rowCount() != rows) {
            qWarning("%s: signals %s, %d rows", what, qPrintable(actual.join(u' ')), model.rowCount());
            return false;
        }
        return true;
    };
    const auto load = [&](const char *fixture) {
        // The result of load is left unchecked because some steps load files that fail. The
        // pointer is captured by value and points to a string literal, so it is still valid when
        // step runs the action.
        return [&doc, fixture] { doc.load(fixturePath(QString::fromLatin1(fixture))); };
    };

    // No reset while there was nothing to show and nothing new to show.
    QVERIFY(step("attach to a new document", [&] { model.setDocument(&doc); },
                 { QStringLiteral("documentChanged") }, 0));
    QVERIFY(step("load", load("outline"), oneReset, 5));
    // The old tree goes when the document leaves Ready, and the new one comes when it is Ready
    // again.
    QVERIFY(step("load again", load("outline"), twoResets, 5));
    QVERIFY(step("close", [&] { doc.close(); }, oneReset, 0));
    QVERIFY(step("close again", [&] { doc.close(); }, {}, 0));
    // Ready always reads, even when there is no outline.
    QVERIFY(step("load without outline", load("letter"), oneReset, 0));
    // "letter" left the model empty, so the failure has nothing to clear and stays silent. After
    // "outline-cyclic" the same file does cause a reset, because there are three rows to remove.
    QVERIFY(step("fail after an empty tree", load("not-a-pdf"), {}, 0));
    QVERIFY(step("load after an error", load("outline-cyclic"), oneReset, 3));
    QVERIFY(step("fail after a filled tree", load("not-a-pdf"), oneReset, 0));
    QVERIFY(step("missing file", load("no-such-fixture"), {}, 0));
    QVERIFY(step("load after a missing file", load("outline"), oneReset, 5));
    // Setting the current document again is no change: no signal, no second read, and the five
    // rows stay.
    QVERIFY(step("attach the same document", [&] { model.setDocument(&doc); }, {}, 5));
}

// A linearized document that arrives in pieces shows its outline once it is ready.
void tst_VellixBookmarkModel::progressiveLinearized()
{
    const QByteArray body = fixtureData(QStringLiteral("outline-linearized"));
    QVERIFY(!body.isEmpty());
    TestHttpServer server;
    server.setBody(body);
    server.setChunkSize(128);
    // The server stops half way, which holds the document in Loading until resume, however fast
    // the machine is.
    server.setPauseAfter(body.size() / 2);
    QVERIFY(server.listen());

    VellixDocument doc;
    VellixBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    // Created after setDocument, so documentChanged from attaching is not recorded and the count
    // of zero below is exact.
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);

    QScopedPointer<QNetworkReply> reply(m_manager.get(QNetworkRequest(server.url())));
    doc.load(reply.data());
    QTRY_VERIFY_WITH_TIMEOUT(server.isPaused(), 20000);
    // Waits until the document has received all that was sent. Otherwise an empty model could just
    // mean that the first half was still on its way.
    QTRY_COMPARE_WITH_TIMEOUT(bytesReceived(doc), server.bytesSent(), 60000);
    QCOMPARE(doc.status(), Status::Loading);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(recorder.count(), 0);

    server.resume();
    QTRY_COMPARE_WITH_TIMEOUT(doc.status(), Status::Ready, 20000);
    QCOMPARE(resetSignals(recorder), oneReset);
    QCOMPARE(dump(model), outlineTree);
    QCOMPARE(indexAt(model, QStringLiteral("1.1")).data(int(Role::Location)), QVariant(QPointF(10, 575)));
}

void tst_VellixBookmarkModel::documentDestroyed()
{
    auto *doc = new VellixDocument;
    QCOMPARE(doc->load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    VellixBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(doc);
    QCOMPARE(model.rowCount(), 5);
    // A persistent index deep in the tree, so that the test sees whether the reset invalidates it.
    // One that survived would refer to an entry that is gone.
    const QPersistentModelIndex deep = indexAt(model, QStringLiteral("0.0.1"));
    QVERIFY(deep.isValid());

    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    delete doc;
    QCOMPARE(model.document(), nullptr);
    // resetSignals would let documentChanged through, so this also states that destroying the
    // document causes the reset alone, although document() is null afterwards.
    QCOMPARE(resetSignals(recorder), oneReset);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
    QVERIFY(!deep.isValid());

    // Nothing to let go of, and the model takes the next document as usual.
    recorder.clear();
    model.setDocument(nullptr);
    QCOMPARE(recorder.count(), 0);
    VellixDocument next;
    QCOMPARE(next.load(fixturePath(QStringLiteral("outline-cyclic"))), VellixDocument::Error::None);
    model.setDocument(&next);
    QCOMPARE(model.document(), &next);
    QCOMPARE(model.rowCount(), 3);
}

void tst_VellixBookmarkModel::modelDestroyedBeforeDocument()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    {
        VellixBookmarkModel model;
        model.setDocument(&doc);
        QCOMPARE(model.rowCount(), 5);
    }
    // Both calls change the status of a document that had a model attached. A connection left over
    // from that model would call into a destroyed object here.
    doc.close();
    QCOMPARE(doc.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
}

void tst_VellixBookmarkModel::setDocumentToNull()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    VellixBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    QCOMPARE(model.rowCount(), 5);

    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    // The recorder is used for names and order; the spy also keeps the argument, which has to be
    // the new document, here null.
    QSignalSpy changed(&model, &VellixBookmarkModel::documentChanged);
    model.setDocument(nullptr);
    // documentChanged comes before the reset, so a slot connected to it may run before the rows
    // are replaced.
    QCOMPARE(resetSignals(recorder), QStringList({ QStringLiteral("documentChanged") }) + oneReset);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<VellixDocument *>(), nullptr);
    QCOMPARE(model.document(), nullptr);
    QCOMPARE(model.rowCount(), 0);

    // The document it let go no longer reaches it.
    recorder.clear();
    // The document is still alive and changes status twice, which would show up as resets if the
    // model were still connected to it.
    doc.close();
    QCOMPARE(doc.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(model.rowCount(), 0);

    model.setDocument(nullptr);
    QCOMPARE(recorder.count(), 0);
}

void tst_VellixBookmarkModel::switchDocuments()
{
    VellixDocument first;
    VellixDocument second;
    QCOMPARE(first.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    QCOMPARE(second.load(fixturePath(QStringLiteral("outline-cyclic"))), VellixDocument::Error::None);

    VellixBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SignalRecorder recorder(&model, SignalRecorder::SkipQObjectSignals);
    QSignalSpy changed(&model, &VellixBookmarkModel::documentChanged);
    // Switching takes a single reset even from one filled tree to another, unlike loading the same
    // document again, which takes two. Attaching a Ready document to an empty model gives the same
    // signals.
    const QStringList switched = QStringList({ QStringLiteral("documentChanged") }) + oneReset;

    model.setDocument(&first);
    QCOMPARE(resetSignals(recorder), switched);
    QCOMPARE(dump(model), outlineTree);

    recorder.clear();
    model.setDocument(&second);
    QCOMPARE(resetSignals(recorder), switched);
    // recorder.clear() does not touch the spy, so it holds both switches, and the second is at
    // position 1.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).value<VellixDocument *>(), &second);
    QCOMPARE(model.document(), &second);
    QCOMPARE(dump(model), QStringLiteral("One(One.1,One.2),Two(Two.1),Three"));

    // Only the current document's changes count.
    recorder.clear();
    first.close();
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(model.rowCount(), 3);
    second.close();
    QCOMPARE(resetSignals(recorder), oneReset);
    QCOMPARE(model.rowCount(), 0);

    recorder.clear();
    // Reloaded while the model is attached to the other document, so nothing may arrive. Attaching
    // it afterwards has to read the outline it has now.
    QCOMPARE(first.load(fixturePath(QStringLiteral("outline"))), VellixDocument::Error::None);
    QCOMPARE(recorder.count(), 0);
    model.setDocument(&first);
    QCOMPARE(resetSignals(recorder), switched);
    QCOMPARE(dump(model), outlineTree);
}

// The model and the network need an event loop but no window system, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_VellixBookmarkModel)
#include "tst_vellixbookmarkmodel.moc"
