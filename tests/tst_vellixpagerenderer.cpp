// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "signalrecorder.h"
#include "vellixpagerenderer_p.h"

#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixpagerenderer.h>
#include <vellixsearchmodel.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <functional>
#include <memory>

using Mode = VellixPageRenderer::RenderMode;
using Options = VellixDocumentRenderOptions;
using Status = VellixDocument::Status;

namespace {

// One pageRendered emission, unpacked. renderedPages() fills it by position, so the fields must
// stay in the order of the signal's arguments. The defaults cannot pass for a real answer: ids
// start at 1, and 0 is what a refused request returns.
struct Rendered
{
    int page = -1;
    QSize size;
    QImage image;
    Options options;
    quint64 id = 0;
};

// Picks the page answers out of everything recorded, in order of arrival and with duplicates kept,
// so that a comparison with an exact list also catches a request answered twice. The fixed
// argument positions rely on the five-argument signature that metaObjectInterface() checks.
QList<Rendered> renderedPages(const SignalRecorder &recorder)
{
    QList<Rendered> result;
    for (const SignalRecorder::Record &rec : recorder.records()) {
        if (rec.name != "pageRendered")
            continue;
        result.append({ rec.args.at(0).toInt(), rec.args.at(1).toSize(), rec.args.at(2).value<QImage>(),
                        rec.args.at(3).value<Options>(), rec.args.at(4).toULongLong() });
    }
    return result;
}

QList<quint64> renderedIds(const SignalRecorder &recorder)
{
    QList<quint64> ids;
    for (const Rendered &r : renderedPages(recorder))
        ids.append(r.id);
    return ids;
}

// Spins the event loop until every id has been answered.
bool waitForIds(const SignalRecorder &recorder, const QList<quint64> &ids, int timeoutMs = 60000)
{
    // qWaitFor() processes events between two checks, which is what lets a single-threaded worker
    // run and a threaded one deliver. Order and extra answers do not matter here: { 1, 2 } is
    // satisfied by 2, 7, 1. A test that cares compares renderedIds() afterwards. The result is
    // false on timeout.
    return QTest::qWaitFor([&] {
        const QList<quint64> answered = renderedIds(recorder);
        for (quint64 id : ids) {
            if (!answered.contains(id))
                return false;
        }
        return true;
    }, timeoutMs);
}

// Runs whatever the worker still has queued, wherever it lives, and delivers
// its results.
void drainWorker(VellixPageRenderer &renderer)
{
    // Going single-threaded brings the worker to the renderer's own thread, so the posted events
    // sent below include the worker's. The renderer stays in that mode: a caller that needs the
    // worker thread again has to switch back. The second pass picks up results posted because of
    // the first.
    renderer.setRenderMode(Mode::SingleThreaded);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

QThread *workerThread(VellixPageRenderer &renderer)
{
    // The renderer's own thread in single-threaded mode, another one otherwise. That other thread
    // is gone after switching back or destroying the renderer, so tests that look at it later keep
    // it in a QPointer.
    return VellixPageRendererPrivate::get(&renderer)->worker->thread();
}

void addModeColumn()
{
    // The column name and type must match the QFETCH(Mode, mode) in the tests that use these rows.
    QTest::addColumn<Mode>("mode");
    QTest::newRow("single-threaded") << Mode::SingleThreaded;
    QTest::newRow("multi-threaded") << Mode::MultiThreaded;
}

// Runs `scenario` on a thread of its own, with its own event loop, so that a deadlock
// there ends the test with a message instead of hanging it. The scenario reports what
// went wrong in the list it is given.
QStringList runBounded(const std::function<void(QStringList *)> &scenario, int timeoutMs)
{
    // Written by the scenario's thread and read here only after wait(), so it needs no lock.
    QStringList failures;
    std::atomic<bool> done = false;
    // The lambda refers to locals of this function, so the function must not return while the
    // thread runs. That is why a timeout ends in qFatal() and not in a return value. No event loop
    // is started here: events on the new thread are handled only while the scenario itself waits,
    // for example in qWaitFor().
    QThread *thread = QThread::create([&] {
        scenario(&failures);
        done = true;
    });
    thread->start();
    // Waiting this way keeps the calling thread's events going, which a plain wait() on the thread
    // would not.
    if (!QTest::qWaitFor([&] { return done.load(); }, timeoutMs)) {
        // The thread is stuck with the engine lock or the worker's mutex: nothing after
        // this could use the engine, nor end the thread.
        qFatal("the scenario did not end within %d ms: a deadlock", timeoutMs);
    }
    // The flag is set shortly before the thread really ends, and deleting a QThread that still
    // runs is fatal.
    thread->wait();
    delete thread;
    return failures;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a matching
// _data() function once for each row. The class has no fields: each test sets up its own documents
// and renderer, so none depends on what an earlier one left.
class tst_VellixPageRenderer : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void metaObjectInterface();
    void unchangedSettersEmitNothing();
    void requestIds_data();
    void requestIds();
    void pageRenderedArguments_data();
    void pageRenderedArguments();
    void refusals_data();
    void refusals();
    void failedRenderingsAreAnswered_data();
    void failedRenderingsAreAnswered();
    void coalescing_data();
    void coalescing();
    void modeRoundTrip();
    void skippedRequestDoesNotBlockLaterOnes_data();
    void skippedRequestDoesNotBlockLaterOnes();
    void staleResultAnswersNoLaterRequest();
    void documentDeletedWhileRendering();
    void rendererDestroyedWithRequestsPending_data();
    void rendererDestroyedWithRequestsPending();
    void rendererDeletedByReceiver_data();
    void rendererDeletedByReceiver();
    void modelReceiversChangeTheDocument_data();
    void modelReceiversChangeTheDocument();
};

// Runs before each test function and each data row. It has to be repeated there because Qt Test
// forgets the warning filters when a test function ends. The pattern matches any text, so a single
// warning fails the test.
void tst_VellixPageRenderer::init()
{
    // Moving the worker between threads must work without complaint.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// The interface other code binds to by name (QML, string connections).
void tst_VellixPageRenderer::metaObjectInterface()
{
    const QMetaObject &mo = VellixPageRenderer::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out what QObject contributes. The whole list is compared,
    // so an added slot or invokable method fails the check just as a renamed signal does.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods.append(QString::fromLatin1(mo.method(i).methodSignature()));
    QCOMPARE(methods, QStringList({
        "documentChanged(VellixDocument*)",
        "renderModeChanged(VellixPageRenderer::RenderMode)",
        "pageRendered(int,QSize,QImage,VellixDocumentRenderOptions,qulonglong)",
    }));

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        // QML types derive from the renderer and may override these.
        QVERIFY(!mo.property(i).isFinal());
        properties.append(QString::fromLatin1(mo.property(i).name()));
    }
    QCOMPARE(properties, QStringList({ "document", "renderMode" }));

    QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 1);
    const QMetaEnum modes = mo.enumerator(mo.enumeratorOffset());
    QCOMPARE(modes.name(), "RenderMode");
    QVERIFY(modes.isScoped());
    QCOMPARE(modes.keyCount(), 2);
    // The numeric values are fixed too, not just the names. Note that the value 0 is not the
    // default: a new renderer starts as SingleThreaded, which is 1.
    QCOMPARE(modes.keyToValue("MultiThreaded"), 0);
    QCOMPARE(modes.keyToValue("SingleThreaded"), 1);

    VellixPageRenderer renderer;
    QCOMPARE(renderer.renderMode(), Mode::SingleThreaded);
    QCOMPARE(renderer.document(), nullptr);
    // No thread is started until the mode asks for one.
    QCOMPARE(workerThread(renderer), renderer.thread());
}

void tst_VellixPageRenderer::unchangedSettersEmitNothing()
{
    VellixDocument doc;
    VellixPageRenderer renderer;
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);

