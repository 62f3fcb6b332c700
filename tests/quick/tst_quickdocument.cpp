// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"
#include "quicktesthelpers.h"

#include <vellixquickdocument_p.h>
#include <vellixquickpageimage_p.h>

#include <vellixdocument.h>
#include <vellixfile.h>

#include <QtCore/qloggingcategory.h>
#include <QtCore/qpointer.h>
#include <QtCore/qsemaphore.h>
#include <QtCore/qthread.h>
#include <QtQml/qqmlengine.h>
#include <QtQuick/private/qquickpixmapcache_p.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <optional>

using Status = VellixDocument::Status;

namespace {

// Several properties go into one string, separated by semicolons as in `source: "a.pdf"; password:
// "secret"`, and are then set while the object is being created. An empty string gives a document
// without a source, for tests that connect first and load afterwards.
QByteArray documentQml(const QByteArray &properties)
{
    return "import Vellix.Quick\nPdfDocument { " + properties + " }\n";
}

// The URL stays relative on purpose, so each test that uses it also depends on the document
// resolving it to the fixture's path. relativeSource() checks that step by itself.
QByteArray sourceProperty(const QString &fixture)
{
    return "source: \"" + fixture.toUtf8() + ".pdf\"";
}

// Holds the image reader thread at the first debug message of the image handler
// that begins with the given text, so that the GUI thread can act while that read
// and the ones queued after it are pending.
class ReaderGate
{
public:
    // Turns on the debug messages that the gate waits for and takes over the message handler, so
    // it must exist before the read to be held is queued. The gate is found through a static
    // pointer, so only one may exist at a time.
    explicit ReaderGate(const QString &holdAt = QStringLiteral("loading via VellixFile"))
        : m_holdAt(holdAt)
    {
        s_gate = this;
        QLoggingCategory::setFilterRules(QStringLiteral("vellix.imageformat.debug=true"));
        m_previous = qInstallMessageHandler(&ReaderGate::handle);
    }
    // Lets a held reader go before the handler is restored and the semaphores are destroyed.
    // Leaving the scope early through a failed QVERIFY therefore does not leave the reader blocked
    // on a gate that is gone.
    ~ReaderGate()
    {
        release();
        // The reader still writes to the gate on its way out.
        if (m_holding)
            m_left.tryAcquire(1, 10000);
        // Restored only after the wait above, then the filter rules are cleared and the static
        // pointer is reset, so later messages take their usual way.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_gate = nullptr;
    }

    // False after 10 seconds without a matching message. Tests call it before they touch the
    // document, since otherwise they could change the source before any read has begun and prove
    // nothing.
    bool waitUntilHeld() { return m_held.tryAcquire(1, 10000); }
    // Whether the reader went on only because nobody released it in time.
    bool timedOut() const { return m_timedOut; }
    // May be called more than once: the exchange lets only the first call add a permit, so an
    // explicit release followed by the destructor counts once. If it comes before the reader
    // arrives, the permit stays in the semaphore and the reader passes without waiting.
    void release()
    {
        if (!m_released.exchange(true))
            m_open.release();
    }

private:
    // Runs on whichever thread logs the message. The reader announces itself through m_held, waits
    // on m_open and reports through m_left that it is done with the gate. The test uses the same
    // semaphores from the other side, in waitUntilHeld(), release() and the destructor.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ReaderGate *gate = s_gate;
        // Messages of this category end here, held or not, so turning on debug output does not
        // fill the test log.
        if (qstrcmp(context.category, "vellix.imageformat") == 0) {
            // The GUI thread must pass, as it is the one that releases the gate and would
            // otherwise wait for itself. The exchange comes last in the condition, so only a
            // message that matches in every other way uses up the single hold; later reads run
            // through freely.
            if (gate && QThread::currentThread() != qApp->thread()
                && message.startsWith(gate->m_holdAt) && !gate->m_holding.exchange(true)) {
                gate->m_held.release();
                // The limit of 10 seconds keeps a test that blocks the GUI thread from hanging
                // forever. The acquire then fails, m_timedOut becomes true and the read goes on.
                gate->m_timedOut = !gate->m_open.tryAcquire(1, 10000);
                // The last access to the gate on this path. The destructor waits for this permit,
                // so nothing may touch the gate after it.
                gate->m_left.release();
            }
            return;
        }
        // Messages of other categories, such as warnings, still reach the handler that was
        // installed before.
        if (gate && gate->m_previous)
            gate->m_previous(type, context, message);
    }

