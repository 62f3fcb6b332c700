// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "exercise.h"
#include "vellixiohandler_p.h"

#include <vellixbookmarkmodel.h>
#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixpagerenderer.h>
#include <vellixsearchmodel.h>

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qbuffer.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qeventloop.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qset.h>
#include <QtGui/qimage.h>

#include <limits>

namespace {

// Pushes a document through its metadata, page, text, render, link, search and outline calls and
// gathers what came back in one summary that can be compared with another. exerciseDocument()
// drives the sequence and the helpers here do the probing. The page loops run from -1 to the page
// limit, so they also touch the index on either side of the driven range, but only pages inside it
// enter the summary. exerciseImageHandler() is a separate road that feeds raw bytes to the image
// handler and counts the images read.
QSize smallSize(QSizeF points, int pixels)
{
    // Invalid or empty sizes, and sides of 1e7 points or more, fall back to a square. A 300x200
    // page at 64 pixels scales to 64x42.67 and rounds to 64x43.
    QSize size = points.isValid() && points.width() > 0 && points.height() > 0
                    && points.width() < 1e7 && points.height() < 1e7
            ? points.scaled(pixels, pixels, Qt::KeepAspectRatio).toSize()
            : QSize(pixels, pixels);
    // The short side of a very thin page rounds to zero: 1000x1 at 64 pixels gives 64x0, raised
    // here to 64x1.
    return size.expandedTo(QSize(1, 1));
}

// Every index and role of a model, depth first; returns the number of rows seen.
int walkModel(const QAbstractItemModel &model, const QModelIndex &parent, int depth)
{
    // Bounds the recursion, so a model whose children never end cannot exhaust the stack. Rows
    // below this depth are neither visited nor counted.
    if (depth > 1000)
        return 0;
    const QList<int> roles = model.roleNames().keys();
    int rows = 0;
    const int count = model.rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        for (int role : roles)
            model.data(index, role);
        model.parent(index);
        ++rows;
        if (model.hasChildren(index))
            rows += walkModel(model, index, depth + 1);
    }
    // One past the last row and one before the first; neither adds to the count.
    model.index(count, 0, parent);
    model.index(-1, 0, parent);
    return rows;
}

// Appends exactly one text per call, which keeps the texts in step with the page sizes and labels
// gathered by exerciseDocument(). The selections made afterwards are dropped.
void exerciseText(VellixDocument &doc, int page, QSizeF points, QStringList *texts)
{
    const VellixSelection all = doc.getAllText(page);
    texts->append(all.text());
    const QPointF far = points.isValid() ? QPointF(points.width(), points.height()) : QPointF(500, 500);
    doc.getSelection(page, QPointF(10, 10), far / 2);
    // The end point lies before the start, as in a backwards drag. The next call goes far off the
    // page and passes a NaN coordinate.
    doc.getSelection(page, far / 2, QPointF(1, 1));
    doc.getSelection(page, QPointF(-1e9, 1e9), QPointF(std::numeric_limits<qreal>::quiet_NaN(), 0));
    doc.getSelectionAtIndex(page, 0, 20);
    // Starts up to three characters before the end and asks for the largest int, so start plus
    // length exceeds the int range whenever the start is above 0. With an end index of 2, qMax()
    // keeps the start at 0.
    doc.getSelectionAtIndex(page, qMax(0, all.endIndex() - 3), std::numeric_limits<int>::max());
    doc.getSelectionAtIndex(page, all.endIndex(), 0);
}

