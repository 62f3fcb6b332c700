// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"

#include <vellixdocument.h>
#include <vellixdocument_p.h>

#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qguiapplication.h>
#include <QtTest/qtest.h>

#include <cmath>
#include <limits>

#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
#  include <sys/resource.h>
#  define CAP_ADDRESS_SPACE
#endif

// The text page of the fixture, in the engine's order: lines are joined by a
// generated "\r\n", words by the spaces of the content.
static const QString TextOfPage0 = QStringLiteral("Hello Vellix\r\nSecond line here\r\nmono");

// Where the fixture puts its lines, in view coordinates: x of the text origin
// and the baseline, 792 - y of the description.
static const QPointF Line1Origin(72, 92);
// The description has this baseline at y = 650, and 792 - 650 = 142.
static const QPointF Line2Origin(72, 142);
static const QPointF Line3Origin(300, 192);

// The extreme values serve as pages, start indexes and lengths, where a careless addition or
// subtraction would overflow.
constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

// The half of a character's box a point lies on. It decides whether a drag's end takes the
// character in and on which side of it the caret stands.
enum class Side { Left, Right };
Q_DECLARE_METATYPE(Side)

namespace {

// Runs of up to INT_MAX characters must be served without allocating for all
// of them: within this scope an allocation of gigabytes fails, and the test
// with it. (The address sanitizer needs the address space for itself.)
class AddressSpaceCap
{
    // A copy would restore the limit a second time, possibly while another cap is still meant to
    // hold.
    Q_DISABLE_COPY_MOVE(AddressSpaceCap)
public:
    // Limits the address space to what the process uses now plus 512 MiB. If the current use or
    // limit cannot be read, no cap is set and the test runs without one.
    AddressSpaceCap()
    {
#ifdef CAP_ADDRESS_SPACE
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly) || getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // The line looks like "VmSize:   200000 kB", the current size of the address space.
            if (!line.startsWith("VmSize:"))
                continue;
            // Drops the seven characters of the label, takes the number before the unit and turns
            // kB into bytes: 200000 becomes 204800000.
            const rlim_t used = line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
            rlimit capped = m_saved;
            // A run of INT_MAX characters at two bytes each needs about 4 GiB, far above the 512
            // MiB of headroom. Only the soft limit is lowered, and never set above the hard one,
            // so the destructor may raise it again without privileges.
            capped.rlim_cur = qMin<rlim_t>(m_saved.rlim_max, used + (rlim_t(512) << 20));
            m_active = setrlimit(RLIMIT_AS, &capped) == 0;
        }
#endif
    }
    // Restores the saved limit, but only if the constructor changed it; otherwise m_saved may hold
    // nothing useful.
    ~AddressSpaceCap()
    {
#ifdef CAP_ADDRESS_SPACE
        if (m_active)
            setrlimit(RLIMIT_AS, &m_saved);
#endif
    }

private:
#ifdef CAP_ADDRESS_SPACE
    rlimit m_saved {};
    // True only while the lowered limit is in force.
    bool m_active = false;
#endif
};

bool isWhole(qreal value)
{
    // False for NaN as well, since NaN does not equal itself.
    return std::floor(value) == value;
}

