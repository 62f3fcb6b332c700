// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "pdfiumengine_p.h"
#include "vellixtesthooks_p.h"

#include <vellixdocument.h>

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

} // namespace

class tst_Engine : public QObject
{
    Q_OBJECT

private slots:
    void declaredFunctionsResolve_data();
    void declaredFunctionsResolve();
    void lifetimeFollowsLiveDocuments();
    void lifetimeAcrossThreads();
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

void tst_Engine::lifetimeFollowsLiveDocuments()
{
    const QString fixture = QStringLiteral(VELLIX_FIXTURE_DIR "/letter.pdf");
    VellixTestHooks &hooks = vellixTestHooks();
    hooks.reset();
    const auto startsAndStops = [&hooks] {
        return std::pair(hooks.engineStarts.load(), hooks.engineStops.load());
    };
    using Counts = std::pair<int, int>;

    {
        VellixDocument first;
        QCOMPARE(first.load(fixture), VellixDocument::Error::None);
        QCOMPARE(startsAndStops(), Counts(1, 0));
    }
    QCOMPARE(startsAndStops(), Counts(1, 1));
    {
        // Two live documents share one engine: destroying one keeps it running.
        auto *first = new VellixDocument;
        VellixDocument second;
        QCOMPARE(first->load(fixture), VellixDocument::Error::None);
        QCOMPARE(second.load(fixture), VellixDocument::Error::None);
        QCOMPARE(startsAndStops(), Counts(2, 1));
        delete first;
        QCOMPARE(startsAndStops(), Counts(2, 1));
        QCOMPARE(second.pagePointSize(0), QSizeF(612, 792));
        QCOMPARE(second.metaData(VellixDocument::MetaDataField::Title).toString(),
                 QStringLiteral("Letter fixture"));
    }
    QCOMPARE(startsAndStops(), Counts(2, 2));
}

// Documents made and destroyed on several threads at once never overlap the
// engine's start and stop with other engine work.
void tst_Engine::lifetimeAcrossThreads()
{
    const QString fixture = QStringLiteral(VELLIX_FIXTURE_DIR "/a4-two.pdf");
    vellixTestHooks().reset();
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
    // Every start was matched by a stop once the last document was gone.
    QVERIFY(vellixTestHooks().engineStarts >= 1);
    QCOMPARE(vellixTestHooks().engineStops.load(), vellixTestHooks().engineStarts.load());
}

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"
