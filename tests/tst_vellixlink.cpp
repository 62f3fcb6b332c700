// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <vellixlink.h>
#include <vellixlink_p.h>

#include <QtCore/qdebug.h>
#include <QtCore/qlocale.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qthread.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qguiapplication.h>
#include <QtTest/qtest.h>

#include <memory>

// Checks a link value type from four sides: the shared data behind its copies, its text forms, its
// meta-object and what it puts on the clipboard. Tests that need a page, a zoom or a URL of their
// own build links through place(), which fills the private object directly, while data() and
// refs() expose the shared pointer and its count for the ownership tests. Slots ending in _data
// fill a table, and QtTest then runs the slot of the same name once per row, with QFETCH reading
// the columns. Failing checks return from the test function, so state shared with other tests has
// to be restored before the check.
Q_DECLARE_METATYPE(QClipboard::Mode)

class tst_VellixLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void sharing();
    void concurrentCopies();
    void searchHit_data();
    void searchHit();
    void toString_data();
    void toString();
    void debugOutput();
    void metaObject();
    void variant();
    void copyToClipboard_data();
    void copyToClipboard();

private:
    // Builds a link from a raw private object. The URL is assigned afterwards because this
    // constructor takes only page, location and zoom. The returned link is the first owner of the
    // data, which is why sharing() starts counting at 1.
    static VellixLink place(int page, QPointF location, qreal zoom, const QUrl &url = QUrl())
    {
        auto *d = new VellixLinkPrivate(page, location, zoom);
        d->url = url;
        return VellixLink(d);
    }
    static VellixLinkPrivate *data(const VellixLink &link) { return link.d.data(); }
    // The link comes in by reference: a parameter taken by value would itself be an owner and
    // raise the count being read.
    static int refs(const VellixLink &link) { return link.d->ref.loadRelaxed(); }
};

void tst_VellixLink::defaults()
{
    const VellixLink link;
    QVERIFY(!link.isValid());
    // Page -1 means that there is no destination page; page numbers count from 0.
    QCOMPARE(link.page(), -1);
    QCOMPARE(link.location(), QPointF(0, 0));
    QCOMPARE(link.zoom(), 1.0);
    QVERIFY(link.url().isEmpty());
    QVERIFY(link.contextBefore().isEmpty());
    QVERIFY(link.contextAfter().isEmpty());
    QVERIFY(link.rectangles().isEmpty());
    QCOMPARE(link.toString(), QString());

    // Each default link has data of its own.
    const VellixLink other;
    QVERIFY(data(link));
    QVERIFY(data(link) != data(other));
}

// Copies, assignment and moves share one data object and count it correctly; under the
// sanitizer build a missing or extra release shows up as a leak or a use after free.
void tst_VellixLink::sharing()
{
    // Held by pointer so that the first owner can be destroyed halfway through, while its copies
    // live on.
    auto original = std::make_unique<VellixLink>(place(4, QPointF(1, 2), 1.5));
    VellixLinkPrivate *shared = data(*original);
    QCOMPARE(refs(*original), 1);

    VellixLink copy(*original);
    QCOMPARE(data(copy), shared);
    QCOMPARE(refs(copy), 2);

    // Assignment releases the old data and takes the new.
    VellixLink assigned;
    // A second owner of the data that assigned starts with. It keeps that data alive over the
    // assignment below, so that its count can be seen to fall from 2 to 1.
    const VellixLink keeper(assigned);
    QCOMPARE(refs(keeper), 2);
    assigned = copy;
    QCOMPARE(data(assigned), shared);
    QCOMPARE(refs(copy), 3);
    QCOMPARE(refs(keeper), 1);

    // Self-assignment and assigning a value that already shares the data change nothing.
    const VellixLink &alias = assigned;
    // The three owners here are original, copy and assigned. An assignment that forgot to balance
    // its release with a new reference would show as a count other than 3.
    assigned = alias;
    QCOMPARE(data(assigned), shared);
    QCOMPARE(refs(copy), 3);
    assigned = copy;
    QCOMPARE(refs(copy), 3);

    // A move takes the data over without touching the count.
    VellixLink moved(std::move(assigned));
    // The owners are now original, copy and moved; assigned has handed its share over, so the
    // count stays at 3.
    QCOMPARE(data(moved), shared);
    QCOMPARE(refs(moved), 3);

    // The moved-from value may be assigned to again.
    assigned = keeper;
    QCOMPARE(data(assigned), data(keeper));
    QCOMPARE(refs(keeper), 2);
    QCOMPARE(assigned.page(), -1);

    // The value copied from goes first; the copies keep the data alive.
    original.reset();
    // Of the three owners original is gone, which leaves copy and moved.
    QCOMPARE(refs(copy), 2);
    QCOMPARE(copy.page(), 4);
    QCOMPARE(copy.location(), QPointF(1, 2));
    QCOMPARE(copy.zoom(), 1.5);

    // The temporary brings default data of its own, so copy lets go of the shared object and moved
    // remains as its single owner.
    copy = VellixLink();
    QCOMPARE(refs(moved), 1);
    QCOMPARE(moved.page(), 4);
    QCOMPARE(moved.zoom(), 1.5);
}

