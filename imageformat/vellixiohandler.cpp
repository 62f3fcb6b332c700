// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixiohandler_p.h"

#include <vellixengine_p.h>
#include <vellixfile.h>

#include <QtCore/qnumeric.h>
#include <QtGui/qpainter.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

Q_LOGGING_CATEGORY(lcImageFormat, "vellix.imageformat", QtWarningMsg)

namespace {

constexpr QImage::Format OutputFormat = QImage::Format_ARGB32_Premultiplied;

// Far beyond any real page (viewers stop at 14400 points), and small enough
// that every pixel computation below stays exact in 64 bits.
constexpr qreal MaxPageExtent = 1e6;

constexpr qint64 IntMin = std::numeric_limits<int>::min();
constexpr qint64 IntMax = std::numeric_limits<int>::max();

// The page at one pixel per point, or an empty size when the engine reports a
// size no image can be made from.
QSize pagePixelSize(QSizeF points)
{
    const qreal w = points.width();
    const qreal h = points.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0
        || w > MaxPageExtent || h > MaxPageExtent) {
        return QSize();
    }
    return QSize(qRound(w), qRound(h));
}

bool isSet(const QSize &scaledSize)
{
    // Only a wholly negative size, such as QSize(), means "not scaled".
    return scaledSize.width() >= 0 || scaledSize.height() >= 0;
}

// One axis of a region render: the page scaled to `page` pixels, of which the
// pixels from `left` on, `width` of them, are stretched over the output.
struct AxisMapping
{
    qint64 page = 0;
    qint64 left = 0;
    qint64 width = 0;

    bool fitsInt() const
    {
        qint64 right = 0;
        return page >= 1 && page <= IntMax && left >= IntMin && width >= 1 && width <= IntMax
            && !qAddOverflow(left, width - 1, &right) && right <= IntMax;
    }
};

// The reader clips the page (at one pixel per point) to [clipLeft, +clipWidth),
// scales that to `scaled` pixels and clips the result to [targetLeft,
// +targetWidth): page pixel u lands on (u - clipLeft) * scaled / clipWidth -
// targetLeft. Scaling the page to pagePixels * scaled and taking targetWidth *
// clipWidth pixels from clipLeft * scaled + targetLeft * clipWidth, stretched
// over targetWidth pixels, is the same mapping in whole numbers, so no
// rounding moves the region.
bool mapAxis(qint64 pagePixels, qint64 clipLeft, qint64 clipWidth, qint64 scaled,
             qint64 targetLeft, qint64 targetWidth, AxisMapping *mapping)
{
    AxisMapping exact;
    qint64 clipOffset = 0;
    qint64 targetOffset = 0;
    const bool overflow = qMulOverflow(pagePixels, scaled, &exact.page)
            || qMulOverflow(clipLeft, scaled, &clipOffset)
            || qMulOverflow(targetLeft, clipWidth, &targetOffset)
            || qAddOverflow(clipOffset, targetOffset, &exact.left)
            || qMulOverflow(targetWidth, clipWidth, &exact.width);
    if (!overflow) {
        const qint64 divisor = std::gcd(std::gcd(exact.page, exact.left), exact.width);
        if (divisor > 1) {
            exact.page /= divisor;
            exact.left /= divisor;
            exact.width /= divisor;
        }
        if (exact.fitsInt()) {
            *mapping = exact;
            return true;
        }
    }

    // Whole numbers too large: the nearest pixels of the scaled page instead.
    const double factor = double(scaled) / double(clipWidth);
    const double page = std::round(double(pagePixels) * factor);
    const double left = std::round(double(clipLeft) * factor + double(targetLeft));
    if (!(page >= 1 && page <= double(IntMax) && left >= double(IntMin)
          && left + double(targetWidth) - 1 <= double(IntMax))) {
        return false;
    }
    AxisMapping nearest;
    nearest.page = qint64(page);
    nearest.left = qint64(left);
    nearest.width = targetWidth;
    if (!nearest.fitsInt())
        return false;
    *mapping = nearest;
    return true;
}

} // namespace