// Whole-number corners, a closed polygon per rectangle, and a bounding
// rectangle that is exactly the union of the polygons.
void checkGeometry(const VellixSelection &selection)
{
    // Stays null until the first polygon sets it. A failed check returns from this helper only:
    // the test counts as failed, but the calling function runs on.
    QRectF united;
    for (const QPolygonF &polygon : selection.bounds()) {
        // Four corners, with the first repeated at the end to close the outline.
        QCOMPARE(polygon.size(), 5);
        QCOMPARE(polygon.first(), polygon.last());
        for (const QPointF &p : polygon) {
            QVERIFY2(isWhole(p.x()) && isWhole(p.y()),
                     qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
        }
        united = united.isNull() ? polygon.boundingRect() : united.united(polygon.boundingRect());
    }
    QCOMPARE(selection.boundingRectangle(), united);
}

void checkEmpty(const VellixSelection &selection)
{
    QVERIFY(!selection.isValid());
    QVERIFY(selection.text().isEmpty());
    QVERIFY(selection.bounds().isEmpty());
    // The size is (0, 0) here, which tells the empty selection from a caret, whose size is (-1,
    // -1).
    QCOMPARE(selection.boundingRectangle(), QRectF(0, 0, 0, 0));
    QCOMPARE(selection.startIndex(), 0);
    QCOMPARE(selection.endIndex(), 0);
}

void checkSame(const VellixSelection &actual, const VellixSelection &expected)
{
    // Compares all that a selection reports except isValid().
    QCOMPARE(actual.text(), expected.text());
    QCOMPARE(actual.bounds(), expected.bounds());
    QCOMPARE(actual.boundingRectangle(), expected.boundingRectangle());
    QCOMPARE(actual.startIndex(), expected.startIndex());
    QCOMPARE(actual.endIndex(), expected.endIndex());
}

// The engine's own box of one character, and a point inside it, on one half.
QRectF charBox(VellixDocument &doc, int index)
{
    // Asks for a run of one character on page 0 and takes its rectangle. The box is empty for
    // characters that have no shape, such as generated line breaks.
    return doc.getSelectionAtIndex(0, index, 1).boundingRectangle();
}

QPointF pointOn(VellixDocument &doc, int index, Side side)
{
    const QRectF box = charBox(doc, index);
    // A quarter of the width in from the chosen edge, clearly off the middle. A box from 72 to 82
    // gives 74.5 on the left and 79.5 on the right.
    const qreal x = side == Side::Left ? box.left() + box.width() / 4 : box.right() - box.width() / 4;
    return QPointF(x, box.center().y());
}

} // namespace

// A point given either on a character of page 0 or directly.
struct Spot
{
    // A negative index means that point is used as it stands and side is ignored.
    int index = -1;
    Side side = Side::Left;
    QPointF point;

    QPointF resolve(VellixDocument &doc) const
    {
        // The character's box is looked up only here, when the test runs, so the data tables hold
        // nothing but an index and a side. The page is always page 0.
        return index >= 0 ? pointOn(doc, index, side) : point;
    }
};
// Needed for Spot columns in the drag table.
Q_DECLARE_METATYPE(Spot)

static Spot on(int index, Side side)
{
    return Spot { index, side, QPointF() };
}

static Spot at(qreal x, qreal y)
{
    return Spot { -1, Side::Left, QPointF(x, y) };
}

// The tests read one shared document with text on page 0 and none on page 1. Apart from pointing
// at the page directly, they find positions by asking the document for the box of a character, so
// selections by point and by index check each other.
class tst_TextSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gadgetInterface();
    void valueSemantics();
    void allText();
    void markLikeFirstCharacter_data();
    void markLikeFirstCharacter();
    void rotatedPage();
    void emptyResults_data();
    void emptyResults();
    void selectionAtIndex_data();
    void selectionAtIndex();
    void caretAtIndex_data();
    void caretAtIndex();
    void drag_data();
    void drag();
    void hitTest_data();
    void hitTest();
    void hitTestMisses_data();
    void hitTestMisses();
    void copyToClipboard_data();
    void copyToClipboard();

private:
    VellixDocument m_doc;
};

void tst_TextSelection::initTestCase()
{
    QCOMPARE(m_doc.load(fixturePath(QStringLiteral("text-lines"))), VellixDocument::Error::None);
    // The rows named "page past the end" use 2, the first index that is not a page.
    QCOMPARE(m_doc.pageCount(), 2);
}