    // A message handler is a plain function without a user pointer, so this is how handle() finds
    // the gate. It is atomic because the reader thread reads it while the GUI thread sets and
    // clears it.
    static inline std::atomic<ReaderGate *> s_gate { nullptr };
    // Compared as a prefix, so the rest of the message may vary. It is const because the reader
    // thread reads it without a lock.
    const QString m_holdAt;
    QtMessageHandler m_previous = nullptr;
    QSemaphore m_held;
    QSemaphore m_open;
    QSemaphore m_left;
    // Stays true once a read was held. The destructor uses it to decide whether there is a permit
    // of m_left to wait for; without that check a gate that held nothing would cost the full 10
    // seconds.
    std::atomic<bool> m_holding { false };
    std::atomic<bool> m_released { false };
    std::atomic<bool> m_timedOut { false };
};

} // namespace

// PdfDocument: loading by URL, errors as text, metadata, the largest page size
// and the carrier file that page images read.
class tst_QuickDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void errorText_data();
    void errorText();
    void relativeSource();
    void sameSourceDoesNothing();
    void statusSignals();
    void metaData_data();
    void metaData();
    void maxPageSize();
    void passwordReload();
    void maxPageSizeAfterPasswordReload();
    void oneLoadPerChange_data();
    void oneLoadPerChange();
    void carrierFile();
    void carrierOutlivesQueuedReads();
    void documentDestroyedDuringReads_data();
    void documentDestroyedDuringReads();
    void retiredCarriersFreed_data();
    void retiredCarriersFreed();
    void readsQueuedAcrossSourceChanges_data();
    void readsQueuedAcrossSourceChanges();

private:
    // Shared by the tests that queue no image reads. Those that do make an engine of their own,
    // because Qt keeps a pixmap reader per engine and their queue must hold nothing but their own
    // reads.
    std::unique_ptr<QQmlEngine> m_engine;
};

void tst_QuickDocument::initTestCase()
{
    // Made here and not in a constructor, so it exists only while the tests run, and it is
    // prepared before the first createQml() call.
    m_engine.reset(new QQmlEngine);
    prepareQuickTest(*m_engine);
}

void tst_QuickDocument::errorText_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("passwordRequired");

    // The same file is opened without a password, with a wrong one and with the right one. Only
    // the two failures may ask for a password; the unknown security scheme is also about
    // encryption but must not ask, as no password would help.
    const QString encrypted = QStringLiteral("quick-two-sizes-encrypted.pdf");
    QTest::newRow("no source") << QString() << QString() << int(Status::Null) << "no error" << false;
    QTest::newRow("ready") << "quick-two-sizes.pdf" << QString() << int(Status::Ready) << "no error" << false;
    QTest::newRow("missing") << "no-such-file.pdf" << QString() << int(Status::Error) << "file not found" << false;
    QTest::newRow("remote url") << "http://localhost:1/x.pdf" << QString() << int(Status::Error)
                                << "file not found" << false;
    QTest::newRow("not a pdf") << "not-a-pdf.pdf" << QString() << int(Status::Error)
                               << "invalid file format" << false;
    QTest::newRow("no password") << encrypted << QString() << int(Status::Error)
                                 << "incorrect password" << true;
    QTest::newRow("wrong password") << encrypted << "wrong" << int(Status::Error)
                                    << "incorrect password" << true;
    QTest::newRow("right password") << encrypted << "secret" << int(Status::Ready) << "no error" << false;
    QTest::newRow("unknown security") << "unknown-security.pdf" << QString() << int(Status::Error)
                                      << "unsupported security scheme" << false;
}

// Creates the document without a source and sets the source later, so that the spies see each
// signal of the load. The results are compared right after setProperty() without an event loop,
// which requires loading to be synchronous.
void tst_QuickDocument::errorText()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, passwordRequired);

    QByteArray properties;
    // Set at creation, before the source, so the first load already has the password and the
    // "right password" row never passes through an error.
    if (!password.isEmpty())
        properties = "password: \"" + password.toUtf8() + "\"";
    std::unique_ptr<QObject> object = createQml(*m_engine, documentQml(properties));
    QVERIFY(object);
    QCOMPARE(object->property("error").toString(), QStringLiteral("no error"));
    QSignalSpy required(object.get(), SIGNAL(passwordRequired()));
    QSignalSpy errorChanged(object.get(), SIGNAL(errorChanged()));

    if (!source.isEmpty())
        object->setProperty("source", source);
    QCOMPARE(object->property("status").toInt(), status);
    QCOMPARE(object->property("error").toString(), error);
    // Only whether it was emitted matters here, not how often.
    QCOMPARE(required.count() > 0, passwordRequired);
    // Holds for the "ready" row too: its text is "no error" before and after, yet the signal is
    // expected, because it accompanies changes of status and not only changes of the text.
    QCOMPARE(errorChanged.isEmpty(), source.isEmpty());
}

