// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef PNGPIPELINE_H
#define PNGPIPELINE_H

#include <QtCore/qlist.h>
#include <QtCore/qsize.h>
#include <QtCore/qstring.h>
#include <QtGui/qimage.h>

#include <functional>

// Renders pages one after another on the calling thread and encodes and writes
// them as PNG files on a thread pool. Rendering is serialised by the engine
// lock anyway; encoding is what several cores share.
struct PngPipelineJob
{
    int page = -1;
    QString fileName;
};

struct PngPipelineResult
{
    enum class Outcome {
        Written,
        NotRendered,
        NotWritten
    };

    PngPipelineJob job;
    Outcome outcome = Outcome::Written;
    QSize size;
    QString error;
};

struct PngPipelineOptions
{
    // Encodes and writes one page; by default a PngWriter that draws on paper as
    // onPaper says.
    using WriteFunction = std::function<bool(const QImage &image, const QString &fileName, QString *errorString)>;

    // Threads that encode and write; 0 means one per core but the one that renders.
    int threads = 0;
    // Pages are drawn on white paper unless they keep their transparency.
    bool onPaper = true;
    // Images waiting for or in encoding, at most; 0 means two per thread.
    int maxPendingImages = 0;
    // Bytes of images waiting for or in encoding, at most, though one image
    // always may be.
    qint64 maxPendingBytes = qint64(512) << 20;
    // Any thread, several at once.
    WriteFunction write;
};

class PngPipeline
{
public:
    using RenderFunction = std::function<QImage(int page)>;
    // Called once per job, in the order of the jobs, one call at a time, from
    // any of the pipeline's threads.
    using ReportFunction = std::function<void(const PngPipelineResult &result, int done, int total)>;

    explicit PngPipeline(PngPipelineOptions options = PngPipelineOptions());

    // Stops after the first file that cannot be written: the pages after it are
    // not rendered. Returns whether every page was rendered and written.
    bool run(const QList<PngPipelineJob> &jobs, const RenderFunction &render, const ReportFunction &report);

    int threadCount() const { return m_threads; }

private:
    PngPipelineOptions m_options;
    int m_threads;
};

#endif // PNGPIPELINE_H
