// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "pdfiumengine_p.h"
#include "vellixengine_p.h"

#include <vellixdocument.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtGui/qimage.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

// Times page rendering in two ways at the same resolutions: through VellixDocument::render, and
// through direct engine calls as a baseline, so that the difference shows what the document class
// costs. main opens one fixture both ways and publishes the two objects through file-level
// pointers, which must be set before the benchmarks run. An iteration renders one page and steps
// to the next, and both variants take page count and page sizes from the VellixDocument, so they
// do the same work.
VellixDocument *document = nullptr;
class EngineDocument;
EngineDocument *engineDocument = nullptr;

QSize pixelSize(QSizeF points, int dpi)
{
    // Points are 1/72 inch, so a 612 x 792 point page at 150 dpi becomes 1275 x 1650 pixels.
    return QSize(qRound(points.width() * dpi / 72), qRound(points.height() * dpi / 72));
}

// The same file opened straight through the engine, for the baseline.
class EngineDocument
{
public:
    explicit EngineDocument(const QByteArray &data) : m_data(data)
    {
        m_access.m_FileLen = static_cast<unsigned long>(m_data.size());
        m_access.m_GetBlock = getBlock;
        // The engine hands this pointer back to getBlock and keeps using both structs after the
        // constructor, so the object must stay at the address where it was built.
        m_access.m_Param = this;
        m_fileAvail.version = 1;
        // The whole file is in memory already, so any range can be reported as available.
        m_fileAvail.IsDataAvail = [](FX_FILEAVAIL *, size_t, size_t) -> FPDF_BOOL { return 1; };

        EngineLocker lock;
        m_avail = FPDFAvail_Create(&m_fileAvail, &m_access);
        // The check may need repeated calls to get through the file. Four attempts bound the loop;
        // an error or a positive answer ends it sooner.
        for (int i = 0; i < 4 && FPDFAvail_IsDocAvail(m_avail, nullptr) == PDF_DATA_NOTAVAIL; ++i) { }
        // Failure leaves a null handle, which main tests through handle() before any benchmark
        // runs.
        m_doc = FPDFAvail_GetDocument(m_avail, nullptr);
    }
    ~EngineDocument()
    {
        EngineLocker lock;
        // The document came from m_avail, so it is closed first. m_data outlives both, because
        // members are destroyed after this body.
        FPDF_CloseDocument(m_doc);
        FPDFAvail_Destroy(m_avail);
    }

    FPDF_DOCUMENT handle() const { return m_doc; }

private:
    static int getBlock(void *param, unsigned long position, unsigned char *buffer, unsigned long size)
    {
        const QByteArray &data = static_cast<EngineDocument *>(param)->m_data;
        // Subtracting instead of adding position and size avoids overflow. With 100 bytes,
        // position 90 and size 10 is served, size 11 is refused.
        if (position > quint64(data.size()) || size > quint64(data.size()) - position)
            return 0;
        std::memcpy(buffer, data.constData() + position, size);
        return 1;
    }

    QByteArray m_data;
    FPDF_FILEACCESS m_access;
    FX_FILEAVAIL m_fileAvail;
    FPDF_AVAIL m_avail = nullptr;
    FPDF_DOCUMENT m_doc = nullptr;
};

void BM_DocumentRender(benchmark::State &state)
{
    const int dpi = int(state.range(0));
    const int pages = document->pageCount();
    int page = 0;
    for (auto _ : state) {
        const QImage image = document->render(page, pixelSize(document->pagePointSize(page), dpi));
        if (image.isNull()) {
            state.SkipWithError("render failed");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
        page = (page + 1) % pages;
    }
    state.SetItemsProcessed(state.iterations());
}

// What any caller of the engine does for one page: a cleared buffer of its
// own, then load, render and close under the engine lock.
void BM_EngineRender(benchmark::State &state)
{
    const int dpi = int(state.range(0));
    const FPDF_DOCUMENT doc = engineDocument->handle();
    const int pages = document->pageCount();
    int page = 0;
    for (auto _ : state) {
        // On a little-endian machine Format_ARGB32 lies in memory as B, G, R, A, which is the
        // FPDFBitmap_BGRA layout used below.
        QImage image(pixelSize(document->pagePointSize(page), dpi), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            EngineLocker lock;
            FPDF_PAGE pdfPage = FPDF_LoadPage(doc, page);
            // The bitmap wraps the image's own memory, so the engine draws straight into it
            // without a copy; the image must outlive the bitmap.
            FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(image.width(), image.height(), FPDFBitmap_BGRA,
                                                     image.bits(), int(image.bytesPerLine()));
            FPDF_RenderPageBitmap(bitmap, pdfPage, 0, 0, image.width(), image.height(), 0, 0);
            FPDFBitmap_Destroy(bitmap);
            FPDF_ClosePage(pdfPage);
        }
        benchmark::DoNotOptimize(image.constBits());
        page = (page + 1) % pages;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DocumentRender)->ArgName("dpi")->Arg(72)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRender)->ArgName("dpi")->Arg(72)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Takes the benchmark flags out of argv before Qt sees the arguments.
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);

    const QString fileName = QStringLiteral(VELLIX_FIXTURE_DIR "/text-and-vector.pdf");
    VellixDocument doc;
    if (doc.load(fileName) != VellixDocument::Error::None) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(fileName));
        return 1;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // Closed before the document, which keeps the engine running.
    EngineDocument engineDoc(file.readAll());
    if (!engineDoc.handle()) {
        std::fprintf(stderr, "the engine cannot open %s\n", qPrintable(fileName));
        return 1;
    }

    document = &doc;
    engineDocument = &engineDoc;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