void tst_QuickDocument::relativeSource()
{
    const QByteArray qml = documentQml(sourceProperty(QStringLiteral("quick-two-sizes")));
    std::unique_ptr<QObject> object = createQml(*m_engine, qml);
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    QVERIFY(document);
    // source() returns what was written, still relative, while effectiveUrl() and the core
    // document's file name are absolute.
    QCOMPARE(document->source(), QUrl(QStringLiteral("quick-two-sizes.pdf")));
    QCOMPARE(document->effectiveUrl(), QUrl::fromLocalFile(fixturePath(QStringLiteral("quick-two-sizes"))));
    QCOMPARE(document->document()->fileName(), fixturePath(QStringLiteral("quick-two-sizes")));
    QCOMPARE(object->property("pageCount").toInt(), 2);

    // sourceChanged comes before the new URL is resolved and loaded.
    QUrl effectiveAtChange;
    // No document has -1 pages, so if sourceChanged were never emitted the comparison with 2 below
    // would fail instead of passing by chance.
    int pagesAtChange = -1;
    connect(document, &VellixQuickDocument::sourceChanged, this, [&] {
        effectiveAtChange = document->effectiveUrl();
        pagesAtChange = document->document()->pageCount();
    });
    object->setProperty("source", QStringLiteral("shapes.pdf"));
    // Inside the signal the old file is still in place with its 2 pages; after setProperty()
    // returns, the new one is loaded with 3. A handler of sourceChanged therefore must not expect
    // the new document.
    QCOMPARE(effectiveAtChange, QUrl::fromLocalFile(fixturePath(QStringLiteral("quick-two-sizes"))));
    QCOMPARE(pagesAtChange, 2);
    QCOMPARE(document->effectiveUrl(), QUrl::fromLocalFile(fixturePath(QStringLiteral("shapes"))));
    QCOMPARE(object->property("pageCount").toInt(), 3);
}

void tst_QuickDocument::sameSourceDoesNothing()
{
    std::unique_ptr<QObject> object
            = createQml(*m_engine, documentQml(sourceProperty(QStringLiteral("quick-two-sizes"))));
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    QSignalSpy sourceChanged(document, &VellixQuickDocument::sourceChanged);
    QSignalSpy errorChanged(document, &VellixQuickDocument::errorChanged);
    QSignalSpy metaDataChanged(document, &VellixQuickDocument::metaDataChanged);
    QSignalSpy statusChanged(document->document(), &VellixDocument::statusChanged);
    // The same relative URL as the one set at creation. Loading again would show up as changes of
    // status, so all four counts must stay at 0.
    object->setProperty("source", QStringLiteral("quick-two-sizes.pdf"));
    QCOMPARE(sourceChanged.count(), 0);
    QCOMPARE(errorChanged.count(), 0);
    QCOMPARE(metaDataChanged.count(), 0);
    QCOMPARE(statusChanged.count(), 0);

    // An empty source loads nothing and keeps what is loaded.
    object->setProperty("source", QUrl());
    // The property itself does change, so its signal is emitted once, but the status does not move
    // and the 2 pages remain. An empty source is thus no way to close a document.
    QCOMPARE(sourceChanged.count(), 1);
    QCOMPARE(statusChanged.count(), 0);
    QCOMPARE(object->property("pageCount").toInt(), 2);
}