    // Both values are what a new renderer already has, so neither call may emit.
    renderer.setRenderMode(Mode::SingleThreaded);
    renderer.setDocument(nullptr);
    QCOMPARE(recorder.count(), 0);

    renderer.setDocument(&doc);
    renderer.setDocument(&doc);
    renderer.setRenderMode(Mode::MultiThreaded);
    renderer.setRenderMode(Mode::MultiThreaded);
    // Four calls, two signals: the second call of each pair changes nothing. The formatted text
    // leaves out the document pointer, so the next line checks that argument separately.
    QCOMPARE(recorder.formatted(), QStringList({ "documentChanged()", "renderModeChanged(MultiThreaded)" }));
    QCOMPARE(recorder.records().at(0).args.at(0).value<VellixDocument *>(), &doc);
    QCOMPARE(renderer.document(), &doc);
    QCOMPARE(renderer.property("renderMode").value<Mode>(), Mode::MultiThreaded);
}

void tst_VellixPageRenderer::requestIds_data()
{
    addModeColumn();
}

void tst_VellixPageRenderer::requestIds()
{
    QFETCH(Mode, mode);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    VellixPageRenderer renderer;
    renderer.setRenderMode(mode);
    renderer.setDocument(&doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);

    const QSize size(60, 85);
    // Ids count up from 1 for each renderer, leaving 0 free to mean refused.
    QCOMPARE(renderer.requestPage(0, size, Options()), quint64(1));
    QCOMPARE(renderer.requestPage(1, size, Options()), quint64(2));
    // Never rendered inside the request, whatever the mode.
    QCOMPARE(recorder.count(), 0);
    // The same page, size and options as request 1, which is still pending because no events have
    // run here since. The caller gets the pending id back and no number is used up, which is why
    // the next new request below becomes 3 and not 4.
    QCOMPARE(renderer.requestPage(0, size, Options()), quint64(1));

    QVERIFY(waitForIds(recorder, { 1, 2 }));
    // Answered requests are not pending any more: the next one is new.
    QCOMPARE(renderer.requestPage(0, size, Options()), quint64(3));
    QVERIFY(waitForIds(recorder, { 3 }));
    // Id 1 was handed out twice but is answered once, and the answers come in the order of the
    // requests.
    QCOMPARE(renderedIds(recorder), QList<quint64>({ 1, 2, 3 }));
}

