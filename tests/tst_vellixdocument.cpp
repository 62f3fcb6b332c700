// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"

#include <vellixdocument.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qmetaobject.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

using Status = VellixDocument::Status;
using Error = VellixDocument::Error;

namespace {

// A buffer that pretends it cannot seek, like a pipe or a socket.
class SequentialBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;
    // Only the answer to isSequential() changes; the bytes and the open state still come from
    // QBuffer, so a load that fails with this device fails because of that answer and not because
    // of the data.
    bool isSequential() const override { return true; }
};

// A random-access device whose reads stop short after a given offset.
class ShortReadBuffer : public QBuffer
{
public:
    // The limit is an offset from the start of the data, not a number of bytes per read. A limit
    // of zero or below makes every read fail.
    explicit ShortReadBuffer(qint64 readableUpTo) : m_readableUpTo(readableUpTo) { }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // With a limit of 16, a read of 100 bytes at position 10 may return 6. After a seek to 500
        // the difference is -484, which qMax turns into 0 so that no negative size reaches
        // QBuffer.
        const qint64 allowed = qMax<qint64>(0, m_readableUpTo - pos());
        // -1 tells QIODevice that the read failed, whereas 0 would only say that no bytes came
        // this time.
        if (allowed == 0)
            return -1;
        // Bytes before the limit are the real ones; the caller just gets fewer than it asked for
        // when the request crosses the limit.
        return QBuffer::readData(data, qMin(maxSize, allowed));
    }

private:
    qint64 m_readableUpTo;
};

// FileName passes a path to load(), while File and Buffer pass a device that the test has opened
// and still owns.
enum class Road { FileName, File, Buffer };

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot with a matching _data
// slot once per row of that table. The class has no fields: each test builds its own document, so
// no test depends on what an earlier one left behind.
class tst_VellixDocument : public QObject
{
    Q_OBJECT

private slots:
    void metaObjectInterface();
    void outcomes_data();
    void outcomes();
    void signalOrder_data();
    void signalOrder();
    void errorStartsAtNoneForEveryLoad();
    void passwordRetry();
    void sequentialDeviceThatIsNoReply();
    void unreadableDevice_data();
    void unreadableDevice();
    void damagedCrossReferences_data();
    void damagedCrossReferences();
    void callerDeviceDeletedWhileOpen();
    void destructionWhileReady();
};

// The interface other code binds to by name and index (QML, string connections).
void tst_VellixDocument::metaObjectInterface()
{
    const QMetaObject &mo = VellixDocument::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out the methods inherited from QObject, so the list holds
    // only what the document class itself declares, in index order.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    const QStringList expected = {
        QStringLiteral("passwordChanged()"),
        QStringLiteral("passwordRequired()"),
        QStringLiteral("statusChanged(VellixDocument::Status)"),
        QStringLiteral("pageCountChanged(int)"),
        QStringLiteral("pageModelChanged()"),
        QStringLiteral("_q_tryLoadingWithSizeFromContentHeader()"),
        QStringLiteral("_q_copyFromSequentialSourceDevice()"),
        QStringLiteral("pagePointSize(int)"),
        QStringLiteral("pageLabel(int)"),
        QStringLiteral("pageIndexForLabel(QString)"),
        QStringLiteral("getSelection(int,QPointF,QPointF)"),
        QStringLiteral("getSelectionAtIndex(int,int,int)"),
        QStringLiteral("getAllText(int)"),
    };
    // The lists are compared position by position, so a method that is added, removed, renamed,
    // moved or given another parameter type fails here. Moving one would shift the indexes of
    // those after it.
    QCOMPARE(methods, expected);

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        // A final property cannot be overridden by a derived QML type.
        QVERIFY(p.isFinal());
        // A QML binding is evaluated again only when the notify signal fires, so a property
        // without one would leave bindings with old values.
        QVERIFY(p.hasNotifySignal());
        properties.append(QString::fromLatin1(p.name()));
    }
    QCOMPARE(properties, QStringList({ QStringLiteral("pageCount"), QStringLiteral("password"),
                                       QStringLiteral("status"), QStringLiteral("pageModel") }));
    QVERIFY(mo.property(mo.indexOfProperty("password")).isWritable());

    QStringList enums;
    for (int i = mo.enumeratorOffset(); i < mo.enumeratorCount(); ++i)
        enums.append(QString::fromLatin1(mo.enumerator(i).name()));
    QCOMPARE(enums, QStringList({ QStringLiteral("Status"), QStringLiteral("Error"),
                                  QStringLiteral("MetaDataField"), QStringLiteral("PageModelRole") }));
    // 256 is the value of Qt::UserRole, the first role number that Qt leaves to models of their
    // own.
    QCOMPARE(int(VellixDocument::PageModelRole::Label), 256);
    QCOMPARE(int(Error::UnsupportedSecurityScheme), 6);
}

