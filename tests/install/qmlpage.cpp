// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// A plain QML program that knows nothing of Vellix but a QML import path: shows page.qml, whose
// view shows the first page of a document, and checks that the window shows it, read by the
// given image plug-in. Exits with 1 when it does not, printing the warnings; with
// --expect-missing-plugin it exits with 0 only when the page fails with the warning that the
// image plug-in was not found.

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qurl.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qimage.h>
#include <QtQml/qqmlapplicationengine.h>
#include <QtQuick/qquickwindow.h>

#include <cstdio>

static QStringList warnings;

// The warnings of QML (which name their file) and of Vellix, not the platform's about its
// environment.
static void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray category(context.category ? context.category : "");
    if (type != QtDebugMsg && type != QtInfoMsg
        && (category.startsWith("qml") || category.startsWith("js") || category.startsWith("vellix")
            || message.startsWith(QLatin1String("qrc:")) || message.startsWith(QLatin1String("file:")))) {
        warnings.append(message);
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

static int fail(const char *what)
{
    std::fprintf(stderr, "qmlpage: %s\n", what);
    return 1;
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(recordMessage);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool expectMissing = args.removeAll(QStringLiteral("--expect-missing-plugin")) > 0;
    if (args.size() != (expectMissing ? 4 : 5))
        return fail("usage: qmlpage IMPORT-DIR PAGE.qml FILE.pdf PLUGIN-FILE\n"
                    "       qmlpage --expect-missing-plugin IMPORT-DIR PAGE.qml FILE.pdf");

    QQmlApplicationEngine engine;
    engine.addImportPath(args.at(1));
    engine.setInitialProperties({ { QStringLiteral("source"), QUrl::fromLocalFile(args.at(3)) } });
    engine.load(QUrl::fromLocalFile(args.at(2)));
    if (engine.rootObjects().isEmpty())
        return fail("page.qml did not load");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return fail("page.qml is not a window");

    // Ready or Error, whichever comes; the limit only ends a program that would hang.
    const auto status = [window] { return window->property("status").toInt(); };
    enum { Null, Ready, Loading, Error };
    QElapsedTimer timer;
    timer.start();
    while ((status() == Null || status() == Loading) && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);

    const bool missingWarned = warnings.filter(QStringLiteral("PDF image plug-in")).size() > 0;
    if (expectMissing) {
        if (status() != Error || !missingWarned)
            return fail("the page did not fail with the warning that the plug-in is missing");
        std::printf("qmlpage: the page reports the missing plug-in\n");
        return 0;
    }
    if (status() != Ready)
        return fail("the page did not become Ready");
    if (!warnings.isEmpty())
        return fail("there were warnings");

    // The page's text is drawn in black on white.
    const QImage grabbed = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < grabbed.height(); ++y) {
        for (int x = 0; x < grabbed.width(); ++x)
            dark += qGray(grabbed.pixel(x, y)) < 96;
    }
    if (dark == 0)
        return fail("the window shows no text");

    // The plug-in installed beside the module answered, not one elsewhere.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return fail("cannot read /proc/self/maps");
    if (!maps.readAll().contains(QFile::encodeName(args.at(4))))
        return fail("the page was not read by the installed plug-in");
    std::printf("qmlpage: %d dark pixels\n", dark);
    return 0;
}