// Writes the signals of two loads into one log and checks the groups they form. A good group is
// "error", "status n", or the same with "metaData" anywhere before the status line.
void tst_QuickDocument::statusSignals()
{
    std::unique_ptr<QObject> object = createQml(*m_engine, documentQml(QByteArray()));
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    QStringList log;
    connect(document->document(), &VellixDocument::statusChanged, this, [&](Status status) {
        log << QStringLiteral("status %1").arg(int(status));
    });
    connect(document, &VellixQuickDocument::errorChanged, this, [&] { log << QStringLiteral("error"); });
    connect(document, &VellixQuickDocument::metaDataChanged, this, [&] { log << QStringLiteral("metaData"); });

    // The first source brings the document to Ready, the second closes it and then fails, so the
    // log covers opening, closing and an error.
    object->setProperty("source", QStringLiteral("quick-two-sizes.pdf"));
    object->setProperty("source", QStringLiteral("no-such-file.pdf"));
    QVERIFY(!log.isEmpty());

    // The wrapper's handlers run before this test's: each status line follows its own
    // signals. The information changes when the document becomes Ready, and again
    // when it is closed (Null).
    int pending = 0;
    // Also tells a Null status that closes a loaded document from one before anything was loaded;
    // only the former has information to take back.
    int readyCount = 0;
    int metaDataCount = 0;
    bool sawMetaData = false;
    for (const QString &entry : std::as_const(log)) {
        if (entry == QLatin1String("error")) {
            ++pending;
        } else if (entry == QLatin1String("metaData")) {
            sawMetaData = true;
            ++metaDataCount;
        } else {
            // Exactly one errorChanged for each status: 0 would mean that a status was reached
            // without it, 2 that it was emitted twice for one change.
            QCOMPARE(pending, 1);
            const bool ready = entry == QStringLiteral("status %1").arg(int(Status::Ready));
            const bool closed = readyCount > 0
                    && entry == QStringLiteral("status %1").arg(int(Status::Null));
            // Compared for equality, so it fails both when the information signal is missing at
            // Ready or closing and when it comes with another status, such as Loading or Error.
            QCOMPARE(sawMetaData, ready || closed);
            readyCount += ready ? 1 : 0;
            pending = 0;
            sawMetaData = false;
        }
    }
    QCOMPARE(readyCount, 1);
    // One for Ready and one for closing. The failed second load adds none, since there was no
    // information to gain or lose.
    QCOMPARE(metaDataCount, 2);
}

// The texts are in the order in which metaData() lists the properties in its "seen" array: title,
// subject, author, keywords, producer, creator. A change to one order needs the same change to the
// other. A file without information gives empty strings and invalid dates.
void tst_QuickDocument::metaData_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QDateTime>("creationDate");
    QTest::addColumn<QDateTime>("modificationDate");

    QTest::newRow("two sizes") << QStringLiteral("quick-two-sizes")
            << QStringList{ QStringLiteral("Two sizes"), QStringLiteral("Largest page size"),
                            QStringLiteral("Vellix QML tests"), QStringLiteral("qml, sizes"),
                            QStringLiteral("Vellix fixture generator"), QStringLiteral("pdfgen.py") }
            << QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC)
            << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    QTest::newRow("no info") << QStringLiteral("no-info")
            << QStringList{ QString(), QString(), QString(), QString(), QString(), QString() }
            << QDateTime() << QDateTime();
}

void tst_QuickDocument::metaData()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, texts);
    QFETCH(QDateTime, creationDate);
    QFETCH(QDateTime, modificationDate);

    // The values are read through QML bindings and not with property() on the document, so the
    // test also covers that QML can use the names and the types, dates included.
    QByteArray qml = "import QtQml\nimport Vellix.Quick\nQtObject {\n"
                     "property PdfDocument doc: PdfDocument { " + sourceProperty(fixture) + " }\n"
                     "property var seen: [doc.title, doc.subject, doc.author, doc.keywords, doc.producer, doc.creator]\n"
                     "property date created: doc.creationDate\n"
                     "property date modified: doc.modificationDate\n"
                     "}\n";
    QString errors;
    std::unique_ptr<QObject> object = createQml(*m_engine, qml, &errors);
    QVERIFY2(object, qPrintable(errors));
    QCOMPARE(object->property("seen").toStringList(), texts);
    // Both sides are brought to UTC, so the result does not depend on the time zone of the
    // machine.
    QCOMPARE(object->property("created").toDateTime().toUTC(), creationDate);
    QCOMPARE(object->property("modified").toDateTime().toUTC(), modificationDate);
}

void tst_QuickDocument::maxPageSize()
{
    std::unique_ptr<QObject> object
            = createQml(*m_engine, documentQml(sourceProperty(QStringLiteral("quick-two-sizes"))));
    QVERIFY(object);
    QCOMPARE(object->property("maxPageWidth").toReal(), 900.0);
    QCOMPARE(object->property("maxPageHeight").toReal(), 800.0);

    // Smaller in both directions, 612 against 900 and 792 against 800, so a maximum kept from the
    // previous file would be noticed.
    object->setProperty("source", QStringLiteral("shapes.pdf"));
    QCOMPARE(object->property("maxPageWidth").toReal(), 612.0);
    QCOMPARE(object->property("maxPageHeight").toReal(), 792.0);
}