// What QML reads from the selections the document's invokable methods return.
void tst_TextSelection::gadgetInterface()
{
    const VellixSelection selection = m_doc.getSelectionAtIndex(0, 0, 5);
    // A lookup by name succeeds only if the type has been registered, as the reads by property
    // name below need it to be.
    QVERIFY(QMetaType::fromName("QList<QPolygonF>").isValid());

    const QMetaObject &mo = VellixSelection::staticMetaObject;
    QStringList names;
    // Starts at the class's own properties. They must all be read-only, and the list compared
    // below also fixes their order.
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        QVERIFY(!mo.property(i).isWritable());
        names.append(QString::fromLatin1(mo.property(i).name()));
    }
    QCOMPARE(names, QStringList({ QStringLiteral("valid"), QStringLiteral("bounds"),
                                  QStringLiteral("boundingRectangle"), QStringLiteral("text"),
                                  QStringLiteral("startIndex"), QStringLiteral("endIndex") }));

    // A selection is a gadget, not a QObject, so its properties are read through readOnGadget().
    const auto read = [&](const char *name) {
        return mo.property(mo.indexOfProperty(name)).readOnGadget(&selection);
    };
    QCOMPARE(read("valid").toBool(), true);
    QCOMPARE(read("bounds").value<QList<QPolygonF>>(), selection.bounds());
    QCOMPARE(read("boundingRectangle").toRectF(), selection.boundingRectangle());
    QCOMPARE(read("text").toString(), QStringLiteral("Hello"));
    QCOMPARE(read("startIndex").toInt(), 0);
    // The end index is exclusive: characters 0 to 4 are selected and the end is 5.
    QCOMPARE(read("endIndex").toInt(), 5);
    QVERIFY(mo.indexOfMethod("copyToClipboard(QClipboard::Mode)") >= 0);

    // QML receives the invokables' results through a value the meta-type system
    // makes first: an invalid, empty selection.
    const QMetaType type = QMetaType::fromType<VellixSelection>();
    // create() returns a default-constructed value on the heap, which has to be given back through
    // destroy() of the same type.
    void *made = type.create();
    QVERIFY(made);
    const auto *empty = static_cast<const VellixSelection *>(made);
    QVERIFY(!empty->isValid());
    QCOMPARE(empty->text(), QString());
    QCOMPARE(empty->bounds(), QList<QPolygonF>());
    type.destroy(made);

    // Each entry pairs a signature with a function that invokes it, because the argument lists
    // differ. The lambdas capture nothing, so they convert to plain function pointers.
    const struct {
        const char *signature;
        QVariant (*call)(VellixDocument *, const QMetaMethod &);
    } invokables[] = {
        { "getSelection(int,QPointF,QPointF)",
          [](VellixDocument *doc, const QMetaMethod &method) {
              VellixSelection result;
              // The direct connection runs the method at once on this thread, so the result is
              // filled in when invoke() returns. The points lie on the first line, 8 above its
              // baseline at 92.
              const bool ok = method.invoke(doc, Qt::DirectConnection, Q_RETURN_ARG(VellixSelection, result),
                                            Q_ARG(int, 0), Q_ARG(QPointF, QPointF(72, 84)),
                                            Q_ARG(QPointF, QPointF(130, 84)));
              // An invalid variant reports that the invocation itself failed, as distinct from an
              // empty selection.
              return ok ? QVariant::fromValue(result) : QVariant();
          } },
        { "getSelectionAtIndex(int,int,int)",
          [](VellixDocument *doc, const QMetaMethod &method) {
              VellixSelection result;
              const bool ok = method.invoke(doc, Qt::DirectConnection, Q_RETURN_ARG(VellixSelection, result),
                                            Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(int, 5));
              return ok ? QVariant::fromValue(result) : QVariant();
          } },
        { "getAllText(int)",
          [](VellixDocument *doc, const QMetaMethod &method) {
              VellixSelection result;
              const bool ok = method.invoke(doc, Qt::DirectConnection, Q_RETURN_ARG(VellixSelection, result),
                                            Q_ARG(int, 0));
              return ok ? QVariant::fromValue(result) : QVariant();
          } },
    };
    const QMetaObject &docMeta = VellixDocument::staticMetaObject;
    for (const auto &invokable : invokables) {
        // The index is -1 when the signature does not match exactly or the method cannot be
        // invoked from the meta-object.
        const int index = docMeta.indexOfMethod(invokable.signature);
        QVERIFY2(index >= 0, invokable.signature);
        const QMetaMethod method = docMeta.method(index);
        // The type QML allocates for the result must be the one whose default value was checked
        // above.
        QCOMPARE(method.returnMetaType(), type);
        const QVariant result = invokable.call(&m_doc, method);
        QVERIFY2(result.isValid(), invokable.signature);
        // All three calls begin at the first character, so one check on the start of the text
        // serves them all.
        QVERIFY2(result.value<VellixSelection>().text().startsWith(QStringLiteral("Hello")),
                 invokable.signature);
    }
}

