// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "quicktesthelpers.h"
#include "signalrecorder.h"

#include <vellixquickselection_p.h>

#include <QtCore/qloggingcategory.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qevent.h>
#include <QtGui/qfont.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qinputmethod.h>
#include <QtGui/qkeysequence.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlexpression.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qtest.h>

#include <atomic>

using Polygons = QList<QPolygonF>;

namespace {

// "alpha beta gamma delta": alpha 0-4, beta 6-9, gamma 11-15, delta 17-21.
const QString firstPageText = QStringLiteral("alpha beta gamma delta");
// The factor from page points to item units. It has to equal the renderScale in the scene below,
// since the tests multiply and divide by it instead of asking the item.
constexpr qreal scale = 2;

// Two documents let a test swap the one being read, while charRect measures in doc whichever
// document sel shows. The 300 by 200 size of sel comes back as the clip rectangle in the input
// method's answers, so a change here needs one there too.
const QByteArray selectionQml = R"(
import QtQuick
import Vellix.Quick
Item {
    id: root
    width: 800; height: 600
    PdfDocument { id: doc; objectName: "doc"; source: "selection-words.pdf" }
    PdfDocument { id: other; objectName: "other"; source: "selection-other.pdf" }
    PdfSelection {
        id: sel; objectName: "sel"
        document: doc; renderScale: 2
        width: 300; height: 200
    }
    // A run of characters as the core document sees it, in page points.
    function charRect(page, start, length) {
        return doc.getSelectionAtIndex(page, start, length).boundingRectangle
    }
}
)";

// Keeps the recorded order, so callers can compare whole lists and thereby check that nothing else
// was emitted. Signals about object names and children are dropped because they say nothing about
// the selection.
QStringList namesOf(const SignalRecorder &recorder)
{
    QStringList names;
    const QStringList all = recorder.names();
    for (const QString &name : all) {
        if (!name.startsWith(QLatin1String("objectName")) && !name.contains(QLatin1String("child")))
            names.append(name);
    }
    return names;
}

// The key event that the platform's bindings give a standard key.
void sendReleased(QObject *item, QKeySequence::StandardKey key)
{
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but the
    // caller carries on with no event sent.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    QVERIFY(!bindings.isEmpty());
    // The first binding's first key combination is enough, as the item has to recognise the
    // standard key by any of its bindings. No press is sent: the tests rely on the item acting on
    // the release.
    const QKeyCombination combination = bindings.constFirst()[0];
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(item, &release);
}

// Places the selection by character index with no geometry involved. Start 6 and length 4 select
// "beta", with the anchor at 6 and the cursor at 6 + 4 = 10. The preedit text is empty, so the
// attribute is all the event carries.
void sendImSelection(QObject *item, int start, int length)
{
    QInputMethodEvent event(QString(), { { QInputMethodEvent::Selection, start, length, QVariant() } });
    QCoreApplication::sendEvent(item, &event);
}

// Counts the hit tests of input-method cursor queries.
std::atomic<int> hitTests { 0 };
// Filled with what qInstallMessageHandler returns, so that countHitTests can pass messages on and
// the test can put the handler back.
QtMessageHandler previousHandler = nullptr;
// Has to be a plain function, as a message handler carries no state of its own; hence the counter
// and the earlier handler live at namespace scope. The counter is atomic because Qt may call a
// handler from several threads at once.
void countHitTests(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "vellix.im") == 0) {
        if (message.startsWith(QLatin1String("ImCursorPosition hit testing")))
            ++hitTests;
        // Messages of this category stop here, counted or not, which keeps the debug output that
        // the test switches on out of the log.
        return;
    }
    // Everything else still reaches Qt Test's handler, so warnings are reported as usual while the
    // counter is installed.
    previousHandler(type, context, message);
}

} // namespace

// PdfSelection made in QML: selections between points, select all, the
// input method's queries and events, word moves from the keyboard and the clipboard.
class tst_QuickSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test knows these three by name: initTestCase runs once before the tests, while init and
    // cleanup run around each test and, for a test with data, around each row.
    void initTestCase();
    void init();
    void cleanup();
    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row.
    void selectByPoints_data();
    void selectByPoints();
    void holdAndPage();
    void renderScale_data();
    void renderScale();
    void zeroRenderScale();
    void selectAll();
    void clear();
    void inputMethodQueries_data();
    void inputMethodQueries();
    void inputMethodGeometry();
    void cursorPositionQuery();
    void inputMethodSelection();
    void wordMoves_data();
    void wordMoves();
    void indexesFollowSelection_data();
    void indexesFollowSelection();
    void pageTextFollowsDocument_data();
    void pageTextFollowsDocument();
    void clipboard();
    void detach_data();
    void detach();

private:
    QPointF itemPoint(int start, int length, qreal dx) const;

    // Members are destroyed in reverse order, so a scene that is still alive goes before the
    // window that shows it and the engine that made it. Keep the engine first.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    // Not owned: it points into the tree under m_root and is valid between init and cleanup.
    VellixQuickSelection *m_sel = nullptr;
};

