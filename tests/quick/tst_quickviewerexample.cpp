// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "linknotices.h"
#include "quicktesthelpers.h"
#include "quickviewtesthelpers.h"

#include <vellixdocument.h>

#include <QtCore/qpointer.h>
#include <QtGui/qguiapplication.h>
#include <QtQml/qqmlapplicationengine.h>
#include <QtQuick/private/qquickimagebase_p.h>
#include <QtQuick/qquickitem.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <memory>

namespace {

QUrl fixtureUrl(const char *name)
{
    // The folder macro is a string literal, so it joins with the pattern at compile time;
    // "encrypted" becomes encrypted.pdf in that folder.
    return QUrl::fromLocalFile(QStringLiteral(VELLIX_FIXTURE_DIR "/%1.pdf").arg(QLatin1String(name)));
}

// The example's window, loaded from its source folder as the program loads it.
struct Viewer
{
    // Returns early, leaving window and the pointers after it null, when the QML does not load or
    // its window is not exposed in time. A test must therefore check window before it uses any
    // helper that reads through it.
    explicit Viewer(const QUrl &source)
    {
        prepareQuickTest(*engine);
        // Must come before load(), which applies these properties while it creates the root
        // object.
        engine->setInitialProperties({ { QStringLiteral("source"), source } });
        engine->load(QUrl::fromLocalFile(QStringLiteral(VELLIX_QML_VIEWER_MAIN)));
        // load() returns nothing; a failure shows as an empty list of root objects.
        if (engine->rootObjects().isEmpty())
            return;
        auto *root = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        if (!root || !QTest::qWaitForWindowExposed(root))
            return;
        forwardLinksNotOpened(root);
        // Set only once the window is exposed, so a window that is not null can take key and mouse
        // events.
        window = root;
        view = window->findChild<QQuickItem *>(QStringLiteral("view"));
        column = view ? view->findChild<QQuickItem *>(QStringLiteral("tableView")) : nullptr;
        document = window->findChild<QObject *>(QStringLiteral("document"));
    }
    // The steps run from the items inwards to the engine: wait for the images, delete the items,
    // release the scene's resources, and only then destroy the engine, which owns the window.
    // Without a window or column there are no items to take down and the first part is skipped.
    ~Viewer()
    {
        if (window && column) {
            // No page is still being read, which would outlive its item.
            if (!QTest::qWaitFor([this] { return !pagesLoading(); }, 60000))
                qWarning("pages are still being read");
            // The window's items go while it is there, so that its next frame drops their
            // textures; the window's own end would leave them behind. The view's search
            // text, bound to the toolbar, is let go first, then the toolbar (which the
            // window lets go of too), the view and the rest.
            evaluate(window, QStringLiteral("view.searchString = \"\""));
            // The items are deleted in this order. Deleting one may take others in the list with
            // it, and the view may be listed twice; a QPointer then turns null, and deleting null
            // does nothing.
            QList<QPointer<QQuickItem>> items{ window->property("header").value<QQuickItem *>(), view };
            window->setProperty("header", QVariant::fromValue<QQuickItem *>(nullptr));
            // The list of children is a copy, so deleting the items later does not disturb this
            // walk.
            const QList<QQuickItem *> content =
                    window->property("contentItem").value<QQuickItem *>()->childItems();
            for (QQuickItem *item : content)
                items.append(item);
            for (const QPointer<QQuickItem> &item : std::as_const(items))
                delete item.data();
        }
        releaseSceneResources(window);
        // The engine deletes the root objects it loaded, so window, view, column and document must
        // not be used after this.
        engine.reset();
        // One turn of the event loop, which also carries out deletions that were deferred during
        // the teardown.
        QTest::qWait(0);
    }

