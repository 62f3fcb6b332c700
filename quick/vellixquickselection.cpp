// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquickselection_p.h"

#include <vellixdocument_p.h>

#include <QtCore/qloggingcategory.h>
#include <QtCore/qregularexpression.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qevent.h>
#include <QtGui/qfont.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qinputmethod.h>

#include <cmath>

// Turns two points, or a range of character indexes, on one page into selected text with its
// outlines, and answers the input method about it. Points arrive in item units, are divided by the
// render scale in updateResults() and stay where they were put. Word moves and input method
// selections go the other way: they give indexes, and update() derives the points from the
// selection found. Both paths share updateContent(), the two indexes and the cached page text. A
// new page or document drops the text and indexes before it resets the points, because a moved
// point selects anew.
Q_LOGGING_CATEGORY(lcInputMethod, "vellix.im", QtWarningMsg)

namespace {

const QRegularExpression wordBreakPattern(QStringLiteral("\\s"));

bool isZeroScale(qreal scale)
{
    // A fixed limit, since qFuzzyCompare() is relative and of no use against 0: 1e-13 counts as
    // zero, 0.001 does not. Line heights are tested with it too.
    return std::abs(scale) <= 1e-12;
}

// The platform may ask for the values through inputMethodQuery() as soon as it hears of a change,
// so callers set their fields first.
void updateInputMethod(Qt::InputMethodQueries queries)
{
    if (QInputMethod *inputMethod = QGuiApplication::inputMethod())
        inputMethod->update(queries);
}

} // namespace

VellixQuickSelection::VellixQuickSelection(QQuickItem *parent)
    : QQuickItem(parent), m_document(this, [this] { documentDestroyed(); })
{
    // setFlags() replaces the whole set, so a further flag belongs in this call.
    setFlags(ItemAcceptsInputMethod | ItemIsFocusScope);
}

VellixQuickSelection::~VellixQuickSelection() = default;

VellixQuickDocument *VellixQuickSelection::document() const
{
    return m_document.document();
}

VellixDocument *VellixQuickSelection::coreDocument() const
{
    return m_document.coreDocument();
}

bool VellixQuickSelection::scaleUsable() const
{
    // A view that does not know its page size yet may compute NaN or infinity.
    return qIsFinite(m_renderScale) && !isZeroScale(m_renderScale);
}

void VellixQuickSelection::setDocument(VellixQuickDocument *document)
{
    if (!m_document.set(document))
        return;
    // The cached text and the indexes belong to the previous document.
    markPageTextStale();
    setCharIndexes(-1, -1);
    Q_EMIT documentChanged();
    // Comes after the indexes are dropped: a point that moves runs updateResults(), which may set
    // new ones for the new document.
    resetPoints();
    if (!document)
        return;
    m_document.keep(connect(document, &VellixQuickDocument::sourceChanged, this, [this] {
        markPageTextStale();
        setCharIndexes(-1, -1);
        resetPoints();
    }));
    // A reload (a password, the rest of a download) may bring other text.
    if (VellixDocument *core = document->document()) {
        // Only the text is fetched again here; the points and indexes stay, unlike after a change
        // of source.
        m_document.keep(connect(core, &VellixDocument::statusChanged,
                                this, &VellixQuickSelection::markPageTextStale));
    }
}

void VellixQuickSelection::documentDestroyed()
{
    // Only the selection is left to empty.
    markPageTextStale();
    setCharIndexes(-1, -1);
    Q_EMIT documentChanged();
    resetPoints();
    // Needed even after resetPoints(): points already at the origin make both setters return
    // early, and the old text and outlines would stay.
    updateResults();
}

void VellixQuickSelection::resetPoints()
{
    const bool wasHolding = m_hold;
    // The setters ignore new points while the selection is held, so the hold is lifted for the
    // reset and put back without holdChanged().
    m_hold = false;
    setFrom(QPointF());
    setTo(QPointF());
    m_hold = wasHolding;
}

void VellixQuickSelection::setPage(int page)
{
    if (page == m_page)
        return;
    // The page is set before anything is reset, since updateResults() selects on m_page.
    m_page = page;
    markPageTextStale();
    setCharIndexes(-1, -1);
    Q_EMIT pageChanged();
    resetPoints();
}