void tst_VellixPageRenderer::pageRenderedArguments_data()
{
    addModeColumn();
}

void tst_VellixPageRenderer::pageRenderedArguments()
{
    QFETCH(Mode, mode);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("shapes"))), VellixDocument::Error::None);
    VellixPageRenderer renderer;
    renderer.setRenderMode(mode);
    renderer.setDocument(&doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);

    // Options that differ from the defaults, so that a renderer that dropped them on the way would
    // fail both the comparison of the options and that of the image.
    Options options;
    options.setDrawFlags(Options::GrayOutput);
    options.setQuarterTurns(1);
    const QSize size(100, 150);
    const quint64 id = renderer.requestPage(0, size, options);
    QVERIFY(id > 0);
    QVERIFY(waitForIds(recorder, { id }));

    const QList<Rendered> rendered = renderedPages(recorder);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(rendered.at(0).page, 0);
    // The size comes back as it was requested, 100 by 150, although the page is turned by a
    // quarter.
    QCOMPARE(rendered.at(0).size, size);
    QCOMPARE(rendered.at(0).options, options);
    QCOMPARE(rendered.at(0).id, id);
    // Rendering directly from the document gives the reference. QImage compares the pixels, not
    // the identity of the data.
    QCOMPARE(rendered.at(0).image, doc.render(0, size, options));
}

void tst_VellixPageRenderer::refusals_data()
{
    // The strings are the keys that refusals() branches on. "null" has no branch of its own: the
    // document is set on the renderer and never loaded.
    QTest::addColumn<QString>("situation");
    QTest::newRow("no document") << QStringLiteral("none");
    QTest::newRow("document never loaded") << QStringLiteral("null");
    QTest::newRow("document loading") << QStringLiteral("loading");
    QTest::newRow("document failed to load") << QStringLiteral("error");
    QTest::newRow("document closed") << QStringLiteral("closed");
    QTest::newRow("document destroyed") << QStringLiteral("destroyed");
}

