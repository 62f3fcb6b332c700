// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "quicktesthelpers.h"
#include "quickviewtesthelpers.h"

#include <vellixlink.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qscopeguard.h>
#include <QtGui/qcolor.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qpalette.h>
#include <QtGui/qpointingdevice.h>
#include <QtGui/qstylehints.h>
#include <QtQml/qqmlapplicationengine.h>
#include <QtQml/qqmlcontext.h>
#include <QtQml/private/qqmlcontextdata_p.h>
#include <QtQml/private/qv4executablecompilationunit_p.h>
#include <QtQuick/qquickitem.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <utility>

namespace {

// The Controls style this process runs with; CTest runs the test once per style.
QString controlsStyle()
{
    return qEnvironmentVariable("QT_QUICK_CONTROLS_STYLE");
}

// The accent that the CTest entries of the two accented styles set (Green).
QColor expectedAccent(const QString &style)
{
    if (style == QLatin1String("Material"))
        return QColor(0x4c, 0xaf, 0x50);
    if (style == QLatin1String("Universal"))
        return QColor(0x60, 0xa9, 0x17);
    // An invalid colour stands for "no accent": styleColors() tests isValid() to choose between
    // colours derived from an accent and the fixed ones.
    return QColor();
}

// The PdfStyle file that the engine's file selector should pick for that style.
QString expectedStyleFile(const QString &style)
{
    // The "+Material" or "+Universal" folder is the file selector's convention for a variant of
    // the plain file. The name is relative to the module's folder, so styleFile() can append it to
    // the module's URL.
    if (style == QLatin1String("Material") || style == QLatin1String("Universal"))
        return QStringLiteral("+%1/PdfStyle.qml").arg(style);
    return QStringLiteral("PdfStyle.qml");
}

// Colours are compared as "#AARRGGBB" text because QColor's own == also compares the colour model
// and the 16-bit components. An alpha of 0.5 and one of 0x80 are stored differently but both read
// "80" here.
QString argb(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// A PdfStyle as an application makes one. The Controls import is what lets the
// file selector see the style in use; the accents are read the way the style
// variants read them, from a non-visual object.
const QByteArray styleQml = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Universal
import Vellix.Quick
QtObject {
    property PdfStyle style: PdfStyle { }
    property PdfStyle tuned: PdfStyle {
        palette: SystemPalette { colorGroup: SystemPalette.Disabled }
        pageSearchResultsColor: "#40ff0000"
        currentSearchResultStrokeColor: "orange"
        currentSearchResultStrokeWidth: 3.5
    }
    property color materialAccent: Material.accentColor
    property color universalAccent: Universal.accent
    property SystemPalette active: SystemPalette { }
    property SystemPalette disabled: SystemPalette { colorGroup: SystemPalette.Disabled }
}
)";

// One link delegate in a window, for pointer input.
const QByteArray delegateQml = R"(
import QtQuick
import Vellix.Quick
Item {
    width: 300; height: 200
    PdfLinkDelegate {
        objectName: "delegate"
        x: 50; y: 50; width: 100; height: 40
        link: QtObject { objectName: "the link" }
        rectangle: Qt.rect(50, 50, 100, 40)
        url: "mailto:someone@example.com"
        page: 2
        location: Qt.point(10, 20)
        zoom: 1.5
    }
}
)";

// Delegates made from a link model's rows, the way the viewers make them.
const QByteArray linkModelQml = R"(
import QtQuick
import Vellix.Quick
Item {
    width: 612; height: 792
    property alias repeater: repeater
    PdfDocument { id: doc; source: "view-links.pdf" }
    PdfLinkModel { id: links; objectName: "links"; document: doc; page: 0 }
    Repeater {
        id: repeater
        model: links
        delegate: PdfLinkDelegate {
            x: rectangle.x; y: rectangle.y
            width: rectangle.width; height: rectangle.height
        }
    }
}
)";

// Searches the whole QObject tree below the delegate, not its visual children, and matches by
// class name, which needs no private header. Gives null when there is no tooltip, so callers check
// the result before reading from it.
QObject *toolTipOf(QObject *delegate)
{
    const QList<QObject *> children = delegate->findChildren<QObject *>();
    for (QObject *child : children) {
        if (child->inherits("QQuickToolTip"))
            return child;
    }
    return nullptr;
}

