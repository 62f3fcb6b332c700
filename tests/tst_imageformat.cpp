// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "pixels.h"
#include "vellixiohandler_p.h"

#include <vellixdocument.h>
#include <vellixfile.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>
#include <QtGui/qcolor.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qimagewriter.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <cstring>

namespace {


// A stream that hands out its bytes once, like a pipe or a socket.
class StreamDevice : public QIODevice
{
public:
    // The constructor opens the device itself, so the tests can hand over a StreamDevice without
    // an open() call of their own.
    explicit StreamDevice(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }

    // Being sequential rules out seek() and keeps pos() at 0, so a reader that wants to look at
    // the first bytes and still read them later has to peek.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // The base class adds the bytes that QIODevice has already pulled into its own buffer, for
        // example through a peek. If a peek has drained the whole array, m_offset equals the size
        // and the first part is 0, yet the bytes are still to be read; without the second part the
        // stream would look empty.
        return m_data.size() - m_offset + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The smaller of the two counts keeps the copy inside the array: with 10 bytes, an offset
        // of 8 and a request for 4, n is 2. At the end n is 0 and nothing is copied.
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_offset);
        std::memcpy(data, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    // QIODevice leaves this function pure virtual, so it has to be defined even though the stream
    // is read-only; -1 reports a failed write.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Index of the first byte not yet handed out. It moves forward in readData() alone and stays
    // between 0 and the size of m_data.
    qint64 m_offset = 0;
};

// The state in which capabilities() passes its device to the plug-in: None is a null pointer,
// Closed a buffer that holds data but was not opened, and Sequential a StreamDevice.
enum class DeviceState { None, ReadOnly, Closed, WriteOnly, Sequential };

} // namespace

// Test columns hold their values through Qt's meta-type system, which needs to know the enum. The
// macro specialises a Qt template and so has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(DeviceState)

class tst_ImageFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the tests. If it fails, the tests are not run, so they
    // can use m_plugin without a null check.
    void initTestCase();

    void carrierFile();

    // Qt Test pairs a slot with the one of the same name plus "_data": the data slot fills the
    // table first, then the test runs once per row.
    void capabilities_data();
    void capabilities();
    void pluginMetaData();
    void handlerOptions();

    void formatsAndMimeTypes();
    void roads_data();
    void roads();
    void pages_data();
    void pages();
    void scaledAndClipped_data();
    void scaledAndClipped();
    void clipShowsItsRegion();
    void backgroundColor_data();
    void backgroundColor();
    void name_data();
    void name();
    void callerImageIsReused();

    void carrierReusesLoadedDocument();
    void carrierDocumentNotReady_data();
    void carrierDocumentNotReady();

    void unreadable_data();
    void unreadable();
    void unusableScaledSize_data();
    void unusableScaledSize();
    void allocationLimit();
    void absurdPageSize();

    void readerOnAnotherThread();
    void headerAfterOtherBytes_data();
    void headerAfterOtherBytes();
    void signatureOfEveryOpenedFile();

private:
    // Set in initTestCase() and used for direct calls to capabilities(). The object belongs to the
    // loaded plug-in library, so the test must not delete it.
    QImageIOPlugin *m_plugin = nullptr;
};

void tst_ImageFormat::initTestCase()
{
    // The library path serves the tests that go through QImageReader, which looks for its plug-ins
    // there; the loader below gives the instance for direct calls.
    QCoreApplication::addLibraryPath(QStringLiteral(VELLIX_PLUGIN_DIR));
    QPluginLoader loader(QStringLiteral(VELLIX_IMAGEFORMAT_PLUGIN));
    // The loader is a local variable, but its destructor does not unload the library, so the
    // pointer stays good for the whole run. The cast gives null both when loading failed and when
    // the instance is of another class.
    m_plugin = qobject_cast<QImageIOPlugin *>(loader.instance());
    QVERIFY2(m_plugin, qPrintable(loader.errorString()));
}

// Checks the carrier without any image reader: it takes the document's file name, refers back to
// the document, and can be told apart from a plain QFile.
void tst_ImageFormat::carrierFile()
{
    VellixDocument doc;
    const QString path = fixturePath(QStringLiteral("letter"));
    QCOMPARE(doc.load(path), VellixDocument::Error::None);

    VellixFile carrier(&doc);
    // Constructing the carrier gives it a name and a document but does not open the file, and the
    // document does not become its parent. Its lifetime is therefore the caller's business.
    QCOMPARE(carrier.fileName(), path);
    QCOMPARE(carrier.document(), &doc);
    QVERIFY(!carrier.isOpen());
    QVERIFY(!carrier.parent());
    QIODevice *device = &carrier;
    // Code that holds just a QIODevice pointer can find the document through this cast. A plain
    // QFile on the very same path must fail it, so the type decides and not the name.
    QCOMPARE(qobject_cast<VellixFile *>(device), &carrier);
    QFile plain(path);
    QVERIFY(!qobject_cast<VellixFile *>(static_cast<QIODevice *>(&plain)));

    // For everyone else it is the document's file.
    QVERIFY(carrier.open(QIODevice::ReadOnly));
    QCOMPARE(carrier.readAll(), fixtureData(QStringLiteral("letter")));

    // A document that did not open a file by name gives no file to name.
    QByteArray data = fixtureData(QStringLiteral("letter"));
    // QBuffer refers to the array instead of copying it. Array, buffer and document are declared
    // in this order so that they are destroyed in reverse, and the document is gone before the
    // data it was loaded from.
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    VellixDocument fromBuffer;
    fromBuffer.load(&buffer);
    QCOMPARE(fromBuffer.status(), VellixDocument::Status::Ready);
    // QCOMPARE treats a null and an empty QString as equal, so either would do as "no name". The
    // document is still reachable through the carrier.
    QCOMPARE(VellixFile(&fromBuffer).fileName(), QString());
    QCOMPARE(VellixFile(&fromBuffer).document(), &fromBuffer);
}