// The engine and the window are shared by all tests, while the scene is made anew in init.
void tst_QuickSelection::initTestCase()
{
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
    m_window.reset(new QQuickWindow);
    m_window->resize(800, 600);
    m_window->show();
    m_window->requestActivate();
    // The window must be active before a test starts, because an item in an inactive window does
    // not become the application's focus object, and init checks for that.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Builds a fresh scene per row, so a held selection, a scale of 0 or a deleted document from one
// row cannot reach the next.
void tst_QuickSelection::init()
{
    QString errors;
    m_root = createQml(*m_engine, selectionQml, &errors);
    QVERIFY2(m_root, qPrintable(errors));
    m_sel = m_root->findChild<VellixQuickSelection *>(QStringLiteral("sel"));
    QVERIFY(m_sel);
    // In a window and focused, so that the platform's input method asks it.
    qobject_cast<QQuickItem *>(m_root.get())->setParentItem(m_window->contentItem());
    m_sel->forceActiveFocus();
    // QInputMethod::queryFocusObject asks whatever object has the focus. Without this check, a
    // lost focus would show up later as puzzling answers to queries.
    QCOMPARE(QGuiApplication::focusObject(), m_sel);
}

void tst_QuickSelection::cleanup()
{
    // Cleared before the scene goes, since deleting the root deletes the item it points to.
    m_sel = nullptr;
    m_root.reset();
}

// A point in item units on the run of characters, dx points from its left edge,
// half-way down.
QPointF tst_QuickSelection::itemPoint(int start, int length, qreal dx) const
{
    // Asks the document for the position rather than fixing coordinates, so the tests do not
    // depend on where the page puts its text. The page is always the first, index 0.
    const QRectF rect = evaluate(m_root.get(), QStringLiteral("charRect(0, %1, %2)").arg(start).arg(length))
                                .toRectF();
    // dx is added before scaling, so it counts in page points: with a left edge at 50 and dx of 1,
    // x becomes (50 + 1) * 2 = 102.
    return QPointF(rect.left() + dx, rect.center().y()) * scale;
}

void tst_QuickSelection::selectByPoints_data()
{
    QTest::addColumn<int>("fromChar");
    QTest::addColumn<int>("toChar");
    QTest::addColumn<QString>("text");

    // Both points on the left part of a character: the later one is not selected.
    QTest::newRow("forwards") << 6 << 17 << "beta gamma ";
    // The order of the points does not matter. Both rows select characters 6 to 16, which is "beta
    // gamma " with its trailing space, 11 characters.
    QTest::newRow("backwards") << 17 << 6 << "beta gamma ";
    QTest::newRow("one word") << 0 << 6 << "alpha ";
    // Start and end fall on the same index, so the range is empty.
    QTest::newRow("same character") << 11 << 11 << QString();
}

void tst_QuickSelection::selectByPoints()
{
    QFETCH(int, fromChar);
    QFETCH(int, toChar);
    QFETCH(QString, text);

    // One point in from the left edge is still the left part of the character, so the hit resolves
    // to the character's own index and not to the one after it.
    const QPointF from = itemPoint(fromChar, 1, 1);
    const QPointF to = itemPoint(toChar, 1, 1);
    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    m_sel->setProperty("from", from);
    m_sel->setProperty("to", to);

    QCOMPARE(m_sel->property("text").toString(), text);
    const Polygons geometry = m_sel->property("geometry").value<Polygons>();
    // Text and geometry go together: either both are empty or neither is.
    QCOMPARE(geometry.isEmpty(), text.isEmpty());
    QStringList expected = { QStringLiteral("fromChanged"), QStringLiteral("toChanged") };
    // In the "same character" row the text was empty before and stays so, hence the two signals
    // about the result must be missing from the exact list.
    if (!text.isEmpty())
        expected << QStringLiteral("textChanged") << QStringLiteral("selectedAreaChanged");
    QCOMPARE(namesOf(recorder), expected);
    // A drag changes what is shown, not where the ends are.
    QCOMPARE(m_sel->from(), from);
    QCOMPARE(m_sel->to(), to);

    if (!text.isEmpty()) {
        // The area covers both ends, in page points.
        QRectF bounds;
        for (const QPolygonF &polygon : geometry)
            bounds = bounds.isNull() ? polygon.boundingRect() : bounds.united(polygon.boundingRect());
        // The geometry is in page points but the ends are in item units, so the point is divided
        // by the scale. Taking the smaller x finds the left end for the backwards row too.
        QVERIFY(bounds.contains(QPointF(qMin(from.x(), to.x()), from.y()) / scale));
        // The same point again, within the framework's fuzziness, changes nothing.
        recorder.clear();
        m_sel->setProperty("from", from + QPointF(1e-13, 0));
        QCOMPARE(namesOf(recorder), QStringList());
    }
}

void tst_QuickSelection::holdAndPage()
{
    const QPointF from = itemPoint(6, 1, 1);
    const QPointF to = itemPoint(17, 1, 1);
    m_sel->setProperty("from", from);
    m_sel->setProperty("to", to);
    QCOMPARE(m_sel->text(), QStringLiteral("beta gamma "));

    m_sel->setProperty("hold", true);
    // Made after hold is set, so that a signal about hold itself does not end up in the list
    // expected to be empty.
    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    m_sel->setProperty("from", itemPoint(0, 1, 1));
    m_sel->setProperty("to", itemPoint(21, 1, 1));
    // While held, writes to from and to are dropped altogether: no signal, no stored value and no
    // new selection.
    QCOMPARE(namesOf(recorder), QStringList());
    QCOMPARE(m_sel->from(), from);
    QCOMPARE(m_sel->text(), QStringLiteral("beta gamma "));

    // Another page: the points go back to the origin even while held.
    m_sel->setProperty("page", 1);
    // Points on the old page mean nothing on the new one, so the page change overrides hold. The
    // flag itself survives, as the last check shows.
    QCOMPARE(m_sel->from(), QPointF());
    QCOMPARE(m_sel->to(), QPointF());
    QCOMPARE(m_sel->text(), QString());
    QCOMPARE(m_sel->property("hold").toBool(), true);
}

void tst_QuickSelection::renderScale_data()
{
    QTest::addColumn<qreal>("value");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<qreal>("stored");

    QTest::newRow("larger") << 4.0 << true << 4.0;
    // A negative scale is accepted and stored as given; just zero and non-finite values are
    // handled specially, in zeroRenderScale.
    QTest::newRow("negative") << -2.0 << true << -2.0;
    // By qFuzzyCompare's measure these are equal: the difference of 1e-13 times 1e12 is 0.1, well
    // below 2. No change signal may follow.
    QTest::newRow("fuzzy-equal") << 2.0 + 1e-13 << false << 2.0;
    QTest::newRow("same") << 2.0 << false << 2.0;
}

void tst_QuickSelection::renderScale()
{
    QFETCH(qreal, value);
    QFETCH(bool, changed);
    QFETCH(qreal, stored);

    // A selection in item units at scale 2; the same item points at another scale
    // are other page points.
    m_sel->setProperty("from", itemPoint(6, 1, 1));
    m_sel->setProperty("to", itemPoint(17, 1, 1));
    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    // Seventeen significant digits carry a double through text unharmed. With the default six,
    // 2.0000000000001 would be written as 2 and the fuzzy row would test the same thing as the
    // "same" row.
    evaluate(m_root.get(), QStringLiteral("sel.renderScale = %1").arg(value, 0, 'g', 17));
    QCOMPARE(m_sel->renderScale(), stored);
    // Looks for one name instead of comparing the list, because a real change also alters the
    // selection and brings further signals with it.
    QCOMPARE(namesOf(recorder).contains(QLatin1String("renderScaleChanged")), changed);
    if (!changed)
        QCOMPARE(m_sel->text(), QStringLiteral("beta gamma "));
    else
        QVERIFY(m_sel->text() != QLatin1String("beta gamma "));
}

void tst_QuickSelection::zeroRenderScale()
{
    const QPointF from = itemPoint(6, 1, 1);
    const QPointF to = itemPoint(17, 1, 1);
    m_sel->setProperty("from", from);
    m_sel->setProperty("to", to);
    QCOMPARE(m_sel->text(), QStringLiteral("beta gamma "));

    // A view that does not know its page size yet: nothing is selected, and that is
    // said once.
    QTest::ignoreMessage(QtWarningMsg, "PdfSelection.renderScale cannot be set to 0.");
    // ignoreMessage has to be set up before this assignment, and it fails the test if the warning
    // never comes, so it both allows and demands the message.
    evaluate(m_root.get(), QStringLiteral("sel.renderScale = 0"));
    QCOMPARE(m_sel->renderScale(), 0.0);
    QCOMPARE(m_sel->text(), QString());
    QVERIFY(m_sel->geometry().isEmpty());

    // From here on a warning that mentions renderScale fails the test. That is how "said once" is
    // checked: the scale becomes 1e-13, 2, 0 and then non-finite values without a second warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("renderScale")));
    // Not exactly zero, but null by Qt's fuzzy measure, so it has to behave like 0. Dividing by it
    // would throw the points far off the page.
    evaluate(m_root.get(), QStringLiteral("sel.renderScale = 1e-13"));
    // itemPoint uses the constant scale of 2 and not the item's current one, so it still yields an
    // ordinary point here.
    m_sel->setProperty("to", itemPoint(21, 1, 1));
    QCOMPARE(m_sel->text(), QString());
    // No point maps to the page: the cursor query hit-tests nothing.
    const QVariant cursor = QGuiApplication::inputMethod()->queryFocusObject(Qt::ImCursorPosition, from);
    QCOMPARE(cursor.toInt(), -1);

    // Known again: the points select again.
    evaluate(m_root.get(), QStringLiteral("sel.renderScale = 2"));
    // The point was last set at character 21, so going back to 17 is a real change and makes the
    // item select again at the restored scale.
    m_sel->setProperty("to", to);
    QCOMPARE(m_sel->text(), QStringLiteral("beta gamma "));
    evaluate(m_root.get(), QStringLiteral("sel.renderScale = 0"));
    QCOMPARE(m_sel->text(), QString());

    // What a view computes from a page size of 0: nothing is selected, and no
    // point is divided by it.
    for (const char *scale : { "NaN", "Infinity", "-Infinity" }) {
        // Back to a usable scale first, so each value is tried as a change from a finite one and
        // not from the value before it.
        evaluate(m_root.get(), QStringLiteral("sel.renderScale = 2"));
        evaluate(m_root.get(), QStringLiteral("sel.renderScale = ") + QLatin1String(scale));
        m_sel->setProperty("to", itemPoint(21, 1, 1));
        QVERIFY2(m_sel->text().isEmpty(), scale);
        QCOMPARE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImCursorPosition, from).toInt(), -1);
    }
}

