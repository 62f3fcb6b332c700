// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXSELECTION_H
#define VELLIXSELECTION_H

#include "vellixglobal.h"

#include <QtCore/qlist.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qrect.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtGui/qclipboard.h>
#include <QtGui/qpolygon.h>

class VellixSelectionPrivate;

/*!
    \class VellixSelection
    \brief Text of a page and where it lies: made by VellixDocument's selection functions.

    An implicitly shared value; copies are cheap and it may be passed between threads. It does not
    refer to its document after it was made. Coordinates are in points from the page's top-left
    corner.
*/
class VELLIX_CORE_EXPORT VellixSelection
{
    Q_GADGET
    /*!
        \property VellixSelection::valid
        \brief Whether the selection covers any text; see isValid().
    */
    Q_PROPERTY(bool valid READ isValid)
    /*!
        \property VellixSelection::bounds
        \brief One polygon per text rectangle; see bounds().
    */
    Q_PROPERTY(QList<QPolygonF> bounds READ bounds)
    /*!
        \property VellixSelection::boundingRectangle
        \brief The rectangle around every polygon; see boundingRectangle().
    */
    Q_PROPERTY(QRectF boundingRectangle READ boundingRectangle)
    /*!
        \property VellixSelection::text
        \brief The selected text.
    */
    Q_PROPERTY(QString text READ text)
    /*!
        \property VellixSelection::startIndex
        \brief The index of the first selected character on the page.
    */
    Q_PROPERTY(int startIndex READ startIndex)
    /*!
        \property VellixSelection::endIndex
        \brief The index one past the last selected character.
    */
    Q_PROPERTY(int endIndex READ endIndex)

public:
    /*!
        Constructs an invalid, empty selection.
    */
    VellixSelection();
    /*!
        Destroys the selection.
    */
    ~VellixSelection();
    /*!
        Constructs a copy of \a other; the two share their data.
    */
    VellixSelection(const VellixSelection &other);
    /*!
        Makes this selection a copy of \a other and returns it.
    */
    VellixSelection &operator=(const VellixSelection &other);
    /*!
        Moves \a other into a new selection; \a other answers as an empty one afterwards.
    */
    VellixSelection(VellixSelection &&other) noexcept;
    /*!
        Swaps \a other into this selection and returns it.
    */
    VellixSelection &operator=(VellixSelection &&other) noexcept
    {
        d.swap(other.d);
        return *this;
    }

    /*!
        Returns whether the selection covers text: false for an empty selection and for the caret
        that VellixDocument::getSelectionAtIndex() returns for zero characters.
    */
    bool isValid() const;
    /*!
        Returns one polygon per rectangle of the text, as the engine groups characters; empty for an
        invalid selection.
    */
    QList<QPolygonF> bounds() const;
    /*!
        Returns the selected text; empty for an invalid selection.
    */
    QString text() const;
    /*!
        Returns the rectangle around bounds(). For the caret of a zero-length selection it has its
        position and the size (-1, -1); for an invalid selection it is null.
    */
    QRectF boundingRectangle() const;
    /*!
        Returns the index of the first selected character on the page, 0 for an invalid selection.
    */
    int startIndex() const;
    /*!
        Returns the index one past the last selected character, 0 for an invalid selection.
    */
    int endIndex() const;

    /*!
        Puts text() on the clipboard of \a mode. Needs a QGuiApplication and its thread; does
        nothing without a clipboard.
    */
    Q_INVOKABLE void copyToClipboard(QClipboard::Mode mode = QClipboard::Clipboard) const;

private:
    VellixSelection(const QString &text, const QList<QPolygonF> &bounds, QRectF boundingRect,
                    int startIndex, int endIndex);
    explicit VellixSelection(VellixSelectionPrivate *d);

    QExplicitlySharedDataPointer<VellixSelectionPrivate> d;

    friend class VellixDocument;
    friend class VellixDocumentPrivate;
};

Q_DECLARE_METATYPE(VellixSelection)

#endif // VELLIXSELECTION_H