// The 14 rows run on each of the 3 roads, and the missing file adds one more, which makes 43 runs
// of outcomes().
void tst_VellixDocument::outcomes_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Status>("status");
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("pageCount");
    // The number of times passwordRequired() must be emitted during the load, not a yes or no: a
    // second emission fails the row as well.
    QTest::addColumn<int>("passwordRequired");

    struct Row {
        const char *name;
        const char *fixture;
        const char *password;
        Status status;
        Error error;
        int pageCount;
        int passwordRequired;
    };
    const Row rows[] = {
        { "one page", "letter", "", Status::Ready, Error::None, 1, 0 },
        { "two pages", "a4-two", "", Status::Ready, Error::None, 2, 0 },
        { "many pages", "many-pages", "", Status::Ready, Error::None, 60, 0 },
        { "linearized", "linearized", "", Status::Ready, Error::None, 60, 0 },
        { "not a pdf", "not-a-pdf", "", Status::Error, Error::InvalidFileFormat, 0, 0 },
        { "empty file", "empty", "", Status::Error, Error::InvalidFileFormat, 0, 0 },
        { "truncated", "truncated", "", Status::Error, Error::InvalidFileFormat, 0, 0 },
        { "truncated to 20 bytes", "truncated-tiny", "", Status::Error, Error::InvalidFileFormat, 0, 0 },
        { "unknown security handler", "unknown-security", "", Status::Error,
          Error::UnsupportedSecurityScheme, 0, 0 },
        { "encrypted, no password", "encrypted", "", Status::Error, Error::IncorrectPassword, 0, 1 },
        { "encrypted, wrong password", "encrypted", "wrong", Status::Error, Error::IncorrectPassword, 0, 1 },
        { "encrypted, user password", "encrypted", "secret", Status::Ready, Error::None, 1, 0 },
        { "encrypted, owner password", "encrypted", "owner", Status::Ready, Error::None, 1, 0 },
        { "encrypted linearized", "encrypted-linearized", "secret", Status::Ready, Error::None, 1, 0 },
    };
    const std::pair<Road, const char *> roads[] = {
        { Road::FileName, "name" }, { Road::File, "QFile" }, { Road::Buffer, "QBuffer" }
    };
    for (const auto &[road, roadName] : roads) {
        for (const Row &row : rows) {
            // The road name keeps the tags distinct, as in "QFile: empty file" and "QBuffer: empty
            // file". The values must be streamed in the order and with the types of the columns
            // added above.
            QTest::addRow("%s: %s", roadName, row.name)
                    << road << QString::fromLatin1(row.fixture) << QString::fromLatin1(row.password)
                    << row.status << row.error << row.pageCount << row.passwordRequired;
        }
    }
    // Only the path road can have this row, since the other two need a device that is already
    // open.
    QTest::addRow("name: missing file") << Road::FileName << QStringLiteral("does-not-exist")
                                        << QString() << Status::Error << Error::FileNotFound << 0 << 0;
}

