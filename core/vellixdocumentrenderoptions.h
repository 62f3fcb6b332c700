// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXDOCUMENTRENDEROPTIONS_H
#define VELLIXDOCUMENTRENDEROPTIONS_H

#include "vellixglobal.h"

#include <QtCore/qmetatype.h>
#include <QtCore/qrect.h>
#include <QtCore/qsize.h>

class VellixDocumentRenderOptions
{
public:
    enum DrawFlag {
        NoDrawFlags = 0x000,
        DrawAnnotations = 0x001,
        LcdText = 0x002,
        GrayOutput = 0x004,
        ForcedHalftone = 0x008,
        TextNoSmoothing = 0x010,
        ImageNoSmoothing = 0x020,
        PathNoSmoothing = 0x040
    };
    Q_DECLARE_FLAGS(DrawFlags, DrawFlag)

    constexpr VellixDocumentRenderOptions() noexcept = default;

    constexpr QRect clipRegion() const noexcept { return m_clipRegion; }
    constexpr void setClipRegion(QRect region) noexcept { m_clipRegion = region; }

    constexpr QSize scaledPageSize() const noexcept { return m_scaledPageSize; }
    constexpr void setScaledPageSize(QSize size) noexcept { m_scaledPageSize = size; }

    constexpr DrawFlags drawFlags() const noexcept
    {
        return DrawFlags(int(m_flags & DrawFlagsMask));
    }
    constexpr void setDrawFlags(DrawFlags flags) noexcept
    {
        m_flags = (m_flags & ~DrawFlagsMask) | (quint32(flags.toInt()) & DrawFlagsMask);
    }

    // Quarter turns clockwise, 0 to 3 (other values are taken modulo 4);
    // applies to whole-page renders only.
    constexpr int quarterTurns() const noexcept
    {
        return int((m_flags & QuarterTurnsMask) >> QuarterTurnsShift);
    }
    constexpr void setQuarterTurns(int turns) noexcept
    {
        m_flags = (m_flags & ~QuarterTurnsMask)
                | ((quint32(turns) & 3u) << QuarterTurnsShift);
    }

    friend constexpr bool operator==(const VellixDocumentRenderOptions &lhs,
                                     const VellixDocumentRenderOptions &rhs) noexcept
    {
        return lhs.m_clipRegion == rhs.m_clipRegion
            && lhs.m_scaledPageSize == rhs.m_scaledPageSize
            && lhs.m_flags == rhs.m_flags && lhs.m_reserved == rhs.m_reserved;
    }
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