void tst_TextSelection::valueSemantics()
{
    VellixSelection hello = m_doc.getSelectionAtIndex(0, 0, 5);
    VellixSelection copy = hello;
    checkSame(copy, hello);

    VellixSelection other = m_doc.getAllText(1);
    // The target already holds another result, which the assignment must replace completely.
    other = hello;
    checkSame(other, hello);

    VellixSelection moved = std::move(copy);
    checkSame(moved, hello);
    // An object that has been moved from must accept a new value. That value must not show through
    // in hello, from which the object was first copied.
    copy = m_doc.getSelectionAtIndex(0, 6, 6);
    QCOMPARE(copy.text(), QStringLiteral("Vellix"));
    QCOMPARE(hello.text(), QStringLiteral("Hello"));
}

void tst_TextSelection::allText()
{
    const VellixSelection all = m_doc.getAllText(0);
    QVERIFY(all.isValid());
    QCOMPARE(all.text(), TextOfPage0);
    QCOMPARE(all.startIndex(), 0);
    // 12 characters, a line break of 2, then 16, 2 and 4 make 36, one past the last index.
    QCOMPARE(all.endIndex(), int(TextOfPage0.size()));
    checkGeometry(all);

    // One rectangle per line, each sitting on its baseline, in page order:
    // y grows downwards, so a line higher on the page has the smaller y.
    const QList<QPolygonF> bounds = all.bounds();
    // The line breaks are part of the text but have no rectangle of their own.
    QCOMPARE(bounds.size(), 3);
    const QPointF origins[] = { Line1Origin, Line2Origin, Line3Origin };
    // The reach allowed around each origin. The last line, for example, must start at x from 300
    // up to but not including 312, with its top no higher than y = 180 and its bottom no lower
    // than 193.
    const qreal sizes[] = { 24, 24, 12 };
    for (int i = 0; i < 3; ++i) {
        const QRectF r = bounds.at(i).boundingRect();
        QVERIFY2(r.left() >= origins[i].x() && r.left() < origins[i].x() + sizes[i],
                 qPrintable(QString::number(i)));
        QVERIFY2(r.bottom() <= origins[i].y() + 1 && r.top() >= origins[i].y() - sizes[i],
                 qPrintable(QString::number(i)));
        QVERIFY(r.width() > 0 && r.height() > 0);
    }
    // Strictly less, so the rectangles of neighbouring lines neither overlap nor touch.
    QVERIFY(bounds.at(0).boundingRect().bottom() < bounds.at(1).boundingRect().top());
    QVERIFY(bounds.at(1).boundingRect().bottom() < bounds.at(2).boundingRect().top());
}

void tst_TextSelection::markLikeFirstCharacter_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");

    // Every page has the same second line. Swapped bytes or a lost unit further on would change
    // it, even if the first character came out right.
    const QString second = QStringLiteral("\r\nsecond line");
    // A glyph without a character of its own comes back as U+FFFE.
    QTest::newRow("U+FFFE first") << 0 << QString(QChar(0xFFFE)) + QStringLiteral("Unmapped first") + second;
    // A UTF-16 decoder that looks for a byte order mark would swallow this unit. Here it is a
    // character of the page and has to stay.
    QTest::newRow("U+FEFF first") << 1 << QStringLiteral("\uFEFFZero width") + second;
    // The engine leaves a glyph mapped to U+FFFE out of its text altogether.
    QTest::newRow("mapped to U+FFFE") << 2 << QStringLiteral("Reversed mark") + second;
}

// A page's text that starts with a byte-order-mark-like unit keeps it, and
// keeps every unit after it as it is (no byte swapping).
void tst_TextSelection::markLikeFirstCharacter()
{
    QFETCH(int, page);
    QFETCH(QString, text);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("text-bom"))), VellixDocument::Error::None);
    QCOMPARE(doc.getAllText(page).text(), text);
    // The mark counts as a character for indexes too: on the U+FEFF page the first four units are
    // the mark and "Zer".
    QCOMPARE(doc.getSelectionAtIndex(page, 0, 4).text(), text.left(4));
    // Drags along the first line, 8 above its baseline. Where the end falls depends on the glyph
    // widths, so only the start of the text and a minimum length are checked.
    const VellixSelection firstLine = doc.getSelection(page, QPointF(72, 92 - 8), QPointF(190, 92 - 8));
    QVERIFY(text.startsWith(firstLine.text()));
    QVERIFY(firstLine.text().size() > 3);
}

