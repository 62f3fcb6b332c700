// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "pixels.h"
#include "quicktesthelpers.h"

#include <vellixquickdocument_p.h>
#include <vellixquickpageimage_p.h>

#include <vellixdocument.h>

#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qguiapplication.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

using Status = VellixDocument::Status;

namespace {

// One document and the page images of a test, in a window that is never shown.
struct Scene
{
    // Owns the QML tree. The other pointers handed out by a Scene point into this tree and are
    // valid only as long as it lives.
    std::unique_ptr<QObject> root;
    // Not owned; a child of root. It stays null when the scene could not be created.
    VellixQuickDocument *document = nullptr;

    // Searches the whole tree by objectName and returns null if there is no such image. It must
    // not be called on a scene without a root, so tests verify root first.
    VellixQuickPageImage *image(const char *name = "image") const
    {
        return root->findChild<VellixQuickPageImage *>(QLatin1String(name));
    }
};

// Brings the picture to the one pixel format that the expected renderings are converted to as
// well. Images in different formats could not be compared byte for byte.
QImage shown(VellixQuickPageImage *image)
{
    return image->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// PdfPageImage: pages of a PdfDocument through the pixmap loader and the
// image-format plug-in, reusing the loaded document.
class tst_QuickPageImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pixelsMatchRender_data();
    void pixelsMatchRender();
    void frameChanges_data();
    void frameChanges();
    void cacheHitIsReady();
    void devicePixelRatioOnce();
    void allocationLimit_data();
    void allocationLimit();
    void sourceConflict();
    void withoutDocument();
    void documentNotReadyYet();
    void documentDestroyed();
    void unreadableFile();
    void destroyedWhileLoading();
    void frameAfterPageCountChange_data();
    void frameAfterPageCountChange();
    void failedLoadEmpties_data();
    void failedLoadEmpties();
    void hugeClipRect_data();
    void hugeClipRect();
    void headerAfterOtherBytes_data();
    void headerAfterOtherBytes();

private:
    // Returns a scene with a null root on failure and does not fail the test itself; the caller
    // has to check.
    Scene makeScene(const QByteArray &documentProperties, const QByteArray &items);
    // The ratio of the hidden window that the scenes are placed in. Expected pixel sizes are
    // multiplied by it, so the tests hold on screens with any scaling.
    qreal dpr() const { return m_window->effectiveDevicePixelRatio(); }

    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine, so it would also be destroyed before it if cleanupTestCase() had
    // not already released both.
    std::unique_ptr<QQuickWindow> m_window;
};

// The window is sized but not shown. It exists to give the items a content item to sit in and a
// device pixel ratio.
void tst_QuickPageImage::initTestCase()
{
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
    m_window.reset(new QQuickWindow);
    m_window->resize(400, 400);
}

// Releases in the reverse order of creation: the window first, then the engine.
void tst_QuickPageImage::cleanupTestCase()
{
    m_window.reset();
    m_engine.reset();
}

// Wraps the two fragments in an Item next to a PdfDocument with the id "doc". The items fragment
// is pasted in at the level of the root, so it may refer to "doc" and may also declare properties
// on the root, as failedLoadEmpties() does. Both fragments may be empty.
Scene tst_QuickPageImage::makeScene(const QByteArray &documentProperties, const QByteArray &items)
{
    const QByteArray qml = "import QtQuick\nimport Vellix.Quick\nItem {\n"
                           "    PdfDocument { id: doc; objectName: \"doc\"; " + documentProperties + " }\n"
                           + items + "\n}\n";
    Scene scene;
    QString errors;
    scene.root = createQml(*m_engine, qml, &errors);
    // The QML errors go out as a warning, since the caller only sees that root is null.
    if (!scene.root) {
        qWarning("%s", qPrintable(errors));
        return scene;
    }
    // This sets the visual parent only, which gives the items their window. Ownership stays with
    // scene.root, and the item leaves the window when it is destroyed.
    if (auto *item = qobject_cast<QQuickItem *>(scene.root.get()))
        item->setParentItem(m_window->contentItem());
    scene.document = scene.root->findChild<VellixQuickDocument *>(QStringLiteral("doc"));
    return scene;
}

// An invalid QSize() means that sourceSize is not declared at all. A side of 0 is valid and means
// that this side follows from the page's proportions.
void tst_QuickPageImage::pixelsMatchRender_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("sourceSize");

