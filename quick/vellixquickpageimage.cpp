// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixquickpageimage_p_p.h"
#include "vellixquickimageplugin_p.h"

#include <vellixfile.h>

#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qimagereader.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlinfo.h>
#include <QtQuick/qquickwindow.h>
#include <QtQuick/private/qquickpixmapcache_p.h>

#include <cmath>

Q_LOGGING_CATEGORY(lcImage, "vellix.image", QtWarningMsg)

namespace {

// The image base's own handlers of a finished or progressing pixmap request,
// looked up once; written on the GUI thread only.
struct BaseSlots
{
    int progress = -1;
    int finished = -1;
};

const BaseSlots &baseSlots()
{
    static BaseSlots indexes;
    if (indexes.finished < 0) {
        const QMetaObject &base = QQuickImageBase::staticMetaObject;
        indexes.progress = base.indexOfSlot("requestProgress(qint64,qint64)");
        indexes.finished = base.indexOfSlot("requestFinished()");
    }
    return indexes;
}

const char *pixmapStatusName(QQuickPixmap::Status status)
{
    switch (status) {
    case QQuickPixmap::Null:
        return "Null";
    case QQuickPixmap::Ready:
        return "Ready";
    case QQuickPixmap::Error:
        return "Error";
    case QQuickPixmap::Loading:
        return "Loading";
    }
    return "?";
}

VellixDocument *readyCoreDocument(VellixQuickDocument *document)
{
    VellixDocument *core = document ? document->document() : nullptr;
    return core && core->status() == VellixDocument::Status::Ready ? core : nullptr;
}

// Qt's image reader refuses an image above its allocation limit (128 MB unless the
// application sets another), which a page reaches at a high zoom, the more so on a
// screen with a high pixel ratio. The factor (at most 1) that brings the request
// within the limit: the page is then rendered smaller and the item scales it up.
qreal allocationFactor(QSize request, QSizeF pagePoints)
{
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limitBytes <= 0 || pagePoints.width() <= 0 || pagePoints.height() <= 0)
        return 1;
    qreal width = request.width();
    qreal height = request.height();
    if (width <= 0 && height <= 0) {
        width = pagePoints.width();
        height = pagePoints.height();
    } else if (height <= 0) {
        height = width * pagePoints.height() / pagePoints.width();
    } else if (width <= 0) {
        width = height * pagePoints.width() / pagePoints.height();
    }
    const qreal bytes = width * height * 4;
    if (bytes <= limitBytes)
        return 1;
    // A little below the limit, so that rounding cannot cross it.
    return std::sqrt(limitBytes * 0.98 / bytes);
}

// The clip in whole pixels. Far beyond any page its sums overflow an int, so it
// is bounded first; a clip that is not a number clips nothing.
QRect pixelClip(const QRectF &clip)
{
    if (!qIsFinite(clip.x()) || !qIsFinite(clip.y()) || !qIsFinite(clip.width())
        || !qIsFinite(clip.height())) {
        return QRect();
    }
    const auto bound = [](qreal value) {
        constexpr qreal limit = 1 << 29;
        return qBound(-limit, value, limit);
    };
    return QRectF(bound(clip.x()), bound(clip.y()), bound(clip.width()), bound(clip.height()))
            .toRect();
}

} // namespace

VellixQuickPageImage::VellixQuickPageImage(QQuickItem *parent)
    : QQuickImage(*(new VellixQuickPageImagePrivate), parent)
{
    Q_D(VellixQuickPageImage);
    // Bindings on document learn of its end here.
    d->document.emplace(this, [this] { Q_EMIT documentChanged(); });
}

VellixQuickPageImage::~VellixQuickPageImage()
{
    Q_D(VellixQuickPageImage);
    // Drops a pending request before the image base goes.
    d->pix.clear(this);
}

VellixQuickDocument *VellixQuickPageImage::document() const
{
    Q_D(const VellixQuickPageImage);
    return d->document->document();
}

void VellixQuickPageImage::setDocument(VellixQuickDocument *document)
{
    Q_D(VellixQuickPageImage);
    if (!d->document->set(document))
        return;
    if (document) {
        if (VellixDocument *core = document->document()) {
            d->document->keep(connect(core, &VellixDocument::statusChanged,
                                      this, &VellixQuickPageImage::documentStatusChanged));
        }
        if (readyCoreDocument(document))
            showDocument();
    }
    Q_EMIT documentChanged();
}

void VellixQuickPageImage::documentStatusChanged()
{
    Q_D(VellixQuickPageImage);
    const VellixDocument *core = d->document->coreDocument();
    if (!core)
        return;
    qCDebug(lcImage) << "document status" << core->status();
    if (core->status() == VellixDocument::Status::Ready)
        showDocument();
    else
        showNothing();
}

// The document closed or failed: its pages are no longer there to show.
void VellixQuickPageImage::showNothing()
{
    Q_D(VellixQuickPageImage);
    if (d->pix.isNull() && d->status == Null)
        return;
    d->pix.clear(this);
    pixmapChange();
    if (d->progress != 0.0) {
        d->progress = 0.0;
        Q_EMIT progressChanged(d->progress);
    }
    if (d->status != Null) {
        d->status = Null;
        Q_EMIT statusChanged(d->status);
    }
    update();
}

// A reload of the same URL (after a password, say) changes no source, so that
// one is loaded here.
void VellixQuickPageImage::showDocument()
{
    Q_D(VellixQuickPageImage);
    // A frame asked for before, or for another document, may lie past the last
    // page of this one: the last page is the nearest there is.
    const int pages = d->document->coreDocument()->pageCount();
    if (pages > 0 && d->currentFrame >= pages) {
        d->currentFrame = pages - 1;
        Q_EMIT currentFrameChanged();
    }
    const QUrl url = d->document->document()->effectiveUrl();
    if (url != source())
        setSource(url);
    else if (isComponentComplete())
        load();
}

