// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "xvfbserver.h"

#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qcolor.h>
#include <QtGui/qimage.h>
#include <QtTest/qtest.h>

#include <functional>

namespace {

bool near(QRgb pixel, QColor colour, int tolerance)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance
        && qAbs(qGreen(pixel) - colour.green()) <= tolerance
        && qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The pixels of one colour: how many, and the rectangle around them.
struct ColourArea
{
    int count = 0;
    QRect bounds;
};

ColourArea findColour(const QImage &image, QColor colour, int tolerance, const QRect &within = QRect())
{
    ColourArea area;
    const QRect rect = within.isNull() ? image.rect() : within.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!near(image.pixel(x, y), colour, tolerance))
                continue;
            ++area.count;
            area.bounds |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

bool sizeNear(QSize size, QSize expected, int tolerance)
{
    return qAbs(size.width() - expected.width()) <= tolerance
        && qAbs(size.height() - expected.height()) <= tolerance;
}

// A colour drawn with some transparency over another.
QColor over(QColor top, QColor bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// PdfStyle's colours of the current search hit's outline and of the hits on a page.
const QColor currentHitStroke(Qt::cyan);
const QColor pageHitsFill(0xb0, 0xc4, 0xde, 0x80);
// The fixture's colours.
const QColor red(Qt::red);
const QColor yellow(Qt::yellow);

} // namespace

// The QML viewer in a real X window: the pages and the search highlights it paints
// reach the X server.
class tst_QuickViewerXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pagesArePainted();
    void currentSearchHitIsPainted();
    void quitsWhilePagesLoad_data();
    void quitsWhilePagesLoad();

private:
    // Runs the viewer with the arguments until a screenshot satisfies done or the
    // time is up; the last screenshot is kept under name in the working folder.
    QImage runViewer(const QStringList &arguments, const QString &name,
                     const std::function<bool(const QImage &)> &done);
    void startViewer(QProcess &viewer, const QStringList &arguments);

    XvfbServer xvfb;
    QString display;
    qreal scale = 1;
};

void tst_QuickViewerXvfb::initTestCase()
{
    const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    if (factor > 0)
        scale = factor;

    QString error;
    if (!xvfb.start(QSize(int(1280 * scale), int(1024 * scale)), &error))
        QSKIP(qPrintable(QStringLiteral("Xvfb cannot start: ") + error));
    display = xvfb.display();
}

void tst_QuickViewerXvfb::startViewer(QProcess &viewer, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Found as an installed program finds Qt's: on the paths, not by the program itself.
    env.insert(QStringLiteral("QML_IMPORT_PATH"), QStringLiteral(VELLIX_QML_IMPORT_DIR));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(VELLIX_PLUGIN_DIR));
    // The X, GL and font libraries keep their caches until exit.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::MergedChannels);
    viewer.start(QStringLiteral(VELLIX_QML_VIEWER), arguments);
}

QImage tst_QuickViewerXvfb::runViewer(const QStringList &arguments, const QString &name,
                                      const std::function<bool(const QImage &)> &done)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return QImage();
    const QString shot = dir.filePath(QStringLiteral("shot.png"));

    QProcess viewer;
    ProcessStopper stop{ &viewer };
    startViewer(viewer, QStringList(arguments) << QStringLiteral("--screenshot") << shot
                                               << QStringLiteral("--quit-after-ms")
                                               << QStringLiteral("90000"));
    if (!viewer.waitForStarted(10000)) {
        qWarning() << "the viewer did not start:" << viewer.errorString();
        return QImage();
    }

    // The viewer writes what its window shows four times a second.
    QImage image;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 90000 && viewer.state() == QProcess::Running) {
        viewer.waitForFinished(250);
        if (image.load(shot) && done(image))
            break;
    }
    const QString suffix = scale == 1 ? QString() : QStringLiteral("-scale%1").arg(scale);
    const QString kept = QDir::current().filePath(name + suffix + QStringLiteral(".png"));
    QFile::remove(kept);
    QFile::copy(shot, kept);
    if (viewer.state() != QProcess::Running)
        qWarning() << "the viewer stopped:" << viewer.readAll();
    else if (!image.isNull() && !done(image))
        qWarning() << "the viewer never showed it; the last screenshot is" << kept;
    return image;
}