// Four threads copy, assign and move links that share one data object, which works only if the
// reference count is changed atomically.
void tst_VellixLink::concurrentCopies()
{
    const VellixLink link = place(2, QPointF(3, 4), 2);
    constexpr int threadCount = 4;
    constexpr int rounds = 100000;
    std::unique_ptr<QThread> threads[threadCount];
    for (auto &thread : threads) {
        // The capture by value gives each thread a link of its own on the shared data, so the
        // threads contend for the count and not for one link object.
        thread.reset(QThread::create([link] {
            for (int i = 0; i < rounds; ++i) {
                VellixLink a(link);
                // Starts with separate data, so the assignment has to release one object and take
                // a reference to another. At the end of the round b and c drop their references,
                // and the count is back where the round began.
                VellixLink b;
                b = a;
                VellixLink c(std::move(a));
            }
        }));
        thread->start();
    }
    for (auto &thread : threads) {
        // Waits at most 60000 ms for a thread, so a hang ends as a failed check.
        QVERIFY(thread->wait(60000));
        thread.reset(); // releases the lambda's copy
    }
    // With the threads and their lambdas gone, link is the last owner. A lost increment or
    // decrement would leave another number here.
    QCOMPARE(refs(link), 1);
    QCOMPARE(link.page(), 2);
}

void tst_VellixLink::searchHit_data()
{
    QTest::addColumn<QList<QRectF>>("rects");
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<QString>("description");

    // The location is the top left corner of the first rectangle, 72 and 100.5. The second one
    // starts further left, at 10, and does not matter.
    QTest::newRow("two rectangles")
            << QList<QRectF>{QRectF(72, 100.5, 30, 12), QRectF(10, 114, 40, 12)}
            << QPointF(72, 100.5) << QStringLiteral("Page 4 location 72.0, 100.5 zoom 0");
    // Without a rectangle the location falls back to the origin, and the hit still counts as valid
    // because it has a page.
    QTest::newRow("no rectangles")
            << QList<QRectF>() << QPointF(0, 0) << QStringLiteral("Page 4 location 0.0, 0.0 zoom 0");
}

void tst_VellixLink::searchHit()
{
    QFETCH(QList<QRectF>, rects);
    QFETCH(QPointF, location);
    QFETCH(QString, description);

    // The constructor gets a temporary copy of the list, so rects is still intact for the
    // comparison below.
    const VellixLink hit(3, QList<QRectF>(rects), QStringLiteral("the word "),
                         QStringLiteral(" found here"));
    QVERIFY(hit.isValid());
    QCOMPARE(hit.page(), 3);
    QCOMPARE(hit.location(), location);
    // A search hit carries zoom 0, unlike the 1 of a default link.
    QCOMPARE(hit.zoom(), 0.0);
    QVERIFY(hit.url().isEmpty());
    QCOMPARE(hit.rectangles(), rects);
    QCOMPARE(hit.contextBefore(), QStringLiteral("the word "));
    QCOMPARE(hit.contextAfter(), QStringLiteral(" found here"));
    QCOMPARE(hit.toString(), description);
}