// A quarter turn makes the line run downwards; the rectangles still come
// with positive sizes, inside the turned page.
void tst_TextSelection::rotatedPage()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("mixed-sizes"))), VellixDocument::Error::None);
    // The rectangle of the page as it is shown, against which the text's position is checked
    // below.
    const QRectF page(QPointF(0, 0), doc.pagePointSize(2));
    QCOMPARE(page.size(), QSizeF(400, 300));

    const VellixSelection all = doc.getAllText(2);
    QCOMPARE(all.text(), QStringLiteral("Small, rotated 90"));
    QCOMPARE(all.bounds().size(), 1);
    checkGeometry(all);
    QVERIFY(!all.boundingRectangle().isEmpty());
    QVERIFY(page.contains(all.boundingRectangle()));
    // Upright, a single line would be wider than it is high.
    QVERIFY(all.boundingRectangle().height() > all.boundingRectangle().width());

    QRectF previous;
    // The first five characters are the letters of "Small", so each has a box that is not empty.
    for (int i = 0; i < 5; ++i) {
        const QRectF box = doc.getSelectionAtIndex(2, i, 1).boundingRectangle();
        QVERIFY2(!box.isEmpty(), qPrintable(QString::number(i)));
        QVERIFY(all.boundingRectangle().contains(box));
        // Each letter begins where the one before ends or further down, so the text is in reading
        // order along the turned line.
        if (i > 0)
            QVERIFY(box.top() >= previous.bottom());
        previous = box;
    }
}

// Every way to ask for text that is not there gives the one empty selection.
void tst_TextSelection::emptyResults_data()
{
    // Every row goes through all three ways to get a selection, by index, by points and as the
    // whole page.
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("page");

    QTest::newRow("page without text") << true << 1;
    QTest::newRow("negative page") << true << -1;
    QTest::newRow("page past the end") << true << 2;
    QTest::newRow("INT_MAX page") << true << IntMax;
    QTest::newRow("INT_MIN page") << true << IntMin;
    QTest::newRow("no document") << false << 0;
}

void tst_TextSelection::emptyResults()
{
    QFETCH(bool, open);
    QFETCH(int, page);

    // Never loaded, so it stands for the case without a document.
    VellixDocument closed;
    VellixDocument &doc = open ? m_doc : closed;

    // Stays in force to the end of the function. The INT_MAX length must not cause a matching
    // allocation even when there is no text at all.
    AddressSpaceCap cap;
    checkEmpty(doc.getAllText(page));
    checkEmpty(doc.getSelectionAtIndex(page, 0, 5));
    checkEmpty(doc.getSelectionAtIndex(page, 0, IntMax));
    checkEmpty(doc.getSelection(page, Line1Origin, Line2Origin));
    // A drag over the whole page area, which meets no text where there is none.
    checkEmpty(doc.getSelection(page, QPointF(0, 0), QPointF(612, 792)));
}

void tst_TextSelection::selectionAtIndex_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rects");

    QTest::newRow("first word") << 0 << 5 << QStringLiteral("Hello") << 1;
    QTest::newRow("one character") << 6 << 1 << QStringLiteral("V") << 1;
    // 6 characters of "Vellix", 2 for the line break and 6 of "Second" make 14. They lie on two
    // lines, hence two rectangles.
    QTest::newRow("across a line break") << 6 << 14 << QStringLiteral("Vellix\r\nSecond") << 2;
    QTest::newRow("whole page") << 0 << int(TextOfPage0.size()) << TextOfPage0 << 3;
    QTest::newRow("last character") << 35 << 1 << QStringLiteral("o") << 1;
    // Only 4 characters are left from index 32, so a length of 100 is cut down to 4.
    QTest::newRow("longer than the rest") << 32 << 100 << QStringLiteral("mono") << 1;
    QTest::newRow("INT_MAX from the start") << 0 << IntMax << TextOfPage0 << 3;
    // Here start + length does not fit an int, so the length has to be compared with what is left
    // rather than added to the start.
    QTest::newRow("INT_MAX from the last line") << 32 << IntMax << QStringLiteral("mono") << 1;
    QTest::newRow("INT_MAX from the last character") << 35 << IntMax << QStringLiteral("o") << 1;
}