void tst_QuickDocument::passwordReload()
{
    std::unique_ptr<QObject> object = createQml(
            *m_engine, documentQml(sourceProperty(QStringLiteral("quick-two-sizes-encrypted"))));
    QVERIFY(object);
    QCOMPARE(object->property("status").toInt(), int(Status::Error));
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    QSignalSpy metaDataChanged(document, &VellixQuickDocument::metaDataChanged);
    QSignalSpy required(document->document(), &VellixDocument::passwordRequired);

    // Setting the password is enough to load the file again; the source is not touched. A wrong
    // one ends in the same error and asks once more, without announcing new information.
    object->setProperty("password", QStringLiteral("wrong"));
    QCOMPARE(object->property("error").toString(), QStringLiteral("incorrect password"));
    QVERIFY(required.count() > 0);
    QCOMPARE(metaDataChanged.count(), 0);

    object->setProperty("password", QStringLiteral("secret"));
    QCOMPARE(object->property("status").toInt(), int(Status::Ready));
    QCOMPARE(object->property("error").toString(), QStringLiteral("no error"));
    QCOMPARE(object->property("pageCount").toInt(), 2);
    QCOMPARE(object->property("title").toString(), QStringLiteral("Two sizes"));
    // One signal, for reaching Ready. The document had never been open, so the reload has no
    // earlier information to withdraw, unlike the case in statusSignals().
    QCOMPARE(metaDataChanged.count(), 1);
}

// The bindings read the size once while there are no pages. If that 0 were remembered, or no
// signal followed the unlock, they would stay at 0 after the document is Ready.
void tst_QuickDocument::maxPageSizeAfterPasswordReload()
{
    QByteArray qml = "import QtQml\nimport Vellix.Quick\nQtObject {\n"
                     "property PdfDocument doc: PdfDocument { "
                     + sourceProperty(QStringLiteral("quick-two-sizes-encrypted")) + " }\n"
                     "property real width: doc.maxPageWidth\n"
                     "property real height: doc.maxPageHeight\n"
                     "}\n";
    std::unique_ptr<QObject> object = createQml(*m_engine, qml);
    QVERIFY(object);
    // Read while the document waits for its password.
    QCOMPARE(object->property("width").toReal(), 0.0);
    QCOMPARE(object->property("height").toReal(), 0.0);

    auto *document = object->property("doc").value<VellixQuickDocument *>();
    QVERIFY(document);
    document->setProperty("password", QStringLiteral("secret"));
    QCOMPARE(document->property("status").toInt(), int(Status::Ready));
    // The bindings, through metaDataChanged.
    QCOMPARE(object->property("width").toReal(), 900.0);
    QCOMPARE(object->property("height").toReal(), 800.0);
}

void tst_QuickDocument::oneLoadPerChange_data()
{
    QTest::addColumn<QByteArray>("properties");
    // "property=value" in the order they are set after the document is made.
    QTest::addColumn<QStringList>("changes");
    // The status after each change.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("loadsPerChange");

    const QByteArray unlocked = sourceProperty(QStringLiteral("quick-two-sizes-encrypted"))
            + "; password: \"secret\"";
    const int ready = int(Status::Ready);
    const int error = int(Status::Error);
    // The expected password is empty: a new source drops the password of the previous file.
    QTest::newRow("source change after unlock")
            << unlocked << QStringList{ QStringLiteral("source=shapes.pdf") }
            << QList<int>{ ready } << QString() << 1;
    // The file needs no password, but setting one still loads it again and keeps the value.
    QTest::newRow("password on a plain ready document")
            << sourceProperty(QStringLiteral("quick-two-sizes"))
            << QStringList{ QStringLiteral("password=secret") } << QList<int>{ ready }
            << QStringLiteral("secret") << 1;
    QTest::newRow("wrong then right password")
            << sourceProperty(QStringLiteral("quick-two-sizes-encrypted"))
            << QStringList{ QStringLiteral("password=wrong"), QStringLiteral("password=secret") }
            << QList<int>{ error, ready } << QStringLiteral("secret") << 1;
    QTest::newRow("owner password") << unlocked << QStringList{ QStringLiteral("password=owner") }
                                    << QList<int>{ ready } << QStringLiteral("owner") << 1;
    // The property given is "password=" with nothing after the sign. The unlocked document has to
    // be loaded again without a password, which ends in an error.
    QTest::newRow("password cleared") << unlocked << QStringList{ QStringLiteral("password=") }
                                      << QList<int>{ error } << QString() << 1;
    // The handler's password loads once more, after the load that asked for it.
    QTest::newRow("password from the handler")
            << QByteArray("onPasswordRequired: password = \"secret\"")
            << QStringList{ QStringLiteral("source=quick-two-sizes-encrypted.pdf") }
            << QList<int>{ ready } << QStringLiteral("secret") << 2;
}

