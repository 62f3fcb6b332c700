// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXDOCUMENTRENDEROPTIONS_H
#define VELLIXDOCUMENTRENDEROPTIONS_H

#include "vellixglobal.h"

#include <QtCore/qmetatype.h>
#include <QtCore/qrect.h>
#include <QtCore/qsize.h>

/*!
    \class VellixDocumentRenderOptions
    \brief How VellixDocument::render() draws a page: a region, a rotation and drawing flags.

    A small value type, copied freely and usable from any thread. The default renders the whole
    page, unturned, with no flags.
*/
class VellixDocumentRenderOptions
{
public:
    /*!
        Flags passed on to the engine's renderer.
    */
    enum DrawFlag {
        NoDrawFlags = 0x000, //!< The engine's defaults.
        DrawAnnotations = 0x001, //!< Draw annotations such as form fields and stamps as well.
        LcdText = 0x002, //!< Subpixel text for LCD screens.
        GrayOutput = 0x004, //!< Gray levels instead of colours.
        ForcedHalftone = 0x008, //!< Halftone scaling for images, even when it is slow.
        TextNoSmoothing = 0x010, //!< No anti-aliasing for text.
        ImageNoSmoothing = 0x020, //!< No smoothing when images are scaled.
        PathNoSmoothing = 0x040 //!< No anti-aliasing for vector paths.
    };
    /*!
        A set of DrawFlag values.
    */
    Q_DECLARE_FLAGS(DrawFlags, DrawFlag)

    /*!
        Constructs options for the whole page, unturned, with no flags.
    */
    constexpr VellixDocumentRenderOptions() noexcept = default;

    /*!
        Returns the region of the scaled page, in pixels, that the image shows; an invalid rectangle
        (the default) for the whole page.
    */
    constexpr QRect clipRegion() const noexcept { return m_clipRegion; }
    /*!
        Renders only \a region of the page scaled to scaledPageSize(), in pixels, stretched over the
        whole image. An invalid rectangle renders the whole page.
    */
    constexpr void setClipRegion(QRect region) noexcept { m_clipRegion = region; }

    /*!
        Returns the size the page is scaled to before the clip region is cut from it; QSize(-1, -1)
        by default, which means one pixel per point.
    */
    constexpr QSize scaledPageSize() const noexcept { return m_scaledPageSize; }
    /*!
        Sets the \a size in pixels that the whole page is scaled to for a clip region. It has no
        effect without one.
    */
    constexpr void setScaledPageSize(QSize size) noexcept { m_scaledPageSize = size; }

    /*!
        Returns the drawing flags.
    */
    constexpr DrawFlags drawFlags() const noexcept
    {
        return DrawFlags(int(m_flags & DrawFlagsMask));
    }
    /*!
        Sets the drawing \a flags; only the low eight bits are kept.
    */
    constexpr void setDrawFlags(DrawFlags flags) noexcept
    {
        m_flags = (m_flags & ~DrawFlagsMask) | (quint32(flags.toInt()) & DrawFlagsMask);
    }

    /*!
        Returns the quarter turns clockwise, 0 to 3, that the page is rendered with.
    */
    constexpr int quarterTurns() const noexcept
    {
        return int((m_flags & QuarterTurnsMask) >> QuarterTurnsShift);
    }
    /*!
        Turns the page by \a turns quarter turns clockwise, taken modulo 4. Only renders of the
        whole page are turned; a clip region ignores it.
    */
    constexpr void setQuarterTurns(int turns) noexcept
    {
        m_flags = (m_flags & ~QuarterTurnsMask)
                | ((quint32(turns) & 3u) << QuarterTurnsShift);
    }

    /*!
        Returns whether \a lhs and \a rhs render the same.
    */
    friend constexpr bool operator==(const VellixDocumentRenderOptions &lhs,
                                     const VellixDocumentRenderOptions &rhs) noexcept
    {
        return lhs.m_clipRegion == rhs.m_clipRegion
            && lhs.m_scaledPageSize == rhs.m_scaledPageSize
            && lhs.m_flags == rhs.m_flags && lhs.m_reserved == rhs.m_reserved;
    }
    /*!
        Returns whether \a lhs and \a rhs render differently.
    */
    friend constexpr bool operator!=(const VellixDocumentRenderOptions &lhs,
                                     const VellixDocumentRenderOptions &rhs) noexcept
    {
        return !(lhs == rhs);
    }

private:
    static constexpr quint32 DrawFlagsMask = 0x000000ff;
    static constexpr quint32 QuarterTurnsShift = 8;
    static constexpr quint32 QuarterTurnsMask = 0x00000700;

    QRect m_clipRegion;
    QSize m_scaledPageSize = QSize(-1, -1);
    quint32 m_flags = 0;
    quint32 m_reserved = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VellixDocumentRenderOptions::DrawFlags)
Q_DECLARE_METATYPE(VellixDocumentRenderOptions)

#endif // VELLIXDOCUMENTRENDEROPTIONS_H