    QTest::newRow("shapes, natural size") << QStringLiteral("shapes") << 0 << QSize();
    QTest::newRow("shapes, twice as wide") << QStringLiteral("shapes") << 0 << QSize(600, 0);
    QTest::newRow("shapes, by height") << QStringLiteral("shapes") << 0 << QSize(0, 50);
    // Half of the 900 x 500 point page, so both given sides agree with its proportions. The letter
    // row below does the same with a quarter of 612 x 792.
    QTest::newRow("two sizes, second page") << QStringLiteral("quick-two-sizes") << 1 << QSize(450, 250);
    QTest::newRow("letter, small") << QStringLiteral("letter") << 0 << QSize(153, 198);
}

// Loads a page through PdfPageImage and compares it with the page that the document renders
// directly at the same pixel size. Size and content are checked separately, so a failure tells
// which of them went wrong.
void tst_QuickPageImage::pixelsMatchRender()
{
    QFETCH(QString, fixture);
    QFETCH(int, page);
    QFETCH(QSize, sourceSize);

    QByteArray sizeProperty;
    // QSize() holds -1 for both sides and is skipped here, while (600, 0) counts as valid and is
    // written out.
    if (sourceSize.isValid())
        sizeProperty = QByteArray("sourceSize: Qt.size(") + QByteArray::number(sourceSize.width()) + ", "
                + QByteArray::number(sourceSize.height()) + ")";
    Scene scene = makeScene("source: \"" + fixture.toUtf8() + ".pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; currentFrame: "
                            + QByteArray::number(page) + "; " + sizeProperty + " }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QVERIFY(image);
    // The image takes its source from the document during creation, before any waiting.
    QCOMPARE(image->source(), scene.document->effectiveUrl());
    // Loading ends in the event loop, which this macro runs until the status matches or its
    // timeout is over.
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(image->currentFrame(), page);
    QCOMPARE(image->frameCount(), scene.document->document()->pageCount());
    QCOMPARE(image->progress(), 1.0);

    const QImage pixels = shown(image);
    QVERIFY(!pixels.isNull());
    const QSizeF points = scene.document->document()->pagePointSize(page);
    if (sourceSize.isValid()) {
        // Page proportions kept; the side that was given, in device pixels.
        if (sourceSize.width() > 0)
            QCOMPARE(pixels.width(), qRound(sourceSize.width() * dpr()));
        if (sourceSize.height() > 0)
            QCOMPARE(pixels.height(), qRound(sourceSize.height() * dpr()));
        // Compares the proportions without dividing. For the 300 x 200 point page at 600 x 400
        // pixels the difference is 600 * 200 - 400 * 300 = 0. One pixel more in height changes it
        // by 300, which is just the tolerance, so a rounding of one pixel passes.
        if (sourceSize.width() == 0 || sourceSize.height() == 0)
            QVERIFY(qAbs(pixels.width() * points.height() - pixels.height() * points.width())
                    <= qMax(points.width(), points.height()));
    } else {
        // Without a sourceSize there is one pixel per point, and the device pixel ratio plays no
        // part.
        QCOMPARE(pixels.size(), points.toSize());
    }
    // Rendered at the size the image really has, so that this comparison is about content only.
    const QImage expected = scene.document->document()->render(page, pixels.size())
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString mismatch = compareWithinAPixel(pixels, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// "declared" is extra QML for the image, "frame" the value set later from C++, and "waitFirst"
// says whether the first load must have finished by then. A frame of -1 means that nothing is set
// later.
void tst_QuickPageImage::frameChanges_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("waitFirst");
    QTest::addColumn<int>("expectedFrame");

    // shapes: 300 x 200, 612 x 792, 100.9 x 100.9 points.
    QTest::newRow("after the first page is shown") << QByteArray() << 1 << true << 1;
    // The frame changes while page 0 is still loading; the page shown in the end must be page 2,
    // not the result of the earlier load.
    QTest::newRow("while the first page loads") << QByteArray() << 2 << false << 2;
    QTest::newRow("declared") << QByteArray("currentFrame: 2") << -1 << true << 2;
    // The three pages have the indexes 0 to 2, so 3 is refused and page 0 stays.
    QTest::newRow("beyond the last page") << QByteArray() << 3 << true << 0;
    // The value is -2 because -1 already stands for "do not set" in this table.
    QTest::newRow("negative") << QByteArray() << -2 << true << 0;
}

// Sets a frame at the moment the row asks for, then checks the frame, the number of change signals
// and the pixels of the page that ends up on show.
void tst_QuickPageImage::frameChanges()
{
    QFETCH(QByteArray, declared);
    QFETCH(int, frame);
    QFETCH(bool, waitFirst);
    QFETCH(int, expectedFrame);

    // A size of its own per row, so that nothing comes from the cache.
    static int width = 200;
    // The variable is static and keeps counting over the rows: the first one that runs uses 201,
    // the next 202. The row that must find the image loading depends on this, because a cached
    // page would be ready at once.
    ++width;
    Scene scene = makeScene("source: \"shapes.pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize.width: "
                            + QByteArray::number(width) + "; " + declared + " }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    if (waitFirst)
        QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    else
        QCOMPARE(image->status(), QQuickImageBase::Loading);

    // Created after the declaration took effect, so a frame declared in QML is not counted.
    QSignalSpy frameChanged(image, &QQuickImageBase::currentFrameChanged);
    if (frame != -1)
        image->setCurrentFrame(frame);
    QCOMPARE(image->currentFrame(), expectedFrame);
    // The condition covers the whole "&&" expression. An accepted frame gives one signal; a
    // refused one gives none, and neither does the row that sets nothing.
    QCOMPARE(frameChanged.count(), frame != -1 && frame == expectedFrame ? 1 : 0);
    // An accepted frame may have started a new load, so the status has to be awaited again before
    // the pixels are read.
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(image->frameCount(), 3);

    const QImage pixels = shown(image);
    const QImage expected = scene.document->document()->render(expectedFrame, pixels.size())
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSizeF points = scene.document->document()->pagePointSize(expectedFrame);
    QCOMPARE(pixels.width(), qRound(width * dpr()));
    // The height follows from the page on show. With a width of 201 and a ratio of 1, page 1 gives
    // 201 * 792 / 612 = 260.1, so 260 pixels, whereas page 0 would give 134.
    QCOMPARE(pixels.height(), qRound(width * dpr() * points.height() / points.width()));
    const QString mismatch = compareWithinAPixel(pixels, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Shows one page twice. The first image fills the cache; the second must be complete as soon as
// its creation ends, with one signal per property.
void tst_QuickPageImage::cacheHitIsReady()
{
    Scene scene = makeScene("source: \"shapes.pdf\"",
                            "PdfPageImage { objectName: \"first\"; document: doc; currentFrame: 1; "
                            "sourceSize.width: 177 }");
    QVERIFY(scene.root);
    VellixQuickPageImage *first = scene.image("first");
    QTRY_COMPARE(first->status(), QQuickImageBase::Ready);

    // The same page at the same size again: the pixmap cache has it at once.
    QQmlComponent component(m_engine.get());
    component.setData("import Vellix.Quick\nPdfPageImage { currentFrame: 1; sourceSize.width: 177 }",
                      fixtureBaseUrl());
    // beginCreate() leaves the object unfinished, so the spies can be connected and the document
    // set before the item starts to load in completeCreate().
    std::unique_ptr<QObject> object(component.beginCreate(m_engine->rootContext()));
    auto *second = qobject_cast<VellixQuickPageImage *>(object.get());
    QVERIFY(second);
    QSignalSpy statusChanged(second, &QQuickImageBase::statusChanged);
    QSignalSpy frameCountChanged(second, &QQuickImageBase::frameCountChanged);
    QSignalSpy progressChanged(second, &QQuickImageBase::progressChanged);
    second->setDocument(scene.document);
    component.completeCreate();

    // A plain comparison on purpose: no event loop may be needed to become ready.
    QCOMPARE(second->status(), QQuickImageBase::Ready);
    // One change means a direct step to Ready, with no Loading in between.
    QCOMPARE(statusChanged.count(), 1);
    QCOMPARE(second->progress(), 1.0);
    QCOMPARE(progressChanged.count(), 1);
    QCOMPARE(second->frameCount(), 3);
    QCOMPARE(frameCountChanged.count(), 1);
    QCOMPARE(second->implicitWidth(), first->implicitWidth());
    QCOMPARE(second->implicitHeight(), first->implicitHeight());
    QCOMPARE(shown(second), shown(first));
}

// Guards against scaling for the screen twice or not at all. With a ratio of 2 the image must have
// 600 x 800 pixels while the item still measures 300 x 400; a second scaling would give 1200 x
// 1600.
void tst_QuickPageImage::devicePixelRatioOnce()
{
    Scene scene = makeScene("source: \"quick-two-sizes.pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize: Qt.size(300, 0) }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    // 600 x 800 points: 300 x 400 in item units, in device pixels once.
    QCOMPARE(image->image().width(), qRound(300 * dpr()));
    QCOMPARE(image->image().height(), qRound(400 * dpr()));
    QCOMPARE(image->implicitWidth(), 300.0);
    QCOMPARE(image->implicitHeight(), 400.0);
    // The size is reported as it was asked for. The free side stays 0 and is not filled in with
    // the computed 400.
    QCOMPARE(image->sourceSize(), QSize(300, 0));
}

// "logical" is the size the item must report, and "reduced" says whether the pixels behind it must
// be fewer than that size calls for.
void tst_QuickPageImage::allocationLimit_data()
{
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<QSizeF>("logical");
    QTest::addColumn<bool>("reduced");

    // Letter, 612 x 792 points. Qt's reader refuses images above 128 MB.
    QTest::newRow("zoom 2: as asked") << QSize(1224, 0) << QSizeF(1224, 1584) << false;
    // At 4 bytes a pixel and a ratio of 1, 6120 x 7920 needs 193,881,600 bytes, about 185 MB and
    // above the limit of 128. Zoom 2 needs less than 8 MB. The three rows reach the same size by
    // width, by height and by both.
    QTest::newRow("zoom 10 by width") << QSize(6120, 0) << QSizeF(6120, 7920) << true;
    QTest::newRow("zoom 10 by height") << QSize(0, 7920) << QSizeF(6120, 7920) << true;
    QTest::newRow("zoom 10 both") << QSize(6120, 7920) << QSizeF(6120, 7920) << true;
}

// A page too large for the image reader is rendered smaller and shown at the size asked,
// instead of not at all.
void tst_QuickPageImage::allocationLimit()
{
    QFETCH(QSize, sourceSize);
    QFETCH(QSizeF, logical);
    QFETCH(bool, reduced);

    Scene scene = makeScene("source: \"letter.pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize: Qt.size("
                            + QByteArray::number(sourceSize.width()) + ", "
                            + QByteArray::number(sourceSize.height()) + ") }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    // The reduction must not show in the property: it still holds the size that was asked for.
    QCOMPARE(image->sourceSize(), sourceSize);
    // Within the pixel that rounding the other side may take.
    QVERIFY2(qAbs(image->implicitWidth() - logical.width()) <= 1,
             qPrintable(QString::number(image->implicitWidth())));
    QVERIFY2(qAbs(image->implicitHeight() - logical.height()) <= 1,
             qPrintable(QString::number(image->implicitHeight())));

    // This local name hides the helper shown() for the rest of the function. The image is taken as
    // it is, without conversion.
    const QImage shown = image->image();
    // The width is widened to 64 bits before the multiplication, so the product of a very large
    // image cannot wrap.
    const qint64 bytes = qint64(shown.width()) * shown.height() * 4;
    // allocationLimit() is in megabytes, hence the two factors of 1024.
    QVERIFY(bytes <= qint64(QImageReader::allocationLimit()) * 1024 * 1024);
    const qreal full = logical.width() * dpr();
    // With a limit of 128 MB there is room for 33,554,432 pixels, which for a letter page is a
    // width of about 5090 instead of 6120. The lower bound of nine tenths keeps a much smaller
    // rendering from passing.
    if (reduced) {
        QVERIFY2(shown.width() < full, qPrintable(QString::number(shown.width())));
        // As large as the limit allows, not a thumbnail.
        QVERIFY2(bytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024 * 9 / 10,
                 qPrintable(QString::number(bytes)));
    } else {
        QCOMPARE(shown.width(), qRound(full));
    }
    // The page's proportions are kept.
    QVERIFY(qAbs(qreal(shown.height()) / shown.width() - logical.height() / logical.width()) < 0.01);
}

// Sets a source that disagrees with the document. The document wins for what is drawn, and a
// warning says so.
void tst_QuickPageImage::sourceConflict()
{
    Scene scene = makeScene("source: \"quick-two-sizes.pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize.width: 90 }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    const QImage before = shown(image);

    const QString preferred = scene.document->effectiveUrl().toString();
    // Has to be announced before setSource() sends it, and the test fails if it does not come. The
    // URL is escaped because characters such as the dot have a meaning in a pattern; the "$"
    // demands that the message ends with it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
            QStringLiteral("document and source properties in conflict: preferring document source ")
            + QRegularExpression::escape(preferred) + QLatin1Char('$')));
    image->setSource(QUrl::fromLocalFile(fixturePath(QStringLiteral("shapes"))));
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    // The property returns the URL that was set, although the pixels compared next still come from
    // the document.
    QCOMPARE(image->source(), QUrl::fromLocalFile(fixturePath(QStringLiteral("shapes"))));
    QCOMPARE(shown(image), before);
}

// An image with only a source loads by itself, at its natural size and with a warning about the
// slower way.
void tst_QuickPageImage::withoutDocument()
{
    // Registered before the scene is built, because the warning is sent while the QML is being
    // created.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
            QStringLiteral("document property not set: falling back to inefficient loading of shapes.pdf$")));
    Scene scene = makeScene(QByteArray(),
                            "PdfPageImage { objectName: \"image\"; source: \"shapes.pdf\" }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(image->implicitWidth(), 300.0);
    QCOMPARE(image->implicitHeight(), 200.0);
    const QImage before = image->image();

    // Clearing the source keeps what is shown.
    QSignalSpy statusChanged(image, &QQuickImageBase::statusChanged);
    // The checks that follow run without an event loop, and the spy shows that the status did not
    // even change for a moment.
    image->setSource(QUrl());
    QCOMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(image->image(), before);
    QCOMPARE(statusChanged.count(), 0);
}

// The encrypted file has no password yet, so the document is in its error state. The image must
// wait with an empty source and start by itself once the password is there.
void tst_QuickPageImage::documentNotReadyYet()
{
    Scene scene = makeScene("source: \"quick-two-sizes-encrypted.pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize.width: 60 }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    // Readable without waiting: the document has already tried to load when its creation ends.
    QCOMPARE(scene.document->document()->status(), Status::Error);
    QVERIFY(image->source().isEmpty());
    QCOMPARE(image->status(), QQuickImageBase::Null);

    // A page asked for meanwhile is the one shown once the document is there.
    image->setCurrentFrame(1);
    QCOMPARE(image->currentFrame(), 1);
    QCOMPARE(image->status(), QQuickImageBase::Null);

    // Setting the password loads the document within this call, so the source can be compared at
    // once. Only the image needs waiting for.
    scene.document->setProperty("password", QStringLiteral("secret"));
    QCOMPARE(image->source(), scene.document->effectiveUrl());
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    // The second page is 900 x 500 points.
    QCOMPARE(image->implicitWidth(), 60.0);
    // 60 * 500 / 900 is 33.3, so 33 pixels at a ratio of 1. The first page, 600 x 800 points,
    // would give 80, so the height tells which page is shown.
    QCOMPARE(image->image().height(), qRound(60 * dpr() * 500 / 900));
}

// The document comes from a component of its own, so that it can be destroyed while the image in
// the scene lives on. The PdfDocument that makeScene() adds has no source and is not used.
void tst_QuickPageImage::documentDestroyed()
{
    QQmlComponent documentComponent(m_engine.get());
    documentComponent.setData("import Vellix.Quick\nPdfDocument { source: \"shapes.pdf\" }", fixtureBaseUrl());
    std::unique_ptr<QObject> document(documentComponent.create());
    QVERIFY(document);
    Scene scene = makeScene(QByteArray(), "PdfPageImage { objectName: \"image\"; sourceSize.width: 70 }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    image->setDocument(qobject_cast<VellixQuickDocument *>(document.get()));
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);

    QSignalSpy documentChanged(image, &VellixQuickPageImage::documentChanged);
    document.reset();
    // The image must have let go of the pointer by the time the destruction is over, and must have
    // told its listeners once.
    QCOMPARE(image->document(), nullptr);
    QCOMPARE(documentChanged.count(), 1);

    // Without the document, a new size falls back to loading by URL.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("document property not set")));
    // The new size makes a new load necessary, which can now only use the URL that the image still
    // holds.
    image->setSourceSize(QSize(80, 0));
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(image->implicitWidth(), 80.0);
}

void tst_QuickPageImage::unreadableFile()
{
    // The file goes away after the document was loaded: the read fails, it does not hang.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("gone.pdf"));
    // A copy, since the test deletes the file and the fixture is needed by others.
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("shapes")), path));
    Scene scene = makeScene("source: \"" + QUrl::fromLocalFile(path).toEncoded() + "\"", QByteArray());
    QVERIFY(scene.root);
    // The document must have loaded before its file is removed; otherwise the test would be about
    // a failing document and not about a failing image.
    QCOMPARE(scene.document->document()->status(), Status::Ready);
    QVERIFY(QFile::remove(path));

    QQmlComponent component(m_engine.get());
    // The image is created without a document and gets it only after the file is gone, so its
    // first read is the one that fails.
    component.setData("import Vellix.Quick\nPdfPageImage { sourceSize.width: 33 }", fixtureBaseUrl());
    std::unique_ptr<QObject> object(component.create());
    auto *image = qobject_cast<VellixQuickPageImage *>(object.get());
    QVERIFY(image);
    // The pattern matches a warning with any text. The wording is left open, but a warning has to
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    image->setDocument(scene.document);
    QTRY_COMPARE(image->status(), QQuickImageBase::Error);
    QCOMPARE(image->progress(), 0.0);
}

// Starts twenty loads and destroys each item before the event loop can deliver its result. A
// result that arrived for a destroyed item would crash here; a loader left in a bad state would
// keep the last image from becoming ready.
void tst_QuickPageImage::destroyedWhileLoading()
{
    Scene scene = makeScene("source: \"many-pages.pdf\"", QByteArray());
    QVERIFY(scene.root);
    for (int page = 0; page < 20; ++page) {
        QQmlComponent component(m_engine.get());
        component.setData("import Vellix.Quick\nPdfPageImage { sourceSize.width: 1000 }", fixtureBaseUrl());
        // Declared after the component, so it is destroyed before it at the end of each round,
        // while the load may still be under way.
        std::unique_ptr<QObject> object(component.create());
        auto *image = qobject_cast<VellixQuickPageImage *>(object.get());
        QVERIFY(image);
        image->setDocument(scene.document);
        image->setCurrentFrame(page);
    }
    // The reads of the destroyed items run or are dropped; a later one still works.
    QQmlComponent component(m_engine.get());
    // One pixel wider than the images above, so the result cannot come from a page that one of
    // them left in the cache.
    component.setData("import Vellix.Quick\nPdfPageImage { sourceSize.width: 1001 }", fixtureBaseUrl());
    std::unique_ptr<QObject> object(component.create());
    auto *image = qobject_cast<VellixQuickPageImage *>(object.get());
    image->setDocument(scene.document);
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
}

void tst_QuickPageImage::frameAfterPageCountChange_data()
{
    QTest::addColumn<QByteArray>("documentProperties");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expectedFrame");

    // many-pages: 60 pages; shapes: 3; quick-two-sizes: 2, the second 900 x 500 points.
    QTest::newRow("another document, fewer pages")
            << QByteArray("source: \"many-pages.pdf\"") << "source" << "shapes.pdf" << 2;
    QTest::newRow("asked while locked")
            << QByteArray("source: \"quick-two-sizes-encrypted.pdf\"") << "password" << "secret" << 1;
}

// The frame stays within the pages of the document shown.
void tst_QuickPageImage::frameAfterPageCountChange()
{
    QFETCH(QByteArray, documentProperties);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(int, expectedFrame);

    Scene scene = makeScene(documentProperties,
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize.width: 77 }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    // Accepted in both rows, for different reasons: 30 is a valid index among 60 pages, and with
    // the locked document there is no page count yet to check it against.
    image->setCurrentFrame(30);
    QCOMPARE(image->currentFrame(), 30);

    QSignalSpy frameChanged(image, &QQuickImageBase::currentFrameChanged);
    scene.document->setProperty(property.toLatin1().constData(), value);
    QCOMPARE(scene.document->property("status").toInt(), int(Status::Ready));
    QCOMPARE(image->currentFrame(), expectedFrame);
    QCOMPARE(frameChanged.count(), 1);
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    const QSizeF points = scene.document->document()->pagePointSize(expectedFrame);
    QCOMPARE(image->image().height(), qRound(77 * dpr() * points.height() / points.width()));
}

void tst_QuickPageImage::failedLoadEmpties_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing file") << "source" << "no-such-file.pdf" << "file not found";
    QTest::newRow("not a PDF") << "source" << "not-a-pdf.pdf" << "invalid file format";
    QTest::newRow("password cleared") << "password" << QString() << "incorrect password";
}

// A document that fails to load shows nothing of the file it had before, in the
// page image and in what is bound to the document's information.
void tst_QuickPageImage::failedLoadEmpties()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, error);

    Scene scene = makeScene("source: \"quick-two-sizes-encrypted.pdf\"; password: \"secret\"",
                            "property string title: doc.title\n"
                            "property real maxWidth: doc.maxPageWidth\n"
                            "property real maxHeight: doc.maxPageHeight\n"
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceSize.width: 90 }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(scene.root->property("title").toString(), QStringLiteral("Two sizes"));
    QCOMPARE(scene.root->property("maxWidth").toReal(), 900.0);

    scene.document->setProperty(property.toLatin1().constData(), value);
    QCOMPARE(scene.document->property("status").toInt(), int(Status::Error));
    QCOMPARE(scene.document->property("error").toString(), error);
    QVERIFY(image->status() == QQuickImageBase::Null || image->status() == QQuickImageBase::Error);
    QVERIFY(image->image().isNull());
    QCOMPARE(image->implicitWidth(), 0.0);
    QCOMPARE(scene.root->property("title").toString(), QString());
    QCOMPARE(scene.root->property("maxWidth").toReal(), 0.0);
    QCOMPARE(scene.root->property("maxHeight").toReal(), 0.0);

    // Back to a file that loads: its page is shown again.
    scene.document->setProperty("source", QStringLiteral("shapes.pdf"));
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(scene.root->property("maxWidth").toReal(), 612.0);
}