// The style tests need QQmlApplicationEngine because it installs a file selector by itself; with a
// plain QQmlEngine no "+Material" or "+Universal" variant would be picked. The import path has to
// be set before loadRoot() resolves the imports.
std::unique_ptr<QQmlApplicationEngine> makeAppEngine()
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    prepareQuickTest(*engine);
    return engine;
}

// A loaded root object of the application engine, or null with the errors warned.
QObject *loadRoot(QQmlApplicationEngine &engine, const QByteArray &qml)
{
    // The engine owns the objects it loads, so the pointer returned is good only while the engine
    // lives. Tests keep the engine in a local variable until they end.
    engine.loadData(qml, fixtureBaseUrl());
    const QList<QObject *> roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : roots.constFirst();
}

// The QML shown in a window of its own; both go, and the engine, when this goes.
struct WindowScene
{
    explicit WindowScene(const QByteArray &qml)
    {
        prepareQuickTest(engine);
        QString errors;
        root = createQml(engine, qml, &errors);
        auto *item = qobject_cast<QQuickItem *>(root.get());
        // After a failure here the window stays null, as it does when the window is never exposed,
        // so a test needs to check only scene.window before it uses the root as well.
        if (!item) {
            qWarning() << errors;
            return;
        }
        window = std::make_unique<QQuickWindow>();
        // The window takes the item's size and the item sits at its origin, so positions in the
        // QML are window positions too: the delegate at x 50, y 50 is hit by a press at (70, 60).
        window->resize(int(item->width()), int(item->height()));
        // This sets only the visual parent. The item still belongs to root, which is why the
        // destructor can delete it separately from the window.
        item->setParentItem(window->contentItem());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            window.reset();
    }
    ~WindowScene()
    {
        // The item goes before the window that shows it. The wait then handles pending events and
        // deferred deletions while the engine is still alive, as members are destroyed only after
        // this body has run.
        root.reset();
        window.reset();
        QTest::qWait(0);
    }

    // Declared first and so destroyed last: the objects created from QML must not outlive their
    // engine.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

// The style object of the viewers and their link delegate: which style file the
// selector picks, its colours, the delegate's tooltip and its input routing.
class tst_QuickComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs after each test function and after each row of a data-driven one, so a URL opened by
    // one row is reported for that row.
    void cleanup();

    void styleFile();
    void styleColors();
    void withAlpha_data();
    void withAlpha();
    void selectionFollowsPalette();
    void overrides();

    void toolTipText_data();
    void toolTipText();
    void toolTipFollowsProperties();
    void requiredProperties_data();
    void requiredProperties();
    void input_data();
    void input();
    void hover();
    void linkModelRows();

private:

    // Every URL something tries to open, so that nothing reaches a browser.
    UrlRecorder m_urls{ { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                          QStringLiteral("file") } };
    // Made once in initTestCase() and shared by the touch rows of input(), which send all their
    // touch events through it.
    QPointingDevice *m_touch = nullptr;
};

void tst_QuickComponents::initTestCase()
{
    m_touch = QTest::createTouchDevice();
}

void tst_QuickComponents::cleanup()
{
    // The delegate never follows a link itself; the viewers decide.
    const QList<QUrl> opened = std::exchange(m_urls.urls, {});
    // Nothing the engines and windows left for later outlives the test function.
    QTest::qWait(0);
    // A failing QCOMPARE returns at once, so this comes last: the list has been taken and the
    // leftovers handled by then, and a failure here does not show up again in the next test.
    QCOMPARE(opened, QList<QUrl>());
}

// Tells apart two addresses of one type: the compilation unit knows the file that was really
// loaded, while the context's base URL stays the one asked for. With Material the first ends in
// "+Material/PdfStyle.qml" and the second in "PdfStyle.qml".
void tst_QuickComponents::styleFile()
{
    auto engine = makeAppEngine();
    QObject *root = loadRoot(*engine, styleQml);
    QVERIFY(root);
    QObject *style = root->property("style").value<QObject *>();
    QVERIFY(style);
    // The palette object is made inside the style file: its context is that file's.
    auto *palette = style->property("palette").value<QObject *>();
    QVERIFY(palette);
    QQmlContext *context = qmlContext(palette);
    QVERIFY(context);
    // Only the private context data leads to the compilation unit; the public QQmlContext offers
    // just the base URL, which is the same for every style and could not show which variant was
    // chosen.
    const auto unit = QQmlContextData::get(context)->typeCompilationUnit();
    QVERIFY(unit);

    // The file the selector picked, from the module's resources rather than from
    // the copy in the build tree; relative URLs still resolve against the plain name.
    const QString module = QStringLiteral("qrc:/qt-project.org/imports/Vellix/Quick/");
    QCOMPARE(unit->url(), QUrl(module + expectedStyleFile(controlsStyle())));
    QCOMPARE(context->baseUrl(), QUrl(module + QStringLiteral("PdfStyle.qml")));
}

