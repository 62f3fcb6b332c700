// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "signalrecorder.h"

#include <vellixlink_p.h>
#include <vellixpagenavigator.h>

#include <QtCore/qlocale.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtTest/qtest.h>

#include <functional>
#include <memory>

// Places are written "page,x,y,zoom" in steps, signal arguments and histories alike,
// each number as short as it can be without losing a digit.
static QString formatNumber(qreal value)
{
    // FloatingPointShortest gives the fewest digits that read back as the same double: 20 becomes
    // "20", 1e-11 stays "1e-11", and 1.0000000000001 keeps its last digit, so it cannot pass for 1
    // in an expected string.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

static QString formatPoint(QPointF point)
{
    return formatNumber(point.x()) + u',' + formatNumber(point.y());
}

// Covers page, location and zoom. Rectangles, context and URL are left out, so two links that
// differ in those alone format alike; wholeLinkIsStored() compares them field by field.
static QString formatLink(const VellixLink &link)
{
    return QString::number(link.page()) + u',' + formatPoint(link.location()) + u','
            + formatNumber(link.zoom());
}

// SignalRecorder::formatted(), with points in the step format: the framework has no
// conversion of a point to a string, and one cannot be registered between built-in types.
static QStringList formatted(const SignalRecorder &rec)
{
    // The recorder's own text is the starting point, and entries are replaced by index, which
    // relies on formatted() and records() listing the emissions in the same order.
    QStringList result = rec.formatted();
    const QList<SignalRecorder::Record> records = rec.records();
    // The second bound keeps result[i] in range should the two lists differ in length.
    for (qsizetype i = 0; i < records.size() && i < result.size(); ++i) {
        const SignalRecorder::Record &record = records.at(i);
        // Matches signals whose single argument is a QPointF, such as currentLocationChanged.
        // Links need no such case, because initTestCase() registers a converter for them.
        if (record.args.size() == 1 && record.args.constFirst().metaType() == QMetaType::fromType<QPointF>()) {
            result[i] = QString::fromLatin1(record.name) + u'('
                    + formatPoint(record.args.constFirst().toPointF()) + u')';
        }
    }
    return result;
}

// Runs slots from inside the navigator's signals: each reaction "signal(args)>step;step"
// fires on the first emission that formats like its left side, and only once.
class Reactor : public QObject
{
public:
    using Run = std::function<void(const QString &)>;

    // Reactions are kept in the order given. "currentPageChanged(5)>back;back;jump:6,0,0,1" splits
    // at the first '>' into the trigger "currentPageChanged(5)" and the steps "back", "back" and
    // "jump:6,0,0,1".
    Reactor(VellixPageNavigator *nav, const QStringList &reactions, Run run)
        : m_run(std::move(run))
    {
        for (const QString &reaction : reactions) {
            const qsizetype split = reaction.indexOf(u'>');
            m_pending.append({reaction.left(split), reaction.mid(split + 1).split(u';')});
        }
        // Each connection rebuilds the text of its emission, which has to match the trigger
        // character for character, so the format here must stay in line with what formatted()
        // gives. With this as the context object, the connections end when the reactor is
        // destroyed.
        connect(nav, &VellixPageNavigator::currentPageChanged, this,
                [this](int page) { fire(QStringLiteral("currentPageChanged(%1)").arg(page)); });
        connect(nav, &VellixPageNavigator::currentLocationChanged, this, [this](QPointF location) {
            fire(QStringLiteral("currentLocationChanged(%1)").arg(formatPoint(location)));
        });
        connect(nav, &VellixPageNavigator::currentZoomChanged, this, [this](qreal zoom) {
            fire(QStringLiteral("currentZoomChanged(%1)").arg(formatNumber(zoom)));
        });
        connect(nav, &VellixPageNavigator::backAvailableChanged, this, [this](bool available) {
            // The ternary spells the bool out because triggers are written with the words true and
            // false.
            fire(QStringLiteral("backAvailableChanged(%1)").arg(available ? u"true" : u"false"));
        });
        connect(nav, &VellixPageNavigator::forwardAvailableChanged, this, [this](bool available) {
            fire(QStringLiteral("forwardAvailableChanged(%1)").arg(available ? u"true" : u"false"));
        });
        connect(nav, &VellixPageNavigator::jumped, this, [this](const VellixLink &current) {
            fire(QStringLiteral("jumped(%1)").arg(formatLink(current)));
        });
    }

    // Triggers still waiting. A mistyped trigger never matches an emission, so a test that expects
    // an empty list here notices it.
    QStringList unfired() const
    {
        QStringList result;
        for (const Pending &p : m_pending)
            result.append(p.trigger);
        return result;
    }

private:
    struct Pending
    {
        QString trigger;
        QStringList steps;
    };

    // Called from within the navigator's emission, so the steps run while the outer navigator call
    // is still under way, and their own emissions can enter this function again.
    void fire(const QString &emission)
    {
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).trigger == emission) {
                // The reaction leaves the list before its steps run, since a step may emit the
                // same text again. In the row "jump from forward's page signal", the nested jump
                // emits currentPageChanged(3) a second time; a reaction still in the list would
                // then start itself over and over.
                const QStringList steps = m_pending.takeAt(i).steps;
                for (const QString &step : steps)
                    m_run(step);
                // Nested calls may have removed further entries, so the index is no longer valid
                // for going on. It also means that one emission sets off at most one reaction.
                return;
            }
        }
    }

    Run m_run;
    // Shrinks as reactions fire; nothing is added after the constructor.
    QList<Pending> m_pending;
};