void tst_TextSelection::selectionAtIndex()
{
    QFETCH(int, startIndex);
    QFETCH(int, maxLength);
    QFETCH(QString, text);
    QFETCH(int, rects);

    // Begins as the empty selection of page 1, so the values checked below can only come from the
    // assignment inside the block. It is declared out here to outlive the cap.
    VellixSelection selection = m_doc.getAllText(1);
    {
        AddressSpaceCap cap;
        selection = m_doc.getSelectionAtIndex(0, startIndex, maxLength);
    }
    QVERIFY(selection.isValid());
    QCOMPARE(selection.text(), text);
    QCOMPARE(selection.startIndex(), startIndex);
    // The end follows the characters actually found, not the length asked for: 32 + 4 = 36 even
    // for a length of 100.
    QCOMPARE(selection.endIndex(), startIndex + int(text.size()));
    QCOMPARE(selection.bounds().size(), rects);
    checkGeometry(selection);

    // The rectangles cover the boxes of the selected characters.
    for (int i = startIndex; i < selection.endIndex(); ++i) {
        // Each character is asked for separately, so the run's rectangle is checked against its
        // single boxes.
        const QRectF box = charBox(m_doc, i);
        if (box.isEmpty())
            continue; // generated spaces and line breaks
        QVERIFY2(selection.boundingRectangle().contains(box), qPrintable(QString::number(i)));
    }
}

// A run of no characters is a caret in front of the start character: at its
// origin on the baseline, with the size (-1, -1). Runs that cannot start give
// the empty selection.
void tst_TextSelection::caretAtIndex_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("caret");
    QTest::addColumn<QPointF>("origin");

    QTest::newRow("start of the first line") << 0 << 0 << true << Line1Origin;
    // Index 14 follows the 12 characters of the first line and its line break.
    QTest::newRow("start of the second line") << 14 << 0 << true << Line2Origin;
    QTest::newRow("start of the last line") << 32 << 0 << true << Line3Origin;
    // The text has 36 characters, so 36 is a valid end but not a valid start.
    QTest::newRow("start at the end") << int(TextOfPage0.size()) << 1 << false << QPointF();
    QTest::newRow("start far past the end") << IntMax << 1 << false << QPointF();
    QTest::newRow("start past the end, no length") << IntMax << 0 << false << QPointF();
    QTest::newRow("negative start") << -1 << 5 << false << QPointF();
    // The sum of the two is -1, so nothing overflows here. The start alone makes the run invalid.
    QTest::newRow("INT_MIN start") << IntMin << IntMax << false << QPointF();
    QTest::newRow("negative length") << 0 << -1 << false << QPointF();
    // The start is a real character, but a negative length is not treated as a caret.
    QTest::newRow("INT_MIN length") << 6 << IntMin << false << QPointF();
}

void tst_TextSelection::caretAtIndex()
{
    QFETCH(int, startIndex);
    QFETCH(int, maxLength);
    QFETCH(bool, caret);
    QFETCH(QPointF, origin);

    VellixSelection selection = m_doc.getAllText(1);
    {
        AddressSpaceCap cap;
        selection = m_doc.getSelectionAtIndex(0, startIndex, maxLength);
    }
    // Runs that cannot start must give the plain empty selection, with both indexes 0 and not the
    // rejected start.
    if (!caret) {
        checkEmpty(selection);
        return;
    }
    // A caret selects nothing and so is not valid, yet unlike the empty selection it keeps its
    // index and a position.
    QVERIFY(!selection.isValid());
    QVERIFY(selection.text().isEmpty());
    QVERIFY(selection.bounds().isEmpty());
    QCOMPARE(selection.startIndex(), startIndex);
    QCOMPARE(selection.endIndex(), startIndex);
    // The negative size marks the rectangle as a caret, so only its corner carries meaning.
    QCOMPARE(selection.boundingRectangle(), QRectF(origin, QSizeF(-1, -1)));
}

