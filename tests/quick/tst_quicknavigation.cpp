// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "quicktesthelpers.h"

#include <vellixquickbookmarkmodel_p.h>
#include <vellixquicklinkmodel_p.h>
#include <vellixquickpagenavigator_p.h>

#include <vellixpagenavigator.h>

#include <QAbstractItemModelTester>
#include <QtCore/qpointer.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

namespace {

// Both models of one document, each with a view in QML that shows its rows.
const QByteArray modelsQml = R"(
import QtQuick
import Vellix.Quick
Item {
    id: root
    property alias doc: doc
    property int linkRows: linkView.count
    property int bookmarkRows: bookmarkView.count
    property bool linksHaveDocument: links.document !== null
    property bool bookmarksHaveDocument: bookmarks.document !== null
    PdfDocument { id: doc; objectName: "doc"; source: "destinations.pdf" }
    PdfDocument { id: other; objectName: "other"; source: "view-links.pdf" }
    PdfLinkModel { id: links; objectName: "links"; document: doc }
    PdfBookmarkModel { id: bookmarks; objectName: "bookmarks"; document: doc }
    Repeater { id: linkView; model: links; Item {} }
    Repeater { id: bookmarkView; model: bookmarks; Item {} }

    function act(what) {
        switch (what) {
        case "same": links.document = doc; bookmarks.document = doc; break
        case "other": links.document = other; bookmarks.document = other; break
        case "null": links.document = null; bookmarks.document = null; break
        case "source without links": doc.source = "letter.pdf"; break
        case "source with other links": doc.source = "view-links.pdf"; break
        }
    }
}
)";

} // namespace

// PdfLinkModel, PdfBookmarkModel and PdfPageNavigator as QML sees them.
class tst_QuickNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void modelsFollowDocument_data();
    void modelsFollowDocument();
    void linkRowsFromQml();
    void linkPageFromQml_data();
    void linkPageFromQml();
    void navigatorsIndependent();
    void navigatorBindings();

private:
    // One engine serves every test function. Each function holds its root object in a local
    // pointer, so the QML objects are gone before the engine is.
    std::unique_ptr<QQmlEngine> m_engine;
};

void tst_QuickNavigation::initTestCase()
{
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
}

// Each row names an action and the state both models must reach after it. documentSignals counts
// documentChanged per model, so it tells a swap of the document object (1) from a change inside
// the same object (0).
void tst_QuickNavigation::modelsFollowDocument_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("linkRows");
    QTest::addColumn<int>("bookmarkRows");
    QTest::addColumn<bool>("hasDocument");
    QTest::addColumn<int>("documentSignals");

    // The destinations fixture: four links on page 0 and four outline entries.
    QTest::newRow("same document") << "same" << 4 << 4 << true << 0;
    // The other document has three links on its first page and no outline, so the rows go from 4
    // and 4 to 3 and 0.
    QTest::newRow("other document") << "other" << 3 << 0 << true << 1;
    QTest::newRow("null") << "null" << 0 << 0 << false << 1;
    // The QML function act() has no case for this action; the test deletes the document object
    // itself.
    QTest::newRow("destroyed") << "destroy" << 0 << 0 << false << 1;
    // A new source keeps the PdfDocument object, so the rows change while documentChanged stays
    // silent.
    QTest::newRow("source without links") << "source without links" << 0 << 0 << true << 0;
    QTest::newRow("source with other links") << "source with other links" << 3 << 0 << true << 0;
}