void tst_VellixPageRenderer::refusals()
{
    QFETCH(QString, situation);

    // On the heap so that the "destroyed" row can delete it midway. In the other rows it belongs
    // to the test object.
    auto *doc = new VellixDocument(this);
    VellixPageRenderer renderer;
    if (situation != QLatin1String("none"))
        renderer.setDocument(doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);
    const QSize size(50, 50);

    if (situation == QLatin1String("loading")) {
        // Neither 0 nor an id this renderer could give out at this point. If the slot never saw
        // Loading, the value would stay 99 and the check for 0 would fail instead of passing by
        // accident.
        quint64 idWhileLoading = 99;
        connect(doc, &VellixDocument::statusChanged, this, [&](Status status) {
            if (status == Status::Loading)
                idWhileLoading = renderer.requestPage(0, size, Options());
        });
        QCOMPARE(doc->load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
        QCOMPARE(idWhileLoading, quint64(0));
        // The refused request used up no number, so the first accepted one still gets 1.
        QCOMPARE(renderer.requestPage(0, size, Options()), quint64(1));
        QVERIFY(waitForIds(recorder, { 1 }));
        return;
    }

    if (situation == QLatin1String("error"))
        doc->load(fixturePath(QStringLiteral("not-a-pdf")));
    if (situation == QLatin1String("closed") || situation == QLatin1String("destroyed"))
        QCOMPARE(doc->load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    if (situation == QLatin1String("closed"))
        doc->close();
    if (situation == QLatin1String("destroyed")) {
        delete doc;
        QCOMPARE(renderer.document(), nullptr);
    }

    // Asked twice, since a refusal must not be remembered as a pending request either. Draining
    // the worker afterwards shows that nothing was queued behind the refusal.
    QCOMPARE(renderer.requestPage(0, size, Options()), quint64(0));
    QCOMPARE(renderer.requestPage(0, size, Options()), quint64(0));
    drainWorker(renderer);
    QCOMPARE(renderedIds(recorder), QList<quint64>());
}

void tst_VellixPageRenderer::failedRenderingsAreAnswered_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::newRow("negative page") << -1 << QSize(50, 50);
    // The pages of this fixture are 0 and 1, so 2 is the first index past the end.
    QTest::newRow("page past the end") << 2 << QSize(50, 50);
    // A width of 0 makes a size empty but still valid for QSize, while -1 by -1 is invalid. The
    // two rows cover both conditions.
    QTest::newRow("empty size") << 0 << QSize(0, 50);
    QTest::newRow("invalid size") << 0 << QSize(-1, -1);
}

// Requests for pages that cannot be rendered are accepted and answered with a
// null image, like any other.
void tst_VellixPageRenderer::failedRenderingsAreAnswered()
{
    QFETCH(int, page);
    QFETCH(QSize, size);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    VellixPageRenderer renderer;
    renderer.setDocument(&doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);

    // Unlike a refusal, which returns 0 and stays silent, a request to a ready document gets an id
    // whatever its page and size are. The failure shows only in the null image of the answer, so
    // callers have to check for that.
    const quint64 id = renderer.requestPage(page, size, Options());
    QCOMPARE(id, quint64(1));
    QVERIFY(waitForIds(recorder, { id }));
    const QList<Rendered> rendered = renderedPages(recorder);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(rendered.at(0).page, page);
    QCOMPARE(rendered.at(0).size, size);
    QVERIFY(rendered.at(0).image.isNull());

    // The failed request is no longer pending once answered, so asking again is a new request and
    // not a repeat of id 1.
    QCOMPARE(renderer.requestPage(page, size, Options()), quint64(2));
}

void tst_VellixPageRenderer::coalescing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Options>("options");
    QTest::addColumn<bool>("same");

    // Each of these differs from the default options in one setting. Together with the page and
    // size rows, they show that every part of a request counts when it is compared with a pending
    // one.
    Options flagged;
    flagged.setDrawFlags(Options::DrawAnnotations);
    Options turned;
    turned.setQuarterTurns(2);
    Options clipped;
    clipped.setClipRegion(QRect(0, 0, 10, 10));
    Options scaled;
    scaled.setScaledPageSize(QSize(100, 141));

    QTest::newRow("identical") << 0 << QSize(60, 85) << Options() << true;
    QTest::newRow("other page") << 1 << QSize(60, 85) << Options() << false;
    QTest::newRow("other size") << 0 << QSize(60, 86) << Options() << false;
    QTest::newRow("draw flags") << 0 << QSize(60, 85) << flagged << false;
    QTest::newRow("quarter turns") << 0 << QSize(60, 85) << turned << false;
    QTest::newRow("clip region") << 0 << QSize(60, 85) << clipped << false;
    QTest::newRow("scaled page size") << 0 << QSize(60, 85) << scaled << false;
}

