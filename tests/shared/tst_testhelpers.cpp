// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "signalrecorder.h"
#include "testhttpserver.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qthread.h>
#include <QtCore/qtimer.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkproxy.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qtest.h>

#include <memory>

// Exercises SignalRecorder with signals emitted by hand from small emitter objects, and
// TestHttpServer with a real QNetworkAccessManager over loopback. init() and cleanup() surround
// every data row, so each row starts with a new server at default settings and a request count of
// zero. The download tests configure the server, then call fetch(), which runs one request to its
// end and returns a Download snapshot. fetch() itself waits through SignalRecorder, so a fault in
// the recorder can show up as failed downloads too; look at the recorder tests first.
class Emitter : public QObject
{
    Q_OBJECT
public:
    enum Status : int { Null, Loading, Ready, Error }; // fixed type: out-of-range values are legal
    Q_ENUM(Status)
    enum Option { NoOption = 0, Fast = 0x1, Cached = 0x2 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

Q_SIGNALS:
    void statusChanged(Emitter::Status status);
    void pageCountChanged(int count);
    void titleChanged(const QString &title);
    void optionsChanged(Emitter::Options options);
    void progress(int done, int total);
    void pagesChanged(const QList<int> &pages);
    void ping();
};
// Without these operators, Fast | Cached is a plain int and does not convert to Options in the
// emissions below.
Q_DECLARE_OPERATORS_FOR_FLAGS(Emitter::Options)

// Signals of a subclass, one with a default argument: moc adds a clone for it.
class DerivedEmitter : public Emitter
{
    Q_OBJECT
Q_SIGNALS:
    void flagged(bool on, double ratio = 0.5);
};

// Builds the same bytes for the same size in every run: a PDF header line, cut short when size is
// below its 9 bytes, then pseudo-random filler. Size 0 gives an empty body.
static QByteArray makeBody(qsizetype size)
{
    // No repeating pattern, so that a shifted or duplicated chunk shows up.
    QByteArray body = QByteArrayLiteral("%PDF-1.7\n").left(size);
    // The state must start at a non-zero value: shifts and XORs of zero stay zero, and the filler
    // would be one repeated byte.
    quint32 x = 2463534242u;
    while (body.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low byte of each 32-bit state is used, so a body of 10000 bytes takes 9991
        // rounds after the header.
        body.append(char(x & 0xff));
    }
    return body;
}

Q_DECLARE_METATYPE(SignalRecorder::SignalFilter)

struct Download
{
    QByteArray data;
    // Counts readyRead emissions, not server chunks: several chunks can arrive under one emission.
    int readyReads = 0;
    // False when the wait for the reply's finished signal timed out; the other fields then
    // describe an incomplete reply.
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray reason;
    // Stays an invalid QVariant when the response had no Content-Length, which is different from a
    // length of 0.
    QVariant contentLength;
};

class tst_TestHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // SignalRecorder
    void recordsInEmissionOrder();
    void qobjectSignals_data();
    void qobjectSignals();
    void argumentsCopiedAtEmission();
    void waitFor_data();
    void waitFor();