// The rows follow two rules. A format that is given decides alone, whatever the device holds; with
// an empty format the first bytes of a readable device decide.
void tst_ImageFormat::capabilities_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<bool>("canRead");

    const QByteArray pdf = fixtureData(QStringLiteral("letter"));
    // The length is passed because the data contains zero bytes: six characters and four bytes
    // make 10. Without it the array would end before the first zero, after 7 bytes.
    const QByteArray gif("GIF89a\x01\x00\x01\x00", 10);
    using S = DeviceState;

    QTest::newRow("pdf, no device") << QByteArray("pdf") << QByteArray() << S::None << true;
    // GIF bytes under the format "pdf" still count as readable here, since the format is taken at
    // its word and the bytes are not consulted.
    QTest::newRow("pdf, any data") << QByteArray("pdf") << gif << S::ReadOnly << true;
    // The format is matched with its case: "PDF" is refused even though the buffer holds a real
    // PDF.
    QTest::newRow("PDF") << QByteArray("PDF") << pdf << S::ReadOnly << false;
    QTest::newRow("png") << QByteArray("png") << pdf << S::ReadOnly << false;
    QTest::newRow("no format, no device") << QByteArray() << QByteArray() << S::None << false;
    QTest::newRow("signature") << QByteArray() << pdf << S::ReadOnly << true;
    QTest::newRow("line feed, signature") << QByteArray() << QByteArray("\n%PDF-1.4\n") << S::ReadOnly << true;
    QTest::newRow("signature alone") << QByteArray() << QByteArray("%PDF-") << S::ReadOnly << true;
    // The engine finds a header that starts within its first 1,024 bytes.
    QTest::newRow("carriage return, signature") << QByteArray() << QByteArray("\r\n%PDF-1.4") << S::ReadOnly << true;
    QTest::newRow("two line feeds") << QByteArray() << QByteArray("\n\n%PDF-1.4") << S::ReadOnly << true;
    // 1024 spaces put the percent sign at index 1024, the last place accepted; one more space and
    // it is refused. To see the four bytes "%PDF" at that place a probe has to look at 1024 + 4 =
    // 1028 bytes.
    QTest::newRow("signature at 1024") << QByteArray() << QByteArray(1024, ' ') + "%PDF-1.4" << S::ReadOnly << true;
    QTest::newRow("signature at 1025") << QByteArray() << QByteArray(1025, ' ') + "%PDF-1.4" << S::ReadOnly << false;
    // Here the last accepted place holds three bytes of the header, and a partial match at the end
    // of the data does not count.
    QTest::newRow("signature cut at 1024") << QByteArray() << QByteArray(1024, ' ') + "%PD" << S::ReadOnly << false;
    // The engine needs no dash after the header.
    QTest::newRow("short") << QByteArray() << QByteArray("%PDF") << S::ReadOnly << true;
    QTest::newRow("line feed, short") << QByteArray() << QByteArray("\n%PDF") << S::ReadOnly << true;
    QTest::newRow("shorter") << QByteArray() << QByteArray("%PD") << S::ReadOnly << false;
    QTest::newRow("lower case") << QByteArray() << QByteArray("%pdf-1.4") << S::ReadOnly << false;
    QTest::newRow("gif") << QByteArray() << gif << S::ReadOnly << false;
    // An open but empty device is refused just like a missing one in the row "no format, no
    // device".
    QTest::newRow("no data") << QByteArray() << QByteArray() << S::ReadOnly << false;
    QTest::newRow("closed") << QByteArray() << pdf << S::Closed << false;
    QTest::newRow("write-only") << QByteArray() << pdf << S::WriteOnly << false;
    // For a sequential device the probe cannot seek back, so this row and the next also show,
    // through the readAll() check in capabilities(), that no bytes are lost.
    QTest::newRow("sequential") << QByteArray() << pdf << S::Sequential << true;
    QTest::newRow("sequential, gif") << QByteArray() << gif << S::Sequential << false;
}

// Puts one device into the state the row asks for, asks the plug-in about it directly, and then
// checks that the device was left as it was.
void tst_ImageFormat::capabilities()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, data);
    QFETCH(DeviceState, state);
    QFETCH(bool, canRead);

    // Probing a device that cannot be read must not complain about it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    StreamDevice stream(data);
    QIODevice *device = nullptr;
    switch (state) {
    case DeviceState::None:
        break;
    case DeviceState::ReadOnly:
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        device = &buffer;
        break;
    case DeviceState::Closed:
        // The buffer is passed unopened although it holds a complete PDF, so the refusal can come
        // from nothing but its state.
        device = &buffer;
        break;
    case DeviceState::WriteOnly:
        // Append leaves the PDF bytes in place, so the plug-in refuses for lack of read access and
        // not because the buffer is empty.
        QVERIFY(buffer.open(QIODevice::WriteOnly | QIODevice::Append));
        device = &buffer;
        break;
    case DeviceState::Sequential:
        device = &stream;
        break;
    }

    // The comparison is with the exact set of flags: a plug-in that also claimed CanWrite would
    // fail the rows that expect reading.
    const QImageIOPlugin::Capabilities expected = canRead ? QImageIOPlugin::CanRead
                                                          : QImageIOPlugin::Capabilities();
    QCOMPARE(m_plugin->capabilities(device, format), expected);

    // The probe only peeks.
    if (device && device->isReadable()) {
        // A sequential device reports position 0 in any case, so for it the full content is the
        // check that counts. Closed and write-only devices are left out because they cannot be
        // read back.
        QCOMPARE(device->pos(), 0);
        QCOMPARE(device->readAll(), data);
    }
}

// Reads the metadata embedded in the plug-in file, which Qt uses to choose a plug-in by key before
// it creates an instance. The keys here have to agree with what capabilities() accepts.
void tst_ImageFormat::pluginMetaData()
{
    QPluginLoader loader(QStringLiteral(VELLIX_IMAGEFORMAT_PLUGIN));
    const QJsonObject metaData = loader.metaData();
    QCOMPARE(metaData.value(QLatin1String("IID")).toString(),
             QLatin1String(QImageIOHandlerFactoryInterface_iid));
    QCOMPARE(metaData.value(QLatin1String("className")).toString(), QLatin1String("VellixPlugin"));
    const QJsonObject own = metaData.value(QLatin1String("MetaData")).toObject();
    // QJsonObject returns its keys sorted, so the expected list is in alphabetical order. A
    // further key in the metadata would make this fail as well.
    QCOMPARE(own.keys(), QStringList({ QStringLiteral("Keys"), QStringLiteral("MimeTypes") }));
    QCOMPARE(own.value(QLatin1String("Keys")).toArray(), QJsonArray({ QStringLiteral("pdf") }));
    QCOMPARE(own.value(QLatin1String("MimeTypes")).toArray(),
             QJsonArray({ QStringLiteral("application/pdf") }));
}

