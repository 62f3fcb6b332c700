// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// pdf2png's pipeline and its PNG writer, at 150 dpi, against rendering alone and against
// Qt's PNG writer at its defaults (what pdf2png used before). Every benchmark reports the
// process's CPU time per page (all threads) and the bytes per page file:
//   BM_RenderOnly     VellixDocument::render alone
//   BM_Encode         pages rendered beforehand, encoded one after another (writer:0 is Qt's
//                     writer after painting on white, writer:1 PngWriter writing RGB whatever
//                     the colours, as pdf2png first did, writer:2 PngWriter as pdf2png uses it)
//   BM_Pdf2Png        render, encode and write the files as pdf2png does, on its default
//                     number of threads (threads:0) or one encoder (threads:1), with the
//                     same writers
//   BM_WriterSettings PngWriter with other row filters, zlib strategies and levels, to show
//                     why the default is what it is
// Sixty jobs per document, its pages in turn.

#include "pngpipeline.h"
#include "pngwriter.h"

#include <vellixdocument.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>
#include <QtGui/qimagewriter.h>
#include <QtGui/qpainter.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int Dpi = 150;
constexpr int PageCount = 60;

struct Fixture
{
    const char *name;
    bool engineFile; // one of the engine's test files, else a generated one
};
// A manual's pages of text with rules and panels, dense pages of text and filled shapes,
// pages that only say "Page N", and real-looking pages from the engine's tests: a drawing
// with text, a stamp annotation, embedded images and lines of accented text.
const Fixture Fixtures[] = {
    { "manual-pages", false },
    { "text-and-vector", false },
    { "many-pages", false },
    { "bug_650.pdf", true },
    { "annotation_stamp_with_ap.pdf", true },
    { "embedded_images.pdf", true },
    { "latin_extended.pdf", true },
};
std::unique_ptr<VellixDocument> documents[std::size(Fixtures)];
QList<QImage> rendered[std::size(Fixtures)];

double processCpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QImage renderPage(VellixDocument *doc, int page)
{
    const QSizeF points = doc->pagePointSize(page);
    return doc->render(page, QSize(qRound(points.width() * Dpi / 72), qRound(points.height() * Dpi / 72)));
}

// The pages of one document's jobs, rendered once.
const QList<QImage> &renderedPages(int index)
{
    QList<QImage> &pages = rendered[index];
    if (pages.isEmpty()) {
        VellixDocument *doc = documents[index].get();
        for (int job = 0; job < PageCount; ++job)
            pages.append(renderPage(doc, job % doc->pageCount()));
    }
    return pages;
}

// What pdf2png did before: paint on white, then Qt's PNG writer at its defaults.
bool writeWithQt(const QImage &image, QIODevice *device)
{
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, image);
    QImageWriter writer(device, "png");
    return writer.write(paper);
}

class CpuPerPage
{
public:
    void start() { m_start = processCpuMs(); }
    void stop(int pages)
    {
        m_ms += processCpuMs() - m_start;
        m_pages += pages;
    }
    void report(benchmark::State &state, qint64 bytes = -1) const
    {
        if (m_pages == 0)
            return;
        state.counters["cpu_ms/page"] = m_ms / m_pages;
        if (bytes >= 0)
            state.counters["KB/page"] = double(bytes) / m_pages / 1000;
    }

private:
    double m_start = 0;
    double m_ms = 0;
    qint64 m_pages = 0;
};

// False, and the benchmark skipped, when the engine's test files are not there.
bool setUp(benchmark::State &state, int index)
{
    if (!documents[index]) {
        state.SkipWithError("the engine's test files are not there");
        return false;
    }
    state.SetLabel(qPrintable(QFileInfo(documents[index]->fileName()).completeBaseName()));
    return true;
}

void BM_RenderOnly(benchmark::State &state)
{
    const int index = int(state.range(0));
    if (!setUp(state, index))
        return;
    VellixDocument *doc = documents[index].get();
    CpuPerPage cpu;
    for (auto _ : state) {
        cpu.start();
        for (int job = 0; job < PageCount; ++job) {
            const QImage image = renderPage(doc, job % doc->pageCount());
            if (image.isNull()) {
                state.SkipWithError("render failed");
                return;
            }
            benchmark::DoNotOptimize(image.constBits());
        }
        cpu.stop(PageCount);
    }
    state.SetItemsProcessed(state.iterations() * PageCount);
    cpu.report(state);
}

void encodeAll(benchmark::State &state, int index, const std::function<bool(const QImage &, QIODevice *)> &write)
{
    if (!setUp(state, index))
        return;
    const QList<QImage> &pages = renderedPages(index);
    CpuPerPage cpu;
    qint64 bytes = 0;
    QByteArray data;
    for (auto _ : state) {
        cpu.start();
        for (const QImage &page : pages) {
            data.clear();
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!write(page, &buffer)) {
                state.SkipWithError("encoding failed");
                return;
            }
            bytes += data.size();
        }
        cpu.stop(int(pages.size()));
    }
    state.SetItemsProcessed(state.iterations() * pages.size());
    cpu.report(state, bytes);
}

enum Writer { QtWriter, RgbWriter, SmallestWriter };