// Every road into the engine reaches the same outcome for the same data.
void tst_VellixDocument::outcomes()
{
    QFETCH(Road, road);
    QFETCH(QString, fixture);
    QFETCH(QString, password);
    QFETCH(Status, status);
    QFETCH(Error, error);
    QFETCH(int, pageCount);
    QFETCH(int, passwordRequired);

    int required = 0;
    // The file and the buffer are declared before the document, so they are destroyed after it and
    // the document never outlives the device it reads from.
    QFile file(fixturePath(fixture));
    QBuffer buffer;
    VellixDocument doc;
    // The password has to be in place before load(), which tries it while opening the document.
    doc.setPassword(password);
    connect(&doc, &VellixDocument::passwordRequired, this, [&] { ++required; });

    switch (road) {
    case Road::FileName:
        QCOMPARE(doc.load(fixturePath(fixture)), error);
        // After a failed load the name is compared with itself, so only the Ready rows pin the
        // file name.
        QCOMPARE(doc.fileName(), status == Status::Ready ? fixturePath(fixture) : doc.fileName());
        break;
    case Road::File:
        QVERIFY(file.open(QIODevice::ReadOnly));
        doc.load(&file);
        break;
    case Road::Buffer:
        // QBuffer ignores setData() while it is open, so the data goes in first.
        buffer.setData(fixtureData(fixture));
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        doc.load(&buffer);
        QCOMPARE(doc.fileName(), QString());
        break;
    }

    // The results are read right after load() without running an event loop, so these roads have
    // to finish before load() returns.
    QCOMPARE(doc.status(), status);
    QCOMPARE(doc.error(), error);
    QCOMPARE(doc.pageCount(), pageCount);
    QCOMPARE(required, passwordRequired);
    if (status == Status::Ready) {
        // Valid pages run from 0 to pageCount - 1. For the 60-page fixture, page 59 has a valid
        // size and page 60 gives (-1, -1), a size for which isValid() is false.
        QVERIFY(doc.pagePointSize(pageCount - 1).isValid());
        QCOMPARE(doc.pagePointSize(pageCount), QSizeF(-1, -1));
    } else {
        QCOMPARE(doc.pagePointSize(0), QSizeF(-1, -1));
        // A missing title is a QVariant that holds an empty string, not an invalid QVariant.
        QCOMPARE(doc.metaData(VellixDocument::MetaDataField::Title), QVariant(QString()));
    }
}