    // Looks only at the images that exist under the column now. The column must not be null; the
    // destructor checks it before asking.
    bool pagesLoading() const
    {
        return !itemsUnder(column, [](QQuickItem *item) {
                    return item->objectName() == QLatin1String("image")
                            && item->property("status").toInt() == QQuickImageBase::Loading;
                }).isEmpty();
    }
    // False while the document object is missing, so a waiting test times out instead of reading
    // through a null pointer.
    bool ready() const
    {
        return document && document->property("status").value<VellixDocument::Status>()
                == VellixDocument::Status::Ready;
    }
    // Searches all the window's QObject descendants and gives null when none has the name. text()
    // uses the result unchecked, so it needs a name that exists.
    QObject *find(const char *name) const { return window->findChild<QObject *>(QLatin1String(name)); }
    QString text(const char *name) const { return find(name)->property("text").toString(); }
    int currentPage() const { return view->property("currentPage").toInt(); }
    qreal contentY() const { return column->property("contentY").toReal(); }
    // Where the column's content ends when scrolled all the way down.
    qreal bottom() const
    {
        // The content need not begin at 0, so its origin counts too: origin 0, content 5000 high
        // and a column of 800 give 4200. The result is not above 0 until the content is taller
        // than the column.
        return column->property("originY").toReal() + column->property("contentHeight").toReal()
                - column->height();
    }
    void goToPage(int page) const
    {
        // Called by name through the meta-object, with the outcome ignored; tests wait on
        // currentPage() to see that it took effect.
        QMetaObject::invokeMethod(view, "goToPage", Q_ARG(int, page));
    }
    // The page's paper, in the view's coordinates.
    QRectF paperInView(int page) const
    {
        const QList<QQuickItem *> papers = itemsUnder(column, [](QQuickItem *item) {
            return item->objectName() == QLatin1String("paper");
        });
        for (QQuickItem *paper : papers) {
            // The page number is on the paper's parent, as its index property, counted from 0.
            if (paper->parentItem() && paper->parentItem()->property("index").toInt() == page)
                return paper->mapRectToItem(view, QRectF(0, 0, paper->width(), paper->height()));
        }
        // The page has no item at the moment. QRectF::contains() is false for a null rectangle, so
        // this never passes for a page in view.
        return QRectF();
    }
    QQuickItem *linkTo(const QUrl &url) const
    {
        const QList<QQuickItem *> links = itemsUnder(column, [&](QQuickItem *item) {
            // The QML engine may add a suffix of its own to the class name of a type written in
            // QML, so only the start is compared.
            return QByteArray(item->metaObject()->className()).startsWith("PdfLinkDelegate")
                    && item->property("url").toUrl() == url;
        });
        // The first match, or null when there is none, which lets callers retry until the link's
        // item has been created.
        return links.value(0);
    }
    // The items in the tree under item that match; the table's rows have no QObject parent.
    template <typename Match>
    static QList<QQuickItem *> itemsUnder(QQuickItem *item, const Match &match)
    {
        // Goes by childItems(), the visual tree, where findChildren() would follow QObject
        // parents. The item itself is not tested, and the search goes on below an item that
        // matches.
        QList<QQuickItem *> found;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (match(child))
                found.append(child);
            found += itemsUnder(child, match);
        }
        return found;
    }

    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
    QQuickItem *view = nullptr;
    QQuickItem *column = nullptr;
    QObject *document = nullptr;
};

QPoint centreInWindow(const QQuickItem *item)
{
    // Scene coordinates are the window's, which is what QTest::mouseClick() takes.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// The QML viewer example as a reader uses it: a password asked for until it is right,
// the search's current hit, the reading keys, fitting a page, links it does not open.
class tst_QuickViewerExample : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void password_data();
    void password();
    void currentHitWithinCount();
    void readingKeys_data();
    void readingKeys();
    void fitPage_data();
    void fitPage();
    void linkNotOpened_data();
    void linkNotOpened();

private:
    // Nothing reaches a browser or another program.
    UrlRecorder m_urls{ { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                          QStringLiteral("file"), QStringLiteral("vellix-test") } };
};

// Runs after each data row, so any URL the recorder caught fails the row that caused it. The list
// is emptied as it is compared, and a failure does not carry over into the next row.
void tst_QuickViewerExample::cleanup()
{
    QCOMPARE(std::exchange(m_urls.urls, {}), QList<QUrl>());
}

void tst_QuickViewerExample::password_data()
{
    QTest::addColumn<QStringList>("attempts");

    // Each one before the last is wrong; the last is the document's.
    QTest::newRow("wrong, then right") << QStringList{ "wrong", "secret" };
    // The second attempt is the same text as the first, yet the dialog has to come back again.
    QTest::newRow("the same wrong one twice") << QStringList{ "wrong", "wrong", "secret" };
    // Nothing is typed for the empty attempt; Return alone submits it.
    QTest::newRow("none, then right") << QStringList{ "", "secret" };
}