// steps() and reentrant() are table-driven: each row gives steps to prepare a navigator, steps to
// watch, the exact signal sequence and the resulting history. Signals and history are both
// compared as text, so the formatting functions decide what counts as equal.
class tst_VellixPageNavigator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metaObjectInterface();
    void steps_data();
    void steps();
    void reentrant_data();
    void reentrant();
    void linksKeepTheirValues();
    void wholeLinkIsStored();
    void debugMessages_data();
    void debugMessages();

private:
    // Builds a link from bare values through the private class, so a test can choose a zoom
    // freely, 0 included. The private object is handed over to the link and is not deleted here.
    static VellixLink makeLink(int page, QPointF location, qreal zoom)
    {
        return VellixLink(new VellixLinkPrivate(page, location, zoom));
    }
    static void run(VellixPageNavigator &nav, const QString &step);
    // Takes a non-const reference because reading the history means moving through it; afterwards
    // the navigator stands on its last entry.
    static QString history(VellixPageNavigator &nav);
};

void tst_VellixPageNavigator::initTestCase()
{
    // So that SignalRecorder::formatted() shows links in the step format.
    const bool linkRegistered = QMetaType::registerConverter<VellixLink, QString>(formatLink);
    // Registration holds for the whole process, and Qt Test calls this function ahead of the test
    // functions, so the converter is in place before a recorder formats a link.
    QVERIFY(linkRegistered);
}

// "jump:3,10,20,1.5", "jump:3,10,20" (zoom left out), "link:3,10,20,0" (a whole link),
// "update:3,10,20,1.5", "back", "forward", "clear".
void tst_VellixPageNavigator::run(VellixPageNavigator &nav, const QString &step)
{
    // Without a colon indexOf() gives -1, and left(-1) returns the whole string, so "back" is its
    // own verb and has no arguments.
    const qsizetype colon = step.indexOf(u':');
    const QString verb = step.left(colon);
    const QStringList args = colon < 0 ? QStringList() : step.mid(colon + 1).split(u',');
    // A missing index gives an empty string and so 0, as does text that is not a number. The size
    // checks below keep a missing value from slipping through as 0.
    const auto arg = [&](int i) { return args.value(i).toDouble(); };
    // The number of values picks the call: three leave the zoom out, four pass it on, even when it
    // is 0. A known verb with the wrong number of values ends in QFAIL like an unknown one, and
    // that returns from this function alone, not from its caller.
    if (verb == u"jump" && args.size() == 3)
        nav.jump(int(arg(0)), QPointF(arg(1), arg(2)));
    else if (verb == u"jump" && args.size() == 4)
        nav.jump(int(arg(0)), QPointF(arg(1), arg(2)), arg(3));
    else if (verb == u"link" && args.size() == 4)
        nav.jump(makeLink(int(arg(0)), QPointF(arg(1), arg(2)), arg(3)));
    else if (verb == u"update" && args.size() == 4)
        nav.update(int(arg(0)), QPointF(arg(1), arg(2)), arg(3));
    else if (verb == u"back" && args.isEmpty())
        nav.back();
    else if (verb == u"forward" && args.isEmpty())
        nav.forward();
    else if (verb == u"clear" && args.isEmpty())
        nav.clear();
    else
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
}

// The whole history, oldest first, the current entry in brackets: found by walking it
// back to the start and forward to the end, checking the accessors on the way.
QString tst_VellixPageNavigator::history(VellixPageNavigator &nav)
{
    // Counts the back() calls needed to reach the first entry, which is the index of the entry
    // that was current on entry. Problems found on the way are returned as text, so they show up
    // as a mismatch with the expected history.
    int cursor = 0;
    while (nav.backAvailable()) {
        nav.back();
        ++cursor;
        // Ends the walk if backAvailable() never turns false, which would otherwise hang the test.
        if (cursor > 1000)
            return QStringLiteral("back() does not reach the start");
    }
    QStringList entries;
    for (;;) {
        const VellixLink link = nav.currentLink();
        // Page and zoom are compared exactly, while QPointF's operator allows its usual small
        // tolerance.
        if (link.page() != nav.currentPage() || link.location() != nav.currentLocation()
            || link.zoom() != nav.currentZoom()) {
            return QStringLiteral("currentLink() differs from the current properties");
        }
        // Must come before the append: the list is empty at the first entry alone, so back must be
        // unavailable there and available at each later one.
        if (nav.backAvailable() != !entries.isEmpty())
            return QStringLiteral("backAvailable wrong at entry %1").arg(entries.size());
        entries.append(formatLink(link));
        // Tested after the append, so that the last entry is listed too.
        if (!nav.forwardAvailable())
            break;
        nav.forward();
        if (entries.size() > 1000)
            return QStringLiteral("forward() does not reach the end");
    }
    // Guards the index below in case the walk forward met fewer entries than the walk back.
    if (cursor >= entries.size())
        return QStringLiteral("cursor past the end");
    // With three entries and the middle one current, cursor is 1 and the result reads "0,0,0,1
    // [1,0,0,1] 2,0,0,1".
    entries[cursor] = u'[' + entries.at(cursor) + u']';
    return entries.join(u' ');
}