// Drags between two points; characters are Hello(0-4) space(5) Vellix(6-11)
// \r\n(12-13) Second(14-19) ...
void tst_TextSelection::drag_data()
{
    // The start and end indexes are those expected of the selection, with the end exclusive. Rows
    // that select nothing expect 0 for both.
    QTest::addColumn<int>("page");
    QTest::addColumn<Spot>("start");
    QTest::addColumn<Spot>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("endIndex");

    const Side L = Side::Left;
    const Side R = Side::Right;
    // Well below the three lines of text, whose baselines are at 92, 142 and 192.
    const Spot offText = at(400, 400);

    // The right half of character 6 takes it in, so the end is 7. The left half, in the next row,
    // leaves it out and the end is 6.
    QTest::newRow("forward, ending on the right half") << 0 << on(1, L) << on(6, R)
                                                       << QStringLiteral("ello V") << 1 << 7;
    QTest::newRow("forward, ending on the left half") << 0 << on(1, L) << on(6, L)
                                                      << QStringLiteral("ello ") << 1 << 6;
    // The half matters only at the later end of the drag: the first character is selected
    // whichever half the drag starts on.
    QTest::newRow("forward, starting on the right half") << 0 << on(1, R) << on(6, R)
                                                         << QStringLiteral("ello V") << 1 << 7;
    QTest::newRow("forward to the end of a line") << 0 << on(0, L) << on(11, R)
                                                  << QStringLiteral("Hello Vellix") << 0 << 12;
    QTest::newRow("forward across lines") << 0 << on(4, L) << on(18, R)
                                          << QStringLiteral("o Vellix\r\nSecon") << 4 << 19;
    // Backwards the range is the one the same drag gives forwards.
    QTest::newRow("backward from the right half") << 0 << on(6, R) << on(1, L)
                                                  << QStringLiteral("ello V") << 1 << 7;
    // The later end, here the starting point, decides again: the left half of 6 leaves it out, and
    // the right half of 1 still includes 1.
    QTest::newRow("backward from the left half") << 0 << on(6, L) << on(1, R)
                                                 << QStringLiteral("ello ") << 1 << 6;
    QTest::newRow("backward across lines") << 0 << on(18, R) << on(4, L)
                                           << QStringLiteral("o Vellix\r\nSecon") << 4 << 19;
    QTest::newRow("backward to the start of a line") << 0 << on(11, R) << on(0, L)
                                                     << QStringLiteral("Hello Vellix") << 0 << 12;
    // A drag that stays within one character selects nothing, even when it crosses the middle.
    QTest::newRow("same character") << 0 << on(4, L) << on(4, R) << QString() << 0 << 0;
    QTest::newRow("start off text") << 0 << offText << on(6, R) << QString() << 0 << 0;
    QTest::newRow("both off text") << 0 << offText << at(500, 700) << QString() << 0 << 0;
    // Like a drag that starts off text, backwards.
    QTest::newRow("end off text") << 0 << on(1, L) << offText << QString() << 0 << 0;
    // Coordinates far outside the range of int, one of them infinite. They must count as a miss
    // and not be converted into a position on the page.
    QTest::newRow("off the page") << 0 << at(-1e9, -1e9) << at(1e300, qInf()) << QString() << 0 << 0;
    QTest::newRow("page without text") << 1 << at(100, 100) << at(300, 300) << QString() << 0 << 0;
}

void tst_TextSelection::drag()
{
    QFETCH(int, page);
    QFETCH(Spot, start);
    QFETCH(Spot, end);
    QFETCH(QString, text);
    QFETCH(int, startIndex);
    QFETCH(int, endIndex);

    // Spots given by index are looked up on page 0. The row for page 1 uses plain points, which
    // need no lookup.
    const VellixSelection selection = m_doc.getSelection(page, start.resolve(m_doc),
                                                         end.resolve(m_doc));
    QCOMPARE(selection.text(), text);
    QCOMPARE(selection.startIndex(), startIndex);
    QCOMPARE(selection.endIndex(), endIndex);
    // A selection is valid exactly when it has text.
    QCOMPARE(selection.isValid(), !text.isEmpty());
    if (!selection.isValid()) {
        QVERIFY(selection.bounds().isEmpty());
        QCOMPARE(selection.boundingRectangle(), QRectF(0, 0, 0, 0));
        return;
    }
    checkGeometry(selection);
    // A drag selects exactly what asking for the same run by index gives.
    checkSame(selection, m_doc.getSelectionAtIndex(page, startIndex, endIndex - startIndex));
}