void tst_QuickComponents::styleColors()
{
    auto engine = makeAppEngine();
    QObject *root = loadRoot(*engine, styleQml);
    QVERIFY(root);
    QObject *style = root->property("style").value<QObject *>();
    QVERIFY(style);

    const QString name = controlsStyle();
    const QColor accent = expectedAccent(name);
    QColor searchColor;
    QColor strokeColor;
    if (accent.isValid()) {
        // The accents really are the ones the environment chose, as the style sees them.
        const char *accentProperty = name == QLatin1String("Material") ? "materialAccent"
                                                                       : "universalAccent";
        QCOMPARE(argb(root->property(accentProperty).value<QColor>()), argb(accent));
        // lighter(150) multiplies the HSV value by 1.5. Universal's green has the value 0xa9, 169,
        // which becomes about 253 and still fits; Material's 0xaf, 175, would pass 255, so Qt caps
        // the value and takes the excess off the saturation. Calling lighter() here gives the same
        // treatment of the overflow.
        searchColor = accent.lighter(150);
        searchColor.setAlphaF(0.5);
        strokeColor = accent;
    } else {
        // Without an accent the expected colours are fixed: a light steel blue at half opacity and
        // an opaque cyan. They hold for every style name other than the two accented ones.
        searchColor = QColor(0xb0, 0xc4, 0xde, 0x80);
        strokeColor = QColor(0x00, 0xff, 0xff);
    }
    const QColor search = style->property("pageSearchResultsColor").value<QColor>();
    // Checked apart from the colour so that a wrong opacity is reported as such. Half of 255 is
    // 127.5, which rounds up to 128, or 0x80, the alpha that the fixed colour states directly.
    QCOMPARE(search.alpha(), 0x80);
    QCOMPARE(argb(search), argb(searchColor));
    QCOMPARE(argb(style->property("currentSearchResultStrokeColor").value<QColor>()),
             argb(strokeColor));
    QCOMPARE(style->property("currentSearchResultStrokeWidth").toReal(), 2.0);

    // The expected highlight is read from a SystemPalette in the same QML rather than written out,
    // so the test holds whatever palette the platform supplies. Only the alpha is fixed.
    QColor selection = root->property("active").value<QObject *>()->property("highlight").value<QColor>();
    selection.setAlpha(0x80);
    QCOMPARE(argb(style->property("selectionColor").value<QColor>()), argb(selection));
}

void tst_QuickComponents::withAlpha_data()
{
    // The column names must match the QFETCH names in withAlpha(). Six-digit colours are opaque on
    // input, while the results always name their alpha first.
    QTest::addColumn<QString>("color");
    QTest::addColumn<qreal>("alpha");
    QTest::addColumn<QString>("expected");

    // The alpha given replaces the one in the colour and is not multiplied with it: the row that
    // starts at 0x20 and asks for 1.0 expects 0xff. A quarter is 63.75, rounded to 64, hence the
    // 0x40 of the black row.
    QTest::newRow("opaque red, half") << "#ff0000" << 0.5 << "#80ff0000";
    QTest::newRow("light steel blue, half") << "#b0c4de" << 0.5 << "#80b0c4de";
    QTest::newRow("translucent red made opaque") << "#20ff0000" << 1.0 << "#ffff0000";
    QTest::newRow("red made transparent") << "#ff0000" << 0.0 << "#00ff0000";
    // No hue (-1): still grey, white and black.
    QTest::newRow("grey") << "#808080" << 0.5 << "#80808080";
    QTest::newRow("white") << "#ffffff" << 0.5 << "#80ffffff";
    QTest::newRow("black") << "#000000" << 0.25 << "#40000000";
}

