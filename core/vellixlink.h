// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXLINK_H
#define VELLIXLINK_H

#include "vellixglobal.h"

#include <QtCore/qlist.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qpoint.h>
#include <QtCore/qrect.h>
#include <QtCore/qshareddata.h>
#include <QtCore/qstring.h>
#include <QtCore/qurl.h>
#include <QtGui/qclipboard.h>

QT_BEGIN_NAMESPACE
class QDebug;
QT_END_NAMESPACE

class VellixLinkPrivate;

/*!
    \class VellixLink
    \brief A place in a document (a page, a location and a zoom) or a web address.

    Links come from VellixLinkModel, VellixSearchModel and VellixPageNavigator. An implicitly shared
    value that never changes once made; copies are cheap and may be passed between threads.
    Locations and rectangles are in points from the page's top-left corner.
*/
class VELLIX_CORE_EXPORT VellixLink
{
    Q_GADGET
    /*!
        \property VellixLink::valid
        \brief Whether the link leads to a page; see isValid().
    */
    Q_PROPERTY(bool valid READ isValid)
    /*!
        \property VellixLink::page
        \brief The page index the link leads to; -1 for none.
    */
    Q_PROPERTY(int page READ page)
    /*!
        \property VellixLink::location
        \brief Where on the page the link leads, in points.
    */
    Q_PROPERTY(QPointF location READ location)
    /*!
        \property VellixLink::zoom
        \brief The zoom the link asks for; 0 keeps the current one.
    */
    Q_PROPERTY(qreal zoom READ zoom)
    /*!
        \property VellixLink::url
        \brief The web address the link leads to; empty for links within the document.
    */
    Q_PROPERTY(QUrl url READ url)
    /*!
        \property VellixLink::contextBefore
        \brief For a search result, the text just before it.
    */
    Q_PROPERTY(QString contextBefore READ contextBefore)
    /*!
        \property VellixLink::contextAfter
        \brief For a search result, the text just after it.
    */
    Q_PROPERTY(QString contextAfter READ contextAfter)
    /*!
        \property VellixLink::rectangles
        \brief Where the link or result lies on its page, in points.
    */
    Q_PROPERTY(QList<QRectF> rectangles READ rectangles)

public:
    /*!
        Constructs an invalid link: page -1, no location, no address.
    */
    VellixLink();
    /*!
        Constructs a copy of \a other; the two share their data.
    */
    VellixLink(const VellixLink &other) noexcept;
    /*!
        Moves \a other into a new link; \a other then answers as an invalid link.
    */
    VellixLink(VellixLink &&other) noexcept;
    /*!
        Makes this link a copy of \a other and returns it.
    */
    VellixLink &operator=(const VellixLink &other) noexcept;
    /*!
        Destroys the link.
    */
    ~VellixLink();

    /*!
        Returns whether the link leads to a page of the document (page() is not negative). A link
        that only has a url() is not valid.
    */
    bool isValid() const;
    /*!
        Returns the page index the link leads to, or -1.
    */
    int page() const;
    /*!
        Returns where on the page the link leads, in points from the top-left corner; (0, 0) when
        the destination names no place.
    */
    QPointF location() const;
    /*!
        Returns the zoom the link asks for, 0 when it asks for none (keep the current one). An
        invalid link answers 1.
    */
    qreal zoom() const;
    /*!
        Returns the web address the link leads to, or an empty URL.
    */
    QUrl url() const;
    /*!
        Returns, for a search result, up to 64 characters of text before it on its page, line breaks
        shown as the return symbol; empty for other links.
    */
    QString contextBefore() const;
    /*!
        Returns, for a search result, up to 64 characters of text after it; empty for other links.
    */
    QString contextAfter() const;
    /*!
        Returns the rectangles the link or result covers on its page, in points; empty when it has
        none.
    */
    QList<QRectF> rectangles() const;

    /*!
        Returns a readable description: "Page N location X, Y zoom Z" with N counted from 1 for a
        link within the document, else the URL.
    */
    Q_INVOKABLE QString toString() const;
    /*!
        Puts toString() on the clipboard of \a mode. Needs a QGuiApplication and its thread; does
        nothing without a clipboard.
    */
    Q_INVOKABLE void copyToClipboard(QClipboard::Mode mode = QClipboard::Clipboard) const;

private:
    // Only the classes that build links use these; a link never changes after it left them.
    explicit VellixLink(VellixLinkPrivate *d);
    VellixLink(int page, QList<QRectF> &&rectangles, QString &&contextBefore, QString &&contextAfter);

    QExplicitlySharedDataPointer<VellixLinkPrivate> d;

    friend class VellixLinkModel;
    friend class VellixLinkModelPrivate;
    friend class VellixPageNavigator;
    friend class VellixPageNavigatorPrivate;
    friend class VellixSearchModel;
    friend class VellixSearchModelPrivate;
    friend class tst_VellixLink;
    friend class tst_VellixPageNavigator;
};

Q_DECLARE_METATYPE(VellixLink)

#ifndef QT_NO_DEBUG_STREAM
/*!
    \relates VellixLink
    Writes \a link's page, location, zoom, context and rectangles to \a dbg and returns it.
*/
VELLIX_CORE_EXPORT QDebug operator<<(QDebug dbg, const VellixLink &link);
#endif

#endif // VELLIXLINK_H