// Looks at a handler without a device: which options it supports, what they hold at first, and
// that values set are given back unchanged.
void tst_ImageFormat::handlerOptions()
{
    VellixIOHandler handler;
    for (int option = QImageIOHandler::Size; option <= QImageIOHandler::ImageTransformation; ++option) {
        // Bit n of the mask belongs to the option whose enum value is n; bits 0, 1, 3, 4, 8, 13
        // and 14 are set. For option 4, 0x611B >> 4 is 0x611, which is odd, so it must be
        // supported; for option 2 the shift gives 0x1846, which is even, so it must not be.
        // Options 15 to 18 lie above the highest set bit and come out as unsupported.
        const bool supported = (0x611B >> option) & 1;
        QVERIFY2(handler.supportsOption(QImageIOHandler::ImageOption(option)) == supported,
                 qPrintable(QString::number(option)));
    }

    QCOMPARE(handler.option(QImageIOHandler::ClipRect), QVariant(QRect()));
    QCOMPARE(handler.option(QImageIOHandler::ScaledClipRect), QVariant(QRect()));
    // (-1, -1) is what a default QSize holds and means that no scaling was asked for;
    // unusableScaledSize() tests it against sizes that are merely wrong.
    QCOMPARE(handler.option(QImageIOHandler::ScaledSize), QVariant(QSize(-1, -1)));
    QCOMPARE(handler.option(QImageIOHandler::BackgroundColor), QVariant(QColor(Qt::transparent)));
    QCOMPARE(handler.option(QImageIOHandler::ImageFormat),
             QVariant(int(QImage::Format_ARGB32_Premultiplied)));
    // Nothing to read from: no size, no name.
    QVERIFY(!handler.option(QImageIOHandler::Size).isValid());
    QVERIFY(!handler.option(QImageIOHandler::Name).isValid());
    QVERIFY(!handler.option(QImageIOHandler::Quality).isValid());
    // -1 says that no page has been jumped to or read yet. pages() expects the same from a reader
    // on a real file.
    QCOMPARE(handler.currentImageNumber(), -1);
    QCOMPARE(handler.currentImageRect(), QRect());
    QCOMPARE(handler.imageCount(), 0);
    QVERIFY(!handler.canRead());

    // The numbers differ between the two rectangles and the size, so a mix-up between the stored
    // options would show. No device is needed to store them.
    handler.setOption(QImageIOHandler::ClipRect, QRect(1, 2, 3, 4));
    handler.setOption(QImageIOHandler::ScaledClipRect, QRect(5, 6, 7, 8));
    handler.setOption(QImageIOHandler::ScaledSize, QSize(9, 10));
    handler.setOption(QImageIOHandler::BackgroundColor, QColor(Qt::cyan));
    // Setting an unsupported option is ignored without an error: reading it back below still gives
    // an invalid variant.
    handler.setOption(QImageIOHandler::Gamma, 2.2);
    QCOMPARE(handler.option(QImageIOHandler::ClipRect), QVariant(QRect(1, 2, 3, 4)));
    QCOMPARE(handler.option(QImageIOHandler::ScaledClipRect), QVariant(QRect(5, 6, 7, 8)));
    QCOMPARE(handler.option(QImageIOHandler::ScaledSize), QVariant(QSize(9, 10)));
    QCOMPARE(handler.option(QImageIOHandler::BackgroundColor), QVariant(QColor(Qt::cyan)));
    QVERIFY(!handler.option(QImageIOHandler::Gamma).isValid());
}

// Asks Qt's own lists instead of the plug-in, which works because initTestCase() added the library
// path.
void tst_ImageFormat::formatsAndMimeTypes()
{
    QVERIFY(QImageReader::supportedImageFormats().contains("pdf"));
    QVERIFY(QImageReader::supportedMimeTypes().contains("application/pdf"));
    QCOMPARE(QImageReader::imageFormatsForMimeType("application/pdf"), QList<QByteArray>{ "pdf" });
    // The writer side knows nothing of it.
    QVERIFY(!QImageWriter::supportedImageFormats().contains("pdf"));

    QCOMPARE(QImageReader::imageFormat(fixturePath(QStringLiteral("letter"))), QByteArray("pdf"));
    QByteArray data = fixtureData(QStringLiteral("letter"));
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(QImageReader::imageFormat(&buffer), QByteArray("pdf"));
    // Detecting the format must leave the buffer at its start, or a reader created on it
    // afterwards would miss the header.
    QCOMPARE(buffer.pos(), 0);
}

// The strings are matched one by one in roads(). A new row needs a branch there, otherwise the
// reader stays null.
void tst_ImageFormat::roads_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("file name") << "file name";
    QTest::newRow("file without suffix") << "file without suffix";
    QTest::newRow("device with format") << "device with format";
    QTest::newRow("device with the format for the MIME type") << "mime type";
    QTest::newRow("device, signature") << "signature";
    QTest::newRow("device, line feed before the signature") << "line feed";
    QTest::newRow("sequential device") << "sequential";
}

// Every way a reader can be pointed at a PDF finds the plug-in and the page.
void tst_ImageFormat::roads()
{
    QFETCH(QString, road);

    const QString path = fixturePath(QStringLiteral("letter"));
    QByteArray data = fixtureData(QStringLiteral("letter"));
    QTemporaryDir dir;
    QBuffer buffer(&data);
    QScopedPointer<StreamDevice> stream;
    // Declared last so that it is destroyed first, while the buffer, the stream and the temporary
    // directory it reads from still exist.
    QScopedPointer<QImageReader> reader;

    if (road == QLatin1String("file name")) {
        reader.reset(new QImageReader(path));
    } else if (road == QLatin1String("file without suffix")) {
        // The suffix names no PDF, so the reader has to recognise the copy by its content.
        const QString copy = dir.filePath(QStringLiteral("letter.bin"));
        QVERIFY(QFile::copy(path, copy));
        reader.reset(new QImageReader(copy));
    } else if (road == QLatin1String("device with format")) {
        // The buffer is handed over closed; QImageReader opens a closed device for reading by
        // itself.
        reader.reset(new QImageReader(&buffer, "pdf"));
    } else if (road == QLatin1String("mime type")) {
        const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType("application/pdf");
        QCOMPARE(formats.size(), 1);
        reader.reset(new QImageReader(&buffer, formats.first()));
    } else if (road == QLatin1String("signature")) {
        reader.reset(new QImageReader(&buffer));
    } else if (road == QLatin1String("line feed")) {
        // The buffer refers to this array and has not been opened yet, so a byte added now is part
        // of what the reader sees.
        data.prepend('\n');
        reader.reset(new QImageReader(&buffer));
    } else if (road == QLatin1String("sequential")) {
        stream.reset(new StreamDevice(data));
        reader.reset(new QImageReader(stream.data()));
    }

    QVERIFY(reader->canRead());
    QCOMPARE(reader->format(), QByteArray("pdf"));
    QCOMPARE(reader->imageCount(), 1);
    QCOMPARE(reader->size(), QSize(612, 792));
    const QImage image = reader->read();
    QVERIFY2(!image.isNull(), qPrintable(reader->errorString()));
    QCOMPARE(image.size(), QSize(612, 792));
    QCOMPARE(image.pixel(letterRedBox.center()), opaque(Qt::red));
    // A point three pixels up and left of the box is bare page. Its alpha is 0 because a page is
    // drawn on a transparent background unless a colour is set, so the red checked before comes
    // from the box and not from a filled image.
    QCOMPARE(qAlpha(image.pixel(letterRedBox.topLeft() - QPoint(3, 3))), 0);
}