void tst_VellixPageRenderer::coalescing()
{
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(Options, options);
    QFETCH(bool, same);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    VellixPageRenderer renderer;
    renderer.setDocument(&doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);

    const quint64 first = renderer.requestPage(0, QSize(60, 85), Options());
    // Made before any events run, so the first request is still pending. With size 60 by 86
    // instead of 60 by 85 it gets id 2, while an identical request gets id 1 again.
    const quint64 second = renderer.requestPage(page, size, options);
    QCOMPARE(first, quint64(1));
    QCOMPARE(second, same ? first : quint64(2));

    QVERIFY(waitForIds(recorder, { first, second }));
    // A duplicate answer would have arrived once the worker has nothing left.
    drainWorker(renderer);
    QCOMPARE(renderedIds(recorder), same ? QList<quint64>({ 1 }) : QList<quint64>({ 1, 2 }));
}

void tst_VellixPageRenderer::modeRoundTrip()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("many-pages"))), VellixDocument::Error::None);
    VellixPageRenderer renderer;
    renderer.setDocument(&doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);
    const QSize size(61, 79);

    QList<quint64> ids;
    QList<QPointer<QThread>> threads;
    // Each round asks for two pages of its own, 0 and 1, then 2 and 3, then 4 and 5, so no request
    // can be merged with another and six ids are expected.
    for (int round = 0; round < 3; ++round) {
        // Requests queued just before a switch follow the worker.
        ids.append(renderer.requestPage(2 * round, size, Options()));
        renderer.setRenderMode(Mode::MultiThreaded);
        QThread *thread = workerThread(renderer);
        QVERIFY(thread != renderer.thread());
        QVERIFY(thread->isRunning());
        threads.append(thread);

        ids.append(renderer.requestPage(2 * round + 1, size, Options()));
        renderer.setRenderMode(Mode::SingleThreaded);
        // The worker is back as soon as setRenderMode() returns, without any events having to run
        // first.
        QCOMPARE(workerThread(renderer), renderer.thread());
    }
    QVERIFY(waitForIds(recorder, ids));
    QCOMPARE(ids, QList<quint64>({ 1, 2, 3, 4, 5, 6 }));
    // Ids alone would not show a mix-up between requests that moved across threads, so each image
    // is compared with a direct rendering of the page it claims to be.
    for (const Rendered &r : renderedPages(recorder))
        QCOMPARE(r.image, doc.render(r.page, size));

    // No thread object stays behind.
    for (const QPointer<QThread> &thread : std::as_const(threads))
        QVERIFY(!thread);
    // Three rounds with two real changes each. The renderer starts single-threaded, so the first
    // switch counts as well.
    QCOMPARE(recorder.names().count(QStringLiteral("renderModeChanged")), 6);
}

void tst_VellixPageRenderer::skippedRequestDoesNotBlockLaterOnes_data()
{
    QTest::addColumn<bool>("unsetDocument");
    QTest::newRow("document closed and reloaded") << false;
    QTest::newRow("document unset and set again") << true;
}

// A request that found its document gone when its turn came leaves nothing
// behind: asking again renders again.
void tst_VellixPageRenderer::skippedRequestDoesNotBlockLaterOnes()
{
    QFETCH(bool, unsetDocument);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    VellixPageRenderer renderer;
    renderer.setDocument(&doc);
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);
    const QSize size(60, 85);

    // In single-threaded mode the worker gets its turn only when events are processed, so the
    // document is certain to be gone before the request is looked at.
    const quint64 skipped = renderer.requestPage(0, size, Options());
    QCOMPARE(skipped, quint64(1));
    if (unsetDocument)
        renderer.setDocument(nullptr);
    else
        doc.close();
    // The worker's turn comes while it has nothing to render from.
    QCoreApplication::sendPostedEvents();
    if (unsetDocument)
        renderer.setDocument(&doc);
    else
        QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);

    const quint64 again = renderer.requestPage(0, size, Options());
    // Had the skipped request stayed pending, this equal one would have been merged with it,
    // returned 1 and never been answered.
    QCOMPARE(again, quint64(2));
    QVERIFY(waitForIds(recorder, { again }));
    drainWorker(renderer);
    QCOMPARE(renderedIds(recorder), QList<quint64>({ again }));
    QVERIFY(VellixPageRendererPrivate::get(&renderer)->inFlight.isEmpty());
}