// The text counts pages from 1, gives coordinates one decimal and zoom none. A link without a page
// is described by its URL, and one with neither by an empty string.
void tst_VellixLink::toString_data()
{
    QTest::addColumn<VellixLink>("link");
    QTest::addColumn<QString>("expected");

    const QUrl web(QStringLiteral("https://example.com/a%20b?q=1#frag"));
    QTest::newRow("no destination") << VellixLink() << QString();
    QTest::newRow("first page") << place(0, QPointF(0, 0), 1)
                                << QStringLiteral("Page 1 location 0.0, 0.0 zoom 1");
    // 72.04 goes down to 72.0, 100.96 up to 101.0 and zoom 2.6 up to 3.
    QTest::newRow("rounded") << place(4, QPointF(72.04, 100.96), 2.6)
                             << QStringLiteral("Page 5 location 72.0, 101.0 zoom 3");
    // 3.25 has an exact binary form, so this is a true tie: it goes up to 3.3 and not to the even
    // digit, 3.2.
    QTest::newRow("negative location") << place(1, QPointF(-5, 3.25), 1)
                                       << QStringLiteral("Page 2 location -5.0, 3.3 zoom 1");
    QTest::newRow("zoom 0") << place(2, QPointF(10, 20), 0)
                            << QStringLiteral("Page 3 location 10.0, 20.0 zoom 0");
    QTest::newRow("many pages, no separators") << place(12344, QPointF(1234.5, 0), 1)
                                               << QStringLiteral("Page 12345 location 1234.5, 0.0 zoom 1");
    QTest::newRow("page wins over url") << place(0, QPointF(1, 2), 1, web)
                                        << QStringLiteral("Page 1 location 1.0, 2.0 zoom 1");
    // The framework's default formatting: percent-encoded blanks come out decoded.
    QTest::newRow("web url") << place(-1, QPointF(1, 2), 1, web)
                             << QStringLiteral("https://example.com/a b?q=1#frag");
    QTest::newRow("file url") << place(-1, QPointF(), 1, QUrl::fromLocalFile(QStringLiteral("/tmp/other file.pdf")))
                              << QStringLiteral("file:///tmp/other file.pdf");
}

void tst_VellixLink::toString()
{
    QFETCH(VellixLink, link);
    QFETCH(QString, expected);

    // The description does not follow the user's number format.
    const QLocale saved;
    // German writes a decimal comma and groups thousands with dots, so any use of the default
    // locale would change the text, for example 72.0 to 72,0.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString description = link.toString();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the German locale to the tests that follow.
    QLocale::setDefault(saved);
    QCOMPARE(description, expected);
}

void tst_VellixLink::debugOutput()
{
    const VellixLink hit(2, QList<QRectF>{QRectF(1.5, 2, 3, 4)}, QStringLiteral("be\"fore"),
                         QStringLiteral("after"));
    QString text;
    // The 7 after the link shows that the operator puts the stream's spacing back: the expected
    // text has a blank on both sides of it. The temporary QDebug ends with the statement, so text
    // is complete on the next line.
    QDebug(&text) << hit << 7;
    // Unlike toString(), debug output shows the page as stored, counted from 0, and quotes inside
    // a context are escaped.
    QCOMPARE(text, QStringLiteral("VellixLink(page=2 location=QPointF(1.5,2) zoom=0 "
                                  "contextBefore=\"be\\\"fore\" contextAfter=\"after\" "
                                  "rects=QList(QRectF(1.5,2 3x4))) 7 "));
}

void tst_VellixLink::metaObject()
{
    const QMetaObject &mo = VellixLink::staticMetaObject;
    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty property = mo.property(i);
        properties.append(QString::fromLatin1(property.typeName()) + u' '
                          + QString::fromLatin1(property.name()));
        QVERIFY2(!property.isWritable(), property.name());
        QVERIFY2(!property.hasNotifySignal(), property.name());
        QVERIFY2(property.metaType().isValid(), property.name());
    }
    const QStringList expectedProperties = {
        QStringLiteral("bool valid"),
        QStringLiteral("int page"),
        QStringLiteral("QPointF location"),
        QStringLiteral("double zoom"),
        QStringLiteral("QUrl url"),
        QStringLiteral("QString contextBefore"),
        QStringLiteral("QString contextAfter"),
        QStringLiteral("QList<QRectF> rectangles"),
    };
    QCOMPARE(properties, expectedProperties);
    QCOMPARE(mo.property(mo.indexOfProperty("rectangles")).metaType(),
             QMetaType::fromType<QList<QRectF>>());

    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod method = mo.method(i);
        // Slots and signals would report another type, so everything listed has to be a plain
        // invokable.
        QCOMPARE(method.methodType(), QMetaMethod::Method);
        methods.append(QString::fromLatin1(method.typeName()) + u' '
                       + QString::fromLatin1(method.methodSignature()));
    }
    // One function with a default argument gives two entries, the full signature first and then
    // the shortened one.
    const QStringList expectedMethods = {
        QStringLiteral("QString toString()"),
        QStringLiteral("void copyToClipboard(QClipboard::Mode)"),
        QStringLiteral("void copyToClipboard()"),
    };
    QCOMPARE(methods, expectedMethods);
    // The offset plus 1 is the full form of copyToClipboard, the one that has a parameter to name.
    QCOMPARE(mo.method(mo.methodOffset() + 1).parameterNames(), QByteArrayList{"mode"});

    // What QML reads.
    const VellixLink hit(5, QList<QRectF>{QRectF(7, 8, 9, 10)}, QStringLiteral("a"),
                         QStringLiteral("b"));
    const auto read = [&](const char *name) {
        return mo.property(mo.indexOfProperty(name)).readOnGadget(&hit);
    };
    QCOMPARE(read("valid"), QVariant(true));
    QCOMPARE(read("page"), QVariant(5));
    QCOMPARE(read("location"), QVariant(QPointF(7, 8)));
    QCOMPARE(read("zoom"), QVariant(0.0));
    QCOMPARE(read("url"), QVariant(QUrl()));
    QCOMPARE(read("contextBefore"), QVariant(QStringLiteral("a")));
    QCOMPARE(read("contextAfter"), QVariant(QStringLiteral("b")));
    QCOMPARE(read("rectangles"), QVariant::fromValue(QList<QRectF>{QRectF(7, 8, 9, 10)}));

    QString description;
    // invokeOnGadget() takes a non-const pointer even for a const method, hence the cast. The
    // method at the offset itself is toString(), as the list above has established.
    QVERIFY(mo.method(mo.methodOffset()).invokeOnGadget(const_cast<VellixLink *>(&hit),
                                                         Q_RETURN_ARG(QString, description)));
    QCOMPARE(description, QStringLiteral("Page 6 location 7.0, 8.0 zoom 0"));
}

