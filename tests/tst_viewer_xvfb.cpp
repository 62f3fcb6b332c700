// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "xvfbserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>
#include <QtTest/qtest.h>

#include <memory>

namespace {

int countRed(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += (qRed(p) > 230 && qGreen(p) < 30 && qBlue(p) < 30) ? 1 : 0;
        }
    }
    return n;
}

} // namespace

// The example viewer in a real X window: the pages it paints reach the X server.
class tst_ViewerXvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesArePainted_data();
    void pagesArePainted();

private:
    XvfbServer xvfb;
    QString display;
};

void tst_ViewerXvfb::initTestCase()
{
    if (!XvfbServer::installed())
        QSKIP("Xvfb is not installed");
    QString error;
    QVERIFY2(xvfb.start(QSize(1280, 1024), &error), qPrintable(error));
    display = xvfb.display();
}

void tst_ViewerXvfb::pagesArePainted_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("minimumRed");

    // The letter's red box fitted into the window, and the shapes' red box at zoom 1.
    QTest::newRow("letter, fit in view") << "letter"
                                         << QStringList({ "--zoom-mode", "view" }) << 2000;
    QTest::newRow("shapes, all pages") << "shapes"
                                       << QStringList({ "--page-mode", "multi" }) << 8000;
}

void tst_ViewerXvfb::pagesArePainted()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, options);
    QFETCH(int, minimumRed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shot = dir.filePath(QStringLiteral("shot.png"));

    QProcess viewer;
    ProcessStopper stop{ &viewer };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The X and font libraries keep their caches until exit.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::MergedChannels);
    viewer.start(QStringLiteral(VELLIX_VIEWER), QStringList(options)
                 << QStringLiteral("--screenshot") << shot << QStringLiteral("--quit-after-ms")
                 << QStringLiteral("90000") << fixturePath(fixture));
    QVERIFY2(viewer.waitForStarted(10000), qPrintable(viewer.errorString()));

    // The viewer writes what its window shows four times a second; the first pages come
    // once the renderer has answered, which takes long under the sanitizers on a busy
    // machine: the time is only a bound for a viewer that never paints.
    QImage image;
    int red = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 90000 && viewer.state() == QProcess::Running) {
        viewer.waitForFinished(250);
        if (!image.load(shot))
            continue;
        red = countRed(image);
        if (red >= minimumRed)
            break;
    }
    const QByteArray output = viewer.readAll();
    QVERIFY2(!image.isNull(), output.constData());
    QVERIFY2(red >= minimumRed, qPrintable(QStringLiteral("%1 red pixels; viewer said: %2")
                                                   .arg(red).arg(QString::fromLocal8Bit(output))));
    // A real window of the viewer's size, not an empty grab.
    QVERIFY(image.width() >= 400 && image.height() >= 300);
    QCOMPARE(viewer.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_ViewerXvfb)
#include "tst_viewer_xvfb.moc"
