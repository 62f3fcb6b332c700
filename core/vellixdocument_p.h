// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXDOCUMENT_P_H
#define VELLIXDOCUMENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the core library and
// by sibling libraries that need the document's internals; it does not bring
// the engine's C interface with it.
//

#include "vellixdocument.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qbuffer.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qpoint.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringview.h>

#include <atomic>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(qLcDoc)

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

struct fpdf_document_t__;
class EngineLocker;
class VellixDocumentLoader;

class VellixDocumentPrivate
{
    Q_DECLARE_PUBLIC(VellixDocument)
public:
    // What lies under a point of a page, in view coordinates.
    struct TextHit {
        QPointF position;
        qreal height = 0;
        int characterIndex = -1;
    };

    // How far the data of the current load has come.
    enum class LoadState {
        Idle,        // nothing loaded, or the document could not be opened
        Downloading, // data still arriving: pages are asked for one by one
        SourceEnded, // the download ended: what arrived is all there will be
        AllPages,    // the download brought every page
        WholeFile    // opened from complete data: every page is there
    };

    explicit VellixDocumentPrivate(VellixDocument *q);
    ~VellixDocumentPrivate();

    static VellixDocumentPrivate *get(VellixDocument *document) { return document->d_func(); }

    // Exported: the QML selection item hit-tests through the private object.
    VELLIX_CORE_EXPORT TextHit hitTest(int page, QPointF position);

    // Exported for the tests of the flag conversion.
    VELLIX_CORE_EXPORT static int engineRenderFlags(VellixDocumentRenderOptions::DrawFlags drawFlags);

    // A date of the document information; invalid when the text is none.
    // Exported for the tests, which feed it texts no fixture needs to carry.
    VELLIX_CORE_EXPORT static QDateTime parsePdfDate(QStringView text);

    // Loading (vellixdocumentloader.cpp).
    void load(QIODevice *device, bool ownDevice);
    void loadFromReply(QNetworkReply *reply);
    void setStatus(VellixDocument::Status status);
    void fail(VellixDocument::Error error);
    void close();
    void clear();
    void updatePageCount(int count);
    void tryLoadDocument();
    void checkComplete();
    void startLoading(quint64 totalSize);
    void replyFinished();
    void replyDestroyed();
    void _q_tryLoadingWithSizeFromContentHeader();
    void _q_copyFromSequentialSourceDevice();

    // Whether the engine can give this page of the open document now.
    bool isPageAvailable(const EngineLocker &lock, int page);
    bool everyPageAvailable() const
    {
        const LoadState state = loadState.load();
        return state == LoadState::AllPages || state == LoadState::WholeFile;
    }
    bool hasWholeDocument() const;

    // Which document is open: one more at every open and every close, so that
    // a call from another thread notices that the file changed under it.
    quint64 currentGeneration() const { return generation.load(std::memory_order_acquire); }

    VellixDocument *q_ptr;
    // See vellixRegisterDocument(); fixed for the document's life.
    const quint64 serial;
    QPointer<QAbstractListModel> pageModel;

    // The engine's document; written under the engine lock.
    fpdf_document_t__ *doc = nullptr;
    std::unique_ptr<VellixDocumentLoader> loader;

    QPointer<QIODevice> device;
    QScopedPointer<QIODevice> ownedDevice;
    QBuffer sequentialBuffer;
    QPointer<QIODevice> streamSource;
    QByteArray password;
    // Set around a reload for a new password, so that the close it starts with
    // keeps the password it was asked for.
    bool keepPasswordOnClose = false;

    // Read from any thread (renderers, image readers); written on the
    // document's thread, under the engine lock where the engine depends on it.
    std::atomic<VellixDocument::Status> status { VellixDocument::Status::Null };
    std::atomic<int> pageCount { 0 };
    std::atomic<LoadState> loadState { LoadState::Idle };
    std::atomic<quint64> generation { 0 };

    VellixDocument::Error errorCode = VellixDocument::Error::None;
};

#endif // VELLIXDOCUMENT_P_H