// The worker has rendered from the old document, and its result is still on
// its way, when the document is reloaded: that result is dropped, so an equal
// request made after the reload must not wait for it.
void tst_VellixPageRenderer::staleResultAnswersNoLaterRequest()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    // Held by pointer because locals are destroyed in reverse order: the recorders declared after
    // it would otherwise go first, while the worker could still be emitting into them.
    auto renderer = std::make_unique<VellixPageRenderer>();
    SignalRecorder recorder(renderer.get(), SignalRecorder::SkipQObjectSignals);
    // Made before the worker thread starts, which then sees it complete.
    SignalRecorder workerSignals(VellixPageRendererPrivate::get(renderer.get())->worker,
                                 SignalRecorder::SkipQObjectSignals);
    renderer->setRenderMode(Mode::MultiThreaded);
    renderer->setDocument(&doc);
    // The worker thread records into workerSignals: it must have stopped before
    // the recorders go, also when a check below fails.
    const auto stopWorkerFirst = qScopeGuard([&] { renderer.reset(); });
    const QSize size(99, 128);

    QCOMPARE(renderer->requestPage(0, size, Options()), quint64(1));
    // Without running this thread's event loop, so the result stays queued.
    QElapsedTimer timer;
    timer.start();
    // Sleeping and not waitForIds(), which would process events and deliver the result. The count
    // comes from the worker's own signal, so it changes without this thread doing anything.
    while (workerSignals.count() == 0 && timer.elapsed() < 60000)
        QThread::msleep(1);
    QCOMPARE(workerSignals.count(), 1);

    QCOMPARE(doc.load(fixturePath(QStringLiteral("no-labels"))), VellixDocument::Error::None);
    // A new id although request 1 had the same page, size and options and its result has not been
    // delivered. The reload has already removed it from the pending requests.
    QCOMPARE(renderer->requestPage(0, size, Options()), quint64(2));
    QVERIFY(waitForIds(recorder, { 2 }));
    drainWorker(*renderer);

    const QList<Rendered> rendered = renderedPages(recorder);
    // Just one answer arrived, so the queued result of request 1 was discarded when it got here.
    // The image check below confirms that the answer shows the new content.
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(rendered.at(0).id, quint64(2));
    QCOMPARE(rendered.at(0).image, doc.render(0, size));
    QVERIFY(VellixPageRendererPrivate::get(renderer.get())->inFlight.isEmpty());
}

// The document goes away on its own thread while the worker renders from it:
// the worker lets go first, and nothing rendered from it is delivered. The
// race is repeated, as it does not go wrong every time when it goes wrong.
void tst_VellixPageRenderer::documentDeletedWhileRendering()
{
    VellixPageRenderer renderer;
    SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);
    const QSize large(1275, 1650);
    quint64 lastId = 0;

    for (int round = 0; round < 10; ++round) {
        auto *doc = new VellixDocument;
        QCOMPARE(doc->load(fixturePath(QStringLiteral("many-pages"))), VellixDocument::Error::None);
        // Needed in every round, because drainWorker() at the end of the previous one left the
        // renderer single-threaded.
        renderer.setRenderMode(Mode::MultiThreaded);
        renderer.setDocument(doc);
        // After the setters, so that the recording starts with the answers of this round.
        recorder.clear();

        for (int page = 0; page < doc->pageCount(); ++page) {
            const quint64 id = renderer.requestPage(page, large, Options());
            // Ids go on across documents and mode changes. An old answer can therefore not be
            // mistaken for one to a later request.
            QCOMPARE(id, lastId + 1);
            lastId = id;
        }
        // The first answer shows that the worker is in the middle of the queue. Deleting the
        // document earlier could come before it has started.
        QVERIFY(recorder.waitFor("pageRendered", 60000));
        const qsizetype answeredBefore = renderedIds(recorder).size();
        // If all pages had been answered already, deleting the document would not meet a rendering
        // and the round would test nothing.
        QVERIFY(answeredBefore < doc->pageCount());

        delete doc;
        QCOMPARE(renderer.document(), nullptr);

        drainWorker(renderer);
        // Neither the remaining requests nor results already on their way may add an answer after
        // the document is gone.
        QCOMPARE(renderedIds(recorder).size(), answeredBefore);
        QVERIFY(VellixPageRendererPrivate::get(&renderer)->inFlight.isEmpty());
    }

    // Nothing of the old documents is still pending.
    VellixDocument other;
    QCOMPARE(other.load(fixturePath(QStringLiteral("many-pages"))), VellixDocument::Error::None);
    renderer.setDocument(&other);
    renderer.setRenderMode(Mode::MultiThreaded);
    recorder.clear();
    const quint64 id = renderer.requestPage(other.pageCount() - 1, large, Options());
    QCOMPARE(id, lastId + 1);
    QVERIFY(waitForIds(recorder, { id }));
    QVERIFY(!renderedPages(recorder).constLast().image.isNull());
}

