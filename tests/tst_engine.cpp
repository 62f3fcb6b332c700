#include "pdfiumengine_p.h"

#include <vellixdocument.h>

#include <QtCore/qloggingcategory.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <dlfcn.h>

namespace {

struct EngineFunction {
    const char *name;
    void *address;
};

#define VELLIX_ENGINE_FUNCTION_ENTRY(fn) EngineFunction{#fn, reinterpret_cast<void *>(&fn)},
const EngineFunction engineFunctions[] = { VELLIX_PDFIUM_FUNCTIONS(VELLIX_ENGINE_FUNCTION_ENTRY) };
#undef VELLIX_ENGINE_FUNCTION_ENTRY

QStringList engineMessages;

void recordEngineMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "vellix.document") != 0)
        return;
    if (message.startsWith(QLatin1String("FPDF_InitLibrary")) || message.startsWith(QLatin1String("FPDF_DestroyLibrary")))
        engineMessages.append(message);
}

} // namespace

class tst_Engine : public QObject
{
    Q_OBJECT

private slots:
    void declaredFunctionsResolve_data();
    void declaredFunctionsResolve();
    void lifetimeFollowsLiveDocuments();
    void lifetimeAcrossThreads();

private:
    QStringList collectEngineMessages(const std::function<void()> &work);
};

void tst_Engine::declaredFunctionsResolve_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quintptr>("linked");
    for (const EngineFunction &fn : engineFunctions)
        QTest::newRow(fn.name) << QByteArray(fn.name) << quintptr(fn.address);
}

// Every function the project declares must exist in the engine that was found,
// and be the one the library is linked against.
void tst_Engine::declaredFunctionsResolve()
{
    QFETCH(QByteArray, name);
    QFETCH(quintptr, linked);

    void *engine = dlopen(VELLIX_PDFIUM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    QVERIFY2(engine, dlerror());
    void *symbol = dlsym(engine, name.constData());
    QVERIFY2(symbol, name.constData());
    QCOMPARE(quintptr(symbol), linked);
    dlclose(engine);
}

QStringList tst_Engine::collectEngineMessages(const std::function<void()> &work)
{
    engineMessages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.document.debug=true"));
    QtMessageHandler previous = qInstallMessageHandler(recordEngineMessages);
    work();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // Keep only the fixed texts; the time taken varies.
    QStringList result;
    for (QString message : std::as_const(engineMessages))
        result.append(message.replace(QRegularExpression(QStringLiteral("took \\d+ ms")), QStringLiteral("took N ms")));
    return result;
}

void tst_Engine::lifetimeFollowsLiveDocuments()
{
    const QString fixture = QStringLiteral(VELLIX_FIXTURE_DIR "/letter.pdf");
    const QStringList messages = collectEngineMessages([&] {
        {
            VellixDocument first;
            QCOMPARE(first.load(fixture), VellixDocument::Error::None);
        }
        {
            // Two live documents share one engine: destroying one keeps it running.
            auto *first = new VellixDocument;
            VellixDocument second;
            QCOMPARE(first->load(fixture), VellixDocument::Error::None);
            QCOMPARE(second.load(fixture), VellixDocument::Error::None);
            delete first;
            QCOMPARE(second.pagePointSize(0), QSizeF(612, 792));
            QCOMPARE(second.metaData(VellixDocument::MetaDataField::Title).toString(),
                     QStringLiteral("Letter fixture"));
        }
    });
    const QStringList expected = {
        QStringLiteral("FPDF_InitLibrary took N ms"), QStringLiteral("FPDF_DestroyLibrary"),
        QStringLiteral("FPDF_InitLibrary took N ms"), QStringLiteral("FPDF_DestroyLibrary"),
    };
    QCOMPARE(messages, expected);
}

// Documents made and destroyed on several threads at once never overlap the
// engine's start and stop with other engine work.
void tst_Engine::lifetimeAcrossThreads()
{
    const QString fixture = QStringLiteral(VELLIX_FIXTURE_DIR "/a4-two.pdf");
    QAtomicInt failures = 0;
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([&] {
            for (int i = 0; i < 25; ++i) {
                VellixDocument doc;
                if (doc.load(fixture) != VellixDocument::Error::None || doc.pageCount() != 2
                        || doc.pagePointSize(1).width() < 595)
                    failures.ref();
            }
        }));
    }
    for (QThread *thread : std::as_const(threads))
        thread->start();
    for (QThread *thread : std::as_const(threads)) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    QCOMPARE(failures.loadRelaxed(), 0);
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"
