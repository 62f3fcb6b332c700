// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "documentdownload.h"
#include "fixtures.h"
#include "signalrecorder.h"
#include "testhttpserver.h"

#include <vellixdocument.h>

#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qtest.h>

using Status = VellixDocument::Status;
using Error = VellixDocument::Error;

// Serves PDF fixtures from a test HTTP server in small pieces and checks what a document reports
// while its bytes are still arriving and once they stop. A test shapes the server first, then
// calls listen(), requests the URL and hands the reply to the document, which loads as the event
// loop runs. Most tests go through start(), which records the document's signals in a Load; the
// others wire the reply themselves because they need another URL or a reply that has already
// advanced. Results are compared only after a wait on the reply, the server or the status.
class tst_ProgressiveLoad : public QObject
{
    Q_OBJECT

private slots:
    void download_data();
    void download();
    void redirect_data();
    void redirect();
    void readyOnlyWhenAllPagesArrived_data();
    void readyOnlyWhenAllPagesArrived();
    void closeWhileWaitingForData();
    void replyDeletedWhileLoading();
    void finishedReplyWithError();
    void replyGivenLate_data();
    void replyGivenLate();

private:
    // The lambdas connected to the document write here by reference, so a Load has to be declared
    // before the document and thereby destroyed after it.
    struct Load {
        // Owned by the test, not by the document. Calling reset() deletes the reply at once, which
        // replyDeletedWhileLoading() uses to take the data source away.
        QScopedPointer<QNetworkReply> reply;
        // Status names in the order they were signalled, so a test compares the whole sequence and
        // an extra or repeated change shows up as well.
        QStringList statuses;
        int pageCountSignals = 0;
        int passwordRequired = 0;
    };
    void start(VellixDocument &doc, TestHttpServer &server, Load &load);

    // Shared by all tests. No redirect policy is set on it or on the requests, so redirect()
    // relies on the default policy following the redirect.
    QNetworkAccessManager m_manager;
};

// Connects the recorders, sends the request and starts the load. The server must already be
// listening, since its URL is requested here.
void tst_ProgressiveLoad::start(VellixDocument &doc, TestHttpServer &server, Load &load)
{
    // Connected before load(), because the expected sequences begin with Loading and that change
    // would otherwise be missed.
    connect(&doc, &VellixDocument::statusChanged, this, [&load](Status s) {
        load.statuses.append(SignalRecorder::formatArgument(QVariant::fromValue(s)));
    });
    connect(&doc, &VellixDocument::pageCountChanged, this, [&load] { ++load.pageCountSignals; });
    connect(&doc, &VellixDocument::passwordRequired, this, [&load] { ++load.passwordRequired; });
    // get() returns before any data is delivered; the transfer advances in the event loop, so the
    // document receives the reply from its very start.
    load.reply.reset(m_manager.get(QNetworkRequest(server.url())));
    doc.load(load.reply.data());
}