void VellixQuickSelection::setRenderScale(qreal scale)
{
    // NaN and infinity do not count as zero: they are stored and announced, and updateResults()
    // then selects nothing because scaleUsable() refuses them.
    if (isZeroScale(scale)) {
        if (isZeroScale(m_renderScale))
            return;
        // Usual while a view does not know its page size yet; said once.
        if (!m_zeroScaleReported) {
            m_zeroScaleReported = true;
            qWarning("PdfSelection.renderScale cannot be set to 0.");
        }
        // Stored as an exact 0, so that a later usable scale always differs from it in the
        // comparison below.
        m_renderScale = 0;
    } else {
        if (qFuzzyCompare(scale, m_renderScale))
            return;
        m_renderScale = scale;
    }
    Q_EMIT renderScaleChanged();
    updateResults();
}

void VellixQuickSelection::setFrom(QPointF from)
{
    // While held, a new point is dropped, not remembered: releasing the hold does not bring it
    // back.
    if (m_hold || from == m_from)
        return;
    m_from = from;
    Q_EMIT fromChanged();
    updateResults();
}

void VellixQuickSelection::setTo(QPointF to)
{
    if (m_hold || to == m_to)
        return;
    m_to = to;
    Q_EMIT toChanged();
    updateResults();
}

void VellixQuickSelection::setHold(bool hold)
{
    if (hold == m_hold)
        return;
    // Changes nothing in the selection itself; it only decides whether the setters accept the next
    // points.
    m_hold = hold;
    Q_EMIT holdChanged();
}

void VellixQuickSelection::updateResults()
{
    VellixDocument *core = coreDocument();
    // Without a document, or without a scale to turn item units into points,
    // nothing is selected.
    if (!core || !scaleUsable()) {
        updateContent(VellixSelection());
        setCharIndexes(-1, -1);
        return;
    }
    // The core works in page points: at scale 2 an item point of (200, 100) becomes (100, 50). The
    // points keep their item units, so a new scale makes the same points mean another place on the
    // page.
    const VellixSelection selection
            = core->getSelection(m_page, m_from / m_renderScale, m_to / m_renderScale);
    // Content only, as deriving the points from the selection would snap them to the edges of the
    // text in the middle of a drag.
    update(selection, true);
    // The points stay where the drag put them; the input method and the word
    // moves go on from what they selected.
    if (selection.isValid())
        setCharIndexes(selection.startIndex(), selection.endIndex());
    else
        setCharIndexes(-1, -1);
}

void VellixQuickSelection::setCharIndexes(int anchor, int cursor)
{
    // A drag within one character gives the same indexes again and again, and the input method
    // need not hear of those. The value -1 for both means that nothing is selected, which the word
    // moves check.
    if (anchor == m_anchorCharIndex && cursor == m_cursorCharIndex)
        return;
    m_anchorCharIndex = anchor;
    m_cursorCharIndex = cursor;
    updateInputMethod(Qt::ImAnchorPosition | Qt::ImCursorPosition);
}

void VellixQuickSelection::updateContent(const VellixSelection &selection)
{
    const QString text = selection.text();
    // Text and outlines are compared separately, as the same word found elsewhere on the page
    // changes only the outlines.
    if (text != m_text) {
        m_text = text;
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Only platforms with a selection clipboard, such as X11, take the text as soon as it is
        // selected; the ordinary clipboard waits for copyToClipboard().
        if (clipboard && clipboard->supportsSelection())
            selection.copyToClipboard(QClipboard::Selection);
        Q_EMIT textChanged();
    }
    // The outlines stay in page points; only the end points and line heights are scaled to item
    // units.
    const QList<QPolygonF> bounds = selection.bounds();
    if (bounds != m_geometry) {
        m_geometry = bounds;
        Q_EMIT selectedAreaChanged();
    }
}