void tst_VellixPageNavigator::metaObjectInterface()
{
    // Starting at the offsets leaves out what is inherited from QObject, so the lists hold the
    // navigator's own interface.
    const QMetaObject &mo = VellixPageNavigator::staticMetaObject;
    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    // Order counts as well as content. moc puts signals ahead of slots and invokable methods, each
    // group in order of declaration, and lists a call with a default argument left out as a
    // signature of its own. Adding, renaming or moving a member therefore means changing this
    // list.
    const QStringList expectedMethods = {
        QStringLiteral("currentPageChanged(int)"),
        QStringLiteral("currentLocationChanged(QPointF)"),
        QStringLiteral("currentZoomChanged(double)"),
        QStringLiteral("backAvailableChanged(bool)"),
        QStringLiteral("forwardAvailableChanged(bool)"),
        QStringLiteral("jumped(VellixLink)"),
        QStringLiteral("clear()"),
        QStringLiteral("jump(VellixLink)"),
        QStringLiteral("jump(int,QPointF,double)"),
        QStringLiteral("jump(int,QPointF)"),
        QStringLiteral("update(int,QPointF,double)"),
        QStringLiteral("forward()"),
        QStringLiteral("back()"),
    };
    QCOMPARE(methods, expectedMethods);

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty property = mo.property(i);
        QVERIFY2(!property.isWritable(), property.name());
        // Type, name and notify signal go into one string. A property without a notify signal
        // would end in a blank and fail the comparison.
        properties.append(QString::fromLatin1(property.typeName()) + u' '
                          + QString::fromLatin1(property.name()) + u' '
                          + QString::fromLatin1(property.notifySignal().methodSignature()));
    }
    const QStringList expectedProperties = {
        QStringLiteral("int currentPage currentPageChanged(int)"),
        QStringLiteral("QPointF currentLocation currentLocationChanged(QPointF)"),
        QStringLiteral("double currentZoom currentZoomChanged(double)"),
        QStringLiteral("bool backAvailable backAvailableChanged(bool)"),
        QStringLiteral("bool forwardAvailable forwardAvailableChanged(bool)"),
    };
    QCOMPARE(properties, expectedProperties);
}