void tst_ImageFormat::pages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::newRow("mixed sizes") << "mixed-sizes"
                                 << QList<QSize>{ { 612, 792 }, { 842, 595 }, { 400, 300 } };
    // 595.2756 x 841.8898 points round to whole pixels.
    QTest::newRow("A4") << "a4-two" << QList<QSize>{ { 595, 842 }, { 595, 842 } };
}

// Walks through the pages in order, then tries jumps out of range and back, checking at each step
// which page the reader reports.
void tst_ImageFormat::pages()
{
    QFETCH(QString, fixture);
    QFETCH(QList<QSize>, sizes);

    QImageReader reader(fixturePath(fixture));
    QCOMPARE(reader.imageCount(), sizes.size());
    QCOMPARE(reader.imageFormat(), QImage::Format_ARGB32_Premultiplied);
    // Before any jump the reader speaks of the first page.
    QCOMPARE(reader.currentImageNumber(), -1);
    QCOMPARE(reader.size(), sizes.first());
    QCOMPARE(reader.currentImageRect(), QRect(QPoint(0, 0), sizes.first()));

    QList<QSize> seen;
    // The first jump goes from -1 to page 0, so the loop visits the first page too and ends when a
    // jump past the last page fails.
    while (reader.jumpToNextImage()) {
        // The images seen so far are as many as the index of the current page, because one is
        // appended at the end of each round.
        const int page = seen.size();
        QCOMPARE(reader.currentImageNumber(), page);
        QCOMPARE(reader.size(), sizes.value(page));
        QCOMPARE(reader.currentImageRect(), QRect(QPoint(0, 0), sizes.value(page)));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // Reading does not advance to the next page; that takes a jump.
        QCOMPARE(reader.currentImageNumber(), page);
        seen.append(image.size());
    }
    QCOMPARE(seen, sizes);
    QCOMPARE(reader.currentImageNumber(), sizes.size() - 1);

    // The valid page numbers run from 0 to the size minus 1. A refused jump leaves the reader on
    // the page where it was, and it can still go back to page 0 and read it.
    QVERIFY(!reader.jumpToImage(sizes.size()));
    QVERIFY(!reader.jumpToImage(-1));
    QCOMPARE(reader.currentImageNumber(), sizes.size() - 1);
    QVERIFY(reader.jumpToImage(0));
    QCOMPARE(reader.read().size(), sizes.first());

    // A read without a jump is a read of the first page.
    QImageReader fresh(fixturePath(fixture));
    QCOMPARE(fresh.read().size(), sizes.first());
    // The read itself moves the number from -1 to 0, so a fresh reader can be told from one that
    // has read.
    QCOMPARE(fresh.currentImageNumber(), 0);
}

// Each row gives the three settings and the size that must come out: that of the scaled clip if
// set, else the scaled size, else that of the clip, else the page's 300 x 200.
void tst_ImageFormat::scaledAndClipped_data()
{
    QTest::addColumn<QSize>("scaledSize");
    QTest::addColumn<QRect>("clipRect");
    QTest::addColumn<QRect>("scaledClipRect");
    QTest::addColumn<QSize>("outputSize");

    // Default-constructed sizes and rectangles are invalid, which the reader and the test below
    // both take as "not set".
    const QSize none;
    const QRect unset;
    QTest::newRow("whole page") << none << unset << unset << QSize(300, 200);
    QTest::newRow("scaled up") << QSize(600, 400) << unset << unset << QSize(600, 400);
    QTest::newRow("scaled down") << QSize(150, 100) << unset << unset << QSize(150, 100);
    QTest::newRow("scaled unevenly") << QSize(600, 200) << unset << unset << QSize(600, 200);
    QTest::newRow("clip") << none << QRect(10, 10, 120, 70) << unset << QSize(120, 70);
    QTest::newRow("clip around blue") << none << QRect(130, 80, 40, 40) << unset << QSize(40, 40);
    QTest::newRow("clip, scaled 2x") << QSize(240, 140) << QRect(10, 10, 120, 70) << unset
                                     << QSize(240, 140);
    QTest::newRow("clip, scaled 3x") << QSize(120, 120) << QRect(130, 80, 40, 40) << unset
                                     << QSize(120, 120);
    // 100 to 130 and 50 to 65 are both a factor of 1.3, which makes the whole page 390 x 260. A
    // new row needs factors that give whole pixels for the full page too, because
    // scaledAndClipped() checks for that.
    QTest::newRow("clip, scaled 1.3x") << QSize(130, 65) << QRect(20, 20, 100, 50) << unset
                                       << QSize(130, 65);
    QTest::newRow("clip, scaled unevenly") << QSize(300, 300) << QRect(0, 0, 150, 100) << unset
                                           << QSize(300, 300);
    QTest::newRow("clip, scaled down") << QSize(75, 50) << QRect(150, 100, 150, 100) << unset
                                       << QSize(75, 50);
    // The clip reaches to x = 350 and y = 250 on a page of 300 x 200. The output keeps the size of
    // the clip instead of being cut at the page's edge.
    QTest::newRow("clip past the page") << none << QRect(250, 150, 100, 100) << unset
                                        << QSize(100, 100);
    QTest::newRow("scaled clip") << none << unset << QRect(100, 50, 100, 100) << QSize(100, 100);
    QTest::newRow("scaled 2x, scaled clip") << QSize(600, 400) << unset << QRect(100, 100, 200, 200)
                                            << QSize(200, 200);
    // The clip of 200 x 150 is scaled to 400 x 300, a factor of 2. The scaled clip is measured
    // within that result, so its corner lies at (200, 100) + (50, 60) = (250, 160) of the page
    // rendered at 600 x 400.
    QTest::newRow("all three") << QSize(400, 300) << QRect(100, 50, 200, 150)
                               << QRect(50, 60, 200, 100) << QSize(200, 100);
    QTest::newRow("all three, 1.5x") << QSize(300, 150) << QRect(120, 80, 200, 100)
                                     << QRect(30, 15, 120, 90) << QSize(120, 90);
}

