// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "pixels.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"
#include "vellixtesthooks_p.h"

#include <vellixdocument.h>

#include <QtCore/qscopeguard.h>
#include <QtCore/qsemaphore.h>
#include <QtCore/qthread.h>
#include <QtGui/qcolor.h>
#include <QtTest/qtest.h>

using Options = VellixDocumentRenderOptions;

namespace {


// Maps a point of the unrotated page view to the view turned clockwise by quarter turns.
QPoint rotated(QPoint p, QSize size, int quarterTurns)
{
    // The size is that of the unrotated view, and the -1 is there because pixels run from 0 to
    // size - 1. For a 200 x 300 view the point (5, 5) goes to (294, 5) after one turn, (194, 294)
    // after two and (5, 194) after three.
    switch (quarterTurns) {
    case 1: return QPoint(size.height() - 1 - p.y(), p.x());
    case 2: return QPoint(size.width() - 1 - p.x(), size.height() - 1 - p.y());
    case 3: return QPoint(p.y(), size.width() - 1 - p.x());
    default: return p;
    }
}

} // namespace

// Renders pages of fixture documents into images and checks them pixel by pixel against the known
// places and colours of painted shapes, or against another render of the same page. One document
// is loaded in initTestCase() and then only read by the tests; those that need a failing, closed
// or replaced document create their own. Tests usually fill an options object, pass it to render()
// and compare the image, with a crop of a full render as the reference for clipped regions. Two
// tests add worker threads to check how calls behave around the engine lock.
class tst_Render : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void options();
    void optionsEquality_data();
    void optionsEquality();
    void flagConversion_data();
    void flagConversion();

    void wholePage_data();
    void wholePage();
    void rotation_data();
    void rotation();
    void regionMatchesCropOfFullRender_data();
    void regionMatchesCropOfFullRender();
    void regionStretchedToImage();
    void regionWithUnsetScale_data();
    void regionWithUnsetScale();
    void grayOutput();
    void nullResults_data();
    void nullResults();
    void renderWhileOtherThreadUsesEngine();
    void fileReplacedWhileWaitingForLock();
    void regionAtIntLimits_data();
    void regionAtIntLimits();

private:
    // Shared by the tests, so none may load into it or close it after initTestCase().
    VellixDocument m_doc;
};

void tst_Render::initTestCase()
{
    // Qt Test runs initTestCase() first and skips the other tests if it fails, so they can rely on
    // the loaded fixture.
    QCOMPARE(m_doc.load(fixturePath(QStringLiteral("shapes"))), VellixDocument::Error::None);
    // One point equals one pixel at scale 1, which lets the tests use the shapes' rectangles
    // directly as image coordinates.
    QCOMPARE(m_doc.pagePointSize(0), QSizeF(shapesPage));
}

