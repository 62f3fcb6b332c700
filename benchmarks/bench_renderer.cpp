// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <vellixdocument.h>
#include <vellixpagerenderer.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qeventloop.h>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Measures how many page requests a VellixPageRenderer answers per second in its two render modes.
// main loads the fixture and sets this pointer before the benchmarks run. An iteration asks for
// every page once, then blocks in a local event loop until the pageRendered handler has counted as
// many answers as there are pages.
VellixDocument *document = nullptr;

// Requests answered per second: one request for every page, all of them
// distinct, then the event loop runs until every answer is in.
void BM_RendererThroughput(benchmark::State &state)
{
    const auto mode = VellixPageRenderer::RenderMode(state.range(0));
    // Keeps the 612:792 page shape, with the height cut to a whole number: width 64 gives 82,
    // width 128 gives 165.
    const QSize size(int(state.range(1)), int(state.range(1) * 792 / 612));
    VellixPageRenderer renderer;
    renderer.setRenderMode(mode);
    renderer.setDocument(document);

    const int pages = document->pageCount();
    int answered = 0;
    QEventLoop loop;
    // The loop is the connection's context object. It is destroyed before the renderer, which ends
    // the connection while the captured variables still exist.
    QObject::connect(&renderer, &VellixPageRenderer::pageRendered, &loop, [&] {
        if (++answered == pages)
            loop.quit();
    });

    for (auto _ : state) {
        answered = 0;
        for (int page = 0; page < pages; ++page) {
            // A refused request brings no answer, so the count would fall short and the event loop
            // below would not end.
            if (renderer.requestPage(page, size, VellixDocumentRenderOptions()) == 0) {
                state.SkipWithError("request refused");
                return;
            }
        }
        loop.exec();
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.SetLabel(mode == VellixPageRenderer::RenderMode::MultiThreaded ? "worker thread" : "own thread");
}

// Wall-clock time is needed because rendering on a worker thread does not show in the main
// thread's CPU time.
BENCHMARK(BM_RendererThroughput)
        ->ArgNames({ "mode", "width" })
        ->Args({ int(VellixPageRenderer::RenderMode::MultiThreaded), 64 })
        ->Args({ int(VellixPageRenderer::RenderMode::SingleThreaded), 64 })
        ->Args({ int(VellixPageRenderer::RenderMode::MultiThreaded), 128 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);

    const QString fileName = QStringLiteral(VELLIX_FIXTURE_DIR "/many-pages.pdf");
    VellixDocument doc;
    if (doc.load(fileName) != VellixDocument::Error::None) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(fileName));
        return 1;
    }
    document = &doc;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