void tst_VellixDocument::signalOrder_data()
{
    // Steps: "load:FIXTURE", "password:TEXT", "close". Only the last step's signals are compared.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // The page count and the model are announced before Ready, so a receiver waiting for Ready
    // finds both in place.
    const QStringList readyOne = { QStringLiteral("statusChanged(Loading)"), QStringLiteral("pageCountChanged(1)"),
                                   QStringLiteral("pageModelChanged()"), QStringLiteral("statusChanged(Ready)") };
    const QStringList unload = { QStringLiteral("statusChanged(Unloading)"), QStringLiteral("pageCountChanged(0)"),
                                 QStringLiteral("pageModelChanged()"), QStringLiteral("statusChanged(Null)") };

    QTest::newRow("first load") << QStringList{ QStringLiteral("load:letter") } << readyOne;
    QTest::newRow("close") << QStringList{ QStringLiteral("load:letter"), QStringLiteral("close") } << unload;
    QTest::newRow("close twice")
            << QStringList{ QStringLiteral("load:letter"), QStringLiteral("close"), QStringLiteral("close") }
            << QStringList();
    QTest::newRow("close without document") << QStringList{ QStringLiteral("close") } << QStringList();
    // Loading over an open document closes it first, so this single step yields the four unload
    // signals followed by the four load signals.
    QTest::newRow("reload") << QStringList{ QStringLiteral("load:letter"), QStringLiteral("load:letter") }
                            << unload + readyOne;
    // With a password set, unloading also emits passwordChanged(), between the model change and
    // Null. The plain reload above has no password and so lacks that signal.
    QTest::newRow("reload with a password set")
            << QStringList{ QStringLiteral("password:secret"), QStringLiteral("load:encrypted"),
                            QStringLiteral("load:letter") }
            << QStringList{ QStringLiteral("statusChanged(Unloading)"), QStringLiteral("pageCountChanged(0)"),
                            QStringLiteral("pageModelChanged()"), QStringLiteral("passwordChanged()"),
                            QStringLiteral("statusChanged(Null)") } + readyOne;
    // A failed load leaves nothing to unload, so the next one starts directly with Loading.
    QTest::newRow("load after a failed load")
            << QStringList{ QStringLiteral("load:not-a-pdf"), QStringLiteral("load:letter") } << readyOne;
    QTest::newRow("failed load")
            << QStringList{ QStringLiteral("load:not-a-pdf") }
            << QStringList{ QStringLiteral("statusChanged(Loading)"), QStringLiteral("statusChanged(Error)") };
    // passwordRequired() comes after the change to Error, so a handler that asks for a password
    // already sees the final status of the failed attempt.
    QTest::newRow("wrong password")
            << QStringList{ QStringLiteral("load:encrypted") }
            << QStringList{ QStringLiteral("statusChanged(Loading)"), QStringLiteral("statusChanged(Error)"),
                            QStringLiteral("passwordRequired()") };
    QTest::newRow("close after a failed load keeps Error")
            << QStringList{ QStringLiteral("load:encrypted"), QStringLiteral("close") } << QStringList();
    QTest::newRow("two pages")
            << QStringList{ QStringLiteral("load:a4-two") }
            << QStringList{ QStringLiteral("statusChanged(Loading)"), QStringLiteral("pageCountChanged(2)"),
                            QStringLiteral("pageModelChanged()"), QStringLiteral("statusChanged(Ready)") };
    // The setter signals only a real change, even when no document is loaded.
    QTest::newRow("same password again")
            << QStringList{ QStringLiteral("password:secret"), QStringLiteral("password:secret") } << QStringList();
}

void tst_VellixDocument::signalOrder()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    VellixDocument doc;
    // Being declared after the document, the recorder is destroyed first and never sees the
    // signals of the document's destruction.
    SignalRecorder recorder(&doc, SignalRecorder::SkipQObjectSignals);
    for (const QString &step : std::as_const(steps)) {
        // Clearing before each step leaves only the signals of the last one for the comparison.
        recorder.clear();
        // The prefix lengths give the offsets: "load:" has 5 characters, so mid(5) of
        // "load:letter" is "letter", and "password:" has 9.
        if (step.startsWith(QLatin1String("load:")))
            doc.load(fixturePath(step.mid(5)));
        else if (step.startsWith(QLatin1String("password:")))
            doc.setPassword(step.mid(9));
        else if (step == QLatin1String("close"))
            doc.close();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    QCOMPARE(recorder.formatted(), expected);
}

// A new load never shows the error of an earlier one, not even while Loading.
void tst_VellixDocument::errorStartsAtNoneForEveryLoad()
{
    QList<Error> seen; // outlives the document, whose destruction still signals
    QBuffer buffer;
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("not-a-pdf"))), Error::InvalidFileFormat);

    // Connecting after the failed load keeps its signals out of the list.
    connect(&doc, &VellixDocument::statusChanged, this, [&] { seen.append(doc.error()); });
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), Error::None);
    // The two entries belong to Loading and Ready. If load() reset the error late, the first would
    // still be InvalidFileFormat.
    QCOMPARE(seen, QList<Error>({ Error::None, Error::None }));
    QCOMPARE(doc.error(), Error::None);

    seen.clear();
    buffer.setData(fixtureData(QStringLiteral("a4-two")));
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(doc.load(fixturePath(QStringLiteral("does-not-exist"))), Error::FileNotFound);
    // The device road must also clear the error, here the FileNotFound left by the path road.
    doc.load(&buffer);
    QCOMPARE(doc.status(), Status::Ready);
    QCOMPARE(doc.error(), Error::None);
}