// With contentOnly false the indexes are the source, and the points and line heights follow from
// them. The fields are written directly, because setFrom() and setTo() would obey the hold and
// select again from the points.
void VellixQuickSelection::update(const VellixSelection &selection, bool contentOnly)
{
    updateContent(selection);
    if (contentOnly)
        return;

    m_anchorCharIndex = selection.startIndex();
    m_cursorCharIndex = selection.endIndex();
    const QList<QPolygonF> bounds = selection.bounds();
    if (bounds.isEmpty()) {
        // Without outlines both ends meet in one corner, and the line heights keep their last
        // values.
        m_from = m_to = selection.boundingRectangle().topLeft() * m_renderScale;
        return;
    }

    Qt::InputMethodQueries changed;
    const QRectF first = bounds.constFirst().boundingRect();
    // The anchor is the top left of the first outline: a corner at (50, 20) with height 12 gives
    // (100, 40) and height 24 at scale 2.
    m_from = first.topLeft() * m_renderScale;
    const qreal anchorHeight = first.height() * m_renderScale;
    if (!qFuzzyCompare(m_anchorLineHeight, anchorHeight)) {
        m_anchorLineHeight = anchorHeight;
        changed |= Qt::ImAnchorRectangle;
    }
    const QRectF last = bounds.constLast().boundingRect();
    const qreal cursorHeight = last.height() * m_renderScale;
    if (!qFuzzyCompare(m_cursorLineHeight, cursorHeight)) {
        m_cursorLineHeight = cursorHeight;
        changed |= Qt::ImCursorRectangle;
    }
    // The cursor is the top right of the last outline, from where its rectangle reaches down by
    // the line height.
    m_to = QPointF(last.right(), last.top()) * m_renderScale;
    // Only changed heights are reported here; callers report the rectangles that they moved
    // themselves.
    if (changed)
        updateInputMethod(changed);
}

void VellixQuickSelection::clear()
{
    m_anchorCharIndex = -1;
    m_cursorCharIndex = -1;
    m_lastHitPoint = QPointF();
    m_from = QPointF();
    m_to = QPointF();
    m_anchorLineHeight = 0;
    m_cursorLineHeight = 0;
    m_text.clear();
    m_geometry.clear();
    // Signals follow once all fields are empty, so that a handler sees no half-cleared selection.
    // The hold is not asked, and the page, the scale and the cached page text stay.
    Q_EMIT fromChanged();
    Q_EMIT toChanged();
    Q_EMIT textChanged();
    Q_EMIT selectedAreaChanged();
    updateInputMethod(Qt::ImQueryInput);
}

void VellixQuickSelection::selectAll()
{
    VellixDocument *core = coreDocument();
    if (!core)
        return;
    const VellixSelection selection = core->getAllText(m_page);
    updateContent(selection);
    m_anchorCharIndex = selection.startIndex();
    m_cursorCharIndex = selection.endIndex();
    const QList<QPolygonF> bounds = selection.bounds();
    if (bounds.isEmpty()) {
        m_from = m_to = QPointF();
    } else {
        m_from = bounds.constFirst().boundingRect().topLeft() * m_renderScale;
        const QRectF last = bounds.constLast().boundingRect();
        // The cursor rectangle hangs down from this point, so its height is taken off the bottom
        // edge: a bottom at 700 and a height of 12 give 688.
        m_to = QPointF(last.right() * m_renderScale,
                       last.bottom() * m_renderScale - m_cursorLineHeight);
    }
    updateInputMethod(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void VellixQuickSelection::copyToClipboard() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_text, QClipboard::Clipboard);
}

QString VellixQuickSelection::pageText() const
{
    // Fetching a whole page's text is put off until the input method or a word move asks for it,
    // then reused until the page, the source or the document's status changes.
    if (m_pageTextStale) {
        if (VellixDocument *core = coreDocument()) {
            m_cachedPageText = core->getAllText(m_page).text();
            m_pageTextStale = false;
        } else {
            // The text stays marked as stale, so that a document set later is read.
            m_cachedPageText.clear();
        }
    }
    return m_cachedPageText;
}