// What one handler call may use of its document, for as long as this lives. A
// reused document belongs to another thread, which may close, reload or destroy
// it at any time: it is reached only under the engine lock (its destructor waits
// for the lock) while still registered, and read only while Ready. Nothing that
// may block, such as debug output that a message handler holds up, runs while
// one of these lives.
class VellixIOHandler::DocumentAccess
{
public:
    explicit DocumentAccess(const VellixIOHandler *handler)
    {
        VellixDocument *document = nullptr;
        if (handler->m_carrier) {
            m_lock.emplace();
            document = vellixCarrierDocument(*m_lock, handler->m_carrier);
        } else {
            document = handler->m_document.data();
        }
        if (document && document->status() == VellixDocument::Status::Ready)
            m_document = document;
    }

    VellixDocument *document() const { return m_document; }

private:
    std::optional<EngineLocker> m_lock;
    VellixDocument *m_document = nullptr;
};

VellixIOHandler::VellixIOHandler() = default;

VellixIOHandler::~VellixIOHandler()
{
    if (m_ownsDocument)
        delete m_document.data();
}

bool VellixIOHandler::probeSignature(QIODevice *device)
{
    if (!device || !device->isReadable())
        return false;
    // What the engine looks for, and how far in: a byte-order mark, a line break
    // or a line of junk before it, or no dash after it, still make a document the
    // engine opens.
    constexpr qsizetype HeaderSearchEnd = 1024;
    static const QByteArray signature = QByteArrayLiteral("%PDF");
    const QByteArray head = device->peek(HeaderSearchEnd + signature.size());
    const qsizetype at = head.indexOf(signature);
    return at >= 0 && at <= HeaderSearchEnd;
}

bool VellixIOHandler::carriesReadyDocument(QIODevice *device)
{
    auto *carrier = qobject_cast<VellixFile *>(device);
    if (!carrier)
        return false;
    EngineLocker lock;
    VellixDocument *document = vellixCarrierDocument(lock, carrier);
    return document && document->status() == VellixDocument::Status::Ready;
}

bool VellixIOHandler::canRead() const
{
    if (!device())
        return false;
    if (m_loaded)
        return true;
    // A carrier's document was opened by the engine already, whatever its bytes
    // look like.
    if (carriesReadyDocument(device()) || probeSignature(device())) {
        setFormat("pdf");
        return true;
    }
    return false;
}

bool VellixIOHandler::loadDocument(QIODevice *device)
{
    if (m_loaded)
        return true;
    if (format().isEmpty() && !canRead())
        return false;

    if (auto *carrier = qobject_cast<VellixFile *>(device)) {
        // The loaded document is the only source wanted here; one that is not
        // Ready yet is tried again by the next call.
        quintptr address = 0;
        {
            EngineLocker lock;
            VellixDocument *document = vellixCarrierDocument(lock, carrier);
            if (!document || document->status() != VellixDocument::Status::Ready)
                return false;
            address = quintptr(document);
        }
        if (m_ownsDocument)
            delete m_document.data();
        m_ownsDocument = false;
        m_carrier = carrier;
        m_loaded = true;
        // The document itself may be gone by now: only its address is printed.
        qCDebug(lcImageFormat).nospace()
                << "loading via VellixFile, reusing document instance VellixDocument(0x"
                << Qt::hex << address << ')';
        return true;
    }

    if (!device)
        return false;

    if (m_ownsDocument)
        delete m_document.data();
    m_document = new VellixDocument;
    m_ownsDocument = true;
    m_carrier = nullptr;

    QIODevice *source = device;
    if (device->isSequential()) {
        // What an earlier attempt took from the stream is kept for the next one.
        if (!m_sequentialBuffer)
            m_sequentialBuffer.reset(new QBuffer);
        const QByteArray data = m_sequentialBuffer->data() + device->readAll();
        m_sequentialBuffer->close();
        m_sequentialBuffer->setData(data);
        m_sequentialBuffer->open(QIODevice::ReadOnly);
        source = m_sequentialBuffer.data();
    }
    m_document->load(source);
    qCDebug(lcImageFormat) << "loading via new document instance" << m_document.data();

    // A device the document cannot read leaves it in Error without an error code.
    m_loaded = m_document->status() == VellixDocument::Status::Ready;
    return m_loaded;
}