void tst_VellixPageNavigator::steps_data()
{
    // The values streamed into each row follow this order. Signals from setup are not compared;
    // those from action are.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<QStringList>("signalsEmitted");
    QTest::addColumn<QString>("history");

    using L = QStringList;

    // A navigator is never without an entry: it starts on page 0 at the origin with zoom 1, which
    // is why a first jump already makes back available.
    QTest::newRow("new navigator") << L() << L() << L() << QStringLiteral("[0,0,0,1]");

    // jump(page, location, zoom)
    QTest::newRow("jump")
            << L() << L{"jump:3,10,20,1.5"}
            << L{"currentZoomChanged(1.5)", "currentPageChanged(3)", "currentLocationChanged(10,20)",
                 "backAvailableChanged(true)", "jumped(3,10,20,1.5)"}
            << QStringLiteral("0,0,0,1 [3,10,20,1.5]");
    // The entry takes over zoom 2 from the current one, so no zoom signal is due. Back was
    // available since the setup jump, so that signal is missing too.
    QTest::newRow("jump without zoom keeps the zoom")
            << L{"jump:1,0,0,2"} << L{"jump:3,10,20"}
            << L{"currentPageChanged(3)", "currentLocationChanged(10,20)", "jumped(3,10,20,2)"}
            << QStringLiteral("0,0,0,1 1,0,0,2 [3,10,20,2]");
    // A zoom this close to 0 counts as left out. This agrees with qFuzzyIsNull(), whose limit for
    // a double is 1e-12: 1e-13 lies below it, and 1e-11, two rows further on, lies above.
    QTest::newRow("zoom 1e-13 keeps the zoom")
            << L{"jump:1,0,0,2"} << L{"jump:3,0,0,1e-13"}
            << L{"currentPageChanged(3)", "jumped(3,0,0,2)"}
            << QStringLiteral("0,0,0,1 1,0,0,2 [3,0,0,2]");
    // The sign makes no difference; the distance from 0 decides.
    QTest::newRow("zoom -1e-13 keeps the zoom")
            << L{"jump:1,0,0,2"} << L{"jump:3,0,0,-1e-13"}
            << L{"currentPageChanged(3)", "jumped(3,0,0,2)"}
            << QStringLiteral("0,0,0,1 1,0,0,2 [3,0,0,2]");
    QTest::newRow("zoom 1e-11 is a zoom")
            << L() << L{"jump:3,0,0,1e-11"}
            << L{"currentZoomChanged(1e-11)", "currentPageChanged(3)", "backAvailableChanged(true)",
                 "jumped(3,0,0,1e-11)"}
            << QStringLiteral("0,0,0,1 [3,0,0,1e-11]");
    // The requested zoom 0 differs from the current 1, so this is not taken for the current place.
    // The new entry then receives zoom 1 and equals the old one, which leaves no page, location or
    // zoom change to report.
    QTest::newRow("current place with zoom 0 pushes a copy")
            << L() << L{"jump:0,0,0,0"}
            << L{"backAvailableChanged(true)", "jumped(0,0,0,1)"}
            << QStringLiteral("0,0,0,1 [0,0,0,1]");
    // With the zoom given and equal, the jump neither adds an entry nor emits jumped.
    QTest::newRow("current place with the current zoom does nothing")
            << L{"jump:2,5,5,1.5"} << L{"jump:2,5,5,1.5"}
            << L() << QStringLiteral("0,0,0,1 [2,5,5,1.5]");
    // QPointF treats 1e-13 and 0 as equal, so the history keeps the old coordinate and gains no
    // entry.
    QTest::newRow("location within the point tolerance is the current place")
            << L() << L{"jump:0,1e-13,0,1"} << L() << QStringLiteral("[0,0,0,1]");
    // Two comparisons differ here: the check for the current place sees the extra 1e-13 and lets
    // the jump through, whereas the zoom signal stays silent as for an unchanged value. The exact
    // number still reaches the history and jumped.
    QTest::newRow("zoom within the fuzzy tolerance pushes without a zoom signal")
            << L() << L{"jump:0,0,0,1.0000000000001"}
            << L{"backAvailableChanged(true)", "jumped(0,0,0,1.0000000000001)"}
            << QStringLiteral("0,0,0,1 [0,0,0,1.0000000000001]");
    // Four entries with index 3 become index 1 after two steps back. The jump drops pages 2 and 3
    // and puts page 7 at index 2; back was available throughout, so just forward is reported.
    QTest::newRow("jump after back drops the forward entries")
            << L{"jump:1,0,0,1", "jump:2,0,0,1", "jump:3,0,0,1", "back", "back"}
            << L{"jump:7,5,5,1"}
            << L{"currentPageChanged(7)", "currentLocationChanged(5,5)",
                 "forwardAvailableChanged(false)", "jumped(7,5,5,1)"}
            << QStringLiteral("0,0,0,1 1,0,0,1 [7,5,5,1]");
    // Leaving index 0 while dropping a forward entry changes both availabilities, and back is
    // reported before forward.
    QTest::newRow("jump from the first entry after back")
            << L{"jump:1,0,0,1", "back"} << L{"jump:2,0,0,1"}
            << L{"currentPageChanged(2)", "backAvailableChanged(true)",
                 "forwardAvailableChanged(false)", "jumped(2,0,0,1)"}
            << QStringLiteral("0,0,0,1 [2,0,0,1]");

    // jump(destination)
    QTest::newRow("link keeps zoom 0")
            << L() << L{"link:3,10,20,0"}
            << L{"currentZoomChanged(0)", "currentPageChanged(3)", "currentLocationChanged(10,20)",
                 "backAvailableChanged(true)", "jumped(3,10,20,0)"}
            << QStringLiteral("0,0,0,1 [3,10,20,0]");
    // Unlike a jump by values, a jump by link does not skip the current place.
    QTest::newRow("link to the current place pushes")
            << L() << L{"link:0,0,0,1"}
            << L{"backAvailableChanged(true)", "jumped(0,0,0,1)"}
            << QStringLiteral("0,0,0,1 [0,0,0,1]");
    // The tolerance silences the zoom signal but does not round what is stored.
    QTest::newRow("link with a fuzzy-equal zoom")
            << L{"jump:1,0,0,2"} << L{"link:1,0,0,2.0000000000001"}
            << L{"jumped(1,0,0,2.0000000000001)"}
            << QStringLiteral("0,0,0,1 1,0,0,2 [1,0,0,2.0000000000001]");
    QTest::newRow("link after back drops the forward entries")
            << L{"jump:1,0,0,1", "jump:2,0,0,1", "back", "back"} << L{"link:5,1,1,2"}
            << L{"currentZoomChanged(2)", "currentPageChanged(5)", "currentLocationChanged(1,1)",
                 "backAvailableChanged(true)", "forwardAvailableChanged(false)", "jumped(5,1,1,2)"}
            << QStringLiteral("0,0,0,1 [5,1,1,2]");

    // back() and forward()
    QTest::newRow("back")
            << L{"jump:3,10,20,1.5"} << L{"back"}
            << L{"jumped(0,0,0,1)", "currentZoomChanged(1)", "currentPageChanged(0)",
                 "currentLocationChanged(0,0)", "backAvailableChanged(false)",
                 "forwardAvailableChanged(true)"}
            << QStringLiteral("[0,0,0,1] 3,10,20,1.5");
    // A move emits jumped first and the values after it, the reverse of a jump, where jumped
    // closes the sequence.
    QTest::newRow("forward")
            << L{"jump:3,10,20,1.5", "back"} << L{"forward"}
            << L{"jumped(3,10,20,1.5)", "currentZoomChanged(1.5)", "currentPageChanged(3)",
                 "currentLocationChanged(10,20)", "backAvailableChanged(true)",
                 "forwardAvailableChanged(false)"}
            << QStringLiteral("0,0,0,1 [3,10,20,1.5]");
    // From index 2 to 1 there are entries on both sides before and after, so neither availability
    // is reported.
    QTest::newRow("back in the middle")
            << L{"jump:1,0,0,1", "jump:2,0,0,1", "jump:3,0,0,1", "back"} << L{"back"}
            << L{"jumped(1,0,0,1)", "currentPageChanged(1)"}
            << QStringLiteral("0,0,0,1 [1,0,0,1] 2,0,0,1 3,0,0,1");
    QTest::newRow("forward in the middle")
            << L{"jump:1,0,0,1", "jump:2,0,0,1", "back", "back"} << L{"forward"}
            << L{"jumped(1,0,0,1)", "currentPageChanged(1)", "backAvailableChanged(true)"}
            << QStringLiteral("0,0,0,1 [1,0,0,1] 2,0,0,1");
    // A move reports the page even when it stays 3, while zoom and location are reported on
    // change. A jump, by contrast, stays silent about an unchanged page.
    QTest::newRow("back on the same page still reports the page")
            << L{"jump:3,0,0,1", "jump:3,0,50,1"} << L{"back"}
            << L{"jumped(3,0,0,1)", "currentPageChanged(3)", "currentLocationChanged(0,0)",
                 "forwardAvailableChanged(true)"}
            << QStringLiteral("0,0,0,1 [3,0,0,1] 3,0,50,1");
    // At either end of the history a move does nothing, and not even jumped is emitted.
    QTest::newRow("back at the first entry")
            << L{"jump:3,0,0,1", "back"} << L{"back"} << L()
            << QStringLiteral("[0,0,0,1] 3,0,0,1");
    QTest::newRow("forward at the last entry")
            << L{"jump:3,0,0,1"} << L{"forward"} << L() << QStringLiteral("0,0,0,1 [3,0,0,1]");
    QTest::newRow("back and forward on a new navigator")
            << L() << L{"back", "forward"} << L() << QStringLiteral("[0,0,0,1]");

    // update()
    QTest::newRow("update with the current values")
            << L{"jump:3,10,20,1.5"} << L{"update:3,10,20,1.5"} << L()
            << QStringLiteral("0,0,0,1 [3,10,20,1.5]");
    // An update overwrites the current entry in place: page 4 ahead of it survives, where a jump
    // would have dropped it, and jumped is not emitted.
    QTest::newRow("update the page only")
            << L{"jump:3,10,20,1.5", "jump:4,0,0,1", "back"} << L{"update:5,10,20,1.5"}
            << L{"currentPageChanged(5)"}
            << QStringLiteral("0,0,0,1 [5,10,20,1.5] 4,0,0,1");
    // Zoom 0 is an ordinary value for update(), not a request to keep the current zoom.
    QTest::newRow("update stores zoom 0")
            << L() << L{"update:2,3,4,0"}
            << L{"currentZoomChanged(0)", "currentPageChanged(2)", "currentLocationChanged(3,4)"}
            << QStringLiteral("[2,3,4,0]");
    // The same 1e-13 difference that leaves a jump without a zoom signal is reported here.
    QTest::newRow("update compares the zoom exactly")
            << L() << L{"update:0,0,0,1.0000000000001"}
            << L{"currentZoomChanged(1.0000000000001)"} << QStringLiteral("[0,0,0,1.0000000000001]");
    // Leaving the zoom out copies the current one even when that is 0, so the value does not fall
    // back to 1.
    QTest::newRow("jump without zoom after update to zoom 0")
            << L{"update:2,0,0,0"} << L{"jump:3,0,0"}
            << L{"currentPageChanged(3)", "backAvailableChanged(true)", "jumped(3,0,0,0)"}
            << QStringLiteral("2,0,0,0 [3,0,0,0]");

    // clear()
    QTest::newRow("clear reports what changed")
            << L{"jump:1,5,5,2", "jump:2,0,0,3", "back"} << L{"clear"}
            << L{"currentZoomChanged(1)", "currentPageChanged(0)", "currentLocationChanged(0,0)",
                 "backAvailableChanged(false)", "forwardAvailableChanged(false)"}
            << QStringLiteral("[0,0,0,1]");
    QTest::newRow("clear on the first place is silent")
            << L() << L{"clear"} << L() << QStringLiteral("[0,0,0,1]");
    // Two equal entries shrink to one: place and zoom stay the same, and the loss of the back
    // entry is all there is to report.
    QTest::newRow("clear after a jump to page 0")
            << L{"jump:0,0,0,0"} << L{"clear"} << L{"backAvailableChanged(false)"}
            << QStringLiteral("[0,0,0,1]");
    // The jump inherits zoom 1 from the fresh first entry, not the 2 in use before clear().
    QTest::newRow("jump after clear")
            << L{"jump:3,0,0,2", "clear"} << L{"jump:1,0,0"}
            << L{"currentPageChanged(1)", "backAvailableChanged(true)", "jumped(1,0,0,1)"}
            << QStringLiteral("0,0,0,1 [1,0,0,1]");
}