// Both word moves first step over the white space next to the end they move:
// that is where the previous press left it.
void VellixQuickSelection::extendToNextWord()
{
    VellixDocument *core = coreDocument();
    if (!core || m_anchorCharIndex < 0 || m_cursorCharIndex < 0)
        return;
    const QString text = pageText();
    // The index is capped at the text's length, as the text may have become shorter since the
    // index was set.
    qsizetype position = qMin(qsizetype(m_cursorCharIndex), text.size());
    while (position < text.size() && text.at(position).isSpace())
        ++position;
    // In "one two three" with anchor 0 and cursor 3, the loop above steps to 4, the next break is
    // at 7, and "one two" is selected. After the last word there is no break, and the end of the
    // text serves.
    qsizetype end = text.indexOf(wordBreakPattern, position);
    if (end < 0)
        end = text.size();
    // The range must start at its lower end, even if the anchor lies behind the new end: anchor 10
    // and end 7 give start 7 and length 3.
    const int start = int(qMin(qsizetype(m_anchorCharIndex), end));
    const int length = int(qAbs(end - m_anchorCharIndex));
    update(core->getSelectionAtIndex(m_page, start, length), false);
    updateInputMethod(Qt::ImCursorRectangle);
}

void VellixQuickSelection::extendToPreviousWord()
{
    VellixDocument *core = coreDocument();
    if (!core || m_anchorCharIndex < 0 || m_cursorCharIndex < 0)
        return;
    const QString text = pageText();
    // Starts on the character before the anchor. An anchor of 0 gives -1, which skips the loop and
    // leaves the start at 0.
    qsizetype position = qMin(qsizetype(m_anchorCharIndex), text.size()) - 1;
    while (position >= 0 && text.at(position).isSpace())
        --position;
    qsizetype start = 0;
    // A negative start would search from the end of the text.
    if (position >= 0) {
        const qsizetype space = text.lastIndexOf(wordBreakPattern, position);
        // The word begins after the break: in "one two three" with anchor 8, the loop stops at 6,
        // the break before it is at 3, and the start becomes 4.
        start = space < 0 ? 0 : space + 1;
    }
    const int from = int(qMin(start, qsizetype(m_cursorCharIndex)));
    const int length = int(qAbs(m_cursorCharIndex - start));
    update(core->getSelectionAtIndex(m_page, from, length), false);
    updateInputMethod(Qt::ImAnchorRectangle);
}

void VellixQuickSelection::keyReleaseEvent(QKeyEvent *event)
{
    qCDebug(lcInputMethod) << "release" << event;
    // The item is read-only: moving by words extends the selection.
    if (event->matches(QKeySequence::MoveToPreviousWord)
        || event->matches(QKeySequence::SelectPreviousWord)) {
        extendToPreviousWord();
    } else if (event->matches(QKeySequence::SelectNextWord)
               || event->matches(QKeySequence::MoveToNextWord)) {
        extendToNextWord();
    } else if (event->matches(QKeySequence::Copy)) {
        copyToClipboard();
    }
}

