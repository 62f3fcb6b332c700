// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXENGINETOOLS_P_H
#define VELLIXENGINETOOLS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is the core's one layer over the
// engine's C interface: owning handles, string readers, geometry, destinations.
// Everything here takes the engine locker it runs under.
//

#include "pdfiumengine_p.h"
#include "vellixengine_p.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qpoint.h>
#include <QtCore/qrect.h>
#include <QtCore/qstring.h>

#include <utility>

class VellixDocumentPrivate;

namespace VellixEngine {

// An engine handle closed by its own function when it goes; only ever made,
// used and dropped while the engine lock is held.
template <typename Handle, void (*Close)(Handle)>
class Owned
{
    Q_DISABLE_COPY(Owned)
public:
    Owned() = default;
    explicit Owned(Handle handle) : m_handle(handle) { }
    Owned(Owned &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) { }
    Owned &operator=(Owned &&other) noexcept
    {
        reset(std::exchange(other.m_handle, nullptr));
        return *this;
    }
    ~Owned() { reset(); }

    Handle get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void reset(Handle handle = nullptr)
    {
        if (m_handle)
            Close(m_handle);
        m_handle = handle;
    }

private:
    Handle m_handle = nullptr;
};

using Page = Owned<FPDF_PAGE, FPDF_ClosePage>;
using TextPage = Owned<FPDF_TEXTPAGE, FPDFText_ClosePage>;
using WebLinks = Owned<FPDF_PAGELINK, FPDFLink_CloseWebLinks>;
using Search = Owned<FPDF_SCHHANDLE, FPDFText_FindClose>;
using Bitmap = Owned<FPDF_BITMAP, FPDFBitmap_Destroy>;

// Loads a page of the open document; null for a closed document or a page
// that the document does not have (yet).
Page loadPage(const EngineLocker &lock, VellixDocumentPrivate *document, int index);

// A page and its text layer for one operation. Members close in reverse
// order: the text page before its page, as the engine wants.
struct LoadedTextPage
{
    LoadedTextPage(const EngineLocker &lock, VellixDocumentPrivate *document, int index);
    bool isValid() const { return page && textPage; }

    Page page;
    TextPage textPage;
};

// UTF-16 code units exactly as the engine gives them, up to the first NUL.
// A leading U+FEFF or U+FFFE is a character here, never a byte-order mark.
QString fromEngineUtf16(const unsigned short *units, qsizetype maxLength);

// Strings the engine hands out as "ask for the size in bytes, then fill":
// fill(buffer, bufferBytes) returns the bytes the whole string needs.
template <typename Fill>
QString readUtf16(const EngineLocker &, Fill fill)
{
    const unsigned long bytes = fill(nullptr, 0);
    if (bytes < 2)
        return QString();
    QList<unsigned short> buffer(qsizetype(bytes / 2), 0);
    const unsigned long written = fill(buffer.data(), (unsigned long)(buffer.size()) * 2);
    if (written == 0 || written > bytes)
        return QString();
    return fromEngineUtf16(buffer.constData(), buffer.size());
}

template <typename Fill>
QByteArray readBytes(const EngineLocker &, Fill fill)
{
    const unsigned long bytes = fill(nullptr, 0);
    if (bytes < 1)
        return QByteArray();
    QByteArray buffer(qsizetype(bytes), '\0');
    const unsigned long written = fill(buffer.data(), bytes);
    if (written == 0 || written > bytes)
        return QByteArray();
    return buffer.left(qsizetype(qstrnlen(buffer.constData(), size_t(buffer.size()))));
}

// The address of a web link found in a page's text. Unlike the strings above,
// the engine counts this one in UTF-16 units.
QString webLinkUrl(const EngineLocker &lock, FPDF_PAGELINK webLinks, int index);

// Text of a run of characters, never more than the page has.
QString text(const EngineLocker &lock, FPDF_TEXTPAGE textPage, int startIndex, int count);

// Page space (points, y up) to view space (one pixel per point, y down) and
// back, honouring the page's rotation and the origin of its boxes.
QPointF mapPageToView(const EngineLocker &lock, FPDF_PAGE page, double x, double y);
QRectF mapPageToView(const EngineLocker &lock, FPDF_PAGE page, double left, double top,
                     double right, double bottom);
QPointF mapViewToPage(const EngineLocker &lock, FPDF_PAGE page, QPointF position);

QRectF charBox(const EngineLocker &lock, FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index);
QPointF charPosition(const EngineLocker &lock, FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index);

// The rectangles the engine gives for a run of characters, in view space.
QList<QRectF> textRects(const EngineLocker &lock, FPDF_PAGE page, FPDF_TEXTPAGE textPage,
                        int startIndex, int count);

// A place in this document that a link or an outline entry leads to.
struct Destination
{
    int page = -1;           // -1: none of this document's pages
    int namedPage = -1;      // the page as the destination names it, even when there is no such page
    bool hasLocation = false;
    QPointF location;        // view space of the destination page
    bool hasZoom = false;
    qreal zoom = 0;          // 0 without a zoom (null, or a kind that has none): keep the current one
    bool readable = false;   // the engine could read the location and zoom at all
};

// Reads destinations, placing their points on the destination page itself
// (its size, rotation and box origin may differ from the page being read).
// Keeps the last destination page loaded: links of one page tend to lead to
// the same few pages.
class DestinationReader
{
    Q_DISABLE_COPY_MOVE(DestinationReader)
public:
    DestinationReader(const EngineLocker &lock, VellixDocumentPrivate *document)
        : m_lock(lock), m_document(document)
    {
    }

    // A page already loaded by the caller, used for its own destinations.
    void setCurrentPage(FPDF_PAGE page, int index)
    {
        m_currentPage = page;
        m_currentIndex = index;
    }

    // Location and zoom come only with a page of this document, which they
    // belong to; whether they could be read is told in any case.
    Destination read(FPDF_DEST dest);

private:
    FPDF_PAGE pageFor(int index);

    const EngineLocker &m_lock;
    VellixDocumentPrivate *m_document;
    FPDF_PAGE m_currentPage = nullptr;
    int m_currentIndex = -1;
    Page m_otherPage;
    int m_otherIndex = -1;
};

} // namespace VellixEngine

#endif // VELLIXENGINETOOLS_P_H