void tst_QuickViewerExample::password()
{
    QFETCH(QStringList, attempts);

    Viewer viewer(fixtureUrl("encrypted"));
    QVERIFY(viewer.window);
    QObject *dialog = viewer.find("passwordDialog");
    QVERIFY(dialog);
    // Asked for as the window comes up.
    QTRY_VERIFY(dialog->property("opened").toBool());
    // Made after the first opening has been seen, so it counts only the times the dialog comes
    // back.
    QSignalSpy reopened(dialog, SIGNAL(opened()));
    QCOMPARE(viewer.text("passwordPrompt"), QStringLiteral("The document is protected by a password:"));

    for (int i = 0; i < attempts.size(); ++i) {
        auto *field = qobject_cast<QQuickItem *>(viewer.find("passwordField"));
        QVERIFY(field);
        // Key clicks go to the window, which hands them to the item with the active focus; typed
        // earlier, they would miss the field.
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : attempts.at(i))
            QTest::keyClick(viewer.window, c.toLatin1());
        QTest::keyClick(viewer.window, Qt::Key_Return);
        if (i == attempts.size() - 1)
            break;
        // Back, saying why.
        QTRY_COMPARE(reopened.size(), i + 1);
        QCOMPARE(viewer.text("passwordPrompt"), QStringLiteral("That password is not right. Try again:"));
        // The field has to be empty again, or the next attempt would be added to the last:
        // "wrongsecret" instead of "secret".
        QCOMPARE(field->property("text").toString(), QString());
    }
    QTRY_VERIFY(viewer.ready());
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Every attempt but the last brings the dialog back: three attempts, two reopenings.
    QCOMPARE(reopened.size(), attempts.size() - 1);
}

// A new search with fewer hits than the current one's number: its first hit is current.
void tst_QuickViewerExample::currentHitWithinCount()
{
    Viewer viewer(fixtureUrl("qmlviewer-example"));
    QVERIFY(viewer.window);
    QTRY_VERIFY(viewer.ready());
    QObject *field = viewer.find("searchField");
    QVERIFY(field);

    QVERIFY(field->setProperty("text", QStringLiteral("needle")));
    QTRY_COMPARE(viewer.text("hits"), QStringLiteral("hit 1 of 3"));
    // Two steps take the current hit from 1 to 3, a number the next search does not have.
    QTest::keyClick(viewer.window, Qt::Key_F3);
    QTest::keyClick(viewer.window, Qt::Key_F3);
    QTRY_COMPARE(viewer.text("hits"), QStringLiteral("hit 3 of 3"));
    QTRY_COMPARE(viewer.currentPage(), 2);

    // One hit only, so number 3 is out of range: the current hit has to go back to 1 and the view
    // to that hit's page.
    QVERIFY(field->setProperty("text", QStringLiteral("haystack")));
    QTRY_COMPARE(viewer.text("hits"), QStringLiteral("hit 1 of 1"));
    QTRY_COMPARE(viewer.currentPage(), 0);
    // The steps go on from there.
    QTest::keyClick(viewer.window, Qt::Key_F3);
    QTRY_COMPARE(viewer.text("hits"), QStringLiteral("hit 1 of 1"));

    // And a search whose first hit was already the current number shows it too.
    QVERIFY(field->setProperty("text", QStringLiteral("needle")));
    QTRY_COMPARE(viewer.text("hits"), QStringLiteral("hit 1 of 3"));
    // Moves the view away first. The current number is 1 before and after the next search, so the
    // return from page 4 to page 1 shows that the view follows the new hit even when its number
    // stays the same.
    viewer.goToPage(4);
    QTRY_COMPARE(viewer.currentPage(), 4);
    QVERIFY(field->setProperty("text", QStringLiteral("Another needle")));
    QTRY_COMPARE(viewer.text("hits"), QStringLiteral("hit 1 of 1"));
    QTRY_COMPARE(viewer.currentPage(), 1);
}

// Page2 is the page with index 2, the third one. TypingAtTop leaves the column at the top and puts
// the focus in the search field.
enum class Start { Top, Page2, Bottom, TypingAtTop };
Q_DECLARE_METATYPE(Start)

// Where the column should be after the key, from where it started.
enum class Expect { Top, Bottom, ScreenDown, ScreenUp, StepDown, Unmoved };
Q_DECLARE_METATYPE(Expect)

