// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixpagerenderer.h"
#include "vellixpagerenderer_p.h"

#include <QtCore/qmetatype.h>
#include <QtCore/qthread.h>

RenderWorker::RenderWorker() = default;

RenderWorker::~RenderWorker() = default;

// Runs on the renderer's thread, or on the document's thread when its status
// changes there.
void RenderWorker::bindDocument(VellixDocument *document)
{
    QMutexLocker locker(&m_mutex);
    if (m_document.data() == document && (document || m_binding.loadRelaxed() == 0))
        return;
    m_document = document;
    m_binding.storeRelease(document ? ++m_lastBinding : 0);
}

// Runs on the worker's thread.
void RenderWorker::requestPage(quint64 requestId, int page, QSize imageSize,
                               VellixDocumentRenderOptions options)
{
    QImage image;
    quint64 binding = 0;
    {
        QMutexLocker locker(&m_mutex);
        VellixDocument *document = m_document.data();
        if (document && document->status() == VellixDocument::Status::Ready) {
            binding = m_binding.loadRelaxed();
            image = document->render(page, imageSize, options);
        }
    }
    // Without the mutex: a receiver may change the document.
    emit pageRendered(page, imageSize, image, options, requestId, binding);
}

VellixPageRendererPrivate::VellixPageRendererPrivate(VellixPageRenderer *q)
    : q_ptr(q), worker(new RenderWorker)
{
}

VellixPageRendererPrivate::~VellixPageRendererPrivate()
{
    QObject::disconnect(documentStatusConnection);
    // Requests still queued are skipped instead of rendered for nobody.
    worker->bindDocument(nullptr);
    if (workerThread) {
        workerThread->quit();
        workerThread->wait();
        delete workerThread;
        workerThread = nullptr;
    }
    delete worker;
}

void VellixPageRendererPrivate::dispatchNext()
{
    if (requests.isEmpty())
        return;
    const RenderRequest request = requests.takeFirst();
    inFlight.append(request);
    QMetaObject::invokeMethod(worker, "requestPage", Qt::QueuedConnection,
                              Q_ARG(quint64, request.id), Q_ARG(int, request.pageNumber),
                              Q_ARG(QSize, request.imageSize),
                              Q_ARG(VellixDocumentRenderOptions, request.options));
}

// By id: requests accepted for different bindings may be equal.
void VellixPageRendererPrivate::retirePending(quint64 requestId)
{
    for (qsizetype i = 0; i < inFlight.size(); ++i) {
        if (inFlight.at(i).id == requestId) {
            inFlight.removeAt(i);
            return;
        }
    }
}

void VellixPageRendererPrivate::workerResultHandler(int page, QSize imageSize, const QImage &image,
                                                    const VellixDocumentRenderOptions &options,
                                                    quint64 requestId, quint64 binding)
{
    Q_Q(VellixPageRenderer);
    // Every request leaves the pending set, also when it produced nothing, so
    // that an identical later request is rendered again.
    retirePending(requestId);
    // Skipped, or rendered from a document that has since been closed,
    // reloaded, replaced or destroyed: nobody asked for that image.
    const bool current = binding != 0 && binding == worker->binding() && document;
    if (current) {
        QPointer<VellixPageRenderer> guard(q);
        emit q->pageRendered(page, imageSize, image, options, requestId);
        if (!guard)
            return;
    }
    dispatchNext();
}

// The worker holds the document only while it is Ready. Unbinding waits for a
// rendering in progress, so a document that starts closing (also from its
// destructor) is never rendered from afterwards.
void VellixPageRendererPrivate::bindWorker()
{
    VellixDocument *doc = document.data();
    worker->bindDocument(doc && doc->status() == VellixDocument::Status::Ready ? doc : nullptr);
}

VellixPageRenderer::VellixPageRenderer(QObject *parent)
    : QObject(parent), d_ptr(new VellixPageRendererPrivate(this))
{
    Q_D(VellixPageRenderer);
    qRegisterMetaType<VellixDocumentRenderOptions>("VellixDocumentRenderOptions");
    connect(d->worker, &RenderWorker::pageRendered, this,
            [d](int page, QSize imageSize, const QImage &image,
                const VellixDocumentRenderOptions &options, quint64 requestId, quint64 binding) {
                d->workerResultHandler(page, imageSize, image, options, requestId, binding);
            });
}

VellixPageRenderer::~VellixPageRenderer() = default;

VellixPageRenderer::RenderMode VellixPageRenderer::renderMode() const
{
    Q_D(const VellixPageRenderer);
    return d->renderMode;
}

void VellixPageRenderer::setRenderMode(RenderMode mode)
{
    Q_D(VellixPageRenderer);
    if (d->renderMode == mode)
        return;
    d->renderMode = mode;
    emit renderModeChanged(mode);

    if (mode == RenderMode::SingleThreaded) {
        d->workerThread->quit();
        d->workerThread->wait();
        delete d->workerThread;
        d->workerThread = nullptr;
        // A worker whose thread is gone may be pulled to this thread; its
        // queued requests come along.
        d->worker->moveToThread(thread());
    } else {
        d->workerThread = new QThread;
        d->worker->moveToThread(d->workerThread);
        d->workerThread->start();
    }
}

VellixDocument *VellixPageRenderer::document() const
{
    Q_D(const VellixPageRenderer);
    return d->document.data();
}

void VellixPageRenderer::setDocument(VellixDocument *document)
{
    Q_D(VellixPageRenderer);
    if (d->document.data() == document)
        return;
    QObject::disconnect(d->documentStatusConnection);
    d->document = document;
    emit documentChanged(d->document.data());

    if (document) {
        // Direct, so that the worker lets go before the document goes on
        // closing, whichever thread that happens on.
        d->documentStatusConnection = connect(
                document, &VellixDocument::statusChanged, this,
                [d, document](VellixDocument::Status status) {
                    d->worker->bindDocument(status == VellixDocument::Status::Ready ? document : nullptr);
                },
                Qt::DirectConnection);
    }
    d->bindWorker();
}

quint64 VellixPageRenderer::requestPage(int pageNumber, QSize imageSize,
                                        VellixDocumentRenderOptions options)
{
    Q_D(VellixPageRenderer);
    if (!d->document || d->document->status() != VellixDocument::Status::Ready)
        return 0;

    // Receivers of the status change that ran before ours may ask already.
    if (d->worker->binding() == 0)
        d->bindWorker();

    // A pending request made for an earlier binding may be dropped as stale;
    // it cannot answer this one.
    const quint64 binding = d->worker->binding();
    for (const RenderRequest &pending : std::as_const(d->inFlight)) {
        if (pending.binding == binding && pending.isSameRequest(pageNumber, imageSize, options))
            return pending.id;
    }

    const quint64 id = d->nextRequestId++;
    d->requests.append(RenderRequest{id, pageNumber, imageSize, options, binding});
    d->dispatchNext();
    return id;
}

#include "moc_vellixpagerenderer.cpp"
#include "moc_vellixpagerenderer_p.cpp"