void tst_QuickSelection::selectAll()
{
    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    // Called by name, which works just for methods known to the meta-object; a method that lost
    // its invokable mark makes this return false.
    QVERIFY(QMetaObject::invokeMethod(m_sel, "selectAll"));
    QCOMPARE(m_sel->text(), firstPageText);
    // The list has no fromChanged, although from does move to the start of the line, as checked
    // further down. Code that follows from and to through their signals is not told of a selection
    // made this way.
    QCOMPARE(namesOf(recorder), QStringList({ QStringLiteral("textChanged"),
                                               QStringLiteral("selectedAreaChanged") }));
    QInputMethod *im = QGuiApplication::inputMethod();
    QCOMPARE(im->queryFocusObject(Qt::ImAnchorPosition, QVariant()).toInt(), 0);
    // The cursor is a position between characters, so at the end it equals the length, 22, one
    // more than the last index.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, QVariant()).toInt(), int(firstPageText.size()));
    QCOMPARE(im->queryFocusObject(Qt::ImCurrentSelection, QVariant()).toString(), firstPageText);
    const QRectF line = evaluate(m_root.get(), QStringLiteral("charRect(0, 0, 22)")).toRectF();
    QCOMPARE(m_sel->from(), line.topLeft() * scale);

    // A page without text selects nothing.
    m_sel->setProperty("page", 1);
    evaluate(m_root.get(), QStringLiteral("sel.selectAll()"));
    QCOMPARE(m_sel->text(), QStringLiteral("second page words"));
}