// Each row pairs a fixture and a way of delivering it with the outcome. The first group of columns
// shapes the server, the last four hold what the document must report.
void tst_ProgressiveLoad::download_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("truncateTo");      // serve only this many bytes, announced as the whole; -1: all
    QTest::addColumn<bool>("contentLength");
    QTest::addColumn<int>("statusCode");
    // The connection breaks after this many bytes; rows with -1 let the transfer run to its end.
    QTest::addColumn<qint64>("cutAfter");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<Error>("error");
    // -1 leaves the page count unchecked; see the comparison in download().
    QTest::addColumn<int>("pageCount");
    // Compared only in rows that end in Ready, so failing rows pass an empty string.
    QTest::addColumn<QString>("title");

    const QStringList ready = { QStringLiteral("Loading"), QStringLiteral("Ready") };
    const QStringList failed = { QStringLiteral("Loading"), QStringLiteral("Error") };
    const QString letterTitle = QStringLiteral("Letter fixture");

    QTest::newRow("one page, small chunks") << "letter" << "" << 64 << -1 << true << 200 << qint64(-1)
                                            << ready << Error::None << 1 << letterTitle;
    QTest::newRow("one page, one chunk") << "letter" << "" << 0 << -1 << true << 200 << qint64(-1)
                                         << ready << Error::None << 1 << letterTitle;
    QTest::newRow("many pages") << "many-pages" << "" << 512 << -1 << true << 200 << qint64(-1)
                                << ready << Error::None << 60 << QString();
    QTest::newRow("linearized") << "linearized" << "" << 512 << -1 << true << 200 << qint64(-1)
                                << ready << Error::None << 60 << QStringLiteral("Linearized fixture");
    // Chunks of 16 bytes split nearly every structure of the file across arrivals, so the loader
    // has to cope with objects that are only partly there.
    QTest::newRow("linearized, tiny chunks") << "linearized-letter" << "" << 16 << -1 << true << 200 << qint64(-1)
                                             << ready << Error::None << 1 << letterTitle;
    QTest::newRow("encrypted") << "encrypted" << "secret" << 128 << -1 << true << 200 << qint64(-1)
                               << ready << Error::None << 1 << letterTitle;
    QTest::newRow("encrypted linearized") << "encrypted-linearized" << "secret" << 128 << -1 << true << 200
                                          << qint64(-1) << ready << Error::None << 1 << letterTitle;
    // Same file as the "encrypted" row, so only the password decides between Ready and
    // IncorrectPassword.
    QTest::newRow("encrypted, wrong password") << "encrypted" << "wrong" << 128 << -1 << true << 200 << qint64(-1)
                                               << failed << Error::IncorrectPassword << 0 << QString();
    QTest::newRow("unknown security handler") << "unknown-security" << "" << 128 << -1 << true << 200
                                              << qint64(-1) << failed << Error::UnsupportedSecurityScheme << 0
                                              << QString();
    QTest::newRow("not a pdf") << "not-a-pdf" << "" << 8 << -1 << true << 200 << qint64(-1)
                               << failed << Error::InvalidFileFormat << 0 << QString();
    // The transfer itself succeeds here and the content is at fault, hence InvalidFileFormat.
    // Compare "connection cut", where the same fixture stops short of its announced length and the
    // error is FileNotFound.
    QTest::newRow("truncated, announced as whole") << "many-pages" << "" << 512 << 8000 << true << 200
                                                   << qint64(-1) << failed << Error::InvalidFileFormat << 0
                                                   << QString();
    // The page count is left open with -1: this row fixes the status and the error, not how many
    // pages are reported after the failure.
    QTest::newRow("linearized, truncated, announced as whole") << "linearized" << "" << 512 << 9000 << true << 200
                                                               << qint64(-1) << failed << Error::InvalidFileFormat
                                                               << -1 << QString();
    QTest::newRow("first section ahead") << "pages-after-first-section" << "" << 64 << -1 << true << 200
                                         << qint64(-1) << ready << Error::None << 3 << QString();
    // The announced length ends after page 1: the engine opens three pages, two of them not
    // there. Data that stops short of the document is no document of that format.
    QTest::newRow("first section ahead, announced short") << "pages-after-first-section" << "" << 64 << 1517
                                                          << true << 200 << qint64(-1) << failed
                                                          << Error::InvalidFileFormat << 0 << QString();
    // Names ending in .pdf are taken from the engine's own test files, so this row and the next
    // are skipped where those are absent.
    QTest::newRow("negative /Prev") << "bug_1324189.pdf" << "" << 16 << -1 << true << 200 << qint64(-1)
                                    << failed << Error::InvalidFileFormat << 0 << QString();
    QTest::newRow("negative /XRefStm") << "bug_1324503.pdf" << "" << 16 << -1 << true << 200 << qint64(-1)
                                       << failed << Error::InvalidFileFormat << 0 << QString();
    // Unlike the two rows before it, a bad offset in a single entry does not fail the load: the
    // page and its title must still come out.
    QTest::newRow("negative entry offset") << "xref-negative-offset" << "" << 64 << -1 << true << 200 << qint64(-1)
                                           << ready << Error::None << 1 << letterTitle;
    // All bytes arrive, yet the load fails, because the document needs the total length up front.
    QTest::newRow("no content length") << "letter" << "" << 64 << -1 << false << 200 << qint64(-1)
                                       << failed << Error::Unknown << 0 << QString();
    // 4096 bytes are eight chunks of 512; the reply then ends with an error instead of completing.
    QTest::newRow("connection cut") << "many-pages" << "" << 512 << -1 << true << 200 << qint64(4096)
                                    << failed << Error::FileNotFound << 0 << QString();
    // The body is the intact letter fixture, so the status code alone must make the load fail.
    QTest::newRow("server error") << "letter" << "" << 64 << -1 << true << 500 << qint64(-1)
                                  << failed << Error::FileNotFound << 0 << QString();
    QTest::newRow("not found") << "letter" << "" << 64 << -1 << true << 404 << qint64(-1)
                               << failed << Error::FileNotFound << 0 << QString();
}