// Builds the scene, applies one action and compares the models both as properties and through the
// Repeater counts. The counts follow only if the models announce their row changes properly, so a
// model that swapped its data silently would fail here.
void tst_QuickNavigation::modelsFollowDocument()
{
    QFETCH(QString, action);
    QFETCH(int, linkRows);
    QFETCH(int, bookmarkRows);
    QFETCH(bool, hasDocument);
    QFETCH(int, documentSignals);

    QString errors;
    std::unique_ptr<QObject> root = createQml(*m_engine, modelsQml, &errors);
    QVERIFY2(root, qPrintable(errors));
    auto *links = root->findChild<VellixQuickLinkModel *>(QStringLiteral("links"));
    auto *bookmarks = root->findChild<VellixQuickBookmarkModel *>(QStringLiteral("bookmarks"));
    QVERIFY(links && bookmarks);
    // The testers listen to the models from here on and turn inconsistent row or reset signals
    // during the action into test failures.
    QAbstractItemModelTester linkTester(links, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester bookmarkTester(bookmarks, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(root->property("linkRows").toInt(), 4);
    QCOMPARE(root->property("bookmarkRows").toInt(), 4);

    // The spies come after creation, so the first assignment of the document is not counted.
    QSignalSpy linkDocumentSpy(links, SIGNAL(documentChanged()));
    QSignalSpy bookmarkDocumentSpy(bookmarks, SIGNAL(documentChanged()));

    // Deleting the object takes it out of its parent's children, so root does not delete it a
    // second time later.
    if (action == QLatin1String("destroy"))
        delete root->findChild<QObject *>(QStringLiteral("doc"));
    else
        QMetaObject::invokeMethod(root.get(), "act", Q_ARG(QVariant, action));

    // No event loop has run since the action: rows, document and signals must all be up to date
    // when the call returns.
    QCOMPARE(root->property("linkRows").toInt(), linkRows);
    QCOMPARE(root->property("bookmarkRows").toInt(), bookmarkRows);
    QCOMPARE(root->property("linksHaveDocument").toBool(), hasDocument);
    QCOMPARE(root->property("bookmarksHaveDocument").toBool(), hasDocument);
    QCOMPARE(linkDocumentSpy.count(), documentSignals);
    QCOMPARE(bookmarkDocumentSpy.count(), documentSignals);

    // A detached model stays detached and quiet; nothing runs on a dead document.
    QTest::qWait(50);
    QCOMPARE(root->property("linkRows").toInt(), linkRows);
    QCOMPARE(root->property("bookmarkRows").toInt(), bookmarkRows);
}

// Reads the model with script alone, through index() and data(), so it also proves that the link
// value's fields can be reached from QML.
void tst_QuickNavigation::linkRowsFromQml()
{
    QString errors;
    std::unique_ptr<QObject> root = createQml(*m_engine, modelsQml, &errors);
    QVERIFY2(root, qPrintable(errors));
    auto *links = root->findChild<QObject *>(QStringLiteral("links"));
    QVERIFY(links);
    // The roles by name, as a delegate reads them, and the link value behind them.
    QCOMPARE(evaluate(links, QStringLiteral("rowCount()")).toInt(), 4);
    // The function expression is evaluated against root, where the id "links" resolves, and
    // returns three values in one array. Row 1 is the second of the four links; it leads to page 1
    // at zoom 2.
    const QVariant first = evaluate(root.get(), QStringLiteral(
            "(function() { var i = links.index(1, 0); "
            "return [links.data(i, 259), links.data(i, 256).page, links.data(i, 256).zoom]; })()"));
    const QVariantList values = first.toList();
    // Checked before at(), which must not be given an index outside the list.
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.at(0).toInt(), 1);      // page role
    QCOMPARE(values.at(1).toInt(), 1);      // pdfLink.page
    QCOMPARE(values.at(2).toReal(), 2.0);   // pdfLink.zoom
}

// Each row is a piece of QML pasted into the PdfLinkModel declaration. Together they cover both
// written orders and a binding on either property.
void tst_QuickNavigation::linkPageFromQml_data()
{
    QTest::addColumn<QByteArray>("properties");
    // QML sets them in no order of the text; the page must hold either way.
    QTest::newRow("document first") << QByteArray("document: doc; page: 1");
    QTest::newRow("page first") << QByteArray("page: 1; document: doc");
    // With a binding the value comes from an expression evaluated during creation, not from a
    // literal, so it may arrive later than the other property.
    QTest::newRow("page bound") << QByteArray("document: doc; page: root.wanted");
    QTest::newRow("document bound") << QByteArray("document: root.current; page: 1");
}

// Checks that a page declared in QML survives the assignment of the document during creation, then
// that later writes to the page refill the rows. The file has three links on page 0, one on page 1
// and none on page 2.
void tst_QuickNavigation::linkPageFromQml()
{
    QFETCH(QByteArray, properties);
    QString errors;
    std::unique_ptr<QObject> root = createQml(*m_engine, R"(
import QtQuick
import Vellix.Quick
Item {
    id: root
    property int rows: view.count
    property int wanted: 1
    property PdfDocument current: doc
    PdfDocument { id: doc; source: "view-links.pdf" }
    PdfLinkModel { id: links; objectName: "links"; )" + properties + R"( }
    Repeater { id: view; model: links; Item {} }
}
)", &errors);
    QVERIFY2(root, qPrintable(errors));
    auto *links = root->findChild<QObject *>(QStringLiteral("links"));
    // If setting the document reset the page during creation, this would be 0 and the view would
    // show three rows.
    QCOMPARE(links->property("page").toInt(), 1);
    QCOMPARE(root->property("rows").toInt(), 1);
    links->setProperty("page", 0);
    QCOMPARE(root->property("rows").toInt(), 3);
    // A page without links gives an empty model, and the page itself is kept.
    links->setProperty("page", 2);
    QCOMPARE(root->property("rows").toInt(), 0);
    // Once made, the model starts a new document at its first page.
    links->setProperty("page", 1);
    // The comma makes one expression of two assignments. Going through null makes the second one a
    // real change; assigning the document already set would change nothing.
    evaluate(root.get(), QStringLiteral("links.document = null, links.document = root.current"));
    QCOMPARE(links->property("page").toInt(), 0);
    QCOMPARE(root->property("rows").toInt(), 3);
}

// Two navigators in one scene must each own a separate history. The first part checks the native
// objects and their parents, the second moves both from QML and compares their states.
void tst_QuickNavigation::navigatorsIndependent()
{
    QString errors;
    std::unique_ptr<QObject> root = createQml(*m_engine, R"(
import QtQuick
import Vellix.Quick
Item {
    PdfPageNavigator { id: one; objectName: "one" }
    Item {
        PdfPageNavigator { id: two; objectName: "two" }
    }
    function walk() {
        one.jump(2, Qt.point(10, 20), 1.5)
        one.jump(4, Qt.point(0, 0))
        one.back()
        two.jump(7, Qt.point(1, 2), 3)
    }
    function state(nav) {
        return [nav.currentPage, nav.currentLocation.x, nav.currentLocation.y, nav.currentZoom,
                nav.backAvailable, nav.forwardAvailable]
    }
    function states() { return [state(one), state(two)] }
}
)", &errors);
    QVERIFY2(root, qPrintable(errors));
    auto *one = root->findChild<VellixQuickPageNavigator *>(QStringLiteral("one"));
    auto *two = root->findChild<VellixQuickPageNavigator *>(QStringLiteral("two"));
    QVERIFY(one && two);
    QVERIFY(one->navStack());
    QVERIFY(two->navStack());
    QVERIFY(one->navStack() != two->navStack());
    QCOMPARE(one->navStack()->parent(), one);
    QCOMPARE(two->navStack()->parent(), two);

    // walk() takes "one" to page 2, then 4, then back to 2, and takes "two" to page 7 once.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "walk"));
    QVariant states;
    QVERIFY(QMetaObject::invokeMethod(root.get(), "states", Q_RETURN_ARG(QVariant, states)));
    const QVariantList list = states.toList();
    QCOMPARE(list.size(), 2);
    // After the step back, "one" has the location and zoom of its first jump again: (10, 20) at
    // 1.5. Page 4 lies ahead and the starting entry behind, so both directions are available.
    QCOMPARE(list.at(0).toList(), QVariantList({ 2, 10.0, 20.0, 1.5, true, true }));
    // A single jump leaves the starting entry behind it and nothing ahead.
    QCOMPARE(list.at(1).toList(), QVariantList({ 7, 1.0, 2.0, 3.0, true, false }));

    // The history that native code reaches is the one QML changed.
    QCOMPARE(one->navStack()->currentPage(), 2);
    // Going back natively returns "two" to its starting page 0, which script must see, while "one"
    // stays on page 2.
    two->navStack()->back();
    QCOMPARE(evaluate(root.get(), QStringLiteral("two.currentPage")).toInt(), 0);
    QCOMPARE(evaluate(root.get(), QStringLiteral("one.currentPage")).toInt(), 2);
}

// Root properties are bound to the navigator, so a wrong value below can also mean that a change
// signal was not sent. The history goes from page 0 to 3, back to 0 and forward to 3.
void tst_QuickNavigation::navigatorBindings()
{
    QString errors;
    std::unique_ptr<QObject> root = createQml(*m_engine, R"(
import QtQuick
import Vellix.Quick
Item {
    property int page: nav.currentPage
    property bool canGoBack: nav.backAvailable
    property bool canGoForward: nav.forwardAvailable
    property int jumps: 0
    PdfPageNavigator {
        id: nav
        onJumped: (current) => { if (current.page >= 0) ++jumps }
    }
    function jumpTo(page) { nav.jump(page, Qt.point(0, 0), 0) }
    function back() { nav.back() }
    function forward() { nav.forward() }
}
)", &errors);
    QVERIFY2(root, qPrintable(errors));
    QCOMPARE(root->property("page").toInt(), 0);
    QCOMPARE(root->property("canGoBack").toBool(), false);

    // The parameters of an untyped QML function are QVariants for the meta-object system, hence
    // Q_ARG(QVariant, 3) and not an int argument.
    QMetaObject::invokeMethod(root.get(), "jumpTo", Q_ARG(QVariant, 3));
    QCOMPARE(root->property("page").toInt(), 3);
    QCOMPARE(root->property("canGoBack").toBool(), true);
    QCOMPARE(root->property("canGoForward").toBool(), false);
    // The handler counts a jump only if its argument has a page of 0 or more, so this also shows
    // that the signal's argument can be read in QML.
    QCOMPARE(root->property("jumps").toInt(), 1);

    QMetaObject::invokeMethod(root.get(), "back");
    QCOMPARE(root->property("page").toInt(), 0);
    QCOMPARE(root->property("canGoBack").toBool(), false);
    // Going back keeps page 3 in the history, which is what makes the later step forward possible.
    QCOMPARE(root->property("canGoForward").toBool(), true);

    QMetaObject::invokeMethod(root.get(), "forward");
    QCOMPARE(root->property("page").toInt(), 3);
    QCOMPARE(root->property("canGoForward").toBool(), false);
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
QTEST_MAIN(tst_QuickNavigation)
#include "tst_quicknavigation.moc"
