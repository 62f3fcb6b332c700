// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGERENDERER_P_H
#define VELLIXPAGERENDERER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixpagerenderer.h"

#include <QtCore/qatomic.h>
#include <QtCore/qlist.h>
#include <QtCore/qmutex.h>
#include <QtCore/qpointer.h>

QT_BEGIN_NAMESPACE
class QThread;
QT_END_NAMESPACE

struct RenderRequest
{
    quint64 id = 0;
    int pageNumber = -1;
    QSize imageSize;
    VellixDocumentRenderOptions options;
    // The worker's binding when the request was accepted.
    quint64 binding = 0;

    // The id takes no part: equal requests share one rendering.
    bool isSameRequest(int page, QSize size, const VellixDocumentRenderOptions &opts) const
    {
        return pageNumber == page && imageSize == size && options == opts;
    }
};

// Renders on the thread it lives on. Its document is only touched under its
// mutex, which is taken before the engine lock and never while holding it.
class RenderWorker : public QObject
{
    Q_OBJECT

public:
    RenderWorker();
    ~RenderWorker() override;

    // Waits for a rendering in progress. Returns at once when unchanged.
    void bindDocument(VellixDocument *document);

    // Changes whenever the bound document does; 0 means none is bound.
    quint64 binding() const { return m_binding.loadAcquire(); }

Q_SIGNALS:
    // Emitted exactly once per request, without the mutex held. `binding` is
    // the binding the request ran under, 0 when it was skipped.
    void pageRendered(int page, QSize imageSize, QImage image,
                      VellixDocumentRenderOptions options, quint64 requestId, quint64 binding);

public Q_SLOTS:
    void requestPage(quint64 requestId, int page, QSize imageSize,
                     VellixDocumentRenderOptions options);

private:
    QPointer<VellixDocument> m_document;
    QMutex m_mutex;
    quint64 m_lastBinding = 0;  // guarded by m_mutex
    QAtomicInteger<quint64> m_binding = 0;
};

class VellixPageRendererPrivate
{
    Q_DECLARE_PUBLIC(VellixPageRenderer)

public:
    explicit VellixPageRendererPrivate(VellixPageRenderer *q);
    ~VellixPageRendererPrivate();

    static VellixPageRendererPrivate *get(VellixPageRenderer *q) { return q->d_func(); }

    void dispatchNext();
    void retirePending(quint64 requestId);
    void workerResultHandler(int page, QSize imageSize, const QImage &image,
                             const VellixDocumentRenderOptions &options, quint64 requestId,
                             quint64 binding);
    void bindWorker();

    VellixPageRenderer *q_ptr;

    VellixPageRenderer::RenderMode renderMode = VellixPageRenderer::RenderMode::SingleThreaded;
    QPointer<VellixDocument> document;
    QList<RenderRequest> requests;
    QList<RenderRequest> inFlight;
    quint64 nextRequestId = 1;
    QThread *workerThread = nullptr;
    RenderWorker *worker;
    QMetaObject::Connection documentStatusConnection;
};

#endif // VELLIXPAGERENDERER_P_H