void tst_QuickComponents::withAlpha()
{
    QFETCH(QString, color);
    QFETCH(qreal, alpha);
    QFETCH(QString, expected);

    auto engine = makeAppEngine();
    QObject *root = loadRoot(*engine, styleQml);
    QVERIFY(root);
    QObject *style = root->property("style").value<QObject *>();
    QVERIFY(style);

    QVariant result;
    // The function is written in QML, so it is called by name through the meta-object. The
    // argument and return types are matched as well: both have to be passed as QVariant, or the
    // call fails and QVERIFY reports it.
    QVERIFY(QMetaObject::invokeMethod(style, "withAlpha", Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, QVariant::fromValue(QColor(color))),
                                      Q_ARG(QVariant, alpha)));
    const QColor out = result.value<QColor>();
    QVERIFY(out.isValid());
    QCOMPARE(argb(out), expected);
    // Same hue (where there is one), saturation and lightness as what went in.
    const QColor in(color);
    // Red has hue 0, so the condition must let 0 through; only the -1 of a colour without hue is
    // left out. Saturation and lightness are defined for greys too and are compared in each row.
    if (in.hslHue() >= 0)
        QCOMPARE(out.hslHue(), in.hslHue());
    QCOMPARE(out.hslSaturation(), in.hslSaturation());
    QCOMPARE(out.lightness(), in.lightness());
}

void tst_QuickComponents::selectionFollowsPalette()
{
    auto engine = makeAppEngine();
    QObject *root = loadRoot(*engine, styleQml);
    QVERIFY(root);
    QObject *style = root->property("style").value<QObject *>();
    QVERIFY(style);

    const QPalette original = QGuiApplication::palette();
    // The palette belongs to the whole application, and a failing check leaves the function early.
    // The guard restores it on every way out, so later tests do not see the changed highlight.
    auto restore = qScopeGuard([&] { QGuiApplication::setPalette(original); });

    // The application's palette changes under a live style object.
    QPalette changed = original;
    // Both groups get the same highlight, so the result does not depend on which of the two is
    // read. The Disabled group keeps its colour, which the second half of the test uses.
    changed.setColor(QPalette::Active, QPalette::Highlight, QColor(0x12, 0x80, 0x40));
    changed.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x12, 0x80, 0x40));
    QGuiApplication::setPalette(changed);
    // Retried while events are handled, as the new palette may reach the style's palette object
    // only through the event loop. The expected text is the highlight 0x12, 0x80, 0x40 behind the
    // alpha 0x80.
    QTRY_COMPARE(argb(style->property("selectionColor").value<QColor>()),
                 QStringLiteral("#80128040"));

    // So does its palette object itself.
    QObject *disabled = root->property("disabled").value<QObject *>();
    // Replacing the palette object is an ordinary property change, which updates the bindings that
    // depend on it at once. The comparison below therefore needs no retry.
    QVERIFY(style->setProperty("palette", QVariant::fromValue(disabled)));
    QColor expected = disabled->property("highlight").value<QColor>();
    expected.setAlpha(0x80);
    QCOMPARE(argb(style->property("selectionColor").value<QColor>()), argb(expected));
}

void tst_QuickComponents::overrides()
{
    auto engine = makeAppEngine();
    QObject *root = loadRoot(*engine, styleQml);
    QVERIFY(root);
    QObject *tuned = root->property("tuned").value<QObject *>();
    QVERIFY(tuned);

    // An application's own colour is taken as it is, alpha included: 0x40 stays and is not raised
    // to the 0x80 of the default.
    QCOMPARE(argb(tuned->property("pageSearchResultsColor").value<QColor>()),
             QStringLiteral("#40ff0000"));
    QCOMPARE(argb(tuned->property("currentSearchResultStrokeColor").value<QColor>()),
             argb(QColor(0xff, 0xa5, 0x00)));
    QCOMPARE(tuned->property("currentSearchResultStrokeWidth").toReal(), 3.5);
    // The palette given where it is made is the one the selection colour follows.
    QColor expected = root->property("disabled").value<QObject *>()->property("highlight").value<QColor>();
    // The selection colour is not overridden in this object, so it is still derived: the highlight
    // comes from the given palette, and the half opacity is applied to it as before.
    expected.setAlpha(0x80);
    QCOMPARE(argb(tuned->property("selectionColor").value<QColor>()), argb(expected));
}