// Queues the requests first, then processes events until pageRendered has named each awaited id or
// the time is up. A timeout ends the wait quietly, and the caller is not told.
void exerciseRenderer(VellixDocument &doc, int pages, int pixels, int timeoutMs)
{
    for (auto mode : { VellixPageRenderer::RenderMode::SingleThreaded,
                       VellixPageRenderer::RenderMode::MultiThreaded }) {
        VellixPageRenderer renderer;
        renderer.setRenderMode(mode);
        renderer.setDocument(&doc);
        QSet<quint64> waiting;
        QEventLoop loop;
        // The loop is the context object and is destroyed before the set and the renderer, so the
        // connection is gone before the set that the lambda captures by reference.
        QObject::connect(&renderer, &VellixPageRenderer::pageRendered, &loop,
                         [&](int, QSize, const QImage &, VellixDocumentRenderOptions, quint64 id) {
                             waiting.remove(id);
                             if (waiting.isEmpty())
                                 loop.quit();
                         });
        for (int page = -1; page <= pages; ++page) {
            const quint64 id = renderer.requestPage(page, QSize(pixels, pixels), VellixDocumentRenderOptions());
            // Identical requests share an id; only answered ids are waited for.
            renderer.requestPage(page, QSize(pixels, pixels), VellixDocumentRenderOptions());
            if (id && page >= 0 && page < pages)
                waiting.insert(id);
        }
        // Each mode gets its own deadline, so the whole call can take about twice timeoutMs.
        const QDeadlineTimer deadline(timeoutMs);
        while (!waiting.isEmpty() && !deadline.hasExpired())
            loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

} // namespace

QString ExerciseSummary::describe() const
{
    QStringList sizes;
    for (const QSizeF &s : pageSizes)
        sizes.append(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()));
    // arg() fills the lowest-numbered marker left, so the calls below follow the numbers and not
    // the text: links is %9 and searchHits is %10, yet both print before %7 and %8. Texts appear
    // only as lengths.
    return QStringLiteral("status %1, %2 pages, sizes [%3], labels [%4], %5 rendered, %6 outline entries, "
                          "%9 links, %10 search hits, text lengths [%7], info [%8]")
            .arg(status).arg(pageCount).arg(sizes.join(QLatin1Char(' '))).arg(labels.join(QLatin1Char(' ')))
            .arg(renderedPages).arg(outlineEntries)
            .arg([this] { QStringList l; for (const QString &t : texts) l.append(QString::number(t.size())); return l.join(QLatin1Char(' ')); }())
            .arg(metaData.join(QLatin1Char('|'))).arg(links).arg(searchHits);
}

