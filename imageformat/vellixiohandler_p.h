// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXIOHANDLER_P_H
#define VELLIXIOHANDLER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the image-format
// plug-in and its tests.
//

#include <vellixdocument.h>
#include <vellixfile.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qrect.h>
#include <QtGui/qcolor.h>
#include <QtGui/qimageiohandler.h>

Q_DECLARE_LOGGING_CATEGORY(lcImageFormat)

// Presents a PDF document as a multi-image file, one image per page. Runs on
// whatever thread drives the image reader.
class VellixIOHandler : public QImageIOHandler
{
public:
    VellixIOHandler();
    ~VellixIOHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    bool jumpToNextImage() override;
    bool jumpToImage(int imageNumber) override;
    int imageCount() const override;
    int currentImageNumber() const override;
    QRect currentImageRect() const override;

    // Whether the bytes ahead look like a PDF the engine would open; only peeks.
    static bool probeSignature(QIODevice *device);
    // Whether the device is a carrier file whose document is open and Ready.
    static bool carriesReadyDocument(QIODevice *device);

private:
    Q_DISABLE_COPY(VellixIOHandler)
    class DocumentAccess;

    bool loadDocument(QIODevice *device);

    // The document the handler made for itself; it lives on this thread.
    QPointer<VellixDocument> m_document;
    // The carrier whose document is reused; that document lives on another thread.
    VellixFile *m_carrier = nullptr;
    int m_pageIndex = -1;
    QRect m_clipRect;
    QSize m_scaledSize = QSize(-1, -1);
    QRect m_scaledClipRect;
    QColor m_backgroundColor = QColor(Qt::transparent);
    bool m_loaded = false;
    bool m_ownsDocument = false;
    // The document reads at random positions, which a sequential device
    // cannot give; its bytes are collected here.
    QScopedPointer<QBuffer> m_sequentialBuffer;
};

#endif // VELLIXIOHANDLER_P_H
