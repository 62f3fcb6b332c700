// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixdocument.h"
#include "vellixdocument_p.h"
#include "vellixenginetools_p.h"

#include <QtCore/qelapsedtimer.h>

#include <cmath>

using namespace VellixEngine;

namespace {

struct DrawFlagEntry
{
    VellixDocumentRenderOptions::DrawFlag flag;
    int engineFlag;
};

constexpr DrawFlagEntry drawFlagTable[] = {
    { VellixDocumentRenderOptions::DrawAnnotations, FPDF_ANNOT },
    { VellixDocumentRenderOptions::LcdText, FPDF_LCD_TEXT },
    { VellixDocumentRenderOptions::GrayOutput, FPDF_GRAYSCALE },
    { VellixDocumentRenderOptions::ForcedHalftone, FPDF_RENDER_FORCEHALFTONE },
    { VellixDocumentRenderOptions::TextNoSmoothing, FPDF_RENDER_NO_SMOOTHTEXT },
    { VellixDocumentRenderOptions::ImageNoSmoothing, FPDF_RENDER_NO_SMOOTHIMAGE },
    { VellixDocumentRenderOptions::PathNoSmoothing, FPDF_RENDER_NO_SMOOTHPATH },
};

} // namespace

int VellixDocumentPrivate::engineRenderFlags(VellixDocumentRenderOptions::DrawFlags drawFlags)
{
    int flags = 0;
    for (const DrawFlagEntry &entry : drawFlagTable) {
        if (drawFlags.testFlag(entry.flag))
            flags |= entry.engineFlag;
    }
    return flags;
}

// May run on any thread while the document is Ready.
QImage VellixDocument::render(int page, QSize imageSize, VellixDocumentRenderOptions options)
{
    Q_D(VellixDocument);
    // The file that was open when the call began; another may be open by the
    // time the lock is ours, and its pages are not what was asked for.
    const quint64 generation = d->currentGeneration();
    if (page < 0 || page >= d->pageCount.load())
        return QImage();
    // Never let the engine allocate a bitmap of its own: a null image ends here.
    if (imageSize.isEmpty())
        return QImage();
    QImage image(imageSize, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();

    EngineLocker lock;
    if (d->currentGeneration() != generation)
        return QImage();

    QElapsedTimer timer;
    if (qLcDoc().isDebugEnabled())
        timer.start();

    const Page pdfPage = loadPage(lock, d, page);
    if (!pdfPage)
        return QImage();

    image.fill(Qt::transparent);
    const Bitmap bitmap(FPDFBitmap_CreateEx(image.width(), image.height(), FPDFBitmap_BGRA,
                                            image.bits(), int(image.bytesPerLine())));
    if (!bitmap)
        return QImage();

    const int flags = VellixDocumentPrivate::engineRenderFlags(options.drawFlags());
    const QRect clip = options.clipRegion();
    if (clip.isValid()) {
        double pageWidth = 0;
        double pageHeight = 0;
        if (!FPDF_GetPageSizeByIndex(d->doc, page, &pageWidth, &pageHeight))
            return QImage();
        const QSizeF pointSize(pageWidth, pageHeight);
        // The engine's base space is one pixel per point of the page size
        // truncated to whole points.
        const QSizeF baseSize(std::trunc(pointSize.width()), std::trunc(pointSize.height()));
        QSizeF scaledSize = options.scaledPageSize();
        if (scaledSize.width() <= 0 || scaledSize.height() <= 0)
            scaledSize = pointSize; // one pixel per point
        if (baseSize.width() < 1 || baseSize.height() < 1)
            return QImage();

        // In floating point: a region at the limits of int must not overflow.
        const qreal clipLeft = qreal(clip.left());
        const qreal clipTop = qreal(clip.top());
        const qreal clipWidth = qreal(qint64(clip.right()) - clip.left() + 1);
        const qreal clipHeight = qreal(qint64(clip.bottom()) - clip.top() + 1);

        // Scale the page to scaledSize, move the region to the origin, and
        // stretch the region over the image.
        const qreal kx = qreal(image.width()) / clipWidth;
        const qreal ky = qreal(image.height()) / clipHeight;
        const FS_MATRIX matrix = {
            float(scaledSize.width() / baseSize.width() * kx), 0, 0,
            float(scaledSize.height() / baseSize.height() * ky),
            float(-clipLeft * kx), float(-clipTop * ky)
        };
        const FS_RECTF clipping = { 0, 0, float(image.width()), float(image.height()) };
        FPDF_RenderPageBitmapWithMatrix(bitmap.get(), pdfPage.get(), &matrix, &clipping, flags);
        qCDebug(qLcDoc) << "page" << page << "region" << clip << "size" << imageSize << "took"
                        << timer.elapsed() << "ms";
    } else {
        FPDF_RenderPageBitmap(bitmap.get(), pdfPage.get(), 0, 0, image.width(), image.height(),
                              options.quarterTurns(), flags);
        qCDebug(qLcDoc) << "page" << page << "size" << imageSize << "took" << timer.elapsed() << "ms";
    }
    return image;
}