ExerciseSummary exerciseDocument(VellixDocument &doc, const ExerciseLimits &limits)
{
    ExerciseSummary summary;
    summary.status = int(doc.status());
    summary.pageCount = doc.pageCount();

    const QMetaEnum fields = QMetaEnum::fromType<VellixDocument::MetaDataField>();
    for (int i = 0; i < fields.keyCount(); ++i) {
        // Dates become ISO text, so each field is stored and compared as a plain string.
        const QVariant value = doc.metaData(VellixDocument::MetaDataField(fields.value(i)));
        summary.metaData.append(value.metaType().id() == QMetaType::QDateTime
                                        ? value.toDateTime().toString(Qt::ISODate)
                                        : value.toString());
    }
    doc.metaData(VellixDocument::MetaDataField(-1));
    doc.metaData(VellixDocument::MetaDataField(fields.keyCount()));

    const int pages = qMin(doc.pageCount(), limits.maxPages);
    // The upper index is past the end only if the limit did not cut the document short: with 10
    // pages and a limit of 8, page 8 exists but still gets just the brief probe. With no pages the
    // loop runs for -1 and 0, and both take that path.
    for (int page = -1; page <= pages; ++page) {
        const QSizeF size = doc.pagePointSize(page);
        const QString label = doc.pageLabel(page);
        if (page < 0 || page >= pages) {
            doc.render(page, QSize(8, 8));
            doc.getAllText(page);
            continue;
        }
        summary.pageSizes.append(size);
        summary.labels.append(label);
        doc.pageIndexForLabel(label);

        // Small renders: whole page, a rotation, and a region of the page at twice the size.
        const QSize pixels = smallSize(size, limits.renderPixels);
        if (!doc.render(page, pixels).isNull())
            ++summary.renderedPages;

        VellixDocumentRenderOptions turned;
        turned.setQuarterTurns(1);
        turned.setDrawFlags(VellixDocumentRenderOptions::DrawAnnotations);
        // A quarter turn swaps width and height, so 64x43 is requested as 43x64.
        doc.render(page, pixels.transposed(), turned);

        VellixDocumentRenderOptions region;
        region.setScaledPageSize(pixels * 2);
        // For pixels of 64x43 the page is laid out at 128x86 and the clip starts at 32,21, so the
        // middle of the page fills the output one to one.
        region.setClipRegion(QRect(QPoint(pixels.width() / 2, pixels.height() / 2), pixels));
        doc.render(page, pixels, region);

        exerciseText(doc, page, size, &summary.texts);
    }
    doc.pageIndexForLabel(QStringLiteral("1"));

    if (limits.pixmaps) {
        if (QAbstractItemModel *pageModel = doc.pageModel()) {
            const QList<int> roles = pageModel->roleNames().keys();
            for (int row = 0; row < qMin(pageModel->rowCount(), limits.maxPages); ++row) {
                for (int role : roles)
                    pageModel->data(pageModel->index(row, 0), role);
            }
        }
    }

    VellixLinkModel links;
    links.setDocument(&doc);
    for (int page = -1; page <= pages; ++page) {
        links.setPage(page);
        if (page >= 0 && page < pages)
            summary.links += walkModel(links, QModelIndex(), 0);
        // Looks each link up again at the centre of its own rectangle.
        for (int row = 0; row < links.rowCount(); ++row) {
            const QModelIndex index = links.index(row);
            const QRectF r = links.data(index, int(VellixLinkModel::Role::Rectangle)).toRectF();
            links.linkAt(r.center());
        }
        links.linkAt(QPointF(1, 1));
    }

    // A common word, then patterns the engine hangs or aborts on unless guarded.
    VellixSearchModel search;
    search.setDocument(&doc);
    for (const QString &pattern : { QStringLiteral("e"), QString(), QStringLiteral(" "),
                                    QStringLiteral("the "), QStringLiteral(" a\t\n"), QStringLiteral("e") }) {
        search.setSearchString(pattern);
        int hits = 0;
        for (int page = -1; page <= pages; ++page) {
            const QList<VellixLink> results = search.resultsOnPage(page);
            if (page >= 0 && page < pages)
                hits += int(results.size());
        }
        search.resultAtIndex(0);
        search.resultAtIndex(hits + 1);
        walkModel(search, QModelIndex(), 0);
        // Overwritten for each pattern, so the count that stays is from the last one, "e" again,
        // searched after the empty and blank patterns went through the same model.
        summary.searchHits = hits;
    }

    VellixBookmarkModel outline;
    outline.setDocument(&doc);
    // Nested entries count too, and maxPages does not limit them.
    summary.outlineEntries = walkModel(outline, QModelIndex(), 0);

    if (limits.renderer && doc.status() == VellixDocument::Status::Ready)
        exerciseRenderer(doc, pages, limits.renderPixels, limits.rendererTimeoutMs);

    return summary;
}

// A result of 0 means either that the signature was not recognised or that no page could be read.
int exerciseImageHandler(const QByteArray &data, const ExerciseLimits &limits)
{
    QBuffer buffer;
    // The data must be set before open(), because QBuffer ignores setData() on an open device.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    if (!VellixIOHandler::probeSignature(&buffer))
        return 0;

    VellixIOHandler handler;
    handler.setDevice(&buffer);
    handler.setFormat("pdf");
    int images = 0;
    const int count = qMin(handler.imageCount(), limits.maxPages);
    for (int page = 0; page < count; ++page) {
        if (!handler.jumpToImage(page))
            continue;
        handler.option(QImageIOHandler::Size);
        handler.option(QImageIOHandler::Name);
        handler.currentImageRect();
        handler.setOption(QImageIOHandler::ScaledSize, QSize(limits.renderPixels, limits.renderPixels));
        // The previous page ended with a clip rectangle, so a null one replaces it before the full
        // read.
        handler.setOption(QImageIOHandler::ClipRect, QRect());
        handler.setOption(QImageIOHandler::BackgroundColor, QColor(Qt::white));
        QImage image;
        if (handler.read(&image))
            ++images;
        // This second read is not counted, so a page adds at most one to the result.
        handler.setOption(QImageIOHandler::ClipRect, QRect(5, 5, 40, 30));
        handler.read(&image);
    }
    QImage pastTheEnd;
    // If maxPages cut the count, this page may exist; the jump can then succeed and nothing is
    // read.
    if (!handler.jumpToImage(count + 1))
        handler.read(&pastTheEnd);
    return images;
}