void tst_QuickComponents::toolTipText_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("location");
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");

    // Pages count from 0 in the data and from 1 in the text. Coordinates are shown with one
    // decimal, so 12.34 becomes 12.3 and 7 becomes 7.0, while the zoom is printed without padding.
    QTest::newRow("first page") << 0 << QPointF(12.34, 7) << 1.0 << QUrl()
                                << "Page 1 location 12.3, 7.0 zoom 1";
    QTest::newRow("fifth page, zoom 0") << 4 << QPointF(72, 144) << 0.0 << QUrl()
                                        << "Page 5 location 72.0, 144.0 zoom 0";
    // Rounding may carry into the whole number: 599.96 becomes 600.0, and 0.05 becomes 0.1. The
    // zoom is not cut to one decimal, so 1.25 keeps both of its digits.
    QTest::newRow("fractional zoom, rounding") << 9 << QPointF(0.05, 599.96) << 1.25 << QUrl()
                                               << "Page 10 location 0.1, 600.0 zoom 1.25";
    // A page of 0 or more decides the text even when there is a URL too; the URL is shown only for
    // page -1, as in the rows below, where location and zoom have no effect.
    QTest::newRow("inside, with a url as well") << 1 << QPointF(1, 2) << 2.0
                                                << QUrl("https://example.com/x")
                                                << "Page 2 location 1.0, 2.0 zoom 2";
    QTest::newRow("external") << -1 << QPointF(12, 34) << 1.0 << QUrl("https://example.com/a")
                              << "https://example.com/a";
    QTest::newRow("mail") << -1 << QPointF() << 0.0 << QUrl("mailto:someone@example.com")
                          << "mailto:someone@example.com";
    // A crafted address cannot turn the tooltip into rich text.
    QTest::newRow("markup in the url") << -1 << QPointF() << 0.0
                                       << QUrl("https://example.com/<b>x</b>")
                                       << "https://example.com/%3Cb%3Ex%3C/b%3E";
    QTest::newRow("no destination at all") << -1 << QPointF() << 0.0 << QUrl() << "";
}

void tst_QuickComponents::toolTipText()
{
    QFETCH(int, page);
    QFETCH(QPointF, location);
    QFETCH(qreal, zoom);
    QFETCH(QUrl, url);
    QFETCH(QString, expected);

    QQmlEngine engine;
    prepareQuickTest(engine);
    QQmlComponent component(&engine);
    component.setData("import Vellix.Quick\nPdfLinkDelegate {}\n", fixtureBaseUrl());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // The properties are required, so they have to be there during creation; setting them
    // afterwards would be too late. The link is given as an empty QVariant, which counts as set,
    // and the expected text follows from the other values alone.
    std::unique_ptr<QObject> delegate(component.createWithInitialProperties({
            { QStringLiteral("link"), QVariant() },
            { QStringLiteral("rectangle"), QRectF(0, 0, 10, 10) },
            { QStringLiteral("url"), url },
            { QStringLiteral("page"), page },
            { QStringLiteral("location"), location },
            { QStringLiteral("zoom"), zoom },
    }));
    QVERIFY2(delegate, qPrintable(component.errorString()));
    QObject *toolTip = toolTipOf(delegate.get());
    QVERIFY(toolTip);
    // The template is checked by itself as well as the finished text. Its places stand for page
    // number, x, y and zoom in that order, so a changed format is told apart from a wrong value.
    QCOMPARE(toolTip->property("destFormat").toString(),
             QStringLiteral("Page %1 location %2, %3 zoom %4"));
    QCOMPARE(toolTip->property("text").toString(), expected);
    // The delay is in milliseconds. hover() measures the same second with a real pointer, so its
    // lower time limit has to change along with this value.
    QCOMPARE(toolTip->property("delay").toInt(), 1000);
    QCOMPARE(toolTip->property("visible").toBool(), false);
}

void tst_QuickComponents::toolTipFollowsProperties()
{
    // Declared before the root object so that the object is destroyed first and never outlives its
    // engine.
    QQmlEngine engine;
    prepareQuickTest(engine);
    std::unique_ptr<QObject> root;
    QString errors;
    root = createQml(engine, delegateQml, &errors);
    QVERIFY2(root, qPrintable(errors));
    QObject *delegate = root->findChild<QObject *>(QStringLiteral("delegate"));
    QVERIFY(delegate);
    QObject *toolTip = toolTipOf(delegate);
    QVERIFY(toolTip);
    QCOMPARE(toolTip->property("text").toString(),
             QStringLiteral("Page 3 location 10.0, 20.0 zoom 1.5"));

    // The steps build on each other, each changing one property and keeping what the earlier ones
    // set. Page -1 brings out the URL given in the QML, the next step replaces that URL, and page
    // 7 goes back to a destination with the location and zoom set before: 3.25 shown as 3.3, and
    // 4.
    const struct {
        const char *property;
        QVariant value;
        const char *text;
    } steps[] = {
        { "page", 0, "Page 1 location 10.0, 20.0 zoom 1.5" },
        { "location", QPointF(3.25, 4), "Page 1 location 3.3, 4.0 zoom 1.5" },
        { "zoom", 4.0, "Page 1 location 3.3, 4.0 zoom 4" },
        { "page", -1, "mailto:someone@example.com" },
        { "url", QUrl("https://example.com/b"), "https://example.com/b" },
        { "page", 7, "Page 8 location 3.3, 4.0 zoom 4" },
    };
    for (const auto &step : steps) {
        QVERIFY(delegate->setProperty(step.property, step.value));
        QCOMPARE(toolTip->property("text").toString(), QString::fromUtf8(step.text));
    }
}