PngWriter pngWriter(int kind)
{
    PngWriter writer;
    writer.setAlwaysRgb(kind == RgbWriter);
    return writer;
}

// range(1): the Writer.
void BM_Encode(benchmark::State &state)
{
    const PngWriter writer = pngWriter(int(state.range(1)));
    encodeAll(state, int(state.range(0)), [&state, &writer](const QImage &image, QIODevice *device) {
        return state.range(1) == QtWriter ? writeWithQt(image, device) : writer.write(image, device);
    });
}

// ranges: document, filter, strategy, level.
void BM_WriterSettings(benchmark::State &state)
{
    PngWriter writer;
    writer.setFilter(PngWriter::Filter(state.range(1)));
    writer.setStrategy(PngWriter::Strategy(state.range(2)));
    writer.setCompressionLevel(int(state.range(3)));
    encodeAll(state, int(state.range(0)),
              [&writer](const QImage &image, QIODevice *device) { return writer.write(image, device); });
}

// range(1): encoding threads, 0 for pdf2png's default; range(2): the Writer.
void BM_Pdf2Png(benchmark::State &state)
{
    const int index = int(state.range(0));
    if (!setUp(state, index))
        return;
    VellixDocument *doc = documents[index].get();
    QTemporaryDir dir;
    QList<PngPipelineJob> jobs;
    for (int job = 0; job < PageCount; ++job)
        jobs.append({ job % doc->pageCount(), dir.filePath(QStringLiteral("page-%1.png").arg(job + 1)) });

    PngPipelineOptions options;
    options.threads = int(state.range(1));
    if (state.range(2) == QtWriter) {
        options.write = [](const QImage &image, const QString &fileName, QString *) {
            QFile file(fileName);
            return file.open(QIODevice::WriteOnly) && writeWithQt(image, &file);
        };
    } else {
        const PngWriter writer = pngWriter(int(state.range(2)));
        options.write = [writer](const QImage &image, const QString &fileName, QString *errorString) {
            return writer.write(image, fileName, errorString);
        };
    }
    PngPipeline pipeline(options);
    CpuPerPage cpu;
    for (auto _ : state) {
        int written = 0;
        cpu.start();
        const bool ok = pipeline.run(jobs, [doc](int page) { return renderPage(doc, page); },
                                     [&written](const PngPipelineResult &, int, int) { ++written; });
        cpu.stop(PageCount);
        if (!ok || written != jobs.size()) {
            state.SkipWithError("a page was not written");
            return;
        }
    }
    qint64 bytes = 0;
    for (const PngPipelineJob &job : std::as_const(jobs))
        bytes += QFileInfo(job.fileName).size();
    state.SetItemsProcessed(state.iterations() * PageCount);
    cpu.report(state, bytes * qint64(state.iterations()));
    state.counters["threads"] = pipeline.threadCount();
}

const auto AllDocuments = benchmark::CreateDenseRange(0, std::size(Fixtures) - 1, 1);

BENCHMARK(BM_RenderOnly)->ArgName("doc")->DenseRange(0, std::size(Fixtures) - 1)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode)->ArgNames({ "doc", "writer" })
        ->ArgsProduct({ AllDocuments, { QtWriter, RgbWriter, SmallestWriter } })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdf2Png)->ArgNames({ "doc", "threads", "writer" })
        ->ArgsProduct({ AllDocuments, { 0, 1 }, { QtWriter, RgbWriter, SmallestWriter } })
        ->Unit(benchmark::kMillisecond)->UseRealTime();

// Around the default: each filter, each strategy and a range of levels, one at a time, on the
// manual, the dense pages, the drawing, the images and the accented text (all grey).
void writerSettings(benchmark::internal::Benchmark *b)
{
    const PngWriter defaults;
    const int filter = int(defaults.filter());
    const int strategy = int(defaults.strategy());
    const int level = defaults.compressionLevel();
    for (int doc : { 0, 1, 3, 5, 6 }) {
        for (int f = 0; f <= int(PngWriter::Filter::Paeth); ++f)
            b->Args({ doc, f, strategy, level });
        for (int s = 0; s <= int(PngWriter::Strategy::Rle); ++s) {
            if (s != strategy)
                b->Args({ doc, filter, s, level });
        }
        for (int l : { 1, 3, 4, 5, 6, 9 }) {
            if (l != level)
                b->Args({ doc, filter, strategy, l });
        }
    }
}
BENCHMARK(BM_WriterSettings)->ArgNames({ "doc", "filter", "strategy", "level" })->Apply(writerSettings)
        ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);

    for (size_t i = 0; i < std::size(Fixtures); ++i) {
        const QString name = QLatin1String(Fixtures[i].name);
        const QString fileName = Fixtures[i].engineFile
                ? QStringLiteral(VELLIX_ENGINE_PDFS_DIR "/") + name
                : QStringLiteral(VELLIX_FIXTURE_DIR "/%1.pdf").arg(name);
        if (Fixtures[i].engineFile && !QFileInfo::exists(fileName))
            continue;
        documents[i] = std::make_unique<VellixDocument>();
        if (documents[i]->load(fileName) != VellixDocument::Error::None) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(fileName));
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (QList<QImage> &pages : rendered)
        pages.clear();
    for (auto &doc : documents)
        doc.reset();
    return 0;
}