// The output is the page clipped, then scaled, then clipped again, as a crop
// of the whole page rendered at the same scale shows it.
void tst_ImageFormat::scaledAndClipped()
{
    QFETCH(QSize, scaledSize);
    QFETCH(QRect, clipRect);
    QFETCH(QRect, scaledClipRect);
    QFETCH(QSize, outputSize);

    QImageReader reader(fixturePath(QStringLiteral("shapes")));
    reader.setScaledSize(scaledSize);
    reader.setClipRect(clipRect);
    reader.setScaledClipRect(scaledClipRect);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), outputSize);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    // Without a clip the whole page takes its place, and without a scaled size the clip keeps its
    // own, which makes both factors 1.
    const QRect clip = clipRect.isValid() ? clipRect : QRect(QPoint(0, 0), shapesPage);
    const QSize scaled = scaledSize.isValid() ? scaledSize : clip.size();
    // The factors are taken from the clip, not from the page, and separately for width and height:
    // a clip of 150 x 100 scaled to 300 x 300 gives 2 and 3, so the whole page becomes 600 x 600.
    const qreal kx = qreal(scaled.width()) / clip.width();
    const qreal ky = qreal(scaled.height()) / clip.height();
    const QSizeF fullSize(shapesPage.width() * kx, shapesPage.height() * ky);
    // Guards the test data: if the full page did not come out in whole pixels, the rendering below
    // would have a slightly different scale and the comparison would mean little.
    QCOMPARE(QSizeF(fullSize.toSize()), fullSize);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("shapes"))), VellixDocument::Error::None);
    const QImage full = doc.render(0, fullSize.toSize());
    // The corner of the clip is scaled along with the page, while the scaled clip is already in
    // output pixels and is added as it is.
    const QPoint origin = QPointF(clip.left() * kx, clip.top() * ky).toPoint()
            + (scaledClipRect.isValid() ? scaledClipRect.topLeft() : QPoint());
    // Where the rectangle reaches past the page, QImage::copy() fills with transparent pixels,
    // which is what the row "clip past the page" expects from the reader.
    const QImage expected = full.copy(QRect(origin, outputSize));
    // Compared unpremultiplied, as the document renders.
    const QString mismatch = compareWithinAPixel(image.convertToFormat(QImage::Format_ARGB32),
                                                 expected);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A clip shows that part of the page, not the whole page squeezed into its size.
void tst_ImageFormat::clipShowsItsRegion()
{
    QImageReader reader(fixturePath(QStringLiteral("shapes")));
    reader.setClipRect(redRect);
    QImage image = reader.read();
    QCOMPARE(image.size(), redRect.size());
    for (QPoint p : { QPoint(0, 0), QPoint(99, 0), QPoint(0, 49), QPoint(99, 49), QPoint(50, 25) })
        QCOMPARE(image.pixel(p), opaque(Qt::red));

    // The blue square with a margin of 10, shown ten times larger.
    QImageReader zoomed(fixturePath(QStringLiteral("shapes")));
    // The clip is 400 / 10 = 40 pixels wide, so the square without its margins is 20. In the
    // output it covers 100 to 299 in both directions; the points at 105 and 294 lie inside it,
    // those at 94 and 306 outside, with a few pixels left for blended edges.
    zoomed.setClipRect(blueRect.adjusted(-10, -10, 10, 10));
    zoomed.setScaledSize(QSize(400, 400));
    image = zoomed.read();
    QCOMPARE(image.size(), QSize(400, 400));
    QCOMPARE(image.pixel(200, 200), opaque(Qt::blue));
    QCOMPARE(image.pixel(105, 105), opaque(Qt::blue));
    QCOMPARE(image.pixel(294, 294), opaque(Qt::blue));
    QCOMPARE(qAlpha(image.pixel(94, 200)), 0);
    QCOMPARE(qAlpha(image.pixel(200, 306)), 0);
    QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
}

void tst_ImageFormat::backgroundColor_data()
{
    QTest::addColumn<QColor>("color");
    // An invalid colour stands for "not set": the test then leaves the reader alone and expects
    // transparent, the same result as the last row.
    QTest::newRow("default") << QColor();
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("half transparent blue") << QColor(0, 0, 255, 128);
    QTest::newRow("transparent") << QColor(Qt::transparent);
}

void tst_ImageFormat::backgroundColor()
{
    QFETCH(QColor, color);

    QImageReader reader(fixturePath(QStringLiteral("shapes")));
    if (color.isValid())
        reader.setBackgroundColor(color);
    QCOMPARE(reader.backgroundColor(), color.isValid() ? color : QColor(Qt::transparent));
    // At double size the points and rectangles of the page have to be doubled too, as the checks
    // on the red and green rectangles do.
    reader.setScaledSize(shapesPage * 2);
    const QImage image = reader.read();
    QVERIFY(!image.isNull());

    const QColor expected = color.isValid() ? color : QColor(Qt::transparent);
    // pixel() gives premultiplied values of this format; pixelColor() does not.
    for (QPoint p : { QPoint(10, 10), QPoint(300, 390) }) {
        const QRgb actual = image.pixelColor(p).rgba();
        // The tolerance of 2 allows for rounding: a half transparent colour is stored multiplied
        // by its alpha and divided again when read, which need not give the same number back.
        QVERIFY2(near(actual, expected.rgba(), 2), qPrintable(QString::number(actual, 16)));
    }
    // The page is drawn over it.
    QCOMPARE(image.pixel(redRect.center() * 2), opaque(Qt::red));
    QCOMPARE(image.pixel(greenRect.center() * 2), opaque(Qt::green));
}

void tst_ImageFormat::name_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::newRow("letter") << "letter" << "Letter fixture";
    QTest::newRow("unicode") << "unicode-info" << QStringLiteral("Grüße – 日本語 ✓");
    // The expected name is an empty string inside a valid variant, unlike the invalid one that the
    // handler gives before it has loaded anything.
    QTest::newRow("no information") << "no-info" << "";
}

// The image's name is the document's title.
void tst_ImageFormat::name()
{
    QFETCH(QString, fixture);
    QFETCH(QString, name);

    QFile file(fixturePath(fixture));
    QVERIFY(file.open(QIODevice::ReadOnly));
    VellixIOHandler handler;
    handler.setDevice(&file);
    // Asking for the name loads nothing.
    QVERIFY(!handler.option(QImageIOHandler::Name).isValid());
    // Counting the pages makes the handler load the document, and from then on the title is known.
    // The two calls must stay in this order.
    QCOMPARE(handler.imageCount(), 1);
    QCOMPARE(handler.option(QImageIOHandler::Name), QVariant(name));
}