void tst_QuickComponents::requiredProperties_data()
{
    QTest::addColumn<QString>("missing");
    // One row for each required property. The row's name is the property's name, so a failure says
    // which one was left out.
    for (const char *name : { "link", "rectangle", "url", "page", "location", "zoom" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_QuickComponents::requiredProperties()
{
    QFETCH(QString, missing);

    const QList<QPair<QString, QString>> bindings = {
        { QStringLiteral("link"), QStringLiteral("null") },
        { QStringLiteral("rectangle"), QStringLiteral("Qt.rect(0, 0, 10, 10)") },
        { QStringLiteral("url"), QStringLiteral("\"mailto:someone@example.com\"") },
        { QStringLiteral("page"), QStringLiteral("0") },
        { QStringLiteral("location"), QStringLiteral("Qt.point(1, 2)") },
        { QStringLiteral("zoom"), QStringLiteral("1") },
    };
    QString qml = QStringLiteral("import QtQuick\nimport Vellix.Quick\nItem {\n    PdfLinkDelegate {\n");
    for (const auto &[name, value] : bindings) {
        // Leaves out just the property under test. The other bindings are complete and valid, so
        // the missing one is the only reason for the creation to fail.
        if (name != missing)
            qml += QStringLiteral("        %1: %2\n").arg(name, value);
    }
    qml += QStringLiteral("    }\n}\n");

    QQmlEngine engine;
    prepareQuickTest(engine);
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), fixtureBaseUrl());
    // create() is called only on a component that is ready, so an error found while compiling and
    // one found while creating both end as a null object, with the reason in errors().
    std::unique_ptr<QObject> object(component.isReady() ? component.create() : nullptr);
    QVERIFY(!object);
    const QList<QQmlError> errors = component.errors();
    // Exactly one error shows that the properties which were given have been accepted; a second
    // one would mean that the test's own QML is at fault.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.constFirst().description(),
             QStringLiteral("Required property %1 was not initialized").arg(missing));
}

void tst_QuickComponents::input_data()
{
    QTest::addColumn<bool>("touch");
    QTest::addColumn<Qt::MouseButton>("button");
    // The path is "still", "within" or "outside" and is turned into pointer positions by input().
    // The last two columns are how often each signal must be emitted. Touch rows have no button,
    // and input() does not read theirs.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("tapped");
    QTest::addColumn<int>("contextMenuRequested");

    QTest::newRow("left click") << false << Qt::LeftButton << "still" << false << 1 << 0;
    QTest::newRow("right click") << false << Qt::RightButton << "still" << false << 0 << 1;
    // The middle button must cause neither signal, which shows that the delegate does not treat an
    // unknown button as a tap.
    QTest::newRow("middle click") << false << Qt::MiddleButton << "still" << false << 0 << 0;
    // A drag that stays on the link still counts: only where it ends matters.
    QTest::newRow("left, dragged within") << false << Qt::LeftButton << "within" << false << 1 << 0;
    QTest::newRow("right, dragged within") << false << Qt::RightButton << "within" << false << 0 << 1;
    QTest::newRow("left, released outside") << false << Qt::LeftButton << "outside" << false << 0 << 0;
    QTest::newRow("right, released outside") << false << Qt::RightButton << "outside" << false << 0 << 0;
    QTest::newRow("touch tap") << true << Qt::NoButton << "still" << false << 1 << 0;
    QTest::newRow("touch, dragged within") << true << Qt::NoButton << "within" << false << 1 << 0;
    // Same place and finger as the tap row; only the time differs. The hold must give the context
    // menu instead of a tap, not in addition to it.
    QTest::newRow("touch long press") << true << Qt::NoButton << "still" << true << 0 << 1;
    QTest::newRow("touch, released outside") << true << Qt::NoButton << "outside" << false << 0 << 0;
}