void VellixQuickPageImage::setCurrentFrame(int frame)
{
    Q_D(VellixQuickPageImage);
    const VellixDocument *core = d->document->coreDocument();
    if (!core) {
        QQuickImage::setCurrentFrame(frame);
        return;
    }
    // The base refuses frames beyond the count of the last finished load, which
    // is 0 while a page loads; the document knows its pages.
    if (frame < 0 || frame == d->currentFrame)
        return;
    if (core->status() == VellixDocument::Status::Ready && frame >= core->pageCount())
        return;
    d->currentFrame = frame;
    if (isComponentComplete()) {
        load();
        update();
    }
    Q_EMIT currentFrameChanged();
}

qreal VellixQuickPageImage::targetDevicePixelRatio() const
{
    if (const QQuickWindow *w = window())
        return w->effectiveDevicePixelRatio();
    return qGuiApp->devicePixelRatio();
}

void VellixQuickPageImage::load()
{
    Q_D(VellixQuickPageImage);
    QUrl url = source();
    VellixQuickDocument *document = d->document->document();
    if (!document) {
        if (url.isEmpty())
            return;
        qmlWarning(this) << "document property not set: falling back to inefficient loading of "
                         << url.toString();
        QQuickImage::load();
        return;
    }

    // The status change to Ready loads again.
    const VellixDocument *core = readyCoreDocument(document);
    if (!core) {
        qCDebug(lcImage) << "document not ready, page" << d->currentFrame << "waits";
        return;
    }
    const QUrl documentUrl = document->effectiveUrl();
    if (url != documentUrl) {
        qmlWarning(this) << "document and source properties in conflict: preferring document source "
                         << documentUrl.toString();
        url = documentUrl;
    }
    if (url.isEmpty()) {
        loadEmptyUrl();
        return;
    }

    VellixQuickCarrierFile *carrier = document->carrierFile();
    const BaseSlots &indexes = baseSlots();

    // sourceSize is in item units; the page is rendered for the screen, and the
    // image base divides its implicit size by the same ratio again.
    const qreal dpr = targetDevicePixelRatio();
    const auto toPixels = [dpr](int extent) { return extent > 0 ? qRound(extent * dpr) : extent; };
    QSize requestSize(toPixels(d->sourcesize.width()), toPixels(d->sourcesize.height()));
    d->devicePixelRatio = requestSize.width() > 0 || requestSize.height() > 0 ? dpr : 1.0;
    const QSizeF pagePoints = core->pagePointSize(d->currentFrame);
    if (const qreal factor = allocationFactor(requestSize, pagePoints); factor < 1) {
        // The implicit size stays that of the request: the ratio shrinks with the pixels.
        const QSize asked = requestSize;
        if (asked.width() <= 0 && asked.height() <= 0) {
            requestSize.setWidth(qMax(1, int(pagePoints.width() * factor)));
            d->devicePixelRatio = requestSize.width() / pagePoints.width();
        } else {
            requestSize = QSize(asked.width() > 0 ? qMax(1, int(asked.width() * factor)) : 0,
                                asked.height() > 0 ? qMax(1, int(asked.height() * factor)) : 0);
            d->devicePixelRatio *= asked.width() > 0 ? qreal(requestSize.width()) / asked.width()
                                                     : qreal(requestSize.height()) / asked.height();
        }
        qCDebug(lcImage) << "page" << d->currentFrame << "rendered at" << factor
                         << "of its size, within the image reader's allocation limit";
    }

    // A request still running for another frame must not finish this one: its
    // answer would end the new load as Ready before the page is there.
    d->pix.clear(this);
    if (!VellixQuickImagePlugin::isAvailable()) {
        qmlWarning(this).noquote() << VellixQuickImagePlugin::missingMessage();
        finishAtOnce();
        return;
    }
    carrier->noteQueuedRead(qmlEngine(this));
    d->pix.loadImageFromDevice(qmlEngine(this), carrier, url, pixelClip(d->sourceClipRect),
                               requestSize, QQuickImageProviderOptions(),
                               d->currentFrame, d->frameCount);
    qCDebug(lcImage) << "loading page" << d->currentFrame << "of" << d->frameCount << "from"
                     << carrier->fileName() << "status" << pixmapStatusName(d->pix.status());

    if (d->pix.isLoading()) {
        d->pix.connectFinished(this, indexes.finished);
        d->pix.connectDownloadProgress(this, indexes.progress);
        if (d->progress != 0.0) {
            d->progress = 0.0;
            Q_EMIT progressChanged(d->progress);
        }
        if (d->status != Loading) {
            d->status = Loading;
            Q_EMIT statusChanged(d->status);
        }
        return;
    }
    finishAtOnce();
}

// A request that did not go to the reader thread (a cache hit, or one that
// failed at once) ends the way a finished one does, so that status, progress
// and frameCount follow it.
void VellixQuickPageImage::finishAtOnce()
{
    Q_D(VellixQuickPageImage);
    if (d->pix.isNull()) {
        qCDebug(lcImage) << "unexpected status" << pixmapStatusName(d->pix.status());
        d->status = Error;
        if (d->progress != 0.0) {
            d->progress = 0.0;
            Q_EMIT progressChanged(d->progress);
        }
        pixmapChange();
        Q_EMIT statusChanged(d->status);
        update();
        return;
    }
    QQuickImageBase::staticMetaObject.method(baseSlots().finished).invoke(this, Qt::DirectConnection);
}

#include "moc_vellixquickpageimage_p.cpp"
