// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Every public operation on every damaged or odd PDF ends normally, on every
// road into the document, and the roads agree with each other.

#include "exercise.h"
#include "fixtures.h"
#include "testhttpserver.h"

#include <vellixdocument.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qtemporaryfile.h>
#include <QtGui/qimagereader.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtTest/qtest.h>

namespace {

// A file whose work crawls instead of ending is named by this bound, which is
// far above what any file takes under the sanitizers on a loaded machine and
// well inside the shard's own timeout.
constexpr qint64 FileTimeLimitMs = 240000;

struct Input {
    QString name;
    QByteArray data;
    QString password;
    bool network = false;
};

QList<Input> collectInputs()
{
    QList<Input> inputs;
    int index = 0;
    const auto add = [&](const QString &name, const QByteArray &data, const QString &password) {
        // Downloading every file would make the run slow; every third one goes over HTTP.
        inputs.append({ name, data, password, index++ % 3 == 0 });
    };

    const QDir engineDir(QStringLiteral(VELLIX_ENGINE_PDFS_DIR));
    for (const QString &file : engineDir.entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name)) {
        QFile f(engineDir.filePath(file));
        if (f.open(QIODevice::ReadOnly))
            add(QStringLiteral("engine/") + file, f.readAll(), QString());
    }

    const QDir fixtureDir(QStringLiteral(VELLIX_FIXTURE_DIR));
    for (const QString &file : fixtureDir.entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name)) {
        QFile f(fixtureDir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = f.readAll();
        if (data.size() > 2 * 1024 * 1024)
            continue; // the huge-outline fixture has tests of its own
        const QString password = file.startsWith(QLatin1String("encrypted")) ? QStringLiteral("secret") : QString();
        add(QStringLiteral("fixture/") + file, data, password);
    }

    // Truncations of a few fixtures at many offsets.
    for (const char *base : { "letter", "linearized-letter", "encrypted", "a4-two", "outline" }) {
        const QByteArray data = fixtureData(QString::fromLatin1(base));
        if (data.isEmpty())
            continue;
        for (int i = 1; i < 16; ++i) {
            const qsizetype cut = data.size() * i / 16;
            add(QStringLiteral("truncated/%1@%2").arg(QLatin1String(base)).arg(cut), data.left(cut),
                QStringLiteral("secret"));
        }
    }
    return inputs;
}

// CTest runs several shards of the file list at once.
QList<Input> shardOfInputs()
{
    const QList<QByteArray> shard = qgetenv("VELLIX_ROBUSTNESS_SHARD").split('/');
    const int index = shard.size() == 2 ? shard.at(0).toInt() : 0;
    const int count = shard.size() == 2 ? qMax(1, shard.at(1).toInt()) : 1;
    QList<Input> result;
    const QList<Input> all = collectInputs();
    for (int i = 0; i < all.size(); ++i) {
        if (i % count == index)
            result.append(all.at(i));
    }
    return result;
}

} // namespace

class tst_Robustness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void engineTestFiles();
    void everyOperation_data();
    void everyOperation();

private:
    ExerciseSummary loadOverHttp(const Input &input, const ExerciseLimits &limits);

    QList<Input> m_inputs;
    QNetworkAccessManager m_manager;
};

void tst_Robustness::initTestCase()
{
    // Unusable input is what this test feeds; the module's warnings about it are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("vellix.*.warning=false\nqt.gui.imageio.warning=false"));
    QCoreApplication::addLibraryPath(QStringLiteral(VELLIX_PLUGIN_DIR));
    m_inputs = shardOfInputs();
    QVERIFY(!m_inputs.isEmpty());
}

// Most inputs are the engine's own test files beside the checkout; without
// them only the generated fixtures and their truncations run, which says so.
void tst_Robustness::engineTestFiles()
{
    const QDir engineDir(QStringLiteral(VELLIX_ENGINE_PDFS_DIR));
    if (!engineDir.exists())
        QSKIP("The engine's test files are absent (" VELLIX_ENGINE_PDFS_DIR
              "): only the fixtures are exercised");
    QVERIFY2(!engineDir.entryList({ QStringLiteral("*.pdf") }, QDir::Files).isEmpty(),
             "no PDF files in " VELLIX_ENGINE_PDFS_DIR);
}

void tst_Robustness::everyOperation_data()
{
    QTest::addColumn<int>("input");
    for (int i = 0; i < m_inputs.size(); ++i)
        QTest::newRow(qPrintable(m_inputs.at(i).name)) << i;
}

ExerciseSummary tst_Robustness::loadOverHttp(const Input &input, const ExerciseLimits &limits)
{
    TestHttpServer server;
    server.setBody(input.data);
    // Small, separate arrivals, so that the engine sees partial data.
    server.setChunkSize(512);
    server.setChunkIntervalMs(1);
    if (!server.listen())
        return ExerciseSummary();

    QScopedPointer<QNetworkReply> reply(m_manager.get(QNetworkRequest(server.url())));
    VellixDocument doc;
    doc.setPassword(input.password);
    doc.load(reply.data());
    QElapsedTimer timer;
    timer.start();
    while (!reply->isFinished() && timer.elapsed() < FileTimeLimitMs)
        QTest::qWait(5);
    QCoreApplication::processEvents();
    return exerciseDocument(doc, limits);
}

void tst_Robustness::everyOperation()
{
    QFETCH(int, input);
    const Input &in = m_inputs.at(input);
    QElapsedTimer timer;
    timer.start();

    // By name, with everything: page model, outline, renderer in both modes.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(in.data);
    file.flush();
    ExerciseLimits limits;
    VellixDocument byName;
    byName.setPassword(in.password);
    byName.load(file.fileName());
    const ExerciseSummary named = exerciseDocument(byName, limits);

    if (named.status == int(VellixDocument::Status::Ready))
        QVERIFY2(named.pageCount > 0, "a Ready document has pages");

    // From memory: the same outcome.
    limits.renderer = false;
    QBuffer buffer;
    buffer.setData(in.data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    VellixDocument fromMemory;
    fromMemory.setPassword(in.password);
    fromMemory.load(&buffer);
    const ExerciseSummary memory = exerciseDocument(fromMemory, limits);
    QVERIFY2(memory == named, qPrintable(QStringLiteral("by name: %1\nfrom memory: %2")
                                                 .arg(named.describe(), memory.describe())));

    if (in.network) {
        const ExerciseSummary downloaded = loadOverHttp(in, limits);
        QVERIFY2(downloaded == named, qPrintable(QStringLiteral("by name: %1\ndownloaded: %2")
                                                     .arg(named.describe(), downloaded.describe())));
    }

    // Through the framework's image reading, with the plug-in, and the handler directly.
    QImageReader reader(file.fileName(), "pdf");
    const int images = reader.imageCount();
    if (in.password.isEmpty() && named.status == int(VellixDocument::Status::Ready))
        QCOMPARE(images, named.pageCount);
    reader.setScaledSize(QSize(40, 40));
    reader.read();
    exerciseImageHandler(in.data, limits);

    QVERIFY2(timer.elapsed() < FileTimeLimitMs,
             qPrintable(QStringLiteral("took %1 ms").arg(timer.elapsed())));
}

QTEST_MAIN(tst_Robustness)
#include "tst_robustness.moc"