void tst_ProgressiveLoad::download()
{
    QFETCH(QString, fixture);
    QFETCH(QString, password);
    QFETCH(int, chunkSize);
    QFETCH(int, truncateTo);
    QFETCH(bool, contentLength);
    QFETCH(int, statusCode);
    QFETCH(qint64, cutAfter);
    QFETCH(QStringList, statuses);
    QFETCH(Error, error);
    QFETCH(int, pageCount);
    QFETCH(QString, title);

    QByteArray body;
    // The suffix chooses the source: engine files are looked up by path, anything else is one of
    // the project's own fixtures.
    if (fixture.endsWith(QLatin1String(".pdf"))) {
        const QString path = enginePdfPath(fixture);
        if (path.isEmpty())
            QSKIP("the engine's test files are not beside the checkout");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        body = file.readAll();
    } else {
        body = fixtureData(fixture);
    }
    // Stops on a missing or unreadable fixture here, where the cause is plain, rather than later
    // as a puzzling load error.
    QVERIFY(!body.isEmpty());
    // Done before setBody(), so the server takes the shortened data for the complete document.
    // With 8000, the file simply appears to be 8000 bytes long.
    if (truncateTo >= 0)
        body.truncate(truncateTo);

    TestHttpServer server;
    server.setBody(body);
    server.setChunkSize(chunkSize);
    server.setChunkIntervalMs(1); // separate arrivals, so partial data is really seen
    server.setSendContentLength(contentLength);
    server.setStatusCode(statusCode);
    server.setCutAfter(cutAfter);
    QVERIFY(server.listen());

    Load load; // outlives the document, whose destruction still signals
    VellixDocument doc;
    // Has to be in place before the load starts, since the encrypted rows expect to reach Ready
    // without a passwordRequired signal.
    doc.setPassword(password);
    start(doc, server, load);
    // Waits for the reply and not for a status, so that rows which fail early are still checked
    // after the whole transfer is over.
    QTRY_VERIFY_WITH_TIMEOUT(load.reply->isFinished(), 20000);
    // Lets events still queued at that moment run, so the comparisons see the document's final
    // state.
    QCoreApplication::processEvents();

    QCOMPARE(load.statuses, statuses);
    // The expected end state follows from the last recorded name: a list ending in "Ready" means
    // Ready, any other means Error. The list must not be empty.
    QCOMPARE(doc.status(), Status(statuses.constLast() == QLatin1String("Ready") ? Status::Ready : Status::Error));
    QCOMPARE(doc.error(), error);
    if (pageCount >= 0)
        QCOMPARE(doc.pageCount(), pageCount);
    // Exactly one signal for a wrong password and none otherwise, which includes the right
    // password and the unknown security handler.
    QCOMPARE(load.passwordRequired, error == Error::IncorrectPassword ? 1 : 0);
    // A document loaded from a reply has no file behind it, so the name stays empty even on
    // success.
    QCOMPARE(doc.fileName(), QString());
    if (doc.status() == Status::Ready) {
        // One signal for the whole load, however many pages there are: 1 for 60 pages, not 60.
        QCOMPARE(load.pageCountSignals, 1);
        QCOMPARE(doc.metaData(VellixDocument::MetaDataField::Title).toString(), title);
        for (int page = 0; page < doc.pageCount(); ++page)
            QCOMPARE(doc.pagePointSize(page), QSizeF(612, 792));
    }
}