    // TestHttpServer
    void download_data();
    void download();
    void errorStatus_data();
    void errorStatus();
    void cut_data();
    void cut();
    void pauseAndResume_data();
    void pauseAndResume();
    void sequentialConnections();
    void abortedClientDoesNotBlockNext();

private:
    QNetworkReply *get(const QString &path = QStringLiteral("/doc.pdf"));
    Download fetch(const QString &path = QStringLiteral("/doc.pdf"));

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

void tst_TestHelpers::init()
{
    // A failed check here makes Qt Test skip the test function, so the tests can use both pointers
    // without checking them.
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->listen());
    m_manager = std::make_unique<QNetworkAccessManager>();
    // An http_proxy in the environment must not take loopback traffic elsewhere.
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

void tst_TestHelpers::cleanup()
{
    // The client side goes first: the manager takes the replies it still owns with it while the
    // server they talk to exists.
    m_manager.reset();
    m_server.reset();
}

QNetworkReply *tst_TestHelpers::get(const QString &path)
{
    QNetworkRequest request(m_server->url(path));
    return m_manager->get(request);
}

// Runs one GET to its end and collects what the tests compare. It blocks in a nested event loop
// for up to 10 seconds, and the server in this same thread answers from that loop.
Download tst_TestHelpers::fetch(const QString &path)
{
    Download result;
    QNetworkReply *reply = get(path);
    // Attached before control returns to the event loop, so the reply's network signals are all
    // still to come.
    SignalRecorder recorder(reply);
    connect(reply, &QIODevice::readyRead, reply, [&] { result.data += reply->readAll(); });
    result.finished = recorder.waitFor("finished", 10000);
    // Takes whatever is still buffered after the last readyRead handler ran.
    result.data += reply->readAll();
    result.readyReads = int(recorder.names().count(QStringLiteral("readyRead")));
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.contentLength = reply->header(QNetworkRequest::ContentLengthHeader);
    // The reply must go before this function returns, because its readyRead handler writes to the
    // local result.
    delete reply;
    return result;
}

void tst_TestHelpers::recordsInEmissionOrder()
{
    DerivedEmitter emitter;
    SignalRecorder recorder(&emitter);

    Q_EMIT emitter.statusChanged(Emitter::Loading);
    Q_EMIT emitter.pageCountChanged(3);
    Q_EMIT emitter.titleChanged(QStringLiteral("Intro"));
    // The second argument is left to its default. The record must still show 0.5, and the clone
    // without that parameter must not add a second record.
    Q_EMIT emitter.flagged(true);
    Q_EMIT emitter.optionsChanged(Emitter::Fast | Emitter::Cached);
    Q_EMIT emitter.progress(1, 4);
    Q_EMIT emitter.ping();
    // 42 has no enumerator, so the formatted text has to fall back to the number.
    Q_EMIT emitter.statusChanged(Emitter::Status(42));
    Q_EMIT emitter.statusChanged(Emitter::Ready);

    const QStringList expectedNames = {
        "statusChanged", "pageCountChanged", "titleChanged", "flagged", "optionsChanged",
        "progress", "ping", "statusChanged", "statusChanged"
    };
    QCOMPARE(recorder.names(), expectedNames);
    QCOMPARE(recorder.count(), int(expectedNames.size()));

    const QStringList expectedFormatted = {
        "statusChanged(Loading)", "pageCountChanged(3)", "titleChanged(Intro)",
        "flagged(true,0.5)", "optionsChanged(Fast|Cached)", "progress(1,4)", "ping()",
        "statusChanged(42)", "statusChanged(Ready)"
    };
    // Fixes the text format other tests can rely on: enumerator names without scope, flags joined
    // by a bar, arguments separated by a comma without a space.
    QCOMPARE(recorder.formatted(), expectedFormatted);

    // The arguments keep their own types, not just their text.
    const QList<SignalRecorder::Record> records = recorder.records();
    QCOMPARE(records.at(0).args.size(), 1);
    QCOMPARE(records.at(0).args.at(0).metaType(), QMetaType::fromType<Emitter::Status>());
    QCOMPARE(records.at(0).args.at(0).value<Emitter::Status>(), Emitter::Loading);
    QCOMPARE(records.at(5).args, QVariantList({1, 4}));
    QCOMPARE(records.at(4).args.at(0).value<Emitter::Options>(), Emitter::Fast | Emitter::Cached);
    QVERIFY(records.at(6).args.isEmpty());

    // Clearing drops the records but keeps the connections, so the next emission becomes the first
    // record.
    recorder.clear();
    QCOMPARE(recorder.count(), 0);
    Q_EMIT emitter.pageCountChanged(0);
    QCOMPARE(recorder.formatted(), QStringList{"pageCountChanged(0)"});
}

void tst_TestHelpers::qobjectSignals_data()
{
    QTest::addColumn<SignalRecorder::SignalFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all") << SignalRecorder::AllSignals
                         << QStringList{"objectNameChanged(doc)", "ping()", "destroyed()"};
    QTest::newRow("skip QObject's") << SignalRecorder::SkipQObjectSignals << QStringList{"ping()"};
}

void tst_TestHelpers::qobjectSignals()
{
    QFETCH(SignalRecorder::SignalFilter, filter);
    QFETCH(QStringList, expected);

    auto emitter = std::make_unique<Emitter>();
    // Kept for comparing addresses only; the object is gone when it is used.
    QObject *const raw = emitter.get();
    SignalRecorder recorder(emitter.get(), filter);
    emitter->setObjectName(QStringLiteral("doc"));
    Q_EMIT emitter->ping();
    // The recorder outlives the emitter here, so that it can record destroyed(), which the QObject
    // destructor emits last.
    emitter.reset();

    // destroyed(QObject *) has a clone destroyed(): one emission, one record, with the pointer.
    if (filter == SignalRecorder::AllSignals)
        QCOMPARE(recorder.records().last().args, QVariantList{QVariant::fromValue(raw)});

    // The text is "destroyed()" with no argument, although the record checked above holds the
    // pointer.
    QCOMPARE(recorder.formatted(), expected);
}

void tst_TestHelpers::argumentsCopiedAtEmission()
{
    Emitter emitter;
    SignalRecorder recorder(&emitter);

    QString title = QStringLiteral("first");
    Q_EMIT emitter.titleChanged(title);
    title = QStringLiteral("second");
    QList<int> pages = {1, 2, 3};
    Q_EMIT emitter.pagesChanged(pages);
    // Changing the caller's list after the emission must leave the recorded one at 1, 2, 3.
    pages[0] = 99;
    // A temporary that is gone once the emission returns.
    Q_EMIT emitter.titleChanged(QString::number(12345));

    const QList<SignalRecorder::Record> records = recorder.records();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).args.at(0).toString(), QStringLiteral("first"));
    QCOMPARE(records.at(1).args.at(0).value<QList<int>>(), QList<int>({1, 2, 3}));
    QCOMPARE(records.at(2).args.at(0).toString(), QStringLiteral("12345"));
}

