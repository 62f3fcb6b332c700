// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixdocument.h"
#include "vellixdocument_p.h"
#include "vellixenginetools_p.h"
#include "vellixselection_p.h"

using namespace VellixEngine;

namespace {

// Points of a page count as on a character when they lie within this many
// points of its box, in each direction.
constexpr double CharacterTolerance = 16.0;

struct Bounds
{
    QList<QPolygonF> polygons;
    QRectF boundingRect;
};

Bounds boundsOf(const EngineLocker &lock, const LoadedTextPage &text, int startIndex, int count)
{
    Bounds result;
    const QList<QRectF> rects = textRects(lock, text.page.get(), text.textPage.get(), startIndex, count);
    for (const QRectF &rect : rects) {
        result.boundingRect = result.boundingRect.isNull() ? rect : result.boundingRect.united(rect);
        result.polygons.append(QPolygonF(rect));
    }
    return result;
}

int charIndexAt(const EngineLocker &lock, const LoadedTextPage &text, QPointF viewPoint)
{
    const QPointF point = mapViewToPage(lock, text.page.get(), viewPoint);
    return FPDFText_GetCharIndexAtPos(text.textPage.get(), point.x(), point.y(),
                                      CharacterTolerance, CharacterTolerance);
}

// Whether a point lies nearer the right edge of a character than its left one.
bool onRightHalf(const EngineLocker &lock, const LoadedTextPage &text, int index, QPointF point)
{
    const QRectF box = charBox(lock, text.page.get(), text.textPage.get(), index);
    return qAbs(box.x() + box.width() - point.x()) < qAbs(box.x() - point.x());
}

} // namespace

VellixDocumentPrivate::TextHit VellixDocumentPrivate::hitTest(int page, QPointF position)
{
    EngineLocker lock;
    TextHit result;
    const LoadedTextPage text(lock, this, page);
    if (!text.isValid())
        return result;

    int index = charIndexAt(lock, text, position);
    if (index < 0)
        return result;

    QPointF position0 = charPosition(lock, text.page.get(), text.textPage.get(), index);
    if (position0.isNull())
        return result;

    const QRectF box = charBox(lock, text.page.get(), text.textPage.get(), index);
    // The caret goes behind the character when the point is nearer its right edge.
    if (qAbs(box.x() + box.width() - position.x()) < qAbs(position0.x() - position.x())) {
        position0.setX(box.x() + box.width());
        ++index;
    }
    qCDebug(qLcDoc) << "on page" << page << "@" << position << "got char position" << position0
                    << "index" << index;
    result.position = position0;
    result.height = box.height();
    result.characterIndex = index;
    return result;
}

VellixSelection VellixDocument::getSelection(int page, QPointF start, QPointF end)
{
    Q_D(VellixDocument);
    EngineLocker lock;
    const LoadedTextPage text(lock, d, page);
    int startChar = -1;
    int endChar = -1;
    if (text.isValid()) {
        startChar = charIndexAt(lock, text, start);
        endChar = charIndexAt(lock, text, end);
    }
    if (startChar < 0 || endChar < 0 || startChar == endChar) {
        qCDebug(qLcDoc) << page << start << "->" << end << "nothing found";
        return VellixSelection();
    }

    // The range is the same whichever way the drag went: from the earlier
    // point to the later one, which selects its character when it lies on
    // that character's right half.
    const bool forward = startChar < endChar;
    const int lo = forward ? startChar : endChar;
    int hi = forward ? endChar : startChar;
    const QPointF later = forward ? end : start;
    if (onRightHalf(lock, text, hi, later))
        ++hi;

    const QString selected = VellixEngine::text(lock, text.textPage.get(), lo, hi - lo);
    const Bounds bounds = boundsOf(lock, text, lo, hi - lo);
    qCDebug(qLcDoc) << page << start << "->" << end << "found" << lo << "->" << hi << selected;
    return VellixSelection(selected, bounds.polygons, bounds.boundingRect, lo, hi);
}

VellixSelection VellixDocument::getSelectionAtIndex(int page, int startIndex, int maxLength)
{
    Q_D(VellixDocument);
    if (page < 0 || startIndex < 0 || maxLength < 0)
        return VellixSelection();

    EngineLocker lock;
    const LoadedTextPage text(lock, d, page);
    if (!text.isValid())
        return VellixSelection();
    const int charCount = FPDFText_CountChars(text.textPage.get());
    if (startIndex >= charCount)
        return VellixSelection();

    QString selected;
    Bounds bounds;
    if (maxLength > 0) {
        // Never more than the page has, however long the run asked for.
        selected = VellixEngine::text(lock, text.textPage.get(), startIndex,
                                      qMin(maxLength, charCount - startIndex));
        bounds = boundsOf(lock, text, startIndex, int(selected.size()));
    }
    if (bounds.polygons.isEmpty()) {
        // No characters: a caret in front of the start character.
        bounds.boundingRect = QRectF(charPosition(lock, text.page.get(), text.textPage.get(), startIndex),
                                     QSizeF(-1, -1));
    }
    qCDebug(qLcDoc) << "on page" << page << "at index" << startIndex << "maxLength" << maxLength
                    << "got" << selected.size() << "chars," << bounds.polygons.size()
                    << "rects within" << bounds.boundingRect;
    return VellixSelection(selected, bounds.polygons, bounds.boundingRect, startIndex,
                           startIndex + int(selected.size()));
}

VellixSelection VellixDocument::getAllText(int page)
{
    Q_D(VellixDocument);
    EngineLocker lock;
    const LoadedTextPage text(lock, d, page);
    if (!text.isValid())
        return VellixSelection();
    const int charCount = FPDFText_CountChars(text.textPage.get());
    if (charCount < 1)
        return VellixSelection();

    const QString all = VellixEngine::text(lock, text.textPage.get(), 0, charCount);
    const Bounds bounds = boundsOf(lock, text, 0, charCount);
    qCDebug(qLcDoc) << "on page" << page << "got" << charCount << "chars," << bounds.polygons.size()
                    << "rects within" << bounds.boundingRect;
    return VellixSelection(all, bounds.polygons, bounds.boundingRect, 0, charCount);
}