void tst_Render::options()
{
    Options o;
    QCOMPARE(o.clipRegion(), QRect(0, 0, 0, 0).adjusted(0, 0, 0, 0));
    // The same default seen from its corners: a QRect of size zero at the origin ends at (-1, -1).
    QCOMPARE(o.clipRegion(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    QCOMPARE(o.scaledPageSize(), QSize(-1, -1));
    QCOMPARE(o.drawFlags(), Options::DrawFlags());
    QCOMPARE(o.quarterTurns(), 0);

    // Flags and turns share one word without disturbing each other.
    o.setDrawFlags(Options::DrawFlags(0xff));
    // All eight low bits stay set while the turns change. The loop leaves the turns at 3, which
    // the check after the next setDrawFlags() depends on.
    for (int turns = 0; turns < 4; ++turns) {
        o.setQuarterTurns(turns);
        QCOMPARE(o.quarterTurns(), turns);
        QCOMPARE(o.drawFlags().toInt(), 0xff);
    }
    o.setDrawFlags(Options::GrayOutput);
    QCOMPARE(o.quarterTurns(), 3);
    QCOMPARE(o.drawFlags(), Options::DrawFlags(Options::GrayOutput));

    // Any other count of turns is the same as its remainder modulo 4.
    const int turns[][2] = { { 4, 0 }, { 5, 1 }, { 7, 3 }, { 8, 0 }, { -1, 3 }, { -4, 0 },
                             { std::numeric_limits<int>::max(), 3 } };
    // A plain C++ remainder would not do for negative counts, as -1 % 4 is -1 and not 3. The
    // largest int is 4 * 536870911 + 3, so it is kept as 3.
    for (const auto &[given, kept] : turns) {
        o.setQuarterTurns(given);
        QCOMPARE(o.quarterTurns(), kept);
        QCOMPARE(o.drawFlags(), Options::DrawFlags(Options::GrayOutput));
    }

    // The type has to be known to the meta-object system under exactly this name to be usable in a
    // QVariant or a test column.
    QMetaType type = QMetaType::fromType<Options>();
    QVERIFY(type.isValid());
    QCOMPARE(type.name(), "VellixDocumentRenderOptions");
}

void tst_Render::optionsEquality_data()
{
    QTest::addColumn<Options>("a");
    QTest::addColumn<Options>("b");
    QTest::addColumn<bool>("equal");

    // Every unequal row below differs from its partner in a single property, so leaving one out of
    // the comparison makes a row fail.
    Options base;
    QTest::newRow("defaults") << base << Options() << true;
    Options turned;
    turned.setQuarterTurns(1);
    QTest::newRow("quarter turns") << base << turned << false;
    Options flagged;
    flagged.setDrawFlags(Options::DrawAnnotations);
    QTest::newRow("flags") << base << flagged << false;
    Options clipped;
    clipped.setClipRegion(QRect(1, 2, 3, 4));
    QTest::newRow("clip") << base << clipped << false;
    Options clipped2 = clipped;
    QTest::newRow("same clip") << clipped << clipped2 << true;
    Options scaled;
    scaled.setScaledPageSize(QSize(10, 20));
    QTest::newRow("scaled size") << base << scaled << false;
    // Same width as the row before, and only the height differs: 20 against -1.
    Options scaledWidthOnly;
    scaledWidthOnly.setScaledPageSize(QSize(10, -1));
    QTest::newRow("one size component") << scaled << scaledWidthOnly << false;
}

void tst_Render::optionsEquality()
{
    QFETCH(Options, a);
    QFETCH(Options, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    QCOMPARE(a != b, !equal);
    // Equality must not depend on which side an object stands.
    QCOMPARE(b == a, equal);
}

void tst_Render::flagConversion_data()
{
    // Plain ints, so that rows can hold combinations and bits that have no named flag.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("engine");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("annotations") << int(Options::DrawAnnotations) << 0x01;
    QTest::newRow("lcd text") << int(Options::LcdText) << 0x02;
    QTest::newRow("gray") << int(Options::GrayOutput) << 0x08;
    QTest::newRow("halftone") << int(Options::ForcedHalftone) << 0x400;
    QTest::newRow("text no smoothing") << int(Options::TextNoSmoothing) << 0x1000;
    QTest::newRow("image no smoothing") << int(Options::ImageNoSmoothing) << 0x2000;
    QTest::newRow("path no smoothing") << int(Options::PathNoSmoothing) << 0x4000;
    // The seven named flags added up: 0x01 + 0x02 + 0x08 + 0x400 + 0x1000 + 0x2000 + 0x4000 =
    // 0x740b. The eighth bit of 0xff adds nothing.
    QTest::newRow("all") << 0xff << 0x740b;
    // A bit without a counterpart is dropped and must not reach the engine.
    QTest::newRow("unused bit") << 0x80 << 0;
}

void tst_Render::flagConversion()
{
    QFETCH(int, flags);
    QFETCH(int, engine);
    QCOMPARE(VellixDocumentPrivate::engineRenderFlags(Options::DrawFlags(flags)), engine);
}

void tst_Render::wholePage_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("1x") << 1;
    QTest::newRow("2x") << 2;
    QTest::newRow("3x") << 3;
}

void tst_Render::wholePage()
{
    QFETCH(int, scale);
    const QImage image = m_doc.render(0, shapesPage * scale);
    QCOMPARE(image.size(), shapesPage * scale);
    QCOMPARE(image.format(), QImage::Format_ARGB32);

    // Takes a point of the page at scale 1 and reads the matching pixel: (5, 5) is read at (15,
    // 15) when the scale is 3.
    const auto at = [&](QPoint p) { return image.pixel(p * scale); };
    QCOMPARE(at(redRect.center()), opaque(Qt::red));
    QCOMPARE(at(blueRect.center()), opaque(Qt::blue));
    QCOMPARE(at(greenRect.center()), opaque(Qt::green));
    // Where the page paints nothing the image stays transparent.
    QCOMPARE(qAlpha(at(QPoint(5, 5))), 0);
    QCOMPARE(qAlpha(at(QPoint(150, 190))), 0);
    // QRect::right() is the last column inside the rectangle, so + 3 lies clearly outside it.
    QCOMPARE(qAlpha(at(QPoint(redRect.right() + 3, redRect.center().y()))), 0);
    // Edges sit where the page puts them.
    QCOMPARE(image.pixel(redRect.left() * scale, redRect.top() * scale), opaque(Qt::red));
    // The pixel just left of the edge. With a left edge at 20 and scale 3, column 60 is the first
    // red one and column 59 must still be transparent.
    QCOMPARE(qAlpha(image.pixel(redRect.left() * scale - 1, redRect.top() * scale)), 0);
}

void tst_Render::rotation_data()
{
    QTest::addColumn<int>("quarterTurns");
    for (int turns = 0; turns < 4; ++turns)
        QTest::addRow("%d", turns) << turns;
}

void tst_Render::rotation()
{
    QFETCH(int, quarterTurns);
    Options options;
    options.setQuarterTurns(quarterTurns);
    // An odd number of turns swaps width and height; without the swap the page would be squeezed
    // into the wrong proportions and the mapped points would miss.
    const QSize size = quarterTurns % 2 ? shapesPage.transposed() : shapesPage;
    const QImage image = m_doc.render(0, size, options);
    QCOMPARE(image.size(), size);

    const std::pair<QRect, Qt::GlobalColor> shapes[] = {
        { redRect, Qt::red }, { blueRect, Qt::blue }, { greenRect, Qt::green }
    };
    for (const auto &[rect, color] : shapes) {
        // Inner corners and centre of every shape.
        const QRect inner = rect.adjusted(2, 2, -2, -2);
        // Several points per shape, inset by two pixels to stay off the edges, tell a rotation
        // from a mirror image, which the centre alone might not.
        for (QPoint p : { inner.topLeft(), inner.bottomRight(), inner.topRight(), inner.center() })
            QCOMPARE(image.pixel(rotated(p, shapesPage, quarterTurns)), opaque(color));
    }
    QCOMPARE(qAlpha(image.pixel(rotated(QPoint(5, 5), shapesPage, quarterTurns))), 0);

    // A clip region renders unrotated.
    options.setClipRegion(QRect(QPoint(0, 0), shapesPage));
    // The clip covers the whole page at its own size, while the quarter turns are still set in the
    // options. The shapes must appear at their unrotated places in all four rows.
    options.setScaledPageSize(shapesPage);
    const QImage clipped = m_doc.render(0, shapesPage, options);
    QCOMPARE(clipped.pixel(redRect.center()), opaque(Qt::red));
    QCOMPARE(clipped.pixel(greenRect.center()), opaque(Qt::green));
}

void tst_Render::regionMatchesCropOfFullRender_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QRect>("region"); // in pixels of the scaled page

    for (int scale : { 2, 4 }) {
        // The regions are given in pixels of this scaled page, so the same shape lies at other
        // coordinates for each scale.
        const QSize full = shapesPage * scale;
        const QRect regions[] = {
            QRect(0, 0, full.width() / 2, full.height() / 2),
            QRect(full.width() / 2, full.height() / 2, full.width() / 2, full.height() / 2),
            QRect(redRect.left() * scale - 7, redRect.top() * scale - 5, 64, 48),
            QRect(blueRect.left() * scale + 3, blueRect.top() * scale - 11, 37, 29),
            QRect(full.width() - 100, full.height() - 60, 100, 60),
            QRect(0, 0, full.width(), full.height()),
            QRect(greenRect.left() * scale, greenRect.top() * scale, 1, 1),
        };
        // Numbers the rows, which keeps their names distinct within a scale.
        int i = 0;
        for (const QRect &region : regions)
            QTest::addRow("%dx, region %d", scale, i++) << 0 << scale << region;
        // Near the far corner of a page whose size is not a whole number of points.
        QTest::addRow("%dx, fractional page", scale) << 2 << scale << QRect(75 * scale, 75 * scale, 25 * scale, 25 * scale);
    }
}

void tst_Render::regionMatchesCropOfFullRender()
{
    QFETCH(int, page);
    QFETCH(int, scale);
    QFETCH(QRect, region);

    // toSize() rounds to whole pixels, which matters for the page with a fractional size. The full
    // render and the tile must use this same value to line up.
    const QSize scaled = (m_doc.pagePointSize(page) * scale).toSize();
    const QImage full = m_doc.render(page, scaled);
    QVERIFY(!full.isNull());

    Options options;
    options.setClipRegion(region);
    options.setScaledPageSize(scaled);
    // The image is as large as the region, so nothing is stretched and the tile can be compared
    // with a crop.
    const QImage tile = m_doc.render(page, region.size(), options);
    // The helper returns a description of the difference, empty when the images agree, and
    // QVERIFY2 prints it on failure.
    const QString mismatch = compareWithinAPixel(tile, full.copy(region));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// An image smaller or larger than the region shows the region stretched over it.
void tst_Render::regionStretchedToImage()
{
    const QSize scaled = shapesPage * 2;
    const QRect region(30, 30, 240, 180);
    const QImage full = m_doc.render(0, scaled);

    Options options;
    options.setClipRegion(region);
    options.setScaledPageSize(scaled);
    for (qreal factor : { 0.5, 2.0 }) {
        // The 240 x 180 region becomes an image of 120 x 90 or 480 x 360.
        const QSize imageSize = (QSizeF(region.size()) * factor).toSize();
        const QImage tile = m_doc.render(0, imageSize, options);
        QCOMPARE(tile.size(), imageSize);
        // Compare at the centres of the region's pixels, away from the shapes' edges.
        for (const QRect &shape : { redRect, blueRect }) {
            // The shape at scale 2, shrunk by four pixels on every side so that smoothing at its
            // edges does not enter the comparison.
            const QRect inner(shape.topLeft() * 2 + QPoint(4, 4), shape.size() * 2 - QSize(8, 8));
            for (QPoint p : { inner.topLeft(), inner.center(), inner.bottomRight() }) {
                // A shape may reach beyond the region, and such points have no pixel in the tile.
                if (!region.contains(p))
                    continue;
                // Maps the centre of a region pixel into the tile. For p = (50, 60) the offset is
                // (20.5, 30.5), giving (10, 15) at factor 0.5 and (41, 61) at factor 2.
                const QPoint q = ((QPointF(p - region.topLeft()) + QPointF(0.5, 0.5)) * factor).toPoint();
                // At factor 2 the centre falls on the border between two tile pixels, both showing
                // p. Subtracting 1 takes the first of them, so (41, 61) is read at (40, 60).
                QCOMPARE(tile.pixel(q.x() - (factor > 1 ? 1 : 0), q.y() - (factor > 1 ? 1 : 0)), full.pixel(p));
            }
        }
    }
}

void tst_Render::regionWithUnsetScale_data()
{
    QTest::addColumn<QSize>("scaledPageSize");
    QTest::newRow("default -1 x -1") << QSize(-1, -1);
    QTest::newRow("0 x 0") << QSize(0, 0);
    // One good component is not enough: the 600 must be ignored along with the unusable height.
    QTest::newRow("width only") << QSize(600, 0);
    QTest::newRow("negative height") << QSize(600, -5);
}

// Without a usable scaled size a region is taken at one pixel per point.
void tst_Render::regionWithUnsetScale()
{
    QFETCH(QSize, scaledPageSize);
    // The reference has one pixel per point, the scale a region is expected to fall back to.
    const QImage full = m_doc.render(0, shapesPage);
    const QRect region(10, 10, 150, 100);
    Options options;
    options.setClipRegion(region);
    options.setScaledPageSize(scaledPageSize);
    const QImage tile = m_doc.render(0, region.size(), options);
    const QString mismatch = compareWithinAPixel(tile, full.copy(region));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void tst_Render::grayOutput()
{
    Options options;
    options.setDrawFlags(Options::GrayOutput);
    const QImage image = m_doc.render(0, shapesPage, options);
    const QRgb red = image.pixel(redRect.center());
    // The shape stays opaque; only its colour is reduced to equal red, green and blue values.
    QCOMPARE(qAlpha(red), 255);
    QCOMPARE(qRed(red), qGreen(red));
    QCOMPARE(qGreen(red), qBlue(red));
}

void tst_Render::nullResults_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");

    QTest::newRow("page -1") << "shapes" << -1 << QSize(100, 100);
    // The pages of this fixture end at index 2, so 3 is the first index past them.
    QTest::newRow("page past the end") << "shapes" << 3 << QSize(100, 100);
    QTest::newRow("empty size") << "shapes" << 0 << QSize(0, 0);
    QTest::newRow("zero width") << "shapes" << 0 << QSize(0, 100);
    QTest::newRow("negative size") << "shapes" << 0 << QSize(-10, 10);
    // At four bytes a pixel, a single row would take about 8 GB, more than QImage can describe, so
    // no image can be created.
    QTest::newRow("not allocatable") << "shapes" << 0 << QSize(std::numeric_limits<int>::max(), 4);
    QTest::newRow("no document") << "" << 0 << QSize(100, 100);
    QTest::newRow("failed load") << "not-a-pdf" << 0 << QSize(100, 100);
}

void tst_Render::nullResults()
{
    QFETCH(QString, fixture);
    QFETCH(int, page);
    QFETCH(QSize, size);

    VellixDocument doc;
    // An empty name leaves the document without any load. The result of load() is not checked,
    // because one row fails on purpose.
    if (!fixture.isEmpty())
        doc.load(fixturePath(fixture));
    QVERIFY(doc.render(page, size).isNull());
    Options clipped;
    // Repeats the call with a clip region, since the null result must not depend on how the page
    // is mapped to the image.
    clipped.setClipRegion(QRect(0, 0, 10, 10));
    QVERIFY(doc.render(page, size, clipped).isNull());

    // With valid arguments the closed state is the only reason left for a null image.
    if (doc.status() == VellixDocument::Status::Ready) {
        doc.close();
        QVERIFY(doc.render(0, QSize(100, 100)).isNull());
    }
}

// The engine lock serialises a render on a worker with other engine work.
void tst_Render::renderWhileOtherThreadUsesEngine()
{
    // Rendered before the worker starts, so nothing competes for the engine while the reference is
    // made.
    const QImage reference = m_doc.render(0, shapesPage * 2);
    QList<QImage> images;
    // The worker alone touches the list until wait() returns, so the list needs no lock of its
    // own.
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 20; ++i)
            images.append(m_doc.render(0, shapesPage * 2));
    });
    worker->start();
    VellixDocument other;
    // Mixes calls on the document being rendered with loads of another one, because the engine is
    // shared between documents.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(m_doc.metaData(VellixDocument::MetaDataField::Title), QVariant(QString()));
        QCOMPARE(other.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
        QCOMPARE(m_doc.pagePointSize(1), QSizeF(612, 792));
    }
    // Has to come before the list is read: it ends the worker's access to it.
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(images.size(), 20);
    for (const QImage &image : std::as_const(images))
        QCOMPARE(image, reference);
}