// Models hand links out in variants, the navigator in queued signal arguments.
void tst_VellixLink::variant()
{
    const VellixLink link = place(1, QPointF(2, 3), 4);
    const QVariant v = QVariant::fromValue(link);
    QCOMPARE(v.metaType(), QMetaType::fromType<VellixLink>());
    // fromName() finds a type only if it is registered under exactly this name.
    QCOMPARE(QMetaType::fromName("VellixLink"), QMetaType::fromType<VellixLink>());
    QVERIFY(v.canConvert<VellixLink>());
    const VellixLink back = v.value<VellixLink>();
    QCOMPARE(data(back), data(link));
    QCOMPARE(refs(link), 3); // link, the variant's copy, back
}

void tst_VellixLink::copyToClipboard_data()
{
    // The column named way picks the branch in copyToClipboard(): a direct call or one through the
    // meta-object, with or without the mode.
    QTest::addColumn<VellixLink>("link");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("expected");

    const VellixLink onPage = place(1, QPointF(10, 20), 1);
    const QString pageText = QStringLiteral("Page 2 location 10.0, 20.0 zoom 1");
    QTest::newRow("no argument") << onPage << QStringLiteral("call") << pageText;
    QTest::newRow("clipboard mode") << onPage << QStringLiteral("call:mode") << pageText;
    QTest::newRow("invokable, no argument") << onPage << QStringLiteral("invoke") << pageText;
    QTest::newRow("invokable, clipboard mode") << onPage << QStringLiteral("invoke:mode") << pageText;
    QTest::newRow("url") << place(-1, QPointF(), 1, QUrl(QStringLiteral("https://example.org/")))
                         << QStringLiteral("call") << QStringLiteral("https://example.org/");
    // Copying an empty link is expected to replace the clipboard text with an empty one, not to
    // leave the old text in place.
    QTest::newRow("no destination") << VellixLink() << QStringLiteral("call") << QString();
}

void tst_VellixLink::copyToClipboard()
{
    QFETCH(VellixLink, link);
    QFETCH(QString, way);
    QFETCH(QString, expected);

    QClipboard *clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard);
    // Known old text, so that a call which writes nothing cannot pass, not even in the row that
    // expects an empty string.
    clipboard->setText(QStringLiteral("stale"));

    const QMetaObject &mo = VellixLink::staticMetaObject;
    if (way == u"call") {
        link.copyToClipboard();
    } else if (way == u"call:mode") {
        link.copyToClipboard(QClipboard::Clipboard);
    } else if (way == u"invoke") {
        // Looked up by its signature, since both forms share the name and differ only in their
        // parameters.
        const QMetaMethod method = mo.method(mo.indexOfMethod("copyToClipboard()"));
        QVERIFY(method.invokeOnGadget(&link));
    } else {
        const QMetaMethod method = mo.method(mo.indexOfMethod("copyToClipboard(QClipboard::Mode)"));
        QVERIFY(method.invokeOnGadget(&link, Q_ARG(QClipboard::Mode, QClipboard::Clipboard)));
    }
    QCOMPARE(clipboard->text(), expected);
}

// The clipboard needs a GUI application object, which this macro creates in a build with Qt GUI.
// The moc output is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_VellixLink)

#include "tst_vellixlink.moc"