void tst_QuickViewerExample::readingKeys_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<Expect>("expect");
    // The current page expected after the key, counted from 0; the last page is 5.
    QTest::addColumn<int>("page");

    QTest::newRow("Page Down") << Start::Top << int(Qt::Key_PageDown) << Expect::ScreenDown << 1;
    QTest::newRow("Page Up") << Start::Bottom << int(Qt::Key_PageUp) << Expect::ScreenUp << 4;
    QTest::newRow("Page Up at the top") << Start::Top << int(Qt::Key_PageUp) << Expect::Top << 0;
    QTest::newRow("Page Down at the end") << Start::Bottom << int(Qt::Key_PageDown) << Expect::Bottom << 5;
    QTest::newRow("Down") << Start::Top << int(Qt::Key_Down) << Expect::StepDown << 0;
    QTest::newRow("Up at the top") << Start::Top << int(Qt::Key_Up) << Expect::Top << 0;
    QTest::newRow("Home") << Start::Page2 << int(Qt::Key_Home) << Expect::Top << 0;
    QTest::newRow("End") << Start::Page2 << int(Qt::Key_End) << Expect::Bottom << 5;
    // The pages fit the window's width: left and right go a page back and on.
    QTest::newRow("Right") << Start::Page2 << int(Qt::Key_Right) << Expect::Unmoved << 3;
    // From page 2, Right leads to 3 and Left to 1.
    QTest::newRow("Left") << Start::Page2 << int(Qt::Key_Left) << Expect::Unmoved << 1;
    // Keys for the search field stay there.
    QTest::newRow("Down, typing") << Start::TypingAtTop << int(Qt::Key_Down) << Expect::Top << 0;
    QTest::newRow("End, typing") << Start::TypingAtTop << int(Qt::Key_End) << Expect::Top << 0;
}

void tst_QuickViewerExample::readingKeys()
{
    QFETCH(Start, start);
    QFETCH(int, key);
    QFETCH(Expect, expect);
    QFETCH(int, page);

    Viewer viewer(fixtureUrl("qmlviewer-example"));
    QVERIFY(viewer.window);
    QVERIFY(viewer.column);
    QTRY_VERIFY(viewer.ready());
    // The status can be ready before the pages are laid out; until then there is no bottom to
    // start from or compare with.
    QTRY_VERIFY(viewer.bottom() > 0);

    switch (start) {
    case Start::Top:
        break;
    case Start::TypingAtTop: {
        auto *field = qobject_cast<QQuickItem *>(viewer.find("searchField"));
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        break;
    }
    case Start::Page2:
        viewer.goToPage(2);
        QTRY_COMPARE(viewer.currentPage(), 2);
        break;
    case Start::Bottom:
        viewer.column->setProperty("contentY", viewer.bottom());
        break;
    }
    // Taken after the start position is set, since the screen and step checks are relative to it.
    const qreal from = viewer.contentY();
    // A screen is nine tenths of the view's height: 720 for a view of 800.
    const qreal screen = viewer.view->height() * 0.9;

    QTest::keyClick(viewer.window, Qt::Key(key));
    QTRY_COMPARE(viewer.currentPage(), page);
    // Read once, without retrying, so the column must have reached its final position by the time
    // the page number is right.
    const qreal to = viewer.contentY();
    switch (expect) {
    case Expect::Top:
        QCOMPARE(to, 0.);
        break;
    case Expect::Bottom:
        QCOMPARE(to, viewer.bottom());
        break;
    case Expect::ScreenDown:
        QCOMPARE(to, from + screen);
        break;
    case Expect::ScreenUp:
        QCOMPARE(to, from - screen);
        break;
    case Expect::StepDown:
        // An arrow key moves less than a quarter of a screen: more than 0 and under 180 for a
        // screen of 720.
        QVERIFY2(to > from && to < from + screen / 4, qPrintable(QString::number(to - from)));
        break;
    // The position is not compared for these rows; the page number checked above is their whole
    // result.
    case Expect::Unmoved:
        break;
    }
}

void tst_QuickViewerExample::fitPage_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("page");

    QTest::newRow("first page") << 0 << 0;
    QTest::newRow("third page") << 0 << 2;
    // A quarter turn swaps the page's width and height, so the other side may be the one that
    // limits the fit.
    QTest::newRow("third page, turned") << 90 << 2;
    // Nothing follows this page, so the scroll position has to stay within the bottom while it is
    // fitted.
    QTest::newRow("last page") << 0 << 5;
}