void tst_VellixPageNavigator::steps()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, action);
    QFETCH(QStringList, signalsEmitted);
    QFETCH(QString, history);

    VellixPageNavigator nav;
    for (const QString &step : std::as_const(setup))
        run(nav, step);

    // Created after the setup steps so that their signals stay out of the record.
    SignalRecorder rec(&nav, SignalRecorder::SkipQObjectSignals);
    for (const QString &step : std::as_const(action))
        run(nav, step);
    // Has to come before history(), whose walk emits signals that the recorder would add to its
    // list.
    QCOMPARE(formatted(rec), signalsEmitted);
    // The fetched variable history hides the member function, hence the explicit this.
    QCOMPARE(this->history(nav), history);
}

// Slots connected to the navigator's signals call it again.
void tst_VellixPageNavigator::reentrant_data()
{
    QTest::addColumn<QStringList>("setup");
    // Each string has the form "signal(args)>step;step" and must fire during the action, or the
    // row fails.
    QTest::addColumn<QStringList>("reactions");
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<QStringList>("signalsEmitted");
    QTest::addColumn<QString>("history");

    using L = QStringList;

    // The outer jump goes on with the history as the inner one left it.
    QTest::newRow("jump from a jump's page signal")
            << L() << L{"currentPageChanged(3)>jump:7,0,0,1"} << L{"jump:3,10,20,1.5"}
            << L{"currentZoomChanged(1.5)", "currentPageChanged(3)",
                 "currentZoomChanged(1)", "currentPageChanged(7)", "currentLocationChanged(0,0)",
                 "jumped(7,0,0,1)",
                 "currentLocationChanged(0,0)", "backAvailableChanged(true)", "jumped(7,0,0,1)"}
            << QStringLiteral("0,0,0,1 3,10,20,1.5 [7,0,0,1]");
    // jumped is the outer call's last signal, so nothing of it is left to emit afterwards and the
    // result reads like two jumps in a row.
    QTest::newRow("jump from a jump's jumped")
            << L() << L{"jumped(3,10,20,1.5)>jump:7,0,0,1"} << L{"jump:3,10,20,1.5"}
            << L{"currentZoomChanged(1.5)", "currentPageChanged(3)", "currentLocationChanged(10,20)",
                 "backAvailableChanged(true)", "jumped(3,10,20,1.5)",
                 "currentZoomChanged(1)", "currentPageChanged(7)", "currentLocationChanged(0,0)",
                 "jumped(7,0,0,1)"}
            << QStringLiteral("0,0,0,1 3,10,20,1.5 [7,0,0,1]");
    // The setup leaves pages 0, 1, 2 with index 1. The outer jump makes them 0, 1, 5; the slot
    // goes back twice to index 0 and jumps, which leaves 0, 6. The outer jump then resumes:
    // forward was available before it and is not now, so it reports false again, and its jumped
    // carries page 6.
    QTest::newRow("jump after back truncated in a jump's slot")
            << L{"jump:1,0,0,1", "jump:2,0,0,1", "back"}
            << L{"currentPageChanged(5)>back;back;jump:6,0,0,1"} << L{"jump:5,0,0,1"}
            << L{"currentPageChanged(5)",
                 "jumped(1,0,0,1)", "currentPageChanged(1)", "forwardAvailableChanged(true)",
                 "jumped(0,0,0,1)", "currentPageChanged(0)", "backAvailableChanged(false)",
                 "currentPageChanged(6)", "backAvailableChanged(true)",
                 "forwardAvailableChanged(false)", "jumped(6,0,0,1)",
                 "forwardAvailableChanged(false)", "jumped(6,0,0,1)"}
            << QStringLiteral("0,0,0,1 [6,0,0,1]");

    // While back() or forward() report their move, a jump only reports.
    QTest::newRow("jump from back's jumped")
            << L{"jump:3,10,20,1.5"} << L{"jumped(0,0,0,1)>jump:7,0,0,1"} << L{"back"}
            << L{"jumped(0,0,0,1)", "currentPageChanged(0)",
                 "currentZoomChanged(1)", "currentPageChanged(0)", "currentLocationChanged(0,0)",
                 "backAvailableChanged(false)", "forwardAvailableChanged(true)"}
            << QStringLiteral("[0,0,0,1] 3,10,20,1.5");
    // The nested jump to page 7 stores nothing and emits zoom, page and location of the entry that
    // forward() has reached, changed or not. forward() then finishes with its own remaining
    // signals, so the location appears twice.
    QTest::newRow("jump from forward's page signal")
            << L{"jump:3,10,20,1.5", "back"} << L{"currentPageChanged(3)>jump:7,0,0,1"}
            << L{"forward"}
            << L{"jumped(3,10,20,1.5)", "currentZoomChanged(1.5)", "currentPageChanged(3)",
                 "currentZoomChanged(1.5)", "currentPageChanged(3)", "currentLocationChanged(10,20)",
                 "currentLocationChanged(10,20)", "backAvailableChanged(true)",
                 "forwardAvailableChanged(false)"}
            << QStringLiteral("0,0,0,1 [3,10,20,1.5]");
    // Unlike a jump, an update does write during a move. back() reads the values afresh afterwards
    // and therefore reports page 4, not the page 0 that its jumped announced.
    QTest::newRow("update from back's jumped")
            << L{"jump:3,10,20,1.5"} << L{"jumped(0,0,0,1)>update:4,0,0,1"} << L{"back"}
            << L{"jumped(0,0,0,1)", "currentPageChanged(4)",
                 "currentZoomChanged(1)", "currentPageChanged(4)", "currentLocationChanged(0,0)",
                 "backAvailableChanged(false)", "forwardAvailableChanged(true)"}
            << QStringLiteral("[4,0,0,1] 3,10,20,1.5");
    // A nested move must not end the outer one's reporting state.
    QTest::newRow("forward and jump from back's jumped")
            << L{"jump:3,0,0,1", "jump:5,0,0,1"} << L{"jumped(3,0,0,1)>forward;jump:7,0,0,1"}
            << L{"back"}
            << L{"jumped(3,0,0,1)",
                 "jumped(5,0,0,1)", "currentPageChanged(5)", "forwardAvailableChanged(false)",
                 "currentPageChanged(5)",
                 "currentPageChanged(5)", "forwardAvailableChanged(true)"}
            << QStringLiteral("0,0,0,1 3,0,0,1 [5,0,0,1]");
    // After the nested clear the outer jump reports the state it finds: location 0,0 instead of
    // 4,4. Back was available before the jump and is not any more, so false is emitted a second
    // time, and jumped names the first place.
    QTest::newRow("clear from a jump's page signal")
            << L{"jump:1,0,0,1"} << L{"currentPageChanged(3)>clear"} << L{"jump:3,4,4,1"}
            << L{"currentPageChanged(3)",
                 "currentPageChanged(0)", "currentLocationChanged(0,0)", "backAvailableChanged(false)",
                 "currentLocationChanged(0,0)", "backAvailableChanged(false)", "jumped(0,0,0,1)"}
            << QStringLiteral("[0,0,0,1]");
}