// Calls the handler directly, because QImageReader would stand between the test and the image
// passed to read().
void tst_ImageFormat::callerImageIsReused()
{
    QFile file(fixturePath(QStringLiteral("shapes")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    VellixIOHandler handler;
    handler.setDevice(&file);

    // Same size and depth: the caller's memory is drawn into.
    QImage image(shapesPage, QImage::Format_ARGB32);
    // The fill puts visible old content into the memory. The later check for alpha 0 at (5, 5)
    // shows that it was cleared and not merely drawn over.
    image.fill(Qt::yellow);
    // constBits() does not detach, so comparing the pointers shows whether the memory was kept.
    // The image must not be copied between here and the read, since a shared image would get new
    // memory on writing.
    const uchar *bits = image.constBits();
    QVERIFY(handler.read(&image));
    QCOMPARE(image.constBits(), bits);
    // Plain and premultiplied ARGB32 both use 32 bits per pixel, so the format can change while
    // the memory stays.
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(qAlpha(image.pixel(5, 5)), 0);
    QCOMPARE(image.pixel(redRect.center()), opaque(Qt::red));

    // Another size: a new image.
    QImage small(QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(handler.read(&small));
    QCOMPARE(small.size(), shapesPage);
}

void tst_ImageFormat::carrierReusesLoadedDocument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    // The test works on a copy because it removes the file later.
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("letter")), path));

    VellixDocument doc;
    QCOMPARE(doc.load(path), VellixDocument::Error::None);
    VellixFile carrier(&doc);

    // Another PDF takes the name; the document keeps what it loaded.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("mixed-sizes")), path));
    // Confirms that the name now leads to a file of three pages. The single page counted below can
    // then have come from nowhere but the loaded document.
    QCOMPARE(QImageReader(path).imageCount(), 3);

    QImageReader reader(&carrier);
    QCOMPARE(reader.format(), QByteArray("pdf"));
    QCOMPARE(reader.imageCount(), 1);
    QCOMPARE(reader.size(), QSize(612, 792));
    // The file now under that name does have a second page, so this jump would succeed if the
    // carrier's path were read.
    QVERIFY(!reader.jumpToImage(1));
    reader.setScaledSize(QSize(306, 396));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(306, 396));
    QCOMPARE(image.pixel(letterRedBox.center() / 2), opaque(Qt::red));

    // The carrier is handed to the handler as it is.
    VellixIOHandler handler;
    handler.setDevice(&carrier);
    handler.setFormat("pdf");
    QCOMPARE(handler.imageCount(), 1);
    QCOMPARE(handler.option(QImageIOHandler::Name), QVariant(QStringLiteral("Letter fixture")));
}

// The strings select the branches in carrierDocumentNotReady(). They differ in when the document
// stops being Ready: before the reader exists, or after it has already counted a page.
void tst_ImageFormat::carrierDocumentNotReady_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("closed before reading") << "closed before";
    QTest::newRow("closed after the count") << "closed after";
    QTest::newRow("destroyed after the count") << "destroyed after";
    QTest::newRow("failed to load") << "failed";
    QTest::newRow("while unloading") << "unloading";
}

// Only a Ready document is read, and the file is not parsed in its place.
void tst_ImageFormat::carrierDocumentNotReady()
{
    QFETCH(QString, when);

    auto *doc = new VellixDocument;
    // The pointer turns null when the test deletes the document itself, and deleting null does
    // nothing, so the guard covers the rows that keep the document as well as the one that
    // destroys it. Carrier and reader are declared later and are therefore gone before the guard
    // runs.
    QPointer<VellixDocument> guard(doc);
    auto cleanup = qScopeGuard([&] { delete guard.data(); });
    QCOMPARE(doc->load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    VellixFile carrier(doc);

    if (when == QLatin1String("closed before")) {
        doc->close();
    } else if (when == QLatin1String("failed")) {
        // Loading again fails; the carrier still names the good file.
        QByteArray junk("%PDF-1.7\nno objects here\n");
        QBuffer buffer(&junk);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        doc->load(&buffer);
        QCOMPARE(doc->status(), VellixDocument::Status::Error);
    }

    QImageReader reader(&carrier);
    if (when == QLatin1String("unloading")) {
        // The pages are still there while the document announces that it unloads.
        QCOMPARE(reader.imageCount(), 1);
        // Both variables start with the values that the test must not end with, so it also fails
        // if the signal does not come.
        int countWhileUnloading = -1;
        bool readWhileUnloading = true;
        connect(doc, &VellixDocument::statusChanged, this, [&](VellixDocument::Status status) {
            if (status != VellixDocument::Status::Unloading)
                return;
            // The document itself still has its page at this moment, so the count of 0 below shows
            // that the reader goes by the status and not by the page count.
            QCOMPARE(doc->pageCount(), 1);
            countWhileUnloading = reader.imageCount();
            readWhileUnloading = !reader.read().isNull();
        });
        doc->close();
        QCOMPARE(countWhileUnloading, 0);
        QVERIFY(!readWhileUnloading);
    }
    if (when == QLatin1String("closed after") || when == QLatin1String("destroyed after")) {
        // The reader has already counted the page before the document goes away, so a count it
        // remembered would be caught by the checks below.
        QCOMPARE(reader.imageCount(), 1);
        if (when == QLatin1String("closed after"))
            doc->close();
        else
            delete doc;
    }
    QCOMPARE(reader.imageCount(), 0);
    QVERIFY(!reader.jumpToImage(0));
    QVERIFY(reader.read().isNull());
    QCOMPARE(reader.size(), QSize());

    // Ready again: read again.
    if (when == QLatin1String("closed after")) {
        // The same reader and carrier are used again without being set up anew, so the failed
        // attempts before must not have left a lasting error in them.
        QCOMPARE(doc->load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
        QCOMPARE(reader.imageCount(), 1);
        QCOMPARE(reader.read().size(), QSize(612, 792));
    }
}

// The rows fall into two kinds. Where the bytes carry no header, canRead() says no even though the
// format is given; where they do, it says yes from the header alone, and the failure shows when
// the document is loaded.
void tst_ImageFormat::unreadable_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("canRead");

    QTest::newRow("not a PDF, format pdf") << "not-a-pdf" << QByteArray("pdf") << false;
    QTest::newRow("empty, format pdf") << "empty" << QByteArray("pdf") << false;
    QTest::newRow("truncated") << "truncated" << QByteArray() << true;
    QTest::newRow("truncated after the header") << "truncated-tiny" << QByteArray() << true;
    QTest::newRow("no pages") << "no-pages" << QByteArray() << true;
    QTest::newRow("password needed") << "encrypted" << QByteArray() << true;
}

void tst_ImageFormat::unreadable()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, format);
    QFETCH(bool, canRead);

    QByteArray data = fixtureData(fixture);
    QBuffer buffer(&data);
    // The format is empty in four of the rows, which leaves the reader to detect it from the
    // bytes.
    QImageReader reader(&buffer, format);
    QCOMPARE(reader.canRead(), canRead);
    QCOMPARE(reader.imageCount(), 0);
    QVERIFY(!reader.jumpToImage(0));
    QCOMPARE(reader.size(), QSize());
    QVERIFY(reader.read().isNull());
    QCOMPARE(reader.error(), QImageReader::InvalidDataError);

    // Directly: the handler answers the same on each try.
    buffer.seek(0);
    VellixIOHandler handler;
    handler.setDevice(&buffer);
    handler.setFormat(format);
    // The second round shows that a failed load is remembered or repeated with the same answer,
    // and does not turn into a success or an image.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(handler.imageCount(), 0);
        QImage image;
        QVERIFY(!handler.read(&image));
        QVERIFY(image.isNull());
    }
}