void tst_QuickViewerExample::fitPage()
{
    QFETCH(int, rotation);
    QFETCH(int, page);

    Viewer viewer(fixtureUrl("qmlviewer-example"));
    QVERIFY(viewer.window);
    QVERIFY(viewer.column);
    QTRY_VERIFY(viewer.ready());
    // Turned before going to the page, because the turn can change the pages' heights and so where
    // each one starts.
    viewer.view->setProperty("pageRotation", rotation);
    viewer.goToPage(page);
    QTRY_COMPARE(viewer.currentPage(), page);
    // Halfway down the page, where two pages share the window.
    viewer.column->setProperty("contentY", qMin(viewer.contentY() + 400, viewer.bottom()));
    // The page scrolled halfway must still count as the current one, since that is the page the
    // button is to fit.
    QTRY_COMPARE(viewer.currentPage(), page);

    auto *button = qobject_cast<QQuickItem *>(viewer.find("fitPage"));
    QVERIFY(button);
    QTest::mouseClick(viewer.window, Qt::LeftButton, {}, centreInWindow(button));

    // The page whole in view, as large as that allows.
    const QRectF shown(QPointF(0, 0), viewer.view->size());
    // Retried, as the new scale and position may take a few frames to settle. While the page has
    // no item its rectangle is null and does not pass.
    QTRY_VERIFY2(shown.contains(viewer.paperInView(page)),
                 qPrintable(QStringLiteral("page at %1, %2 %3 x %4")
                                    .arg(viewer.paperInView(page).x()).arg(viewer.paperInView(page).y())
                                    .arg(viewer.paperInView(page).width())
                                    .arg(viewer.paperInView(page).height())));
    const QRectF paper = viewer.paperInView(page);
    // Being in view alone would also hold for a tiny page. One side must come within 40 of the
    // view's: for a view of 1000 by 800, a height of at least 760 or a width of at least 960.
    QVERIFY2(paper.height() >= shown.height() - 40 || paper.width() >= shown.width() - 40,
             qPrintable(QStringLiteral("%1 x %2").arg(paper.width()).arg(paper.height())));
    QCOMPARE(viewer.currentPage(), page);
}

void tst_QuickViewerExample::linkNotOpened_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("notice");

    // For a link to a file the notice gives the file's name; for another scheme, as in the last
    // row, the whole URL.
    QTest::newRow("another PDF") << QUrl::fromLocalFile(QStringLiteral("other.pdf"))
                                 << "The link to another file, other.pdf, is not opened.";
    QTest::newRow("a program") << QUrl::fromLocalFile(QStringLiteral("notes.txt"))
                               << "The link to another file, notes.txt, is not opened.";
    QTest::newRow("another scheme") << QUrl(QStringLiteral("vellix-test:thing"))
                                    << "The link to vellix-test:thing is not opened.";
}

void tst_QuickViewerExample::linkNotOpened()
{
    QFETCH(QUrl, url);
    QFETCH(QString, notice);

    Viewer viewer(fixtureUrl("qmlviewer-example"));
    QVERIFY(viewer.window);
    QVERIFY(viewer.column);
    QTRY_VERIFY(viewer.ready());
    QQuickItem *link = nullptr;
    // Link items come with their page, after the document is ready, so the search is repeated; the
    // assignment inside the condition keeps the item found last.
    QTRY_VERIFY((link = viewer.linkTo(url)) && link->isVisible());

    QObject *shown = viewer.find("linkNotice");
    QVERIFY(shown);
    QVERIFY(!shown->property("visible").toBool());
    // It closes by itself after a while: what counts is that it came.
    QSignalSpy opened(shown, SIGNAL(opened()));
    // Has to be set before the click. It also makes the warning a requirement: the test fails if
    // no message matches.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^not opening link ")));
    QTest::mouseClick(viewer.window, Qt::LeftButton, {}, centreInWindow(link));
    QTRY_COMPARE(opened.size(), 1);
    // The text is compared after the opening was counted, so it holds even if the notice has
    // closed again.
    QCOMPARE(shown->property("text").toString(), notice);
}

// The windows are created in this process, so a GUI application object is needed.
QTEST_MAIN(tst_QuickViewerExample)
#include "tst_quickviewerexample.moc"
