// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixenginetools_p.h"
#include "vellixdocument_p.h"

#include <QtCore/qloggingcategory.h>

#include <limits>

namespace VellixEngine {

namespace {

// Truncates toward zero; coordinates beyond the range of int (or NaN) must not
// reach the conversion.
int truncatedCoordinate(qreal value)
{
    if (qIsNaN(value))
        return 0;
    // Clamps before the cast: 1e12 becomes 2147483647, while -3.7 simply becomes -3.
    return int(qBound(qreal(std::numeric_limits<int>::min()), value,
                      qreal(std::numeric_limits<int>::max())));
}

bool pageToDevice(FPDF_PAGE page, double x, double y, int *deviceX, int *deviceY)
{
    // View space is one pixel per point at the rounded page size, so 595.28 by 841.89 points maps
    // onto 595 by 842. mapViewToPage() has to round the same way, or points would shift on a round
    // trip.
    const int width = qRound(FPDF_GetPageWidth(page));
    const int height = qRound(FPDF_GetPageHeight(page));
    return FPDF_PageToDevice(page, 0, 0, width, height, 0, x, y, deviceX, deviceY);
}

} // namespace

// The result is null both when the index is refused and when the engine fails to load the page, so
// callers must test it.
Page loadPage(const EngineLocker &lock, VellixDocumentPrivate *document, int index)
{
    Q_ASSERT(lock.isLocked());
    // Never hand the engine a closed document or an index it has no page for.
    if (!document || !document->doc || !document->isPageAvailable(lock, index))
        return Page();
    return Page(FPDF_LoadPage(document->doc, index));
}

LoadedTextPage::LoadedTextPage(const EngineLocker &lock, VellixDocumentPrivate *document, int index)
    : page(loadPage(lock, document, index))
{
    // A failed page load leaves textPage unset, and the engine is not asked for the text of a null
    // page.
    if (page)
        textPage.reset(FPDFText_LoadPage(page.get()));
}

QString fromEngineUtf16(const unsigned short *units, qsizetype maxLength)
{
    if (!units || maxLength <= 0)
        return QString();
    qsizetype length = 0;
    // Stops at the first zero unit or at maxLength, whichever comes first, so an unterminated
    // buffer is not overrun.
    while (length < maxLength && units[length] != 0)
        ++length;
    // Not QString::fromUtf16: it takes a leading U+FEFF or U+FFFE for a
    // byte-order mark, drops it and may swap every unit after it.
    return QString(reinterpret_cast<const QChar *>(units), length);
}

QString webLinkUrl(const EngineLocker &lock, FPDF_PAGELINK webLinks, int index)
{
    Q_ASSERT(lock.isLocked());
    // Units with the terminator; an index the engine does not know gives just that.
    const int units = FPDFLink_GetURL(webLinks, index, nullptr, 0);
    if (units <= 1)
        return QString();
    // The first call only measured; this buffer takes the second one. A three-letter address needs
    // 4 units, the last being the terminator.
    QList<unsigned short> buffer(qsizetype(units), 0);
    const int written = FPDFLink_GetURL(webLinks, index, buffer.data(), units);
    if (written <= 0)
        return QString();
    return fromEngineUtf16(buffer.constData(), qMin(written, units));
}

QString text(const EngineLocker &lock, FPDF_TEXTPAGE textPage, int startIndex, int count)
{
    Q_ASSERT(lock.isLocked());
    if (!textPage || startIndex < 0 || count < 0)
        return QString();
    // The buffer is sized by the count: keep it to what the page has.
    const int available = FPDFText_CountChars(textPage) - startIndex;
    if (available <= 0)
        return QString();
    // With 10 characters, startIndex 7 and count 50, available is 3, so 3 characters are read into
    // a buffer of 4 units, leaving room for the terminator.
    count = qMin(count, available);
    QList<unsigned short> buffer(qsizetype(count) + 1, 0);
    const int written = FPDFText_GetText(textPage, startIndex, count, buffer.data());
    if (written <= 0)
        return QString();
    // The count of units written includes the terminator.
    const qsizetype length = qMin<qsizetype>(written - 1, count);
    return QString(reinterpret_cast<const QChar *>(buffer.constData()), length);
}

QPointF mapPageToView(const EngineLocker &lock, FPDF_PAGE page, double x, double y)
{
    Q_ASSERT(lock.isLocked());
    int deviceX = 0;
    int deviceY = 0;
    if (!pageToDevice(page, x, y, &deviceX, &deviceY))
        return QPointF();
    return QPointF(deviceX, deviceY);
}

// The engine's y axis points up and the view's down, and rotation can swap the corners too.
// Corners mapped to (10, 50) and (40, 20) come out as a 30 by 30 rectangle at (10, 20). The sizes
// are subtracted as qreal so that distant int coordinates cannot overflow.
QRectF mapPageToView(const EngineLocker &lock, FPDF_PAGE page, double left, double top,
                     double right, double bottom)
{
    Q_ASSERT(lock.isLocked());
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    if (!pageToDevice(page, left, top, &x1, &y1) || !pageToDevice(page, right, bottom, &x2, &y2))
        return QRectF();
    // On a rotated page the corners trade places; keep the sizes positive.
    return QRectF(x1, y1, qreal(x2) - x1, qreal(y2) - y1).normalized();
}

QPointF mapViewToPage(const EngineLocker &lock, FPDF_PAGE page, QPointF position)
{
    Q_ASSERT(lock.isLocked());
    const int width = qRound(FPDF_GetPageWidth(page));
    const int height = qRound(FPDF_GetPageHeight(page));
    double x = 0;
    double y = 0;
    // The engine takes whole device pixels, so (12.9, 7.2) is looked up as (12, 7).
    if (!FPDF_DeviceToPage(page, 0, 0, width, height, 0, truncatedCoordinate(position.x()),
                           truncatedCoordinate(position.y()), &x, &y)) {
        return QPointF();
    }
    return QPointF(x, y);
}

QRectF charBox(const EngineLocker &lock, FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index)
{
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    // The engine fills left, right, bottom, top, but mapPageToView() takes left, top, right,
    // bottom; mind the order when changing either call.
    if (!FPDFText_GetCharBox(textPage, index, &left, &right, &bottom, &top))
        return QRectF();
    return mapPageToView(lock, page, left, top, right, bottom);
}

QPointF charPosition(const EngineLocker &lock, FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index)
{
    Q_ASSERT(lock.isLocked());
    // An index past the end falls back to the last character: with 5 characters, 9 becomes 4. A
    // page without text yields -1 and leaves at the next check.
    index = qMin(index, FPDFText_CountChars(textPage) - 1);
    if (index < 0)
        return QPointF();
    double x = 0;
    double y = 0;
    if (!FPDFText_GetCharOrigin(textPage, index, &x, &y))
        return QPointF();
    return mapPageToView(lock, page, x, y);
}

QList<QRectF> textRects(const EngineLocker &lock, FPDF_PAGE page, FPDF_TEXTPAGE textPage,
                        int startIndex, int count)
{
    Q_ASSERT(lock.isLocked());
    QList<QRectF> result;
    // This call also prepares the rectangles that FPDFText_GetRect() reads by index, so it must
    // come first, with no other count on the same text page in between. It can return -1 on error,
    // hence the qMax() below.
    const int rects = FPDFText_CountRects(textPage, startIndex, count);
    result.reserve(qMax(rects, 0));
    for (int i = 0; i < rects; ++i) {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        // A rectangle the engine cannot give is skipped, so the list may be shorter than the
        // count.
        if (FPDFText_GetRect(textPage, i, &left, &top, &right, &bottom))
            result.append(mapPageToView(lock, page, left, top, right, bottom));
    }
    return result;
}

// Fills the result in stages, so a caller may get only part of it. In a 10-page document, a
// destination naming index 12 sets namedPage to 12 and can still become readable, but page,
// location and zoom keep their defaults.
Destination DestinationReader::read(FPDF_DEST dest)
{
    Q_ASSERT(m_lock.isLocked());
    Destination result;
    if (!dest || !m_document || !m_document->doc)
        return result;
    const int page = FPDFDest_GetDestPageIndex(m_document->doc, dest);
    result.namedPage = page;
    // A page given by a bare number comes back unchecked.
    const bool ours = page >= 0 && page < m_document->pageCount;
    if (ours)
        result.page = page;

    FPDF_BOOL hasX = false;
    FPDF_BOOL hasY = false;
    FPDF_BOOL hasZoom = false;
    FS_FLOAT x = 0;
    FS_FLOAT y = 0;
    FS_FLOAT zoom = 0;
    if (!FPDFDest_GetLocationInPage(dest, &hasX, &hasY, &hasZoom, &x, &y, &zoom))
        return result;
    result.readable = true;
    if (!ours)
        return result;
    // Both coordinates are needed, because a rotated page mixes them in the mapping. If the target
    // page cannot be loaded, the location stays unset but the zoom below is still taken.
    if (hasX && hasY) {
        if (FPDF_PAGE target = pageFor(page)) {
            result.location = mapPageToView(m_lock, target, x, y);
            result.hasLocation = true;
        }
    }
    if (hasZoom) {
        result.zoom = zoom;
        result.hasZoom = true;
    }
    return result;
}

// Reuses the current page when it is the target, and otherwise keeps one other page loaded, so
// successive destinations on the same page load it once. A failed load is remembered as null and
// not retried for that index. Asking for a different index replaces the held page, so do not keep
// an earlier returned handle across calls.
FPDF_PAGE DestinationReader::pageFor(int index)
{
    if (m_currentPage && index == m_currentIndex)
        return m_currentPage;
    if (index != m_otherIndex) {
        m_otherPage = loadPage(m_lock, m_document, index);
        m_otherIndex = index;
    }
    return m_otherPage.get();
}

} // namespace VellixEngine