void tst_QuickPageImage::hugeClipRect_data()
{
    QTest::addColumn<QByteArray>("clip");

    QTest::newRow("far right") << QByteArray("Qt.rect(2e9, 0, 2e9, 10)");
    QTest::newRow("far left") << QByteArray("Qt.rect(-3e9, -3e9, 10, 10)");
    QTest::newRow("huge extent") << QByteArray("Qt.rect(0, 0, 1e12, 1e12)");
    QTest::newRow("not a number") << QByteArray("Qt.rect(NaN, 0, 10, 10)");
}

// A clip far beyond any page is no page, not an integer overflow.
void tst_QuickPageImage::hugeClipRect()
{
    QFETCH(QByteArray, clip);

    Scene scene = makeScene("source: \"shapes.pdf\"",
                            "PdfPageImage { objectName: \"image\"; document: doc; sourceClipRect: "
                            + clip + " }");
    QVERIFY(scene.root);
    VellixQuickPageImage *image = scene.image();
    QVERIFY(image);
    QTRY_VERIFY(image->status() != QQuickImageBase::Loading);
    QVERIFY(image->status() != QQuickImageBase::Null);
}

void tst_QuickPageImage::headerAfterOtherBytes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("suffix");

    // The shapes fixture with other bytes before its header, which the engine skips.
    for (const char *fixture : { "header-bom", "header-crlf", "header-junk-line", "header-junk-1000",
                                 "header-junk-1024" }) {
        QTest::addRow("%s", fixture) << QString::fromLatin1(fixture) << QStringLiteral(".pdf");
        QTest::addRow("%s, no suffix", fixture) << QString::fromLatin1(fixture) << QString();
    }
}

// A document the engine opened shows its pages, whatever comes before its header
// and whatever its file is called.
void tst_QuickPageImage::headerAfterOtherBytes()
{
    QFETCH(QString, fixture);
    QFETCH(QString, suffix);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fixture + suffix);
    QVERIFY(QFile::copy(fixturePath(fixture), path));
    Scene scene = makeScene("source: \"" + QUrl::fromLocalFile(path).toEncoded() + "\"",
                            "PdfPageImage { objectName: \"image\"; document: doc }");
    QVERIFY(scene.root);
    QCOMPARE(scene.document->document()->status(), Status::Ready);
    VellixQuickPageImage *image = scene.image();
    QVERIFY(image);
    QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(image->frameCount(), 3);

    const QImage pixels = shown(image);
    QCOMPARE(pixels.size(), QSize(300, 200));
    const QImage expected = scene.document->document()->render(0, pixels.size())
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString mismatch = compareWithinAPixel(pixels, expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_MAIN(tst_QuickPageImage)

#include "tst_quickpageimage.moc"