void tst_QuickSelection::clear()
{
    // Told even when nothing was selected.
    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    evaluate(m_root.get(), QStringLiteral("sel.clear()"));
    const QStringList cleared = { QStringLiteral("fromChanged"), QStringLiteral("toChanged"),
                                  QStringLiteral("textChanged"), QStringLiteral("selectedAreaChanged") };
    // The same four signals in the same order, whether or not there was something to clear. A
    // receiver cannot take them as proof that a value differs.
    QCOMPARE(namesOf(recorder), cleared);

    sendImSelection(m_sel, 6, 4);
    QCOMPARE(m_sel->text(), QStringLiteral("beta"));
    recorder.clear();
    evaluate(m_root.get(), QStringLiteral("sel.clear()"));
    QCOMPARE(namesOf(recorder), cleared);
    QCOMPARE(m_sel->text(), QString());
    QVERIFY(m_sel->geometry().isEmpty());
    QInputMethod *im = QGuiApplication::inputMethod();
    // -1 stands for no cursor and no anchor, as distinct from 0, which is a position before the
    // first character.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, QVariant()).toInt(), -1);
    QCOMPARE(im->queryFocusObject(Qt::ImAnchorPosition, QVariant()).toInt(), -1);
    // Without a cursor the rectangle keeps its width of 1 but has no height and lies at the item's
    // origin.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorRectangle, QVariant()).toRectF(), QRectF(0, 0, 1, 0));
    // Clearing drops the selection and leaves the view's settings alone.
    QCOMPARE(m_sel->renderScale(), scale);
}

