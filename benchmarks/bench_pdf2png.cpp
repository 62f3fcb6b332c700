// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// pdf2png's pipeline against rendering alone: 60 pages at 150 dpi, once through
// VellixDocument::render only, once rendered, drawn on paper, encoded and written as PNG
// files the way pdf2png does it. With enough cores the second stays close to the first for
// pages of text and shapes; for nearly blank pages encoding is the work and cannot keep up.

#include "pngpipeline.h"

#include <vellixdocument.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Dpi = 150;
constexpr int PageCount = 60;
// Sixty pages that say "Page N", and three dense pages taken twenty times each.
const char *const Fixtures[] = { "many-pages", "text-and-vector" };
std::unique_ptr<VellixDocument> documents[std::size(Fixtures)];

int pageOfJob(const VellixDocument *doc, int job)
{
    return job % doc->pageCount();
}

QImage renderPage(VellixDocument *doc, int page)
{
    const QSizeF points = doc->pagePointSize(page);
    return doc->render(page, QSize(qRound(points.width() * Dpi / 72), qRound(points.height() * Dpi / 72)));
}

void setUp(benchmark::State &state, VellixDocument *doc)
{
    state.SetLabel(qPrintable(QFileInfo(doc->fileName()).completeBaseName()));
}

void BM_RenderOnly(benchmark::State &state)
{
    VellixDocument *doc = documents[state.range(0)].get();
    setUp(state, doc);
    for (auto _ : state) {
        for (int job = 0; job < PageCount; ++job) {
            const QImage image = renderPage(doc, pageOfJob(doc, job));
            if (image.isNull()) {
                state.SkipWithError("render failed");
                return;
            }
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * PageCount);
}

// range(1): encoding threads; 0 for pdf2png's default, 1 for one encoder beside rendering.
void BM_Pdf2Png(benchmark::State &state)
{
    VellixDocument *doc = documents[state.range(0)].get();
    setUp(state, doc);
    QTemporaryDir dir;
    QList<PngPipelineJob> jobs;
    for (int job = 0; job < PageCount; ++job)
        jobs.append({ pageOfJob(doc, job), dir.filePath(QStringLiteral("page-%1.png").arg(job + 1)) });

    PngPipelineOptions options;
    options.threads = int(state.range(1));
    PngPipeline pipeline(options);
    for (auto _ : state) {
        int written = 0;
        const bool ok = pipeline.run(jobs, [doc](int page) { return renderPage(doc, page); },
                                     [&written](const PngPipelineResult &, int, int) { ++written; });
        if (!ok || written != jobs.size()) {
            state.SkipWithError("a page was not written");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * PageCount);
    state.counters["threads"] = pipeline.threadCount();
}

BENCHMARK(BM_RenderOnly)->ArgName("doc")->DenseRange(0, std::size(Fixtures) - 1)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdf2Png)->ArgNames({ "doc", "threads" })
        ->ArgsProduct({ benchmark::CreateDenseRange(0, std::size(Fixtures) - 1, 1), { 0, 1 } })
        ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);

    for (size_t i = 0; i < std::size(Fixtures); ++i) {
        const QString fileName = QStringLiteral(VELLIX_FIXTURE_DIR "/%1.pdf").arg(QLatin1String(Fixtures[i]));
        documents[i] = std::make_unique<VellixDocument>();
        if (documents[i]->load(fileName) != VellixDocument::Error::None) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(fileName));
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &doc : documents)
        doc.reset();
    return 0;
}