void VellixQuickSelection::inputMethodEvent(QInputMethodEvent *event)
{
    const QList<QInputMethodEvent::Attribute> attributes = event->attributes();
    for (const QInputMethodEvent::Attribute &attribute : attributes) {
        switch (attribute.type) {
        case QInputMethodEvent::Selection: {
            VellixDocument *core = coreDocument();
            if (!core)
                return;
            // The start and length count characters of the page, as do the indexes that
            // inputMethodQuery() reports together with the page's text.
            const VellixSelection selection =
                    core->getSelectionAtIndex(m_page, attribute.start, attribute.length);
            update(selection, false);
            qCDebug(lcInputMethod) << "QInputMethodEvent::Selection: from" << attribute.start
                                   << "len" << attribute.length << "result:" << m_anchorCharIndex
                                   << "->" << m_cursorCharIndex << selection.boundingRectangle();
            updateInputMethod(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
            break;
        }
        case QInputMethodEvent::Cursor:
            // Logged only: a cursor moves through a Selection attribute or through a query with a
            // point.
            qCDebug(lcInputMethod) << "QInputMethodEvent::Cursor: moved to" << attribute.start
                                   << "len" << attribute.length;
            break;
        default:
            break;
        }
    }
}

QVariant VellixQuickSelection::inputMethodQuery(Qt::InputMethodQuery query, const QVariant &argument)
{
    // A cursor position query with a point is more than a question: it moves the cursor to the
    // character hit there, while the anchor and the selected text stay. Any other query ignores
    // the argument and gets the plain answer below.
    if (!argument.isNull()) {
        qCDebug(lcInputMethod) << "IM query" << query << "with arg" << argument;
        if (query == Qt::ImCursorPosition) {
            VellixDocument *core = coreDocument();
            if (!core)
                return QVariant();
            const QPointF point = argument.toPointF();
            // Without a scale no point of the item maps to the page.
            if (point != m_lastHitPoint && scaleUsable()) {
                // Remembered so that asking again about the same point does not repeat the hit
                // test; clear() forgets it.
                m_lastHitPoint = point;
                const QPointF pagePoint = point / m_renderScale;
                const VellixDocumentPrivate::TextHit hit =
                        VellixDocumentPrivate::get(core)->hitTest(m_page, pagePoint);
                qCDebug(lcInputMethod) << "ImCursorPosition hit testing in px" << m_lastHitPoint
                                       << "pt" << pagePoint << "got char index"
                                       << hit.characterIndex << "@" << hit.position << "pt,"
                                       << hit.position * m_renderScale << "px";
                // A point that hits no character leaves the cursor where it was, and the old index
                // is the answer.
                if (hit.characterIndex >= 0) {
                    m_cursorCharIndex = hit.characterIndex;
                    m_to = QPointF(hit.position.x() * m_renderScale,
                                   hit.position.y() * m_renderScale - m_cursorLineHeight);
                    m_cursorLineHeight = hit.height * m_renderScale;
                    // Before any selection the anchor has no height; it borrows the cursor's, so
                    // that its rectangle is not empty.
                    if (isZeroScale(m_anchorLineHeight))
                        m_anchorLineHeight = m_cursorLineHeight;
                }
            }
        }
    }
    return inputMethodQuery(query);
}

QVariant VellixQuickSelection::inputMethodQuery(Qt::InputMethodQuery query) const
{
    QVariant answer;
    switch (query) {
    case Qt::ImEnabled:
    case Qt::ImReadOnly:
        answer = true;
        break;
    case Qt::ImCursorRectangle:
        // One item unit wide, from the top of the line downwards.
        answer = QRectF(m_to, QSizeF(1, m_cursorLineHeight));
        break;
    case Qt::ImAnchorRectangle:
        answer = QRectF(m_from, QSizeF(1, m_anchorLineHeight));
        break;
    case Qt::ImFont: {
        QFont font = QGuiApplication::font();
        // A font may not have a size of 0: before anything is selected it keeps its own.
        if (m_cursorLineHeight > 0)
            font.setPointSizeF(m_cursorLineHeight);
        answer = font;
        break;
    }
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
        // Both positions are the same number, because the surrounding text is the whole page and
        // starts at character 0.
        answer = m_cursorCharIndex;
        break;
    case Qt::ImAnchorPosition:
        answer = m_anchorCharIndex;
        break;
    case Qt::ImSurroundingText:
        answer = pageText();
        break;
    case Qt::ImCurrentSelection:
        answer = m_text;
        break;
    case Qt::ImTextBeforeCursor:
        // With "one two" and the cursor at 3, this gives "one", and the next case gives " two".
        answer = pageText().mid(0, m_cursorCharIndex);
        break;
    case Qt::ImTextAfterCursor:
        answer = pageText().mid(m_cursorCharIndex);
        break;
    case Qt::ImHints:
        answer = uint(Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
        break;
    case Qt::ImInputItemClipRectangle:
        answer = boundingRect();
        break;
    case Qt::ImQueryInput:
    case Qt::ImQueryAll:
        // These two are combinations of flags with no single value; each flag has to be asked for
        // by itself.
        qWarning("unexpected composite query");
        break;
    default:
        break;
    }
    qCDebug(lcInputMethod) << "IM query" << query << "returns" << answer;
    return answer;
}

#include "moc_vellixquickselection_p.cpp"