void tst_QuickComponents::input()
{
    QFETCH(bool, touch);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, path);
    QFETCH(bool, hold);
    QFETCH(int, tapped);
    QFETCH(int, contextMenuRequested);

    WindowScene scene(delegateQml);
    QVERIFY(scene.window);
    QObject *root = scene.root.get();
    QQuickWindow *window = scene.window.get();
    QObject *delegate = root->findChild<QObject *>(QStringLiteral("delegate"));
    QVERIFY(delegate);
    // The signals are declared in QML, so there is no C++ member to point to and they are named by
    // signature, with the parameter as QVariant.
    QSignalSpy tappedSpy(delegate, SIGNAL(tapped(QVariant)));
    QSignalSpy contextSpy(delegate, SIGNAL(contextMenuRequested(QVariant)));
    // A spy on a signature that does not exist would simply stay empty, and the rows expecting 0
    // would pass without testing anything.
    QVERIFY(tappedSpy.isValid());
    QVERIFY(contextSpy.isValid());

    // The delegate covers (50, 50) to (150, 90) of the window.
    const QPoint press(70, 60);
    QList<QPoint> moves;
    // Both points lie inside the delegate. The "outside" path also starts inside, at (140, 85),
    // then leaves by (200, 120) and ends at (250, 150), so the delegate sees the pointer go.
    if (path == QLatin1String("within"))
        moves = { QPoint(100, 70), QPoint(140, 85) };
    else if (path == QLatin1String("outside"))
        moves = { QPoint(140, 85), QPoint(200, 120), QPoint(250, 150) };
    // The release happens where the last move ended, or at the press when there was none, so the
    // pointer never jumps between the two.
    const QPoint release = moves.isEmpty() ? press : moves.constLast();

    // The press-and-hold threshold is the test's: short where the row holds, and far
    // longer than a busy machine can stall between two events where it does not, so
    // that a tap never becomes a long press.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int defaultThreshold = hints->mousePressAndHoldInterval();
    // The interval is a setting of the whole application. The guard puts it back even when a check
    // below ends the function early.
    auto restoreThreshold = qScopeGuard([&] {
        hints->setMousePressAndHoldInterval(defaultThreshold);
    });
    const int threshold = hold ? 100 : 3600 * 1000;
    hints->setMousePressAndHoldInterval(threshold);

    if (touch) {
        // Each touchEvent() sequence is sent when its temporary object is destroyed at the end of
        // the statement, so press, moves and release arrive as separate events. They share the
        // touch point id 0 and so count as one finger.
        QTest::touchEvent(window, m_touch).press(0, press, window);
        if (hold) {
            // Held until the long press is signalled and, as every handler on the link
            // measures the hold from the events' times, for longer than the threshold:
            // the handler that taps must see a long press too, whenever its timer fires.
            QElapsedTimer held;
            held.start();
            QTRY_VERIFY(contextSpy.size() == contextMenuRequested && held.elapsed() > threshold + 1);
        }
        for (const QPoint &point : std::as_const(moves))
            QTest::touchEvent(window, m_touch).move(0, point, window);
        QTest::touchEvent(window, m_touch).release(0, release, window);
    } else {
        QTest::mousePress(window, button, {}, press);
        for (const QPoint &point : std::as_const(moves))
            QTest::mouseMove(window, point);
        QTest::mouseRelease(window, button, {}, release);
    }
    // Handles what is still queued before the counts are taken, so that an unwanted late signal is
    // seen in the rows that expect 0.
    QCoreApplication::processEvents();

    QCOMPARE(tappedSpy.size(), tapped);
    QCOMPARE(contextSpy.size(), contextMenuRequested);

    // The argument is the delegate's very link value.
    auto *link = delegate->property("link").value<QObject *>();
    QVERIFY(link);
    QCOMPARE(link->objectName(), QStringLiteral("the link"));
    for (const QSignalSpy *spy : { &tappedSpy, &contextSpy }) {
        for (const QList<QVariant> &arguments : *spy) {
            QCOMPARE(arguments.size(), 1);
            // Compares the object's address, not its contents: the handler must pass on the object
            // it was given and not a copy. Rows without signals leave the inner loop empty.
            QCOMPARE(arguments.constFirst().value<QObject *>(), link);
        }
    }
}