int VellixIOHandler::imageCount() const
{
    int count = 0;
    if (const_cast<VellixIOHandler *>(this)->loadDocument(device())) {
        const DocumentAccess access(this);
        if (VellixDocument *document = access.document())
            count = document->pageCount();
    }
    qCDebug(lcImageFormat) << "imageCount" << count;
    return count;
}

bool VellixIOHandler::jumpToImage(int imageNumber)
{
    qCDebug(lcImageFormat) << "jumpToImage" << imageNumber;
    if (imageNumber < 0 || imageNumber >= imageCount())
        return false;
    m_pageIndex = imageNumber;
    return true;
}

bool VellixIOHandler::jumpToNextImage()
{
    return jumpToImage(m_pageIndex + 1);
}

int VellixIOHandler::currentImageNumber() const
{
    return m_pageIndex;
}

QRect VellixIOHandler::currentImageRect() const
{
    // Before the first jump or read this is the page a read would choose.
    QSizeF points;
    {
        const DocumentAccess access(this);
        if (!access.document())
            return QRect();
        points = access.document()->pagePointSize(qMax(m_pageIndex, 0));
    }
    const QSize size = pagePixelSize(points);
    if (size.isEmpty())
        return QRect();
    return QRect(QPoint(0, 0), size);
}

bool VellixIOHandler::read(QImage *image)
{
    if (!image || !loadDocument(device()))
        return false;

    int pageCount = 0;
    QSizeF pagePoints;
    {
        const DocumentAccess access(this);
        VellixDocument *document = access.document();
        if (!document)
            return false;
        if (m_pageIndex < 0)
            m_pageIndex = 0;
        pageCount = document->pageCount();
        if (m_pageIndex < pageCount)
            pagePoints = document->pagePointSize(m_pageIndex);
    }
    if (m_pageIndex >= pageCount) {
        qCDebug(lcImageFormat) << "no page" << m_pageIndex << "of" << pageCount;
        return false;
    }

    const QSize pageSize = pagePixelSize(pagePoints);
    if (pageSize.isEmpty()) {
        qCDebug(lcImageFormat) << "page" << m_pageIndex << "has no usable size" << pagePoints;
        return false;
    }

    const bool clipped = m_clipRect.isValid();
    const bool scaled = isSet(m_scaledSize);
    const bool scaledClipped = m_scaledClipRect.isValid();
    if (scaled && m_scaledSize.isEmpty()) {
        qCDebug(lcImageFormat) << "cannot scale to" << m_scaledSize;
        return false;
    }

    // Corners in 64 bits: a rectangle of the whole int range has no int width.
    const QRect clip = clipped ? m_clipRect : QRect(QPoint(0, 0), pageSize);
    const qint64 clipWidth = qint64(clip.right()) - clip.left() + 1;
    const qint64 clipHeight = qint64(clip.bottom()) - clip.top() + 1;
    const QSize scaledSize = scaled ? m_scaledSize : QSize();
    const qint64 scaledWidth = scaled ? qint64(scaledSize.width()) : clipWidth;
    const qint64 scaledHeight = scaled ? qint64(scaledSize.height()) : clipHeight;
    const qint64 finalWidth = scaledClipped
            ? qint64(m_scaledClipRect.right()) - m_scaledClipRect.left() + 1 : scaledWidth;
    const qint64 finalHeight = scaledClipped
            ? qint64(m_scaledClipRect.bottom()) - m_scaledClipRect.top() + 1 : scaledHeight;
    if (finalWidth > IntMax || finalHeight > IntMax) {
        qCDebug(lcImageFormat) << "output too large" << finalWidth << finalHeight;
        return false;
    }
    const QSize finalSize = QSize(int(finalWidth), int(finalHeight));
    qCDebug(lcImageFormat) << "read page" << m_pageIndex << "size" << finalSize;

    VellixDocumentRenderOptions options;
    options.setScaledPageSize(scaled ? scaledSize : pageSize);
    if (clipped || scaledClipped) {
        AxisMapping x;
        AxisMapping y;
        const qint64 targetLeft = scaledClipped ? m_scaledClipRect.left() : 0;
        const qint64 targetTop = scaledClipped ? m_scaledClipRect.top() : 0;
        if (!mapAxis(pageSize.width(), clip.left(), clipWidth, scaledWidth, targetLeft,
                     finalWidth, &x)
            || !mapAxis(pageSize.height(), clip.top(), clipHeight, scaledHeight, targetTop,
                        finalHeight, &y)) {
            qCDebug(lcImageFormat) << "region out of reach" << m_clipRect << m_scaledSize
                                   << m_scaledClipRect;
            return false;
        }
        options.setScaledPageSize(QSize(int(x.page), int(y.page)));
        options.setClipRegion(QRect(int(x.left), int(y.left), int(x.width), int(y.width)));
    }

    // A caller's image of the right size keeps its memory.
    if (image->size() == finalSize && image->format() != OutputFormat)
        image->reinterpretAsFormat(OutputFormat);
    // Honours the reader's allocation limit; the rendered page is of the same size.
    if (!QImageIOHandler::allocateImage(finalSize, OutputFormat, image)) {
        qWarning("VellixIOHandler: QImage allocation failed (size %i x %i)",
                 finalSize.width(), finalSize.height());
        return false;
    }

    image->fill(m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::transparent));
    QImage rendered;
    {
        // Checked again: the document may have gone while nothing held it.
        const DocumentAccess access(this);
        if (!access.document())
            return false;
        rendered = access.document()->render(m_pageIndex, finalSize, options);
    }
    if (!rendered.isNull()) {
        QPainter painter(image);
        painter.drawImage(0, 0, rendered);
    }
    return true;
}

