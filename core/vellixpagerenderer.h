// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGERENDERER_H
#define VELLIXPAGERENDERER_H

#include "vellixglobal.h"
#include "vellixdocument.h"
#include "vellixdocumentrenderoptions.h"

#include <QtCore/qobject.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qsize.h>
#include <QtGui/qimage.h>

class VellixPageRendererPrivate;

/*!
    \class VellixPageRenderer
    \brief Renders requested pages of a document asynchronously, in order of request.

    Requests are answered by pageRendered() on the renderer's thread, one after the other. A request
    equal to one still waiting (same page, size and options) is merged with it. Requests made for a
    document that has since been closed, reloaded, replaced or destroyed are dropped without an
    answer. The renderer does not own the document. Use it on the thread it lives in.
*/
class VELLIX_CORE_EXPORT VellixPageRenderer : public QObject
{
    Q_OBJECT

    /*!
        \property VellixPageRenderer::document
        \brief The document pages are rendered from; null by default. Held weakly: it becomes null
        when the document is destroyed.
    */
    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    /*!
        \property VellixPageRenderer::renderMode
        \brief Which thread renders; SingleThreaded by default.
    */
    Q_PROPERTY(RenderMode renderMode READ renderMode WRITE setRenderMode NOTIFY renderModeChanged)

public:
    /*!
        Where the pages are rendered.
    */
    enum class RenderMode {
        MultiThreaded, //!< On a worker thread of the renderer's own.
        SingleThreaded //!< On the renderer's thread, from its event loop.
    };
    Q_ENUM(RenderMode)

    /*!
        Constructs a renderer without a document, with the given \a parent.
    */
    explicit VellixPageRenderer(QObject *parent = nullptr);
    /*!
        Destroys the renderer; waits for a page being rendered on the worker thread and drops the
        requests still waiting.
    */
    ~VellixPageRenderer() override;

    /*!
        Returns the render mode.
    */
    RenderMode renderMode() const;
    /*!
        Sets the render \a mode. Leaving MultiThreaded waits for the worker thread to finish its
        page; waiting requests move to the renderer's thread.
    */
    void setRenderMode(RenderMode mode);

    /*!
        Returns the document, or null.
    */
    VellixDocument *document() const;
    /*!
        Renders from \a document from now on; requests made for the previous one are dropped.
    */
    void setDocument(VellixDocument *document);

    /*!
        Asks for \a pageNumber rendered at \a imageSize with \a options, as VellixDocument::render()
        does, and returns the request's id, which pageRendered() carries.

        Returns the id of the waiting request when an equal one is waiting, and 0 when there is no
        document or it is not Ready.
    */
    quint64 requestPage(int pageNumber, QSize imageSize, VellixDocumentRenderOptions options);

Q_SIGNALS:
    /*!
        Emitted with the new \a document when it changes.
    */
    void documentChanged(VellixDocument *document);
    /*!
        Emitted with the new \a renderMode when it changes.
    */
    void renderModeChanged(VellixPageRenderer::RenderMode renderMode);
    /*!
        Emitted with the \a image of \a pageNumber at \a imageSize with \a options, for the request
        \a requestId. The image is null when the page could not be rendered.
    */
    void pageRendered(int pageNumber, QSize imageSize, QImage image,
                      VellixDocumentRenderOptions options, quint64 requestId);

private:
    Q_DISABLE_COPY(VellixPageRenderer)
    Q_DECLARE_PRIVATE(VellixPageRenderer)

    QScopedPointer<VellixPageRendererPrivate> d_ptr;
};

#endif // VELLIXPAGERENDERER_H