void tst_QuickSelection::inputMethodQueries_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("query");
    QTest::addColumn<QVariant>("answer");

    // Puts the selection state into the row name, because the same query appears once with a
    // selection and once without.
    const auto add = [](const char *name, bool selected, Qt::InputMethodQuery query, const QVariant &answer) {
        QTest::addRow("%s, %s", selected ? "beta selected" : "nothing selected", name)
                << selected << int(query) << answer;
    };
    // These answers depend on the page or the item and not on the selection, so they must be the
    // same in both states.
    for (bool selected : { false, true }) {
        add("enabled", selected, Qt::ImEnabled, true);
        add("read-only", selected, Qt::ImReadOnly, true);
        add("hints", selected, Qt::ImHints, 1088u);
        add("surrounding text", selected, Qt::ImSurroundingText, firstPageText);
        add("clip rectangle", selected, Qt::ImInputItemClipRectangle, QRectF(0, 0, 300, 200));
        // A query the item does not handle gives an invalid QVariant, not an empty string or a
        // zero.
        add("other query", selected, Qt::ImPreferredLanguage, QVariant());
        add("maximum text length", selected, Qt::ImMaximumTextLength, QVariant());
    }
    add("cursor", false, Qt::ImCursorPosition, -1);
    add("absolute position", false, Qt::ImAbsolutePosition, -1);
    add("anchor", false, Qt::ImAnchorPosition, -1);
    add("selection", false, Qt::ImCurrentSelection, QString());
    // Without a cursor, the text on each side of it is the whole page.
    add("text before cursor", false, Qt::ImTextBeforeCursor, firstPageText);
    add("text after cursor", false, Qt::ImTextAfterCursor, firstPageText);

    // From sendImSelection(6, 4): anchor 6 and cursor 6 + 4 = 10. The text splits at the cursor,
    // so the part before it is the first 10 characters, "alpha beta", and the part after begins
    // with the space.
    add("cursor", true, Qt::ImCursorPosition, 10);
    add("absolute position", true, Qt::ImAbsolutePosition, 10);
    add("anchor", true, Qt::ImAnchorPosition, 6);
    add("selection", true, Qt::ImCurrentSelection, QStringLiteral("beta"));
    add("text before cursor", true, Qt::ImTextBeforeCursor, QStringLiteral("alpha beta"));
    add("text after cursor", true, Qt::ImTextAfterCursor, QStringLiteral(" gamma delta"));
}

void tst_QuickSelection::inputMethodQueries()
{
    QFETCH(bool, selected);
    QFETCH(int, query);
    QFETCH(QVariant, answer);

    // Must come before the queries: the scene is new for the row and starts with nothing selected.
    if (selected)
        sendImSelection(m_sel, 6, 4);
    // As the platform's input method asks: the invokable, found by its signature.
    const QVariant byPlatform = QGuiApplication::inputMethod()->queryFocusObject(
            Qt::InputMethodQuery(query), QVariant());
    QCOMPARE(byPlatform, answer);
    // From QML, and through the item's own override.
    QCOMPARE(evaluate(m_root.get(), QStringLiteral("sel.inputMethodQuery(%1, null)").arg(query)), answer);
    QCOMPARE(m_sel->inputMethodQuery(Qt::InputMethodQuery(query)), answer);
}

void tst_QuickSelection::inputMethodGeometry()
{
    // Composite queries are not answered.
    for (Qt::InputMethodQuery query : { Qt::ImQueryInput, Qt::ImQueryAll }) {
        // Expected anew for each of the two queries, since ignoreMessage covers one occurrence per
        // call.
        QTest::ignoreMessage(QtWarningMsg, "unexpected composite query");
        QCOMPARE(m_sel->inputMethodQuery(query), QVariant());
    }

    sendImSelection(m_sel, 6, 4);
    const QRectF beta = evaluate(m_root.get(), QStringLiteral("charRect(0, 6, 4)")).toRectF();
    QInputMethod *im = QGuiApplication::inputMethod();
    // The ends of the selection, one unit wide and a line high, in item units.
    QCOMPARE(im->queryFocusObject(Qt::ImAnchorRectangle, QVariant()).toRectF(),
             QRectF(beta.topLeft() * scale, QSizeF(1, beta.height() * scale)));
    // The cursor sits at the right edge of the last selected character and the anchor at the left
    // edge of the first. Just the position and height are scaled; the width stays 1 in item units.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorRectangle, QVariant()).toRectF(),
             QRectF(beta.topRight() * scale, QSizeF(1, beta.height() * scale)));
    const QFont font = im->queryFocusObject(Qt::ImFont, QVariant()).value<QFont>();
    // The point size is the line height in item units, so the font reported to the input method
    // grows with the render scale.
    QCOMPARE(font.pointSizeF(), beta.height() * scale);
    QCOMPARE(font.family(), QGuiApplication::font().family());
}