// The caret stands in front of the character hit, or behind it (in front of
// the next) when the point is nearer its right edge.
void tst_TextSelection::hitTest_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("characterIndex");

    QTest::newRow("left half of the first character") << 0 << Side::Left << 0;
    QTest::newRow("right half of the first character") << 0 << Side::Right << 1;
    QTest::newRow("left half inside a word") << 7 << Side::Left << 7;
    QTest::newRow("right half inside a word") << 7 << Side::Right << 8;
    // Index 12 is the line break, so the caret stays at the end of this line instead of moving to
    // the next, which starts at 14.
    QTest::newRow("end of a line") << 11 << Side::Right << 12;
    QTest::newRow("start of the second line") << 14 << Side::Left << 14;
    // 36 equals the length of the text: the caret stands behind the last character, with no next
    // one in front of it.
    QTest::newRow("end of the page") << 35 << Side::Right << 36;
}

void tst_TextSelection::hitTest()
{
    QFETCH(int, index);
    QFETCH(Side, side);
    QFETCH(int, characterIndex);

    // hitTest() belongs to the private class, so the test reaches it through get().
    VellixDocumentPrivate *d = VellixDocumentPrivate::get(&m_doc);
    const QRectF box = charBox(m_doc, index);
    // The character's origin on its baseline, as the caret of an empty run shows it.
    const QPointF origin = m_doc.getSelectionAtIndex(0, index, 0).boundingRectangle().topLeft();

    const VellixDocumentPrivate::TextHit hit = d->hitTest(0, pointOn(m_doc, index, side));
    QCOMPARE(hit.characterIndex, characterIndex);
    QCOMPARE(hit.height, box.height());
    // On the left the caret stands at the character's origin, which need not be the left edge of
    // its box. On the right it takes the box's right edge. In both cases y is the baseline.
    if (side == Side::Left)
        QCOMPARE(hit.position, origin);
    else
        QCOMPARE(hit.position, QPointF(box.right(), origin.y()));
}

void tst_TextSelection::hitTestMisses_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("point");

    QTest::newRow("off text") << true << 0 << QPointF(400, 400);
    QTest::newRow("far off the page") << true << 0 << QPointF(-1e12, 1e300);
    // Every ordered comparison with NaN is false, so a check that only rejects values outside a
    // range would let it through.
    QTest::newRow("not a number") << true << 0 << QPointF(qQNaN(), qQNaN());
    // This point lies at the start of a line on page 0 but hits nothing here, as page 1 has no
    // text.
    QTest::newRow("page without text") << true << 1 << Line1Origin;
    QTest::newRow("negative page") << true << -1 << Line1Origin;
    QTest::newRow("page past the end") << true << 2 << Line1Origin;
    QTest::newRow("no document") << false << 0 << Line1Origin;
}

void tst_TextSelection::hitTestMisses()
{
    QFETCH(bool, open);
    QFETCH(int, page);
    QFETCH(QPointF, point);

    VellixDocument closed;
    const VellixDocumentPrivate::TextHit hit =
            VellixDocumentPrivate::get(open ? &m_doc : &closed)->hitTest(page, point);
    // A miss is told by the index -1. Position and height are zero then and mean nothing by
    // themselves.
    QCOMPARE(hit.characterIndex, -1);
    QCOMPARE(hit.position, QPointF(0, 0));
    QCOMPARE(hit.height, 0.0);
}

void tst_TextSelection::copyToClipboard_data()
{
    QTest::addColumn<QClipboard::Mode>("mode");

    QTest::newRow("clipboard") << QClipboard::Clipboard;
    QTest::newRow("selection") << QClipboard::Selection;
}

void tst_TextSelection::copyToClipboard()
{
    QFETCH(QClipboard::Mode, mode);

    QClipboard *clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard);
    // Only some platforms have a separate selection buffer. Elsewhere the row is skipped rather
    // than counted as a failure.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        QSKIP("This platform has no selection buffer.");

    // Known text goes in first, so a copy that does nothing is noticed.
    clipboard->setText(QStringLiteral("before"), mode);
    // Takes the line break along, which must arrive on the clipboard as "\r\n".
    m_doc.getSelectionAtIndex(0, 6, 14).copyToClipboard(mode);
    QCOMPARE(clipboard->text(mode), QStringLiteral("Vellix\r\nSecond"));

    // The empty selection empties the clipboard's text.
    m_doc.getAllText(1).copyToClipboard(mode);
    // Had the call left the clipboard alone, the text copied before would still be there.
    QCOMPARE(clipboard->text(mode), QString());
}

// The clipboard belongs to QGuiApplication, so this test needs a GUI application object, which the
// guiless main does not create.
QTEST_MAIN(tst_TextSelection)
#include "tst_textselection.moc"