// Each change of source or password loads the document once, with that password.
void tst_QuickDocument::oneLoadPerChange()
{
    QFETCH(QByteArray, properties);
    QFETCH(QStringList, changes);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, password);
    QFETCH(int, loadsPerChange);

    std::unique_ptr<QObject> object = createQml(*m_engine, documentQml(properties));
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    int loads = 0;
    // Connected after creation, so the load from the initial properties does not count. Each load
    // passes through Loading once, which makes that status a measure of the number of loads.
    connect(document->document(), &VellixDocument::statusChanged, object.get(), [&](Status status) {
        loads += status == Status::Loading ? 1 : 0;
    });
    for (qsizetype i = 0; i < changes.size(); ++i) {
        // For "source=shapes.pdf" the sign is at 6, so the name is the first 6 characters and the
        // value starts at 7. For "password=" the value is empty.
        const qsizetype split = changes.at(i).indexOf(u'=');
        const QString property = changes.at(i).left(split);
        const QString value = changes.at(i).mid(split + 1);
        // Counted per change, so in "wrong then right password" an extra load in one step cannot
        // make up for a missing one in the other.
        loads = 0;
        object->setProperty(property.toLatin1().constData(), value);
        QCOMPARE(loads, loadsPerChange);
        QCOMPARE(object->property("status").toInt(), statuses.at(i));
    }
    // Checked once after the last change, so the column holds the final password and not one for
    // each step.
    QCOMPARE(object->property("password").toString(), password);
    if (statuses.constLast() == int(Status::Ready))
        QVERIFY(object->property("pageCount").toInt() > 0);
}

void tst_QuickDocument::carrierFile()
{
    std::unique_ptr<QObject> object
            = createQml(*m_engine, documentQml(sourceProperty(QStringLiteral("quick-two-sizes"))));
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    VellixFile *carrier = document->carrierFile();
    QVERIFY(carrier);
    // Asking again without changing the source returns the same file, so several users of a
    // document share one carrier.
    QCOMPARE(document->carrierFile(), carrier);
    QCOMPARE(carrier->document(), document->document());
    QCOMPARE(carrier->fileName(), fixturePath(QStringLiteral("quick-two-sizes")));

    // Set in a direct connection, so it turns true during the destruction itself and no event loop
    // is needed to see it. The check at the end therefore requires the old carrier to be gone as
    // soon as the source has changed and the next carrier was asked for.
    std::atomic<bool> deleted { false };
    connect(carrier, &QObject::destroyed, carrier, [&] { deleted = true; }, Qt::DirectConnection);
    object->setProperty("source", QStringLiteral("shapes.pdf"));
    VellixFile *next = document->carrierFile();
    QVERIFY(next);
    QCOMPARE(next->fileName(), fixturePath(QStringLiteral("shapes")));
    // No read was ever queued on it: nothing keeps it.
    QVERIFY(deleted);
}

void tst_QuickDocument::carrierOutlivesQueuedReads()
{
    // Declared before the document and the pixmaps, so it is destroyed after them.
    QQmlEngine engine;
    prepareQuickTest(engine);
    std::unique_ptr<QObject> object
            = createQml(engine, documentQml(sourceProperty(QStringLiteral("quick-two-sizes"))));
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    VellixQuickCarrierFile *carrier = document->carrierFile();
    // Atomic because the connection is direct and the flag is written on whichever thread destroys
    // the carrier.
    std::atomic<bool> deleted { false };
    connect(carrier, &QObject::destroyed, carrier, [&] { deleted = true; }, Qt::DirectConnection);

    QQuickPixmap first;
    QQuickPixmap second;
    {
        ReaderGate gate;
        const QUrl url = document->effectiveUrl();
        // Comes before the loads, so the carrier knows of pending reads before the reader can
        // start on one. One call covers both reads, as they go to the reader of the same engine.
        carrier->noteQueuedRead(&engine);
        // Frames 0 and 1 of 2 differ, so these are two separate requests and not one shared
        // through the pixmap cache. The height of 0 leaves only the width fixed.
        first.loadImageFromDevice(&engine, carrier, url, QRect(), QSize(100, 0),
                                  QQuickImageProviderOptions(), 0, 2);
        second.loadImageFromDevice(&engine, carrier, url, QRect(), QSize(100, 0),
                                   QQuickImageProviderOptions(), 1, 2);
        QVERIFY(gate.waitUntilHeld());

        // The one read runs, the other waits in the reader's queue.
        object->setProperty("source", QStringLiteral("shapes.pdf"));
        // processEvents() alone does not run deferred deletions posted at this level, so they are
        // sent explicitly. A carrier that was given up too early would be deleted here and fail
        // the next check while the reader is still held.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(!deleted);
    }
    QTRY_VERIFY(!first.isLoading() && !second.isLoading());
    // With the gate gone both reads finish, and only then may the carrier go. It is waited for,
    // since the deletion need not happen at the moment the pixmaps stop loading.
    QTRY_VERIFY(deleted);
    // Neither read shows a page of the file loaded since, under the first file's URL.
    QCOMPARE(first.status(), QQuickPixmap::Error);
    QCOMPARE(second.status(), QQuickPixmap::Error);
}