void tst_QuickSelection::cursorPositionQuery()
{
    sendImSelection(m_sel, 0, 5);
    QCOMPARE(m_sel->text(), QStringLiteral("alpha"));
    // The hit tests are seen through their debug messages alone. With the category off, none would
    // be emitted and the counter would stay at 0.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.im.debug=true"));
    hitTests = 0;
    previousHandler = qInstallMessageHandler(countHitTests);
    // Runs however the function is left, including the early return of a failing check, so later
    // tests do not inherit the counting handler or the filter rule.
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
    });

    // The input method drags the cursor handle to the left part of "g" of gamma.
    QInputMethod *im = QGuiApplication::inputMethod();
    const QPointF point = itemPoint(11, 1, 1);
    // A position query that carries a point moves the cursor as well as answering: the cursor
    // rectangle asked for below is already at the new index, 11.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, point).toInt(), 11);
    QCOMPARE(hitTests.load(), 1);
    const QRectF g = evaluate(m_root.get(), QStringLiteral("charRect(0, 11, 1)")).toRectF();
    const QRectF cursor = im->queryFocusObject(Qt::ImCursorRectangle, QVariant()).toRectF();
    QCOMPARE(cursor.height(), g.height() * scale);
    // At the character's origin, which lies within its side bearing of the box.
    QVERIFY2(qAbs(cursor.left() / scale - g.left()) <= 2, qPrintable(QString::number(cursor.left())));
    // The same point again: answered without hit-testing again.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, point).toInt(), 11);
    // Still 1, so the item remembers the last point and its result. An input method may repeat a
    // query often, and a hit test per repeat is what this avoids.
    QCOMPARE(hitTests.load(), 1);
    // The right part of the last "a" of gamma: the cursor goes behind it.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, itemPoint(15, 1, g.width() * 0.9)).toInt(), 16);
    // A different point costs one more hit test, bringing the count to 2. The hit is in the right
    // part of character 15, so the cursor position is 15 + 1 = 16.
    QCOMPARE(hitTests.load(), 2);
    // Only the indexes moved; the text follows the next selection event.
    QCOMPARE(m_sel->text(), QStringLiteral("alpha"));
    // Dragging the cursor handle leaves the other end alone.
    QCOMPARE(im->queryFocusObject(Qt::ImAnchorPosition, QVariant()).toInt(), 0);
}

void tst_QuickSelection::inputMethodSelection()
{
    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    // A cursor attribute alone selects nothing.
    QInputMethodEvent cursorOnly(QString(), { { QInputMethodEvent::Cursor, 3, 1, QVariant() } });
    // The event must be accepted without touching the selection: the attribute's 3 and 1 are not
    // to be read as a start and a length.
    QCoreApplication::sendEvent(m_sel, &cursorOnly);
    QCOMPARE(namesOf(recorder), QStringList());

    sendImSelection(m_sel, 6, 4);
    QCOMPARE(m_sel->text(), QStringLiteral("beta"));
    QCOMPARE(m_sel->geometry().size(), 1);
    QCOMPARE(namesOf(recorder), QStringList({ QStringLiteral("textChanged"),
                                               QStringLiteral("selectedAreaChanged") }));
    const QRectF beta = evaluate(m_root.get(), QStringLiteral("charRect(0, 6, 4)")).toRectF();
    // Compared without scaling, as the geometry is in page points, while from and to in the next
    // checks are in item units.
    QCOMPARE(m_sel->geometry().constFirst().boundingRect(), beta);
    QCOMPARE(m_sel->from(), beta.topLeft() * scale);
    QCOMPARE(m_sel->to(), beta.topRight() * scale);

    // Past the end of the page's text: nothing.
    sendImSelection(m_sel, 40, 3);
    // Index 40 lies beyond the 22 characters of the page. The earlier "beta" is dropped and not
    // kept as the last good selection.
    QCOMPARE(m_sel->text(), QString());
}

void tst_QuickSelection::wordMoves_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("text");

    // Plain ints, because the table's key column is declared as int; wordMoves turns them back
    // into standard keys.
    const int selectNext = QKeySequence::SelectNextWord;
    const int moveNext = QKeySequence::MoveToNextWord;
    const int selectPrevious = QKeySequence::SelectPreviousWord;
    const int movePrevious = QKeySequence::MoveToPreviousWord;
    // Next-word keys move the cursor to the end of a word and leave the anchor. From 6 to 10, one
    // press takes the cursor to 16 and a second to 22, the end of the text, where further presses
    // have no effect.
    QTest::newRow("next word once") << 6 << 4 << selectNext << 1 << "beta gamma";
    QTest::newRow("next word twice") << 6 << 4 << selectNext << 2 << "beta gamma delta";
    QTest::newRow("next word past the end") << 6 << 4 << selectNext << 5 << "beta gamma delta";
    // The selection starts as "el", 18 to 20; the cursor goes to 22 and the start inside the word
    // is kept, which gives "elta".
    QTest::newRow("inside the last word") << 18 << 2 << selectNext << 1 << "elta";
    // The move keys extend the selection just as the select keys do: the cursor goes from 2 to 5
    // and then to 10, with the anchor at 0.
    QTest::newRow("move to next word twice") << 0 << 2 << moveNext << 2 << "alpha beta";
    // Previous-word keys move the anchor to the start of a word and leave the cursor at 16: from
    // 11 to 6, then to 0, where it stops.
    QTest::newRow("previous word once") << 11 << 5 << movePrevious << 1 << "beta gamma";
    QTest::newRow("previous word twice") << 11 << 5 << movePrevious << 2 << "alpha beta gamma";
    QTest::newRow("previous word past the start") << 11 << 5 << movePrevious << 4 << "alpha beta gamma";
    QTest::newRow("inside the first word") << 2 << 2 << movePrevious << 1 << "alph";
    // Starting inside "delta" at 19, the first press reaches the start of that word, 17, and the
    // second the start of "gamma", 11.
    QTest::newRow("select previous word twice") << 19 << 3 << selectPrevious << 2 << "gamma delta";
}