void tst_ImageFormat::unusableScaledSize_data()
{
    QTest::addColumn<QSize>("scaledSize");
    // An empty size marks the rows in which the read has to fail.
    QTest::addColumn<QSize>("outputSize"); // empty: the read fails
    QTest::newRow("zero height") << QSize(200, 0) << QSize();
    QTest::newRow("zero width") << QSize(0, 200) << QSize();
    QTest::newRow("zero") << QSize(0, 0) << QSize();
    // Just the pair (-1, -1) counts as "not set". One negative component with another value beside
    // it is a wrong size, and the read fails instead of falling back to the page's size.
    QTest::newRow("negative width") << QSize(-1, 5) << QSize();
    QTest::newRow("negative height") << QSize(5, -3) << QSize();
    QTest::newRow("unset") << QSize(-1, -1) << shapesPage;
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(1, 1);
}

void tst_ImageFormat::unusableScaledSize()
{
    QFETCH(QSize, scaledSize);
    QFETCH(QSize, outputSize);

    QFile file(fixturePath(QStringLiteral("shapes")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    VellixIOHandler handler;
    handler.setDevice(&file);
    // Set on the handler directly, because QImageReader would not pass on the negative sizes.
    handler.setOption(QImageIOHandler::ScaledSize, scaledSize);
    QImage image;
    QCOMPARE(handler.read(&image), !outputSize.isEmpty());
    if (outputSize.isEmpty())
        QVERIFY(image.isNull());
    else
        QCOMPARE(image.size(), outputSize);

    // The reader passes on only sizes without negative components.
    if (scaledSize.isValid()) {
        // isValid() asks for no negative component, so the sizes with a zero are valid and reach
        // the handler through the reader as well. They are empty, however, and must fail here too.
        QImageReader reader(fixturePath(QStringLiteral("shapes")));
        reader.setScaledSize(scaledSize);
        image = reader.read();
        if (outputSize.isEmpty())
            QVERIFY(image.isNull());
        else
            QCOMPARE(image.size(), outputSize);
    }
}

void tst_ImageFormat::allocationLimit()
{
    const int oldLimit = QImageReader::allocationLimit();
    // The limit applies to the whole process, so it is put back by a guard, which also runs when a
    // check fails and leaves the function early.
    auto restore = qScopeGuard([oldLimit] { QImageReader::setAllocationLimit(oldLimit); });
    QImageReader::setAllocationLimit(1); // megabytes

    QImageReader small(fixturePath(QStringLiteral("shapes")));
    // 400 x 400 pixels at 4 bytes are 640,000 bytes, under the limit.
    small.setScaledSize(QSize(400, 400)); // 640 kB
    QCOMPARE(small.read().size(), QSize(400, 400));

    // Both messages have to be announced before the read that causes them, and Qt Test fails the
    // test if one does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("allocation limit")));
    QTest::ignoreMessage(QtWarningMsg, "VellixIOHandler: QImage allocation failed (size 1000 x 1000)");
    QImageReader large(fixturePath(QStringLiteral("shapes")));
    large.setScaledSize(QSize(1000, 1000)); // 4 MB
    QVERIFY(large.read().isNull());

    // A clip of the large page that fits is read.
    QImageReader clipped(fixturePath(QStringLiteral("shapes")));
    // The scaled page would need 3000 x 2000 x 4 = 24,000,000 bytes, but the tile needs 300 x 300
    // x 4 = 360,000. Its pixel (10, 10) is (210, 210) of the scaled page, which at ten times the
    // size is (21, 21) on the page.
    clipped.setScaledSize(QSize(3000, 2000));
    clipped.setScaledClipRect(QRect(200, 200, 300, 300));
    const QImage tile = clipped.read();
    QCOMPARE(tile.size(), QSize(300, 300));
    QCOMPARE(tile.pixel(10, 10), opaque(Qt::red));
}

// A page size that cannot be a real page is refused before any image is made.
void tst_ImageFormat::absurdPageSize()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("huge-page"))), VellixDocument::Error::None);
    // The document loads and reports the size as the file states it; the refusal checked below
    // belongs to the image side.
    QCOMPARE(doc.pagePointSize(0), QSizeF(5000000, 5000000));

    // A read that got as far as a failed allocation would warn, as allocationLimit() shows, so the
    // ban on warnings proves that the refusal comes earlier.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QImageReader reader(fixturePath(QStringLiteral("huge-page")));
    QCOMPARE(reader.imageCount(), 1);
    QCOMPARE(reader.size(), QSize());
    QCOMPARE(reader.currentImageRect(), QRect());
    // A small output does not help: the page's own size is what gets refused.
    reader.setScaledSize(QSize(100, 100));
    QVERIFY(reader.read().isNull());
}