void tst_VellixPageNavigator::reentrant()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, reactions);
    QFETCH(QStringList, action);
    QFETCH(QStringList, signalsEmitted);
    QFETCH(QString, history);

    VellixPageNavigator nav;
    for (const QString &step : std::as_const(setup))
        run(nav, step);

    // Connected after the recorder, so each emission is recorded before its reaction runs.
    SignalRecorder rec(&nav, SignalRecorder::SkipQObjectSignals);
    // The lambda refers to nav, which is declared earlier and so outlives the reactor.
    auto reactor = std::make_unique<Reactor>(&nav, reactions,
                                             [&nav](const QString &step) { run(nav, step); });
    for (const QString &step : std::as_const(action))
        run(nav, step);
    // An unfired reaction means that the row did not test the nested call it describes.
    QCOMPARE(reactor->unfired(), QStringList());
    // Cuts the reactor's connections before history() starts moving the navigator.
    reactor.reset();

    QCOMPARE(formatted(rec), signalsEmitted);
    QCOMPARE(this->history(nav), history);
}

// Values handed out, or handed in, keep their place whatever the navigator does next.
void tst_VellixPageNavigator::linksKeepTheirValues()
{
    VellixPageNavigator nav;
    VellixLink fromSignal;
    connect(&nav, &VellixPageNavigator::jumped, this,
            [&fromSignal](const VellixLink &current) { fromSignal = current; });

    const VellixLink given = makeLink(3, QPointF(10, 20), 1.5);
    nav.jump(given);
    // Taken before the update, so it would show the new values if the navigator changed data that
    // a handed-out link still shares.
    const VellixLink before = nav.currentLink();
    // Changes the entry without emitting jumped, so fromSignal is not assigned again and must
    // still hold what the jump delivered.
    nav.update(4, QPointF(1, 2), 3);

    QCOMPARE(formatLink(nav.currentLink()), QStringLiteral("4,1,2,3"));
    QCOMPARE(formatLink(before), QStringLiteral("3,10,20,1.5"));
    QCOMPARE(formatLink(fromSignal), QStringLiteral("3,10,20,1.5"));
    QCOMPARE(formatLink(given), QStringLiteral("3,10,20,1.5"));

    // Updated again while nobody else holds the entry, and once more after that.
    const VellixLink second = nav.currentLink();
    nav.update(5, QPointF(), 1);
    QCOMPARE(formatLink(second), QStringLiteral("4,1,2,3"));
    QCOMPARE(formatLink(nav.currentLink()), QStringLiteral("5,0,0,1"));

    // Links outlive the navigator.
    auto owned = std::make_unique<VellixPageNavigator>();
    owned->jump(6, QPointF(7, 8), 2);
    const VellixLink last = owned->currentLink();
    // The link is read after this, so it must not depend on data that goes away with the
    // navigator.
    owned.reset();
    QCOMPARE(formatLink(last), QStringLiteral("6,7,8,2"));
}