// A call from another thread that began on one file never answers with a page
// of the file loaded while it waited for the engine.
void tst_Render::fileReplacedWhileWaitingForLock()
{
    // A document of its own, as this test replaces the file.
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("shapes"))), VellixDocument::Error::None);
    vellixTestHooks().reset();
    // Runs on every way out, including a failed comparison that returns early, so recording does
    // not carry over into later tests.
    const auto stopRecording = qScopeGuard([] { vellixTestHooks().stopRecording(); });

    QImage image;
    QSizeF size;
    QSemaphore started;
    {
        // Taken before the threads exist, so that neither can get through the engine before the
        // file is replaced.
        EngineLocker lock;
        QScopedPointer<QThread> renderer(QThread::create([&] {
            started.release();
            image = doc.render(0, QSize(100, 100));
        }));
        QScopedPointer<QThread> measurer(QThread::create([&] {
            started.release();
            size = doc.pagePointSize(0);
        }));
        renderer->start();
        measurer->start();
        // Shows that both threads are running, but not that they have reached the lock; the waiter
        // count below settles that.
        started.acquire(2);
        // Both wait for the lock, which this thread holds.
        QTRY_COMPARE_WITH_TIMEOUT(vellixTestHooks().engineLockWaiters.load(), 2, 60000);
        // Both calls began on the first file and are now blocked. Loading at this point means they
        // wake up to a different document.
        QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
        // Needed before the waits, since both threads want this lock and could not finish while it
        // is held.
        lock.unlock();
        QVERIFY(renderer->wait(60000));
        QVERIFY(measurer->wait(60000));
    }
    // Neither call may answer from the new file, although page 0 exists there: the render gives a
    // null image and the size is invalid.
    QVERIFY(image.isNull());
    QCOMPARE(size, QSizeF(-1, -1));
    // Calls made now are about the new file.
    QCOMPARE(doc.pagePointSize(0), QSizeF(612, 792));
    // A successful render shows that the null image came from the replacement and not from a
    // document left unusable.
    QVERIFY(!doc.render(0, QSize(100, 100)).isNull());
}