// What happens to statusChanged around the wait: recorded before it, emitted during it from this
// or another thread, replaced by a different signal, or recorded and then cleared.
enum class WaitCase { AlreadyRecorded, EmittedLater, OnlyOtherSignal, ClearedBefore, OtherThread };
Q_DECLARE_METATYPE(WaitCase)

void tst_TestHelpers::waitFor_data()
{
    QTest::addColumn<WaitCase>("how");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("expected");

    // Where the signal comes, the timeout is far longer than a busy machine can delay it,
    // so that returning before half of it shows that the wait ended on the signal.
    QTest::newRow("already recorded") << WaitCase::AlreadyRecorded << 0 << true;
    QTest::newRow("emitted later") << WaitCase::EmittedLater << 120000 << true;
    QTest::newRow("only another signal") << WaitCase::OnlyOtherSignal << 200 << false;
    QTest::newRow("cleared before waiting") << WaitCase::ClearedBefore << 200 << false;
    QTest::newRow("emitted from another thread") << WaitCase::OtherThread << 120000 << true;
}

void tst_TestHelpers::waitFor()
{
    QFETCH(WaitCase, how);
    QFETCH(int, timeoutMs);
    QFETCH(bool, expected);

    Emitter emitter;
    SignalRecorder recorder(&emitter);
    std::unique_ptr<QThread> thread;

    switch (how) {
    case WaitCase::AlreadyRecorded:
        Q_EMIT emitter.statusChanged(Emitter::Ready);
        break;
    case WaitCase::EmittedLater:
        // Nothing else runs the event loop before waitFor(), so this timer can fire only if
        // waitFor() processes events.
        QTimer::singleShot(50, &emitter, [&] { Q_EMIT emitter.statusChanged(Emitter::Ready); });
        break;
    case WaitCase::OnlyOtherSignal:
        QTimer::singleShot(20, &emitter, [&] { Q_EMIT emitter.ping(); });
        break;
    case WaitCase::ClearedBefore:
        Q_EMIT emitter.statusChanged(Emitter::Ready);
        // A cleared record must not satisfy the wait, so this case has to run into its timeout.
        recorder.clear();
        break;
    case WaitCase::OtherThread:
        // The signal is emitted on the worker thread while the main thread sits in waitFor(), so
        // the recorder has to take a record from one thread and wake the other.
        thread.reset(QThread::create([&] {
            QThread::msleep(50);
            Q_EMIT emitter.statusChanged(Emitter::Ready);
        }));
        thread->start();
        break;
    }

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(recorder.waitFor("statusChanged", timeoutMs), expected);
    // With a 120000 ms timeout a successful wait must end within 60000 ms. A failing 200 ms wait
    // must last at least 195 ms, the 5 ms allowing for timer granularity. The row with timeout 0
    // passes the second check trivially, as its bound is -5.
    if (expected && timeoutMs > 0)
        QVERIFY2(timer.elapsed() < timeoutMs / 2, "waitFor() did not return when the signal came");
    else
        QVERIFY(timer.elapsed() >= timeoutMs - 5);
    // The thread's function refers to the local emitter, so it must have ended before this
    // function returns.
    if (thread)
        QVERIFY(thread->wait());
}