void tst_ProgressiveLoad::redirect_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("redirectBody");
    QTest::addColumn<int>("targetStatus");
    QTest::addColumn<Status>("status");
    QTest::addColumn<Error>("error");

    // Not a PDF and much shorter than the target, so a loader that took its data or length from
    // the redirect response would fail.
    const QByteArray page = "<html><body>Moved <a href=\"/doc.pdf\">here</a></body></html>";
    QTest::newRow("302, empty") << 302 << QByteArray() << 200 << Status::Ready << Error::None;
    QTest::newRow("302 with a page") << 302 << page << 200 << Status::Ready << Error::None;
    QTest::newRow("301") << 301 << page << 200 << Status::Ready << Error::None;
    QTest::newRow("307") << 307 << QByteArray() << 200 << Status::Ready << Error::None;
    // The final response's status counts, not the redirect's.
    QTest::newRow("to a missing file") << 302 << page << 404 << Status::Error << Error::FileNotFound;
}

// The length and status come from the response that carries the document.
void tst_ProgressiveLoad::redirect()
{
    QFETCH(int, code);
    QFETCH(QByteArray, redirectBody);
    QFETCH(int, targetStatus);
    QFETCH(Status, status);
    QFETCH(Error, error);

    TestHttpServer server;
    server.setBody(fixtureData(QStringLiteral("many-pages")));
    server.setChunkSize(512);
    server.setChunkIntervalMs(1);
    server.setStatusCode(targetStatus);
    server.setRedirect(QStringLiteral("/old.pdf"), QStringLiteral("/doc.pdf"), code, redirectBody);
    QVERIFY(server.listen());

    Load load;
    VellixDocument doc;
    // start() would request the final address directly, so the wiring is repeated here for the old
    // one. Only the statuses are recorded.
    connect(&doc, &VellixDocument::statusChanged, this, [&load](Status s) {
        load.statuses.append(SignalRecorder::formatArgument(QVariant::fromValue(s)));
    });
    load.reply.reset(m_manager.get(QNetworkRequest(server.url(QStringLiteral("/old.pdf")))));
    doc.load(load.reply.data());
    QTRY_VERIFY_WITH_TIMEOUT(load.reply->isFinished(), 20000);
    QCoreApplication::processEvents();

    // One request for the old address and one for the new; a count of 1 would mean the redirect
    // was not followed and the rest proves nothing.
    QCOMPARE(server.requestCount(), 2);
    // After the redirect the reply carries the address of the final response.
    QCOMPARE(load.reply->url(), server.url());
    QCOMPARE(load.statuses, QStringList({ QStringLiteral("Loading"),
                                          status == Status::Ready ? QStringLiteral("Ready") : QStringLiteral("Error") }));
    QCOMPARE(doc.status(), status);
    QCOMPARE(doc.error(), error);
    if (status == Status::Ready) {
        QCOMPARE(doc.pageCount(), 60);
        QCOMPARE(doc.pagePointSize(59), QSizeF(612, 792));
    }
}

void tst_ProgressiveLoad::readyOnlyWhenAllPagesArrived_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("plain") << "many-pages";
    // A linearized file keeps what its first page needs near the front, so it could be opened
    // early; Ready must still wait for the remaining pages.
    QTest::newRow("linearized") << "linearized";
}