void tst_VellixPageRenderer::rendererDestroyedWithRequestsPending_data()
{
    addModeColumn();
}

void tst_VellixPageRenderer::rendererDestroyedWithRequestsPending()
{
    QFETCH(Mode, mode);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("many-pages"))), VellixDocument::Error::None);
    auto *renderer = new VellixPageRenderer;
    renderer->setRenderMode(mode);
    renderer->setDocument(&doc);
    for (int page = 0; page < 20; ++page)
        QVERIFY(renderer->requestPage(page, QSize(1275, 1650), Options()) > 0);
    // Taken before the renderer is deleted. In single-threaded mode this is the test's own thread,
    // which lives on, so only the other mode checks that it is gone.
    QPointer<QThread> thread = workerThread(*renderer);

    delete renderer;
    if (mode == Mode::MultiThreaded)
        QVERIFY(!thread);
    // Events left behind for the deleted objects would be delivered here and not in some later
    // test.
    QCoreApplication::sendPostedEvents();

    // The document is untouched and can be rendered from at once.
    QVERIFY(!doc.render(0, QSize(61, 79)).isNull());
    doc.close();
}

void tst_VellixPageRenderer::rendererDeletedByReceiver_data()
{
    addModeColumn();
}

void tst_VellixPageRenderer::rendererDeletedByReceiver()
{
    QFETCH(Mode, mode);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("a4-two"))), VellixDocument::Error::None);
    QPointer<VellixPageRenderer> renderer = new VellixPageRenderer;
    renderer->setRenderMode(mode);
    renderer->setDocument(&doc);
    int answers = 0;
    connect(renderer, &VellixPageRenderer::pageRendered, this, [&] {
        ++answers;
        // Deletes the sender during its own signal, so nothing in the renderer may be used once
        // this slot returns. The QPointer turns null by itself, which is what the wait below looks
        // for.
        delete renderer;
    });
    QVERIFY(renderer->requestPage(0, QSize(60, 85), Options()) > 0);
    // A second request, so that one is still unanswered when the first answer deletes the
    // renderer.
    QVERIFY(renderer->requestPage(1, QSize(60, 85), Options()) > 0);
    QTRY_VERIFY(!renderer);
    // The worker stopped with the renderer; whatever it had posted goes nowhere.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(answers, 1);
}

void tst_VellixPageRenderer::modelReceiversChangeTheDocument_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("change");

    // Two models times three changes give six rows. The change strings are compared in the test,
    // where anything but the first two means switching the renderer's document.
    for (const char *model : { "search", "links" }) {
        for (const char *change : { "close and reload", "load again", "renderer to another document" })
            QTest::addRow("%s, %s", model, change) << QString::fromLatin1(model) << QString::fromLatin1(change);
    }
}