void tst_QuickSelection::wordMoves()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, text);

    sendImSelection(m_sel, start, length);
    // Confirms the starting selection, so a failure below points to the moves and not to the
    // setup.
    QCOMPARE(m_sel->text(), firstPageText.mid(start, length));
    for (int i = 0; i < presses; ++i)
        sendReleased(m_sel, QKeySequence::StandardKey(key));
    QCOMPARE(m_sel->text(), text);
    // The expected indexes are derived from the text, which works as long as its first occurrence
    // on the page is the one meant. Keep that in mind when adding a row with a short text.
    const int begin = int(firstPageText.indexOf(text));
    QInputMethod *im = QGuiApplication::inputMethod();
    QCOMPARE(im->queryFocusObject(Qt::ImAnchorPosition, QVariant()).toInt(), begin);
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, QVariant()).toInt(), begin + int(text.size()));
}

void tst_QuickSelection::indexesFollowSelection_data()
{
    // "drag A B" drags from character A to character B, "selectAll" selects the
    // page, anything else is QML run in the scene.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("cursor");
    // What one SelectNextWord makes of it.
    QTest::addColumn<QString>("extended");

    QTest::newRow("drag") << QStringList{ QStringLiteral("drag 6 17") } << 6 << 17
                          << "beta gamma delta";
    // A backwards drag still reports the lower index as anchor and the higher as cursor, so the
    // next-word move goes on from 17 to the end, 22.
    QTest::newRow("drag backwards") << QStringList{ QStringLiteral("drag 17 6") } << 6 << 17
                                    << "beta gamma delta";
    QTest::newRow("selectAll then drag")
            << QStringList{ QStringLiteral("selectAll"), QStringLiteral("drag 0 6") } << 0 << 6
            << "alpha beta";
    // An empty drag has to wipe the indexes 0 and 22 left by selectAll. With both at -1, a word
    // move has nowhere to start from and selects nothing.
    QTest::newRow("drag to nothing")
            << QStringList{ QStringLiteral("selectAll"), QStringLiteral("drag 11 11") } << -1 << -1
            << QString();
    QTest::newRow("page change")
            << QStringList{ QStringLiteral("selectAll"), QStringLiteral("sel.page = 1") } << -1 << -1
            << QString();
    QTest::newRow("document change")
            << QStringList{ QStringLiteral("selectAll"), QStringLiteral("sel.document = other") }
            << -1 << -1 << QString();
}

// The input method and the word moves answer for what is selected, not for an
// earlier selection or another page.
void tst_QuickSelection::indexesFollowSelection()
{
    QFETCH(QStringList, steps);
    QFETCH(int, anchor);
    QFETCH(int, cursor);
    QFETCH(QString, extended);

    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(QLatin1String("drag "))) {
            // Sections count from 0, so "drag 6 17" gives "drag", "6" and "17", and the character
            // numbers are sections 1 and 2.
            m_sel->setProperty("from", itemPoint(step.section(u' ', 1, 1).toInt(), 1, 1));
            m_sel->setProperty("to", itemPoint(step.section(u' ', 2, 2).toInt(), 1, 1));
        } else if (step == QLatin1String("selectAll")) {
            m_sel->selectAll();
        } else {
            evaluate(m_root.get(), step);
        }
    }
    QInputMethod *im = QGuiApplication::inputMethod();
    QCOMPARE(im->queryFocusObject(Qt::ImAnchorPosition, QVariant()).toInt(), anchor);
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, QVariant()).toInt(), cursor);
    // Asked after the steps, so the rows that change page or document compare with the text now
    // shown, not with firstPageText.
    const QString pageText = im->queryFocusObject(Qt::ImSurroundingText, QVariant()).toString();
    QCOMPARE(im->queryFocusObject(Qt::ImTextBeforeCursor, QVariant()).toString(),
             cursor < 0 ? pageText : pageText.left(cursor));

    sendReleased(m_sel, QKeySequence::SelectNextWord);
    QCOMPARE(m_sel->text(), extended);
}

void tst_QuickSelection::pageTextFollowsDocument_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("newText");

    // The text can change in three ways: the same document loads another source, the item gets
    // another document, or it turns the page. The first of them leaves sel's own properties
    // untouched.
    QTest::newRow("source") << "doc.source = \"selection-other.pdf\"" << "other file text";
    QTest::newRow("document") << "sel.document = other" << "other file text";
    QTest::newRow("page") << "sel.page = 1" << "second page words";
}