QVariant VellixIOHandler::option(ImageOption option) const
{
    switch (option) {
    case Size: {
        const_cast<VellixIOHandler *>(this)->loadDocument(device());
        QSizeF size;
        {
            const DocumentAccess access(this);
            if (!access.document())
                return QVariant();
            size = access.document()->pagePointSize(qMax(m_pageIndex, 0));
        }
        // Readers round this; a size no image can have is not given out.
        if (pagePixelSize(size).isEmpty())
            return QVariant();
        return size;
    }
    case ClipRect:
        return m_clipRect;
    case ScaledClipRect:
        return m_scaledClipRect;
    case ScaledSize:
        return m_scaledSize;
    case Name: {
        const DocumentAccess access(this);
        if (!access.document())
            return QVariant();
        return access.document()->metaData(VellixDocument::MetaDataField::Title);
    }
    case BackgroundColor:
        return m_backgroundColor;
    case ImageFormat:
        return int(OutputFormat);
    default:
        return QVariant();
    }
}

void VellixIOHandler::setOption(ImageOption option, const QVariant &value)
{
    switch (option) {
    case BackgroundColor:
        m_backgroundColor = value.value<QColor>();
        break;
    case ScaledClipRect:
        m_scaledClipRect = value.toRect();
        break;
    case ClipRect:
        m_clipRect = value.toRect();
        break;
    case ScaledSize:
        m_scaledSize = value.toSize();
        break;
    default:
        break;
    }
}

bool VellixIOHandler::supportsOption(ImageOption option) const
{
    switch (option) {
    case Size:
    case ClipRect:
    case ScaledClipRect:
    case ScaledSize:
    case Name:
    case BackgroundColor:
    case ImageFormat:
        return true;
    default:
        return false;
    }
}