void tst_QuickComponents::hover()
{
    WindowScene scene(delegateQml);
    QVERIFY(scene.window);
    QObject *root = scene.root.get();
    QQuickWindow *window = scene.window.get();
    QObject *delegate = root->findChild<QObject *>(QStringLiteral("delegate"));
    QVERIFY(delegate);
    QObject *toolTip = toolTipOf(delegate);
    QVERIFY(toolTip);

    // Starts from a point outside the delegate, so that the arrow cursor and the closed tooltip
    // are known to be the state before entering.
    QTest::mouseMove(window, QPoint(10, 10));
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!toolTip->property("opened").toBool());

    // Started before the pointer enters the link, so the time measured covers at least the whole
    // delay.
    QElapsedTimer timer;
    timer.start();
    QTest::mouseMove(window, QPoint(90, 60));
    QTest::mouseMove(window, QPoint(100, 70));
    QCOMPARE(window->cursor().shape(), Qt::PointingHandCursor);
    // Not at once: the tooltip waits until the pointer has rested on the link.
    QTRY_VERIFY_WITH_TIMEOUT(toolTip->property("opened").toBool(), 60000);
    // The delay is 1000 ms; the limit of 900 leaves room for a timer that fires slightly early,
    // yet still fails for a tooltip that opens at once. There is no upper limit short of the 60
    // seconds above, because a busy machine may be slow.
    QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(toolTip->property("text").toString(),
             QStringLiteral("Page 3 location 10.0, 20.0 zoom 1.5"));

    QTest::mouseMove(window, QPoint(250, 150));
    // Retried because closing may take some time, and visible stays true until the tooltip is
    // gone.
    QTRY_VERIFY(!toolTip->property("visible").toBool());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void tst_QuickComponents::linkModelRows()
{
    WindowScene scene(linkModelQml);
    QVERIFY(scene.window);
    QObject *root = scene.root.get();
    QQuickWindow *window = scene.window.get();
    auto *links = root->findChild<QAbstractItemModel *>(QStringLiteral("links"));
    QVERIFY(links);
    // The rows may come only after the document has loaded, so both counts are waited for: first
    // the model's, then the repeater's, whose delegates the loop below asks for.
    QTRY_COMPARE(links->rowCount(), 3);
    auto *repeater = root->property("repeater").value<QQuickItem *>();
    QVERIFY(repeater);
    QTRY_COMPARE(repeater->property("count").toInt(), 3);

    const QHash<int, QByteArray> roles = links->roleNames();
    for (int row = 0; row < links->rowCount(); ++row) {
        QQuickItem *delegate = nullptr;
        // The repeater is known here only as a QQuickItem, so itemAt() is called by name through
        // the meta-object.
        QVERIFY(QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, delegate),
                                          Q_ARG(int, row)));
        QVERIFY(delegate);
        const QModelIndex index = links->index(row, 0);
        // Every required property is filled from the model's role of that name.
        for (const char *name : { "rectangle", "url", "page", "location", "zoom" }) {
            // roleNames() maps numbers to names, so key() searches it backwards. The default of -1
            // cannot be mistaken for a role, and a missing name fails the next check with that
            // name as its message.
            const int role = roles.key(name, -1);
            QVERIFY2(role >= 0, name);
            QCOMPARE(delegate->property(name), links->data(index, role));
        }
        const auto link = links->data(index, roles.key("link")).value<VellixLink>();
        const auto delegateLink = delegate->property("link").value<VellixLink>();
        QCOMPARE(delegateLink.page(), link.page());
        QCOMPARE(delegateLink.url(), link.url());

        // A tap hands on the row's link and opens nothing.
        QSignalSpy tappedSpy(delegate, SIGNAL(tapped(QVariant)));
        // The point is mapped from the delegate to the scene, which here matches the window
        // because the root item lies at its origin. Each row has a new spy, so one click must give
        // exactly one signal.
        const QPoint centre = delegate->mapToScene(QPointF(delegate->width() / 2,
                                                          delegate->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QCOMPARE(tappedSpy.size(), 1);
        const auto tappedLink = tappedSpy.constFirst().constFirst().value<VellixLink>();
        // The link is a value type, so it is compared field by field, not by address as in
        // input(). That no URL was opened by the click is checked in cleanup().
        QCOMPARE(tappedLink.page(), link.page());
        QCOMPARE(tappedLink.location(), link.location());
        QCOMPARE(tappedLink.zoom(), link.zoom());
        QCOMPARE(tappedLink.url(), link.url());
        QCOMPARE(tappedLink.rectangles(), link.rectangles());
    }
}

// The macro creates the application object before the test object, so the palette, style hints and
// windows used above have one to work with. The class is declared in a source file, so its moc
// output has to be included after it.
QTEST_MAIN(tst_QuickComponents)
#include "tst_quickcomponents.moc"