void tst_VellixPageNavigator::wholeLinkIsStored()
{
    // The expected location 30,40 is the top left corner of the first rectangle; the second one,
    // at 5,52, plays no part in it.
    VellixLink hit(2, QList<QRectF>{QRectF(30, 40, 50, 10), QRectF(5, 52, 20, 10)},
                   QStringLiteral("before "), QStringLiteral(" after"));
    VellixPageNavigator nav;
    nav.jump(hit);

    const VellixLink current = nav.currentLink();
    QCOMPARE(current.page(), 2);
    QCOMPARE(current.location(), QPointF(30, 40));
    // A link's zoom 0 is stored as it is, where a jump by values would have put the current 1 in
    // its place.
    QCOMPARE(current.zoom(), 0.0);
    QCOMPARE(current.rectangles(), hit.rectangles());
    QCOMPARE(current.contextBefore(), QStringLiteral("before "));
    QCOMPARE(current.contextAfter(), QStringLiteral(" after"));
    QCOMPARE(nav.currentZoom(), 0.0);

    // The URL is set on the private object before it is wrapped in a link. Page -1 has to come
    // through unchanged as well, so the navigator must not clamp or refuse a negative page.
    auto *d = new VellixLinkPrivate(-1, QPointF(), 1);
    d->url = QUrl(QStringLiteral("https://example.com/"));
    nav.jump(VellixLink(d));
    QCOMPARE(nav.currentLink().url(), QUrl(QStringLiteral("https://example.com/")));
    QCOMPARE(nav.currentPage(), -1);

    // Back to the hit: the entry still holds all of it.
    nav.back();
    // The entries are the first place, the hit and the URL link, so one step back from index 2
    // lands on the hit.
    QCOMPARE(nav.currentLink().contextBefore(), QStringLiteral("before "));
    QCOMPARE(nav.currentLink().rectangles().size(), 2);
}

