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

class VELLIX_CORE_EXPORT VellixPageRenderer : public QObject
{
    Q_OBJECT

    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(RenderMode renderMode READ renderMode WRITE setRenderMode NOTIFY renderModeChanged)

public:
    enum class RenderMode {
        MultiThreaded,
        SingleThreaded
    };
    Q_ENUM(RenderMode)

    explicit VellixPageRenderer(QObject *parent = nullptr);
    ~VellixPageRenderer() override;

    RenderMode renderMode() const;
    void setRenderMode(RenderMode mode);

    VellixDocument *document() const;
    void setDocument(VellixDocument *document);

    quint64 requestPage(int pageNumber, QSize imageSize, VellixDocumentRenderOptions options);

Q_SIGNALS:
    void documentChanged(VellixDocument *document);
    void renderModeChanged(VellixPageRenderer::RenderMode renderMode);
    void pageRendered(int pageNumber, QSize imageSize, QImage image,
                      VellixDocumentRenderOptions options, quint64 requestId);

private:
    Q_DISABLE_COPY(VellixPageRenderer)
    Q_DECLARE_PRIVATE(VellixPageRenderer)

    QScopedPointer<VellixPageRendererPrivate> d_ptr;
};

#endif // VELLIXPAGERENDERER_H