void tst_ProgressiveLoad::readyOnlyWhenAllPagesArrived()
{
    QFETCH(QString, fixture);
    const QByteArray body = fixtureData(fixture);

    TestHttpServer server;
    server.setBody(body);
    server.setChunkSize(256);
    // Holding back the second half makes sure that some pages cannot be there yet during the first
    // set of checks.
    server.setPauseAfter(body.size() / 2);
    QVERIFY(server.listen());

    Load load;
    VellixDocument doc;
    start(doc, server, load);
    QTRY_VERIFY_WITH_TIMEOUT(server.isPaused(), 20000);
    // A paused server has only sent its bytes. Until the document has received them too, Loading
    // and zero pages could merely mean that nothing had arrived.
    QTRY_COMPARE_WITH_TIMEOUT(bytesReceived(doc), server.bytesSent(), 60000);
    QCOMPARE(doc.status(), Status::Loading);
    QCOMPARE(doc.error(), Error::None);
    QCOMPARE(doc.pageCount(), 0);
    QCOMPARE(load.pageCountSignals, 0);
    // Index 59 is the last of 60 pages; before Ready its size is the invalid (-1, -1).
    QCOMPARE(doc.pagePointSize(59), QSizeF(-1, -1));

    server.resume();
    // Waits for the status, not the reply, as Ready may come before the last byte does.
    QTRY_COMPARE_WITH_TIMEOUT(doc.status(), Status::Ready, 20000);
    QCOMPARE(doc.pageCount(), 60);
    QCOMPARE(load.pageCountSignals, 1);
    QCOMPARE(load.statuses, QStringList({ QStringLiteral("Loading"), QStringLiteral("Ready") }));

    // Whatever comes after Ready still reaches the document.
    QTRY_VERIFY_WITH_TIMEOUT(load.reply->isFinished(), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(doc.status(), Status::Ready);
    // Labels count from 1 while indexes count from 0, so page 59 is labelled "60".
    for (int page = 0; page < 60; ++page)
        QCOMPARE(doc.pageLabel(page), QString::number(page + 1));
    QCOMPARE(doc.pagePointSize(59), QSizeF(612, 792));
}

void tst_ProgressiveLoad::closeWhileWaitingForData()
{
    const QByteArray body = fixtureData(QStringLiteral("many-pages"));
    TestHttpServer server;
    server.setBody(body);
    server.setChunkSize(512);
    // Far less than the whole file, so the document is surely still waiting when it is closed.
    server.setPauseAfter(4096);
    QVERIFY(server.listen());

    Load load;
    VellixDocument doc;
    start(doc, server, load);
    QTRY_VERIFY_WITH_TIMEOUT(server.isPaused(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(bytesReceived(doc), server.bytesSent(), 60000);
    QCOMPARE(doc.status(), Status::Loading);

    // The status must be Null as soon as close() returns, with no Error signalled in between.
    doc.close();
    QCOMPARE(doc.status(), Status::Null);
    QCOMPARE(load.statuses, QStringList({ QStringLiteral("Loading"), QStringLiteral("Null") }));

    // The rest of the download no longer concerns the document.
    server.resume();
    QTRY_VERIFY_WITH_TIMEOUT(load.reply->isFinished(), 20000);
    QCoreApplication::processEvents();
    // Late data and the end of the reply must not bring a closed document back to Loading, Ready
    // or Error.
    QCOMPARE(doc.status(), Status::Null);
    QCOMPARE(doc.pageCount(), 0);

    // And the document can load again.
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), Error::None);
}

void tst_ProgressiveLoad::replyDeletedWhileLoading()
{
    const QByteArray body = fixtureData(QStringLiteral("linearized"));
    TestHttpServer server;
    server.setBody(body);
    server.setChunkSize(512);
    server.setPauseAfter(body.size() / 2);
    QVERIFY(server.listen());

    Load load;
    VellixDocument doc;
    start(doc, server, load);
    QTRY_VERIFY_WITH_TIMEOUT(server.isPaused(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(bytesReceived(doc), server.bytesSent(), 60000);
    // Deletes the reply in the middle of the transfer. The checks below follow without running the
    // event loop, so the document has to react to the deletion itself.
    load.reply.reset();
    // No data and no finished signal will come: the load has ended.
    QCOMPARE(doc.status(), Status::Error);
    QCOMPARE(doc.error(), Error::Unknown);
    server.resume();
    // Gives anything still pending 100 ms to arrive; the error must stand.
    QTest::qWait(100);
    QCOMPARE(doc.status(), Status::Error);

    // The results do not matter. These calls show that a document which has lost its source can
    // still be asked, and then closed.
    doc.pagePointSize(0);
    doc.metaData(VellixDocument::MetaDataField::Title);
    doc.close();
    QCOMPARE(doc.status(), Status::Null);
}

// A reply that failed before the document saw it.
void tst_ProgressiveLoad::finishedReplyWithError()
{
    TestHttpServer server;
    server.setBody(fixtureData(QStringLiteral("letter")));
    server.setStatusCode(404);
    QVERIFY(server.listen());

    QScopedPointer<QNetworkReply> reply(m_manager.get(QNetworkRequest(server.url())));
    // The reply finishes before the document exists, so the document gets no finished signal and
    // must look at the reply's state.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);

    VellixDocument doc;
    doc.load(reply.data());
    // Compared directly after load() with no event processing, so the failure has to be known when
    // load() returns.
    QCOMPARE(doc.status(), Status::Error);
    QCOMPARE(doc.error(), Error::FileNotFound);
}

void tst_ProgressiveLoad::replyGivenLate_data()
{
    QTest::addColumn<bool>("contentLength");
    QTest::addColumn<bool>("finished");     // else: only the headers and part of the body are in
    QTest::addColumn<Status>("status");
    QTest::addColumn<Error>("error");

    QTest::newRow("length, headers in") << true << false << Status::Ready << Error::None;
    QTest::newRow("length, finished") << true << true << Status::Ready << Error::None;
    QTest::newRow("no length, headers in") << false << false << Status::Error << Error::Unknown;
    // Even with every byte already in the reply, a missing length is an error; the amount received
    // does not stand in for it.
    QTest::newRow("no length, finished") << false << true << Status::Error << Error::Unknown;
}

// The document gets the reply only after its headers, or all of it, arrived;
// the load still ends, in Ready or in Error with a reason.
void tst_ProgressiveLoad::replyGivenLate()
{
    QFETCH(bool, contentLength);
    QFETCH(bool, finished);
    QFETCH(Status, status);
    QFETCH(Error, error);

    const QByteArray body = fixtureData(QStringLiteral("many-pages"));
    TestHttpServer server;
    server.setBody(body);
    server.setChunkSize(512);
    server.setSendContentLength(contentLength);
    // Only the unfinished rows pause; with a pause the reply would not reach its end and the wait
    // below would time out.
    if (!finished)
        server.setPauseAfter(4096);
    QVERIFY(server.listen());

    QScopedPointer<QNetworkReply> reply(m_manager.get(QNetworkRequest(server.url())));
    if (finished) {
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    } else {
        // Three waits, because a server that has sent its bytes says nothing about the client: the
        // status code shows the headers are in, bytesAvailable() that part of the body is.
        QTRY_VERIFY_WITH_TIMEOUT(server.isPaused(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(reply->bytesAvailable() > 0, 20000);
    }

    VellixDocument doc;
    // Must be registered before load(), which gives the warning. Qt Test also fails the row if the
    // message does not come, so this checks the warning as well.
    if (!contentLength)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no content length")));
    doc.load(reply.data());
    server.resume();
    // Waits on the status, since in the finished rows the reply has nothing more to signal.
    QTRY_VERIFY_WITH_TIMEOUT(doc.status() != Status::Loading, 20000);
    QCOMPARE(doc.status(), status);
    QCOMPARE(doc.error(), error);
    if (status == Status::Ready)
        QCOMPARE(doc.pageCount(), 60);
}

// Creates a QCoreApplication, whose event loop the network classes need, without requiring a
// display.
QTEST_GUILESS_MAIN(tst_ProgressiveLoad)
#include "tst_progressiveload.moc"