void tst_VellixPageNavigator::debugMessages_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");

    using L = QStringList;
    // The message shows the zoom in effect, 1, rather than the requested 0. The history part lists
    // page numbers alone: 0, 1 and the new 3.
    QTest::newRow("jump") << L{"jump:1,0,0,1"} << QStringLiteral("jump:3,10,20,0")
                          << QStringLiteral("push: index 2 page 3 @ QPointF(10,20) zoom 1 -> history \"0,1,3\"");
    // For a link the whole link is printed, and its zoom remains 0.
    QTest::newRow("link") << L() << QStringLiteral("link:3,10,20,0")
                          << QStringLiteral("push: index 1 VellixLink(page=3 location=QPointF(10,20) zoom=0 "
                                            "contextBefore=\"\" contextAfter=\"\" rects=QList()) "
                                            "-> history \"0,3\"");
    // Logged with the entry already overwritten: page 2 stands in the history where page 1 was.
    QTest::newRow("update") << L{"jump:1,0,0,1"} << QStringLiteral("update:2,1.5,1,2")
                            << QStringLiteral("update: index 1 page 2 @ QPointF(1.5,1) zoom 2 -> history \"0,2\"");
    // The index is the one arrived at, not the one left; a move prints no history.
    QTest::newRow("back") << L{"jump:3,10,20,1.5"} << QStringLiteral("back")
                          << QStringLiteral("back: index 0 page 0 @ QPointF(0,0) zoom 1");
    QTest::newRow("forward") << L{"jump:3,10,20,1.5", "back"} << QStringLiteral("forward")
                             << QStringLiteral("forward: index 1 page 3 @ QPointF(10,20) zoom 1.5");
}

void tst_VellixPageNavigator::debugMessages()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, step);
    QFETCH(QString, message);

    VellixPageNavigator nav;
    for (const QString &s : std::as_const(setup))
        run(nav, s);

    // Switched on after the setup steps, so that the step under test is the one to log.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.pagenavigator.debug=true"));
    // Must precede the step. Despite its name it also sets an expectation: Qt Test fails the
    // function if the message does not arrive, and the text has to match exactly.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    run(nav, step);
    // Filter rules apply to the whole process, so the one set above is replaced before other tests
    // run.
    QLoggingCategory::setFilterRules(QString());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include that follows is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(tst_VellixPageNavigator)

#include "tst_vellixpagenavigator.moc"