void tst_QuickDocument::documentDestroyedDuringReads_data()
{
    QTest::addColumn<QString>("holdAt");

    // The first read is held once it has found the document, the second is queued
    // behind it.
    QTest::newRow("read queued") << QStringLiteral("loading via VellixFile");
    // The first read is held between finding the page size and rendering.
    QTest::newRow("read running") << QStringLiteral("read page");
}

// The window closes, or the program quits, while pages still load: the reader
// thread must not use the destroyed document, and the destruction must not wait
// for a reader that is held up.
void tst_QuickDocument::documentDestroyedDuringReads()
{
    QFETCH(QString, holdAt);

    QQmlEngine engine;
    prepareQuickTest(engine);
    std::unique_ptr<QObject> object
            = createQml(engine, documentQml(sourceProperty(QStringLiteral("quick-two-sizes"))));
    QVERIFY(object);
    auto *document = qobject_cast<VellixQuickDocument *>(object.get());
    // Becomes null when the core document is destroyed, which shows that it went with the wrapper
    // at once and was not kept for the reads.
    QPointer<VellixDocument> coreDocument = document->document();
    VellixQuickCarrierFile *carrier = document->carrierFile();
    const QUrl url = document->effectiveUrl();
    // Pages read by the tests before must be read again.
    QQuickPixmap::purgeCache();

    QQuickPixmap first;
    QQuickPixmap second;
    {
        ReaderGate gate(holdAt);
        carrier->noteQueuedRead(&engine);
        first.loadImageFromDevice(&engine, carrier, url, QRect(), QSize(100, 0),
                                  QQuickImageProviderOptions(), 0, 2);
        second.loadImageFromDevice(&engine, carrier, url, QRect(), QSize(100, 0),
                                   QQuickImageProviderOptions(), 1, 2);
        QVERIFY(gate.waitUntilHeld());

        // The reader is held at this point. From here on the carrier pointer must not be used,
        // since this test does not check how long it lives.
        object.reset();
        QVERIFY(!coreDocument);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Released by hand and not by the end of the scope, because the gate has to be there still
        // when timedOut() is asked.
        gate.release();
        QTRY_VERIFY(!first.isLoading() && !second.isLoading());
        // If the destruction had waited for the reader, the reader would have waited 10 seconds
        // for the release and then gone on by itself, which sets this flag. It is read after both
        // reads have ended, so its value is final.
        QVERIFY(!gate.timedOut());
    }
    // Nothing is left to show of either page.
    QCOMPARE(first.status(), QQuickPixmap::Error);
    QCOMPARE(second.status(), QQuickPixmap::Error);
}

void tst_QuickDocument::retiredCarriersFreed_data()
{
    QTest::addColumn<bool>("withImage");

    QTest::newRow("never read") << false;
    // The reader is held on the first page while the source changes: the reads of
    // the later carriers are dropped before any opens them.
    QTest::newRow("reads dropped") << true;
}