void tst_TestHelpers::download_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("sendLength");
    QTest::addColumn<int>("minReadyReads");

    QTest::newRow("one write") << 10000 << 0 << 0 << true << 1;
    // Back to back the client's HTTP thread reads several chunks at once: only the data counts.
    QTest::newRow("chunks back to back") << 64 * 1024 << 1024 << 0 << true << 1;
    // 16 chunks of 1024 bytes, 5 ms apart. Asking for 8 readyReads leaves room for neighbours to
    // be merged, yet fails if the body comes in one piece.
    QTest::newRow("paced chunks") << 16 * 1024 << 1024 << 5 << true << 8;
    // 20 chunks, of which 5 separate arrivals are enough. Only the closed connection tells the
    // client that the body is complete.
    QTest::newRow("no content length") << 20000 << 1000 << 2 << false << 5;
    // No body byte means no readyRead is required, but the reply must still finish without an
    // error.
    QTest::newRow("empty body") << 0 << 0 << 0 << true << 0;
}

void tst_TestHelpers::download()
{
    QFETCH(int, size);
    QFETCH(int, chunkSize);
    QFETCH(int, intervalMs);
    QFETCH(bool, sendLength);
    QFETCH(int, minReadyReads);

    const QByteArray body = makeBody(size);
    m_server->setBody(body);
    m_server->setChunkSize(chunkSize);
    m_server->setChunkIntervalMs(intervalMs);
    m_server->setSendContentLength(sendLength);
    SignalRecorder serverSignals(m_server.get());

    const Download d = fetch();
    QVERIFY(d.finished);
    QCOMPARE(d.error, QNetworkReply::NoError);
    QCOMPARE(d.status, 200);
    QCOMPARE(d.data.size(), body.size());
    QVERIFY(d.data == body);
    QVERIFY2(d.readyReads >= minReadyReads, qPrintable(QString::number(d.readyReads)));
    // Without the header the client must see no length at all, rather than 0 or the size it
    // received.
    if (sendLength)
        QCOMPARE(d.contentLength.toLongLong(), qint64(size));
    else
        QVERIFY(!d.contentLength.isValid());

    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->bytesSent(), qint64(size));
    // Exactly one finishedSending for each response, the empty one included.
    QCOMPARE(serverSignals.names(), QStringList{"finishedSending"});
}

void tst_TestHelpers::errorStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("404") << 404 << QNetworkReply::ContentNotFoundError << QByteArray("Not Found");
    QTest::newRow("500") << 500 << QNetworkReply::InternalServerError
                         << QByteArray("Internal Server Error");
}

void tst_TestHelpers::errorStatus()
{
    QFETCH(int, code);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(QByteArray, reason);

    m_server->setStatusCode(code);
    m_server->setBody("no such document");

    const Download d = fetch(QStringLiteral("/missing.pdf"));
    QVERIFY(d.finished);
    QCOMPARE(d.error, error);
    QCOMPARE(d.status, code);
    QCOMPARE(d.reason, reason);
    // An error status does not discard the body: the client still gets the text sent with it.
    QCOMPARE(d.data, QByteArray("no such document"));
}

void tst_TestHelpers::cut_data()
{
    QTest::addColumn<int>("chunkSize");

    // The cut comes at 1000 bytes. Chunks of 250 reach it exactly after the fourth; chunks of 300
    // stand at 900 after three, so the fourth must shrink to 100; chunk size 0 must shorten the
    // single 10000-byte write.
    QTest::newRow("cut on a chunk boundary") << 250;
    QTest::newRow("cut inside a chunk") << 300;
    QTest::newRow("cut inside a single write") << 0;
}