void tst_QuickViewerXvfb::pagesArePainted()
{
    // The red box of the first page, 200 by 100 points at the start scale of 1.
    const int redBox = qRound(200 * 100 * scale * scale);
    const QImage image = runViewer({ fixturePath(QStringLiteral("quick-viewer-search")) },
                                   QStringLiteral("tst_quickviewer_xvfb-pages"),
                                   [&](const QImage &shot) {
                                       return findColour(shot, red, 30).count >= redBox * 9 / 10;
                                   });
    QVERIFY(!image.isNull());
    const ColourArea box = findColour(image, red, 30);
    QVERIFY2(box.count >= redBox * 9 / 10, qPrintable(QString::number(box.count)));
    // One box of the page's size, not bits of it here and there.
    QVERIFY(qAbs(box.bounds.width() - 200 * scale) <= 2 * scale);
    QVERIFY(qAbs(box.bounds.height() - 100 * scale) <= 2 * scale);
    // The white page around it.
    QCOMPARE(image.pixel(box.bounds.center() - QPoint(0, int(60 * scale))), qRgb(255, 255, 255));
}

// After one step of a search, the current hit is the one on the second page: the view
// shows it, outlined, over the colour of the page's hits; the first page's hit is no
// longer outlined.
void tst_QuickViewerXvfb::currentSearchHitIsPainted()
{
    // The fixture's yellow box around the second page's hit.
    const QSize yellowBox = QSize(240, 120) * scale;
    const auto outlineInBox = [&](const QImage &shot) {
        const ColourArea box = findColour(shot, yellow, 20);
        if (!sizeNear(box.bounds.size(), yellowBox, 2 * scale))
            return false;
        return findColour(shot, currentHitStroke, 40, box.bounds).count > 0;
    };
    const QImage image = runViewer({ QStringLiteral("--search"), QStringLiteral("needle"),
                                     fixturePath(QStringLiteral("quick-viewer-search")) },
                                   QStringLiteral("tst_quickviewer_xvfb-search"), outlineInBox);
    QVERIFY(!image.isNull());
    const ColourArea box = findColour(image, yellow, 20);
    QVERIFY(sizeNear(box.bounds.size(), yellowBox, 2 * scale));

    // The outline is the hit's: inside the box, around the word, and nowhere else.
    const ColourArea outline = findColour(image, currentHitStroke, 40);
    QVERIFY2(outline.count > 0, "no outline of the current hit");
    QVERIFY2(box.bounds.contains(outline.bounds),
             qPrintable(QStringLiteral("outline at %1,%2 %3x%4, box at %5,%6 %7x%8")
                                .arg(outline.bounds.x()).arg(outline.bounds.y())
                                .arg(outline.bounds.width()).arg(outline.bounds.height())
                                .arg(box.bounds.x()).arg(box.bounds.y())
                                .arg(box.bounds.width()).arg(box.bounds.height())));
    // Around a word of six letters in 24-point type.
    QVERIFY(outline.bounds.width() >= 50 * scale && outline.bounds.width() <= 110 * scale);
    QVERIFY(outline.bounds.height() >= 12 * scale && outline.bounds.height() <= 40 * scale);
    // Its perimeter, not a filled area.
    QVERIFY(outline.count < outline.bounds.width() * outline.bounds.height() / 2);

    // Inside it, the yellow of the page under the colour of the page's hits.
    const ColourArea filled = findColour(image, over(pageHitsFill, yellow), 12, outline.bounds);
    QVERIFY2(filled.count >= outline.bounds.width() * outline.bounds.height() / 4,
             qPrintable(QString::number(filled.count)));
}

void tst_QuickViewerXvfb::quitsWhilePagesLoad_data()
{
    QTest::addColumn<int>("after");

    // From the first pages requested to all in view shown; the window comes up in about
    // a second on an idle machine.
    QTest::newRow("at once") << 0;
    QTest::newRow("0.5 s") << 500;
    QTest::newRow("1 s") << 1000;
    QTest::newRow("2 s") << 2000;
}

// Quitting destroys the document while the reader thread may still read pages of it.
void tst_QuickViewerXvfb::quitsWhilePagesLoad()
{
    QFETCH(int, after);

    QProcess viewer;
    ProcessStopper stop{ &viewer };
    startViewer(viewer, { QStringLiteral("--quit-after-ms"), QString::number(after),
                          fixturePath(QStringLiteral("many-pages")) });
    QVERIFY2(viewer.waitForStarted(10000), qPrintable(viewer.errorString()));
    QVERIFY(viewer.waitForFinished(60000));
    const QByteArray output = viewer.readAll();
    QVERIFY2(viewer.exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(viewer.exitCode() == 0, output.constData());
}

QTEST_GUILESS_MAIN(tst_QuickViewerXvfb)
#include "tst_quickviewer_xvfb.moc"