void tst_Render::regionAtIntLimits_data()
{
    constexpr int Min = std::numeric_limits<int>::min();
    constexpr int Max = std::numeric_limits<int>::max();
    QTest::addColumn<QRect>("region");
    QTest::newRow("at the minimum") << QRect(QPoint(Min, Min), QSize(100, 100));
    // Both corners are inclusive, so the region is 100 pixels wide and high and ends exactly at
    // the largest int.
    QTest::newRow("up to the maximum") << QRect(QPoint(Max - 99, Max - 99), QPoint(Max, Max));
    // Its true width is 4294967296, which an int cannot hold, so code that computes the region's
    // width in int would overflow.
    QTest::newRow("the whole range") << QRect(QPoint(Min, Min), QPoint(Max, Max));
    QTest::newRow("minimum to zero") << QRect(QPoint(Min, 0), QPoint(0, 100));
}

// Far outside the page: nothing to draw, and no arithmetic overflows on the way.
void tst_Render::regionAtIntLimits()
{
    QFETCH(QRect, region);
    Options options;
    options.setClipRegion(region);
    const QImage image = m_doc.render(0, QSize(40, 30), options);
    // The image has the requested size even though the region lies at the limits; its size does
    // not depend on the region's.
    QCOMPARE(image.size(), QSize(40, 30));
}

// Rendering into a QImage needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(tst_Render)
#include "tst_render.moc"