void tst_TestHelpers::cut()
{
    QFETCH(int, chunkSize);

    const QByteArray body = makeBody(10000);
    m_server->setBody(body);
    m_server->setChunkSize(chunkSize);
    m_server->setCutAfter(1000);
    SignalRecorder serverSignals(m_server.get());

    const Download d = fetch();
    QVERIFY(d.finished);
    // The client can tell the cut from a normal end only because 10000 bytes were announced and
    // 1000 came. Without a Content-Length, a closed connection is how a body ends.
    QCOMPARE(d.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(d.contentLength.toLongLong(), qint64(10000));
    // The bytes sent before the cut must all arrive: the abort may not overtake data still waiting
    // in the socket.
    QCOMPARE(d.data.size(), qsizetype(1000));
    QVERIFY(d.data == body.left(1000));
    QCOMPARE(m_server->bytesSent(), qint64(1000));
    // A silent second attempt by the client would raise this to 2.
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(serverSignals.names(), QStringList{"finishedSending"});
}

void tst_TestHelpers::pauseAndResume_data()
{
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("pauseAfter");

    // Chunks of 1024 reach 4096 after four. Chunks of 1000 stand at 4000, so the fifth must stop
    // after 96 bytes. With 0 the response pauses before any of the body.
    QTest::newRow("on a chunk boundary") << 1024 << 4096;
    QTest::newRow("inside a chunk") << 1000 << 4096;
    QTest::newRow("before the first byte") << 1024 << 0;
}

void tst_TestHelpers::pauseAndResume()
{
    QFETCH(int, chunkSize);
    QFETCH(int, pauseAfter);

    const QByteArray body = makeBody(16 * 1024);
    m_server->setBody(body);
    m_server->setChunkSize(chunkSize);
    m_server->setPauseAfter(pauseAfter);

    QScopedPointer<QNetworkReply> reply(get());
    SignalRecorder recorder(reply.get());
    QByteArray received;
    connect(reply.get(), &QIODevice::readyRead, this, [&] { received += reply->readAll(); });

    // The headers must get through even when the pause comes before the first body byte.
    QVERIFY(recorder.waitFor("metaDataChanged"));
    QTRY_VERIFY(m_server->isPaused());
    // The server can be paused before the client has read everything sent so far, so the size is
    // polled, not compared once.
    QTRY_COMPARE(received.size(), qsizetype(pauseAfter));
    // Nothing more arrives while paused.
    QTest::qWait(100);
    QCOMPARE(received.size(), qsizetype(pauseAfter));
    QVERIFY(!reply->isFinished());
    QCOMPARE(m_server->bytesSent(), qint64(pauseAfter));

    m_server->resume();
    QVERIFY(recorder.waitFor("finished"));
    // The body must continue where it stopped: a chunk shortened by the pause may neither lose nor
    // repeat its remainder.
    received += reply->readAll();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QVERIFY(!m_server->isPaused());
    QCOMPARE(received.size(), body.size());
    QVERIFY(received == body);
}

void tst_TestHelpers::sequentialConnections()
{
    const QByteArray body = makeBody(8000);
    m_server->setBody(body);
    m_server->setChunkSize(500);
    m_server->setChunkIntervalMs(1);

    // Started together: the second connection waits until the first response is done.
    QScopedPointer<QNetworkReply> first(get(QStringLiteral("/a.pdf")));
    QScopedPointer<QNetworkReply> second(get(QStringLiteral("/b.pdf")));
    SignalRecorder firstSignals(first.get());
    SignalRecorder secondSignals(second.get());
    // The order of these waits does not matter, since waitFor() also accepts a signal that was
    // recorded earlier.
    QVERIFY(firstSignals.waitFor("finished"));
    QVERIFY(secondSignals.waitFor("finished"));

    QCOMPARE(first->error(), QNetworkReply::NoError);
    QCOMPARE(second->error(), QNetworkReply::NoError);
    QVERIFY(first->readAll() == body);
    QVERIFY(second->readAll() == body);
    QCOMPARE(m_server->requestCount(), 2);

    // And one more after both are closed.
    const Download third = fetch();
    QCOMPARE(third.error, QNetworkReply::NoError);
    QVERIFY(third.data == body);
    QCOMPARE(m_server->requestCount(), 3);
}

void tst_TestHelpers::abortedClientDoesNotBlockNext()
{
    const QByteArray body = makeBody(8000);
    m_server->setBody(body);
    m_server->setChunkSize(1000);
    m_server->setPauseAfter(2000);

    QScopedPointer<QNetworkReply> reply(get());
    QTRY_VERIFY(m_server->isPaused());
    reply->abort();
    // The server notices the closed connection without being resumed.
    QTRY_VERIFY(!m_server->isPaused());

    // Read when the next request arrives. Left at 2000, it would pause that response too and
    // fetch() would time out.
    m_server->setPauseAfter(-1);
    const Download d = fetch();
    QVERIFY(d.finished);
    QCOMPARE(d.error, QNetworkReply::NoError);
    QVERIFY(d.data == body);
    // The aborted request counts as well.
    QCOMPARE(m_server->requestCount(), 2);
}

QTEST_GUILESS_MAIN(tst_TestHelpers)

#include "tst_testhelpers.moc"
