// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// A small PDF viewer in QML on PdfMultiPageView.
//
//   qmlviewer [--search TEXT] [--screenshot FILE] [--quit-after-ms N] [FILE.pdf]
//
// Without a file it starts empty; its toolbar opens one. --search types TEXT into the search
// field and, once a second hit is found, goes on to it as the "Next" button does.
// --screenshot writes what the window shows on screen to FILE (PNG) every 250 ms, replacing it
// atomically, so that a script can wait for what it expects; --quit-after-ms quits after that
// many milliseconds. --help needs no display.
//
// Like any QML program it finds the module Vellix.Quick on the QML import path and the
// image-format plug-in that its page images need on the plug-in path: installed, in Qt's own
// folders; in the build tree, through QML_IMPORT_PATH and QT_PLUGIN_PATH, which
// tools/run-example --qml sets.

#include "linknotices.h"

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qsavefile.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qpixmap.h>
#include <QtGui/qscreen.h>
#include <QtQml/qqmlapplicationengine.h>
#include <QtQuick/qquickwindow.h>

namespace {

struct Options
{
    Options()
    {
        parser.setApplicationDescription(QStringLiteral("Shows PDF documents."));
        parser.addHelpOption();
        parser.addOptions({ search, screenshot, quit });
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PDF document to show."));
    }

    QCommandLineParser parser;
    const QCommandLineOption search{ QStringLiteral("search"),
            QStringLiteral("Search for the text and go to its second hit."), QStringLiteral("text") };
    const QCommandLineOption screenshot{ QStringLiteral("screenshot"),
            QStringLiteral("Write what the window shows to a PNG file, every 250 ms."), QStringLiteral("file") };
    const QCommandLineOption quit{ QStringLiteral("quit-after-ms"),
            QStringLiteral("Quit after that many milliseconds."), QStringLiteral("ms") };
};

// The GUI application needs a display; help does not. Unknown options may still be
// the application's own (-platform, -style).
bool asksForHelp(int argc, char *argv[])
{
    Options options;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    options.parser.parse(arguments);
    return options.parser.isSet(QStringLiteral("help")) || options.parser.isSet(QStringLiteral("help-all"));
}

// What the window shows on screen, not rendered anew.
bool saveScreenshot(QQuickWindow *window, const QString &fileName)
{
    QScreen *screen = window->screen();
    if (!screen || !window->isExposed())
        return false;
    const QPixmap shot = screen->grabWindow(window->winId());
    QSaveFile file(fileName);
    return !shot.isNull() && file.open(QIODevice::WriteOnly) && shot.save(&file, "PNG") && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelp(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("qmlviewer"));
        Options options;
        options.parser.process(app);
        return 0;
    }

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qmlviewer"));
    Options options;
    QCommandLineParser &parser = options.parser;
    parser.process(app);
    if (parser.positionalArguments().size() > 1)
        parser.showHelp(2);
    int quitAfter = -1;
    if (parser.isSet(options.quit)) {
        bool ok = false;
        quitAfter = parser.value(options.quit).toInt(&ok);
        if (!ok || quitAfter < 0)
            parser.showHelp(2);
    }

    QQmlApplicationEngine engine;
    QVariantMap properties;
    const QString fileName = parser.positionalArguments().value(0);
    if (!fileName.isEmpty())
        properties.insert(QStringLiteral("source"), QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    properties.insert(QStringLiteral("startSearch"), parser.value(options.search));
    engine.setInitialProperties(properties);
    engine.load(QUrl(QStringLiteral("qrc:/qmlviewer/Main.qml")));
    // The errors are printed already; most often the module is not on the import path.
    auto *window = engine.rootObjects().isEmpty()
            ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    forwardLinksNotOpened(window);

    QTimer screenshots;
    if (parser.isSet(options.screenshot)) {
        const QString shotFile = parser.value(options.screenshot);
        QObject::connect(&screenshots, &QTimer::timeout, window,
                         [window, shotFile] { saveScreenshot(window, shotFile); });
        screenshots.start(250);
    }
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