void tst_QuickSelection::pageTextFollowsDocument()
{
    QFETCH(QString, change);
    QFETCH(QString, newText);

    QInputMethod *im = QGuiApplication::inputMethod();
    // Asking before the change matters: the item has by then read the old text, so an answer kept
    // from before would be noticed afterwards.
    QCOMPARE(im->queryFocusObject(Qt::ImSurroundingText, QVariant()).toString(), firstPageText);
    sendImSelection(m_sel, 6, 4);
    QCOMPARE(m_sel->text(), QStringLiteral("beta"));

    evaluate(m_root.get(), change);
    QCOMPARE(im->queryFocusObject(Qt::ImSurroundingText, QVariant()).toString(), newText);
    // The ends of the selection are back at the origin, and nothing is selected.
    QCOMPARE(m_sel->from(), QPointF());
    QCOMPARE(m_sel->to(), QPointF());
    QCOMPARE(m_sel->text(), QString());

    // The word moves read the new text.
    sendImSelection(m_sel, 0, 2);
    sendReleased(m_sel, QKeySequence::SelectNextWord);
    sendReleased(m_sel, QKeySequence::SelectNextWord);
    // From a selection of two characters, the first press ends at the first word and the second at
    // the next, for example "other file".
    QCOMPARE(m_sel->text(), newText.section(u' ', 0, 1));
    // Splitting at spaces loses the one right after the cursor, so it is put back: with "other
    // file text" the expected rest is " text".
    QCOMPARE(im->queryFocusObject(Qt::ImTextAfterCursor, QVariant()).toString(),
             QLatin1Char(' ') + newText.section(u' ', 2));
}

void tst_QuickSelection::clipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known content to start from, so that an unwanted write by the selection would show.
    clipboard->setText(QStringLiteral("before"));
    sendImSelection(m_sel, 11, 5);
    // A new selection is not the clipboard's: only a copy is.
    QCOMPARE(clipboard->text(), QStringLiteral("before"));
    evaluate(m_root.get(), QStringLiteral("sel.copyToClipboard()"));
    QCOMPARE(clipboard->text(), QStringLiteral("gamma"));

    sendImSelection(m_sel, 0, 5);
    // The copy key takes the keyboard route to the same result as copyToClipboard above, with a
    // different word so the two cannot be confused.
    sendReleased(m_sel, QKeySequence::Copy);
    QCOMPARE(clipboard->text(), QStringLiteral("alpha"));
    // Where the platform has a selection buffer, a new selection lands there by
    // itself; offscreen has none, and nothing is written to it.
    if (!clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QString());
    else
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("alpha"));
}

void tst_QuickSelection::detach_data()
{
    QTest::addColumn<bool>("destroy");
    // A document can go in two ways: the property is set to null, or the object is deleted while
    // the item still refers to it. Both must end in the same state.
    QTest::newRow("null") << false;
    QTest::newRow("destroyed") << true;
}

void tst_QuickSelection::detach()
{
    QFETCH(bool, destroy);

    m_sel->setProperty("from", itemPoint(6, 1, 1));
    m_sel->setProperty("to", itemPoint(17, 1, 1));
    QCOMPARE(m_sel->text(), QStringLiteral("beta gamma "));

    SignalRecorder recorder(m_sel, SignalRecorder::SkipQObjectSignals);
    if (destroy)
        delete m_root->findChild<QObject *>(QStringLiteral("doc"));
    else
        evaluate(m_root.get(), QStringLiteral("sel.document = null"));
    // After the deletion the property reads as null too, and not as a dangling reference.
    QCOMPARE(evaluate(m_root.get(), QStringLiteral("sel.document === null")).toBool(), true);
    QCOMPARE(m_sel->text(), QString());
    QVERIFY(m_sel->geometry().isEmpty());
    // The change of document is announced first, before the signals about the emptied selection.
    // Using value(0) gives an empty string for an empty list, so a missing signal fails the
    // comparison instead of asserting.
    QCOMPARE(namesOf(recorder).value(0), QStringLiteral("documentChanged"));
    QVERIFY(namesOf(recorder).contains(QLatin1String("textChanged")));

    // Without a document nothing answers from the page.
    m_sel->setProperty("to", QPointF(300, 160));
    // Moving an end point without a document must neither select nor crash.
    QCOMPARE(m_sel->text(), QString());
    QInputMethod *im = QGuiApplication::inputMethod();
    QCOMPARE(im->queryFocusObject(Qt::ImSurroundingText, QVariant()).toString(), QString());
    // Calling the invokable from QML shows its bare answer, an invalid value, even for a query
    // that carries a point.
    QCOMPARE(evaluate(m_root.get(), QStringLiteral("sel.inputMethodQuery(Qt.ImCursorPosition, Qt.point(150, 150))")),
             QVariant());
    // The platform then asks the item's override, which has no cursor.
    QCOMPARE(im->queryFocusObject(Qt::ImCursorPosition, QPointF(150, 150)).toInt(), -1);
    evaluate(m_root.get(), QStringLiteral("sel.selectAll()"));
    QCOMPARE(m_sel->text(), QString());
    // The remaining ways to select, by key and by input method event, are tried as well; both have
    // to leave the text empty.
    sendReleased(m_sel, QKeySequence::SelectNextWord);
    sendImSelection(m_sel, 0, 4);
    QCOMPARE(m_sel->text(), QString());
}

// Supplies main with an application object and runs the private slots. The moc include after it is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_QuickSelection)
#include "tst_quickselection.moc"