// A quick run of source changes leaves no carrier behind once no read can reach it.
void tst_QuickDocument::retiredCarriersFreed()
{
    QFETCH(bool, withImage);

    constexpr int changes = 20;
    QQmlEngine engine;
    prepareQuickTest(engine);
    QQuickPixmap::purgeCache();
    // Static: a carrier that outlived the test must not count into its stack.
    static std::atomic<int> freed;
    // Reset for each row, as the static counter keeps the value of the row before.
    freed = 0;
    {
        // Optional, because without an image no read ever starts and waitUntilHeld() would fail
        // after its 10 seconds.
        std::optional<ReaderGate> gate;
        if (withImage)
            gate.emplace();
        std::unique_ptr<QObject> root = createQml(
                engine, "import QtQuick\nimport Vellix.Quick\nItem {\n"
                        "PdfDocument { id: doc; objectName: \"doc\"; source: \"quick-two-sizes.pdf\" }\n"
                        + QByteArray(withImage ? "PdfPageImage { document: doc; sourceSize.width: 131 }\n" : "")
                        + "}\n");
        QVERIFY(root);
        if (gate)
            QVERIFY(gate->waitUntilHeld());
        auto *document = root->findChild<VellixQuickDocument *>(QStringLiteral("doc"));
        // Runs 21 times for 20 changes: the last pass only connects to the carrier of the final
        // source, so each carrier is counted. Even steps load shapes.pdf and odd ones
        // quick-two-sizes.pdf, so no step sets the source that is already there.
        for (int i = 0; i <= changes; ++i) {
            VellixQuickCarrierFile *carrier = document->carrierFile();
            connect(carrier, &QObject::destroyed, carrier, [] { ++freed; }, Qt::DirectConnection);
            if (i < changes) {
                document->setProperty("source", i % 2 ? QStringLiteral("quick-two-sizes.pdf")
                                                      : QStringLiteral("shapes.pdf"));
            }
        }
        QCOMPARE(document->document()->status(), Status::Ready);
        // Lets the held read end; its carrier cannot be freed before that. Without an image this
        // does nothing.
        gate.reset();
        // All but the current one.
        QTRY_COMPARE(freed.load(), changes);
    }
    // The document was destroyed with the block above, so the current carrier follows and the
    // count goes from 20 to 21.
    QTRY_COMPARE(freed.load(), changes + 1);
}

void tst_QuickDocument::readsQueuedAcrossSourceChanges_data()
{
    QTest::addColumn<QStringList>("sources");

    QTest::newRow("missing file and back")
            << QStringList{ QStringLiteral("no-such-file.pdf"), QStringLiteral("quick-two-sizes.pdf") };
    QTest::newRow("another file and back")
            << QStringList{ QStringLiteral("shapes.pdf"), QStringLiteral("quick-two-sizes.pdf") };
    // Loads nothing: the document stays Ready with its file.
    QTest::newRow("empty source") << QStringList{ QString() };
}

// Two page images of the same page and size share one request of the pixmap
// loader. Whatever happens to the source while their reads wait, a document that
// ends Ready ends with its pages shown.
void tst_QuickDocument::readsQueuedAcrossSourceChanges()
{
    QFETCH(QStringList, sources);

    QQmlEngine engine;
    prepareQuickTest(engine);
    QQuickPixmap::purgeCache();
    // Outside the block, so the page images outlive the gate and can finish loading once it is
    // released.
    std::unique_ptr<QObject> root;
    {
        // Must come before the QML, because creating the page images already starts the read that
        // is to be held.
        ReaderGate gate;
        root = createQml(engine, "import QtQuick\nimport Vellix.Quick\nItem {\n"
                                 "PdfDocument { id: doc; objectName: \"doc\"; source: \"quick-two-sizes.pdf\" }\n"
                                 "PdfPageImage { objectName: \"a\"; document: doc; sourceSize.width: 123 }\n"
                                 "PdfPageImage { objectName: \"b\"; document: doc; sourceSize.width: 123 }\n"
                                 "}\n");
        QVERIFY(root);
        QVERIFY(gate.waitUntilHeld());
        auto *document = root->findChild<VellixQuickDocument *>(QStringLiteral("doc"));
        for (const QString &source : std::as_const(sources))
            document->setProperty("source", QUrl(source));
        // A condition of the test: each row has to end Ready, otherwise the images would have
        // nothing to show. The reader is still held here, so none of the changes waited for it.
        QCOMPARE(document->document()->status(), Status::Ready);
    }
    // Both are checked because they share a request: one that was dropped could be started again
    // for one image and leave the other without a result.
    for (const char *name : { "a", "b" }) {
        auto *image = root->findChild<VellixQuickPageImage *>(QLatin1String(name));
        QVERIFY(image);
        QTRY_COMPARE(image->status(), QQuickImageBase::Ready);
        // The width asked for in the QML, so the image holds a rendered page of the right size and
        // not merely the status Ready.
        QCOMPARE(image->image().width(), 123);
    }
}

// Makes the application object before the test object, so qApp is valid in ReaderGate::handle()
// and the shared engine is destroyed before the application.
QTEST_MAIN(tst_QuickDocument)

#include "tst_quickdocument.moc"
