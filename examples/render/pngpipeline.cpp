// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "pngpipeline.h"
#include "pngwriter.h"

#include <QtCore/qmutex.h>
#include <QtCore/qthread.h>
#include <QtCore/qthreadpool.h>
#include <QtCore/qwaitcondition.h>

#include <optional>

namespace {

// Renders pages one after another on the calling thread and writes them as files on a thread pool,
// reporting results in job order. For each job, run() renders an image, waits in waitForRoom()
// until the pending images leave space, and hands it to a pool thread. That thread writes the
// file, gives the space back with releaseRoom() and passes the result to finish(). One mutex
// guards all the state the threads share. A failed write stops further jobs, whereas a page that
// cannot be rendered is reported and skipped.
class PipelineState
{
public:
    PipelineState(int jobCount, const PngPipeline::ReportFunction &report)
        : results(jobCount), report(report)
    {
    }

    // Waits until an image of that many bytes may join the pending ones.
    // Returns false once a write has failed.
    bool waitForRoom(qint64 bytes, int maxImages, qint64 maxBytes)
    {
        QMutexLocker locker(&mutex);
        // With nothing pending, any image is let in, even one larger than maxBytes; otherwise it
        // would wait forever. With 90 of 100 bytes pending, an image of 20 waits, and one of 10
        // enters.
        while (!writeFailed && pendingImages > 0
               && (pendingImages >= maxImages || pendingBytes + bytes > maxBytes)) {
            changed.wait(&mutex);
        }
        if (writeFailed)
            return false;
        // Each successful return must be matched by one releaseRoom() with the same byte count.
        ++pendingImages;
        pendingBytes += bytes;
        return true;
    }

    void releaseRoom(qint64 bytes)
    {
        QMutexLocker locker(&mutex);
        --pendingImages;
        pendingBytes -= bytes;
        changed.wakeAll();
    }

    // Any thread: reports every finished job that is next in order, so a file
    // is announced as soon as it and all before it are written.
    void finish(qsizetype index, PngPipelineResult result)
    {
        QMutexLocker locker(&mutex);
        if (result.outcome == PngPipelineResult::Outcome::NotWritten)
            writeFailed = true;
        results[index] = std::move(result);
        // Stops at the first job without a result. If job 2 finishes first it is held; job 0 is
        // then reported at once, and job 1 brings out both 1 and 2.
        while (nextToReport < results.size() && results.at(nextToReport)) {
            // Called with the mutex held, so reports never overlap, though they may come from
            // different threads. The callback must not wait for another job to finish.
            report(*results.at(nextToReport), int(nextToReport + 1), int(results.size()));
            results[nextToReport].reset();
            ++nextToReport;
        }
        // A failed write must also wake run() if it is waiting for room.
        changed.wakeAll();
    }

    bool failed()
    {
        QMutexLocker locker(&mutex);
        return writeFailed;
    }

private:
    QMutex mutex;
    QWaitCondition changed;
    // An entry is empty until its job finishes, and again once it has been reported.
    QList<std::optional<PngPipelineResult>> results;
    qsizetype nextToReport = 0;
    int pendingImages = 0;
    qint64 pendingBytes = 0;
    bool writeFailed = false;
    const PngPipeline::ReportFunction &report;
};

} // namespace

// By default one core is left for rendering: 8 cores give 7 writing threads and, below, 14 pending
// images. A single core still gets one thread.
PngPipeline::PngPipeline(PngPipelineOptions options)
    : m_options(options), m_threads(options.threads > 0 ? options.threads : qMax(1, QThread::idealThreadCount() - 1))
{
    if (m_options.maxPendingImages <= 0)
        m_options.maxPendingImages = 2 * m_threads;
    if (!m_options.write) {
        // Pages are rendered onto transparency; they are written as on paper.
        PngWriter writer;
        writer.setOnPaper(m_options.onPaper);
        m_options.write = [writer](const QImage &image, const QString &fileName, QString *errorString) {
            return writer.write(image, fileName, errorString);
        };
    }
}

bool PngPipeline::run(const QList<PngPipelineJob> &jobs, const RenderFunction &render,
                      const ReportFunction &report)
{
    PipelineState state(int(jobs.size()), report);
    QThreadPool pool;
    pool.setMaxThreadCount(m_threads);
    bool allWritten = true;

    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const PngPipelineJob &job = jobs.at(i);
        if (state.failed())
            break;
        QImage image = render(job.page);
        if (image.isNull()) {
            allWritten = false;
            // The skipped page needs a result too, or no later page would ever be reported.
            state.finish(i, PngPipelineResult{ job, PngPipelineResult::Outcome::NotRendered, QSize(), QString() });
            continue;
        }
        const qint64 bytes = image.sizeInBytes();
        if (!state.waitForRoom(bytes, m_options.maxPendingImages, m_options.maxPendingBytes))
            break;
        const PngPipelineOptions::WriteFunction &write = m_options.write;
        // state and write are captured by reference, which holds because run() waits for the pool
        // before it returns.
        pool.start([&state, &write, i, job, image, bytes]() mutable {
            PngPipelineResult result{ job, PngPipelineResult::Outcome::Written, image.size(), QString() };
            if (!write(image, job.fileName, &result.error))
                result.outcome = PngPipelineResult::Outcome::NotWritten;
            // The image is gone before the room is given back.
            image = QImage();
            state.releaseRoom(bytes);
            state.finish(i, std::move(result));
        });
    }
    pool.waitForDone();
    return allWritten && !state.failed();
}