// A reader on another thread uses a document of this thread through its carrier
// (and a document of its own) while this thread keeps using the first.
void tst_ImageFormat::readerOnAnotherThread()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("mixed-sizes"))), VellixDocument::Error::None);
    VellixFile carrier(&doc);

    // The size has to be asked for after the jump, since it speaks of the current page, and the
    // scaled size is set anew for each page because the pages differ: 612 x 792 becomes 306 x 396
    // for the first.
    const auto readAll = [](QImageReader &reader) {
        QList<QImage> images;
        while (reader.jumpToNextImage()) {
            reader.setScaledSize(reader.size() / 2);
            images.append(reader.read());
        }
        return images;
    };
    // Filled before the thread starts, by a reader with no other work beside it, so it can serve
    // as the measure for both lists.
    QList<QImage> expected;
    {
        QImageReader reader(fixturePath(QStringLiteral("mixed-sizes")));
        expected = readAll(reader);
        QCOMPARE(expected.size(), 3);
    }

    constexpr int Rounds = 10;
    // While the thread runs, it alone touches these two lists and the carrier. This thread reads
    // the lists after wait(), so they need no lock; the flag is shared and therefore atomic.
    QList<QList<QImage>> viaCarrier;
    QList<QList<QImage>> viaOwnDocument;
    std::atomic<bool> done{ false };
    QThread *reader = QThread::create([&] {
        for (int i = 0; i < Rounds; ++i) {
            {
                QImageReader r(&carrier);
                viaCarrier.append(readAll(r));
            }
            // The reader on the carrier has gone out of scope by now. Closing the carrier lets the
            // next round begin again with a device that is not open.
            carrier.close();
            QImageReader own(fixturePath(QStringLiteral("mixed-sizes")));
            viaOwnDocument.append(readAll(own));
        }
        done = true;
    });
    reader->start();

    int uses = 0;
    const QImage reference = doc.render(1, QSize(421, 297));
    // The second condition makes sure of one pass even if the other thread has finished before the
    // loop is reached.
    while (!done || uses == 0) {
        // A drawing of this page that got mixed up with the reader's work on the other thread
        // would differ from the reference.
        QCOMPARE(doc.render(1, QSize(421, 297)), reference);
        QCOMPARE(doc.pagePointSize(2), QSizeF(400, 300));
        QCOMPARE(doc.pageLabel(0), QStringLiteral("1"));
        QCOMPARE(doc.metaData(VellixDocument::MetaDataField::Title), QVariant(QString()));
        ++uses;
    }
    // Waiting comes before both the deletion, which needs a finished thread, and the comparison of
    // the lists that the thread has filled.
    QVERIFY(reader->wait(60000));
    delete reader;

    QCOMPARE(viaCarrier.size(), Rounds);
    QCOMPARE(viaOwnDocument.size(), Rounds);
    for (int i = 0; i < Rounds; ++i) {
        QCOMPARE(viaCarrier.at(i), expected);
        QCOMPARE(viaOwnDocument.at(i), expected);
    }
}

// Repeats the limit of capabilities_data(), 1024 accepted and 1025 refused, with whole files, so
// that the engine's own answer can be set beside the plug-in's.
void tst_ImageFormat::headerAfterOtherBytes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("opens");

    // The shapes fixture with other bytes before its header.
    QTest::newRow("byte-order mark") << "header-bom" << true;
    QTest::newRow("CR LF") << "header-crlf" << true;
    QTest::newRow("junk line") << "header-junk-line" << true;
    QTest::newRow("1000 bytes of junk") << "header-junk-1000" << true;
    QTest::newRow("1024 bytes of junk") << "header-junk-1024" << true;
    // Beyond where the engine looks.
    QTest::newRow("1025 bytes of junk") << "header-junk-1025" << false;
}

// What the engine opens the plug-in reads, found by its bytes alone; and a carrier of
// a document that the engine opened is read from that document, whatever bytes its
// file holds by then.
void tst_ImageFormat::headerAfterOtherBytes()
{
    QFETCH(QString, fixture);
    QFETCH(bool, opens);

    const QString path = fixturePath(fixture);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(m_plugin->capabilities(&file, QByteArray()),
             opens ? QImageIOPlugin::CanRead : QImageIOPlugin::Capabilities());
    QCOMPARE(file.pos(), 0);

    QByteArray data = fixtureData(fixture);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QCOMPARE(reader.canRead(), opens);
    VellixDocument doc;
    if (!opens) {
        QVERIFY(reader.read().isNull());
        // The engine refuses the file as well, so probe and engine agree on both sides of the
        // limit. There is nothing left to read and the test ends here for this row.
        QCOMPARE(doc.load(path), VellixDocument::Error::InvalidFileFormat);
        return;
    }
    QCOMPARE(reader.format(), QByteArray("pdf"));
    // Three pages of 300 x 200 with red at (70, 45), the same values that the carrier has to give
    // further down.
    QCOMPARE(reader.imageCount(), 3);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(300, 200));
    QCOMPARE(image.pixel(70, 45), opaque(Qt::red));

    // A name without suffix, so that only the device itself tells the reader what it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("document"));
    QVERIFY(QFile::copy(path, copy));
    QCOMPARE(doc.load(copy), VellixDocument::Error::None);
    VellixFile carrier(&doc);
    // Another file takes the name; the document keeps reading what it opened.
    QVERIFY(QFile::remove(copy));
    {
        QFile other(copy);
        QVERIFY(other.open(QIODevice::WriteOnly));
        // These bytes contain no "%PDF", so a probe that went by the file's present content would
        // refuse the carrier.
        QVERIFY(other.write("no PDF here\n") > 0);
    }
    QImageReader carrierReader(&carrier);
    // The reader is given neither a format nor a telling suffix, so the yes has to come from the
    // carrier's loaded document.
    QVERIFY(carrierReader.canRead());
    QCOMPARE(carrierReader.imageCount(), 3);
    const QImage fromCarrier = carrierReader.read();
    QVERIFY2(!fromCarrier.isNull(), qPrintable(carrierReader.errorString()));
    QCOMPARE(fromCarrier.size(), QSize(300, 200));
    QCOMPARE(fromCarrier.pixel(70, 45), opaque(Qt::red));
}

// Every one of the engine's own test files that it opens, the plug-in recognises by
// its bytes alone; some start with other bytes, some have no dash after "%PDF".
void tst_ImageFormat::signatureOfEveryOpenedFile()
{
    const QDir dir(QStringLiteral(VELLIX_ENGINE_PDFS_DIR));
    const QStringList files = dir.entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QSKIP("The engine's test files are not there");
    // Names are collected instead of failing at the first, so that one run reports the complete
    // list.
    QStringList unrecognised;
    int opened = 0;
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QByteArray data = file.readAll();
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        VellixDocument doc;
        doc.load(&buffer);
        if (doc.status() != VellixDocument::Status::Ready)
            continue;
        ++opened;
        // The probe gets a buffer of its own at position 0, since loading has used the other one
        // and the document may still refer to it.
        QBuffer probed(&data);
        QVERIFY(probed.open(QIODevice::ReadOnly));
        if (m_plugin->capabilities(&probed, QByteArray()) != QImageIOPlugin::CanRead)
            unrecognised.append(name);
    }
    // Without this check the test would pass with nothing compared if the engine opened none of
    // the files.
    QVERIFY(opened > 0);
    QVERIFY2(unrecognised.isEmpty(), qPrintable(unrecognised.join(u' ')));
}

QTEST_MAIN(tst_ImageFormat)
#include "tst_imageformat.moc"