void tst_VellixDocument::passwordRetry()
{
    VellixDocument doc;
    QSignalSpy passwordChanged(&doc, &VellixDocument::passwordChanged);
    QSignalSpy passwordRequired(&doc, &VellixDocument::passwordRequired);

    doc.setPassword(QStringLiteral("wrong"));
    QCOMPARE(doc.load(fixturePath(QStringLiteral("encrypted"))), Error::IncorrectPassword);
    QCOMPARE(passwordRequired.count(), 1);
    QCOMPARE(doc.password(), QStringLiteral("wrong")); // kept for the next attempt

    doc.setPassword(QStringLiteral("secret"));
    doc.setPassword(QStringLiteral("secret"));
    // Three calls give two signals, one for "wrong" and one for "secret". The failed load in
    // between added none, which shows that it left the password alone.
    QCOMPARE(passwordChanged.count(), 2);
    QCOMPARE(doc.load(fixturePath(QStringLiteral("encrypted"))), Error::None);
    QCOMPARE(doc.status(), Status::Ready);
    QCOMPARE(doc.metaData(VellixDocument::MetaDataField::Title).toString(), QStringLiteral("Letter fixture"));
    // Still 1 from the first attempt: a load that succeeds does not ask for a password.
    QCOMPARE(passwordRequired.count(), 1);

    // Non-ASCII passwords reach the engine as UTF-8.
    doc.setPassword(QStringLiteral("Grüße"));
    QCOMPARE(doc.password(), QStringLiteral("Grüße"));
}

void tst_VellixDocument::sequentialDeviceThatIsNoReply()
{
    SequentialBuffer device;
    // The data is a fixture that loads on the other roads, so the error can only come from the
    // kind of device.
    device.setData(fixtureData(QStringLiteral("letter")));
    QVERIFY(device.open(QIODevice::ReadOnly));

    VellixDocument doc;
    // This has to come before the load. Qt Test also fails the test if the announced message never
    // appears, so the warning itself is checked too.
    QTest::ignoreMessage(QtWarningMsg,
                         "VellixDocument: Loading from sequential devices only supported with QNetworkAccessManager.");
    doc.load(&device);
    QCOMPARE(doc.status(), Status::Error);
    QCOMPARE(doc.error(), VellixDocument::Error::Unknown);
    QCOMPARE(doc.pageCount(), 0);
}

void tst_VellixDocument::unreadableDevice_data()
{
    QTest::addColumn<qint64>("readableUpTo");
    QTest::newRow("nothing readable") << qint64(0);
    QTest::newRow("header only") << qint64(16);
    // A negative value counts back from the end of the data: for a file of 1000 bytes, -64 would
    // leave the first 936 readable.
    QTest::newRow("all but the trailer") << qint64(-64);
}

// Short or failed reads are failures, never data.
void tst_VellixDocument::unreadableDevice()
{
    QFETCH(qint64, readableUpTo);
    const QByteArray data = fixtureData(QStringLiteral("letter"));
    ShortReadBuffer device(readableUpTo < 0 ? data.size() + readableUpTo : readableUpTo);
    device.setData(data);
    QVERIFY(device.open(QIODevice::ReadOnly));

    VellixDocument doc;
    doc.load(&device);
    QCOMPARE(doc.status(), Status::Error);
    // The exact error may depend on where reading stops, so the test only demands that there is
    // one.
    QVERIFY(doc.error() != Error::None);
}