// Receivers of a model's row signals may close or reload the document, or give the
// renderer another one, while the renderer's thread renders from it: those wait for the
// render thread, which must be able to get the engine then.
void tst_VellixPageRenderer::modelReceiversChangeTheDocument()
{
    QFETCH(QString, model);
    QFETCH(QString, change);

    // The limit of 200 seconds is above the sum of the two waits inside, 90 seconds each. A slow
    // or missing answer is thus reported as a failure, and only a real block is taken for a
    // deadlock.
    const QStringList failures = runBounded([&](QStringList *failures) {
        const QString fixture = model == QLatin1String("search") ? QStringLiteral("search")
                                                                 : QStringLiteral("destinations");
        VellixDocument doc;
        VellixDocument other;
        // Problems go into the list and are compared by the test function after the thread has
        // ended.
        if (doc.load(fixturePath(fixture)) != VellixDocument::Error::None
                || other.load(fixturePath(QStringLiteral("many-pages"))) != VellixDocument::Error::None) {
            failures->append(QStringLiteral("fixtures did not load"));
            return;
        }
        VellixPageRenderer renderer;
        renderer.setRenderMode(Mode::MultiThreaded);
        renderer.setDocument(&doc);
        int requests = 0;
        // Enough large pages to keep the render thread busy, of different sizes so that
        // none is shared with one pending.
        const auto keepRendering = [&] {
            VellixDocument *current = renderer.document();
            // Both conditions keep this loop finite. A document that is not ready refuses
            // requests, so the pending count would never reach 10, and the same would happen if a
            // request were merged with a pending one.
            while (current && current->status() == Status::Ready
                   && VellixPageRendererPrivate::get(&renderer)->inFlight.size() < 10) {
                renderer.requestPage(requests % current->pageCount(), QSize(1000 + requests, 1300), Options());
                ++requests;
            }
        };

        // Topped up with every answer, so that the render thread is always at work.
        const QMetaObject::Connection topUp =
                connect(&renderer, &VellixPageRenderer::pageRendered, &renderer, keepRendering);

        int changes = 0;
        const auto changeDocument = [&] {
            // Changing the document can make the model emit again, even from within this call.
            // Counting before doing anything includes such nested calls, and stopping after three
            // lets the model settle. The counter may go past 3, so the checks below never test for
            // exactly 3.
            if (++changes > 3)
                return;
            // Fills the queue just before the change, so that the change meets a render thread at
            // work. The call at the end does the same for the document the renderer has by then.
            keepRendering();
            if (change == QLatin1String("close and reload")) {
                doc.close();
                doc.load(fixturePath(fixture));
            } else if (change == QLatin1String("load again")) {
                doc.load(fixturePath(fixture));
            } else {
                // Switches back and forth between the two. The model keeps its document in this
                // case.
                renderer.setDocument(renderer.document() == &doc ? &other : &doc);
            }
            keepRendering();
        };

        VellixSearchModel search;
        VellixLinkModel links;
        keepRendering();
        if (model == QLatin1String("search")) {
            // Connected before the document and the string are set, so that the first rows count
            // too.
            connect(&search, &QAbstractItemModel::rowsInserted, &search, changeDocument);
            search.setDocument(&doc);
            search.setSearchString(QStringLiteral("needle"));
            // Searches page after page from the timer; every page with hits announces rows.
            if (!QTest::qWaitFor([&] { return changes >= 3 && search.rowCount() == 5; }, 90000))
                failures->append(QStringLiteral("search: %1 changes, %2 rows").arg(changes).arg(search.rowCount()));
        } else {
            connect(&links, &QAbstractItemModel::modelReset, &links, changeDocument);
            links.setDocument(&doc);
            // Setting the document may already have caused some of the three changes. Turning
            // pages supplies the resets still missing and stops as soon as there are enough.
            for (int page = 1; changes < 3 && page < 4; ++page)
                links.setPage(page);
            // The expected rows depend on the page the model ended on: four on page 0 and none on
            // the others.
            if (changes < 3 || links.rowCount() != (links.page() == 0 ? 4 : 0))
                failures->append(QStringLiteral("links: %1 changes, %2 rows on page %3")
                                         .arg(changes).arg(links.rowCount()).arg(links.page()));
        }
        // The renderer still answers, from whichever document it has now.
        disconnect(topUp);
        SignalRecorder recorder(&renderer, SignalRecorder::SkipQObjectSignals);
        // Much smaller than the pages requested above, so it cannot be merged with one of them.
        // Answers to those may still come in before it, which waitForIds() ignores.
        const quint64 id = renderer.requestPage(0, QSize(61, 79), Options());
        if (!waitForIds(recorder, { id }, 90000))
            failures->append(QStringLiteral("no answer from the renderer"));
    }, 200000);
    QCOMPARE(failures, QStringList());
}

// Runs with a QCoreApplication, so the test needs no display. Rendering into a QImage works
// without one.
QTEST_GUILESS_MAIN(tst_VellixPageRenderer)

#include "tst_vellixpagerenderer.moc"