void tst_VellixDocument::damagedCrossReferences_data()
{
    // The column holds full paths rather than fixture names, because the rows come from two
    // different directories.
    QTest::addColumn<QString>("path");
    QTest::addColumn<Status>("status");
    QTest::newRow("negative /Prev, repairable") << fixturePath(QStringLiteral("xref-negative-prev")) << Status::Ready;
    QTest::newRow("negative /XRefStm, repairable") << fixturePath(QStringLiteral("xref-negative-stream")) << Status::Ready;
    QTest::newRow("negative entry offset") << fixturePath(QStringLiteral("xref-negative-offset")) << Status::Ready;
    QTest::newRow("engine file: negative /Prev") << enginePdfPath(QStringLiteral("bug_1324189.pdf")) << Status::Error;
    QTest::newRow("engine file: negative /XRefStm") << enginePdfPath(QStringLiteral("bug_1324503.pdf")) << Status::Error;
}

// The engine's availability parser aborts the process on these; the document
// must open what the engine can repair and fail the rest.
void tst_VellixDocument::damagedCrossReferences()
{
    QFETCH(QString, path);
    QFETCH(Status, status);
    // QSKIP leaves only the current row, so the rows with the project's own fixtures still run.
    if (path.isEmpty())
        QSKIP("the engine's test files are not beside the checkout");

    VellixDocument doc;
    doc.load(path);
    QCOMPARE(doc.status(), status);
    QCOMPARE(doc.error(), status == Status::Ready ? Error::None : Error::InvalidFileFormat);

    // The device is declared after the document and is destroyed first, so a Ready row also ends
    // in the situation that callerDeviceDeletedWhileOpen() tests.
    QFile device(path);
    QVERIFY(device.open(QIODevice::ReadOnly));
    doc.load(&device);
    QCOMPARE(doc.status(), status);
    if (status == Status::Ready) {
        QCOMPARE(doc.metaData(VellixDocument::MetaDataField::Title).toString(), QStringLiteral("Letter fixture"));
        // 612 by 792 points is US Letter, 8.5 by 11 inches at 72 points per inch. Checking title
        // and size shows that the repaired file is really readable, not just reported as Ready.
        QCOMPARE(doc.pagePointSize(0), QSizeF(612, 792));
    }
}

void tst_VellixDocument::callerDeviceDeletedWhileOpen()
{
    VellixDocument doc;
    // The device lives on the heap so that the test can delete it while the document is still
    // using it.
    auto *device = new QBuffer;
    device->setData(fixtureData(QStringLiteral("many-pages")));
    QVERIFY(device->open(QIODevice::ReadOnly));
    doc.load(device);
    QCOMPARE(doc.status(), Status::Ready);
    delete device;

    // Nothing can be read any more; nothing crashes either.
    QCOMPARE(doc.pagePointSize(59), QSizeF(-1, -1));
    // The results of these calls are not compared; they only have to return.
    doc.pagePointSize(0);
    doc.metaData(VellixDocument::MetaDataField::Title);
    doc.pageLabel(30);
    doc.close();
    QCOMPARE(doc.status(), Status::Null);
}

void tst_VellixDocument::destructionWhileReady()
{
    auto *doc = new VellixDocument;
    QCOMPARE(doc->load(fixturePath(QStringLiteral("letter"))), Error::None);
    QStringList seen;
    connect(doc, &VellixDocument::statusChanged, this, [&](Status s) {
        // Receivers may still use the document while it closes.
        seen.append(QString::fromLatin1(QMetaEnum::fromType<Status>().valueToKey(int(s))));
        seen.append(QString::number(doc->pageCount()));
    });
    // The signals must come from the document's own destructor. Once ~QObject() runs, the derived
    // part is gone and the receiver could no longer call pageCount().
    delete doc;
    // The page count is still 1 at Unloading and 0 at Null, the same order as in the unload list
    // of signalOrder_data().
    QCOMPARE(seen, QStringList({ QStringLiteral("Unloading"), QStringLiteral("1"),
                                 QStringLiteral("Null"), QStringLiteral("0") }));
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The .moc file
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_VellixDocument)
#include "tst_vellixdocument.moc"
