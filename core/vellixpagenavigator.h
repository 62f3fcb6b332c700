// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGENAVIGATOR_H
#define VELLIXPAGENAVIGATOR_H

#include "vellixglobal.h"
#include "vellixlink.h"

#include <QtCore/qobject.h>
#include <QtCore/qpoint.h>
#include <QtCore/qscopedpointer.h>

class VellixPageNavigatorPrivate;

/*!
    \class VellixPageNavigator
    \brief A back and forward history of places in a document: a page, a location and a zoom.

    It starts (and clear() returns it) with one place: page 0, location (0, 0), zoom 1. A jump adds
    a place after the current one and drops the places forward of it; back() and forward() move
    through them. Views follow the current place through the signals. It refers to no document. Use
    it on the thread it lives in.
*/
class VELLIX_CORE_EXPORT VellixPageNavigator : public QObject
{
    Q_OBJECT

    /*!
        \property VellixPageNavigator::currentPage
        \brief The page index of the current place.
    */
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    /*!
        \property VellixPageNavigator::currentLocation
        \brief The location of the current place, in points from the page's top-left corner.
    */
    Q_PROPERTY(QPointF currentLocation READ currentLocation NOTIFY currentLocationChanged)
    /*!
        \property VellixPageNavigator::currentZoom
        \brief The zoom of the current place.
    */
    Q_PROPERTY(qreal currentZoom READ currentZoom NOTIFY currentZoomChanged)
    /*!
        \property VellixPageNavigator::backAvailable
        \brief Whether back() has a place to go to.
    */
    Q_PROPERTY(bool backAvailable READ backAvailable NOTIFY backAvailableChanged)
    /*!
        \property VellixPageNavigator::forwardAvailable
        \brief Whether forward() has a place to go to.
    */
    Q_PROPERTY(bool forwardAvailable READ forwardAvailable NOTIFY forwardAvailableChanged)

public:
    /*!
        Constructs a navigator at page 0 with the given \a parent.
    */
    explicit VellixPageNavigator(QObject *parent = nullptr);
    /*!
        Destroys the navigator.
    */
    ~VellixPageNavigator() override;

    /*!
        Returns the current place as a link. The link keeps its values when update() later changes
        the place.
    */
    VellixLink currentLink() const;
    /*!
        Returns the page index of the current place.
    */
    int currentPage() const;
    /*!
        Returns the location of the current place.
    */
    QPointF currentLocation() const;
    /*!
        Returns the zoom of the current place.
    */
    qreal currentZoom() const;

    /*!
        Returns whether there is a place before the current one.
    */
    bool backAvailable() const;
    /*!
        Returns whether there is a place after the current one.
    */
    bool forwardAvailable() const;

public Q_SLOTS:
    /*!
        Forgets every place and starts again at page 0, location (0, 0), zoom 1. Emits the change
        signals of what this changes, but not jumped().
    */
    void clear();
    /*!
        Goes to \a destination's page, location and zoom as a new place; emits the change signals
        and jumped(). The history keeps a copy of its own.
    */
    void jump(VellixLink destination);
    /*!
        Goes to \a page and \a location as a new place; a \a zoom of 0 keeps the current zoom. Does
        nothing when that is the current place already.
    */
    void jump(int page, const QPointF &location, qreal zoom = 0);
    /*!
        Changes the current place to \a page, \a location and \a zoom without adding one, as a view
        does while it scrolls; emits the change signals but not jumped().
    */
    void update(int page, const QPointF &location, qreal zoom);
    /*!
        Moves to the next place, if there is one; emits jumped() and the change signals.
    */
    void forward();
    /*!
        Moves to the previous place, if there is one; emits jumped() and the change signals.
    */
    void back();

Q_SIGNALS:
    /*!
        Emitted with the new \a page of the current place. back() and forward() emit it also when
        the page stays the same.
    */
    void currentPageChanged(int page);
    /*!
        Emitted with the new \a location of the current place.
    */
    void currentLocationChanged(QPointF location);
    /*!
        Emitted with the new \a zoom of the current place.
    */
    void currentZoomChanged(qreal zoom);
    /*!
        Emitted when backAvailable() becomes \a available.
    */
    void backAvailableChanged(bool available);
    /*!
        Emitted when forwardAvailable() becomes \a available.
    */
    void forwardAvailableChanged(bool available);
    /*!
        Emitted with the \a current place after a jump, back() or forward().
    */
    void jumped(VellixLink current);

private:
    Q_DISABLE_COPY(VellixPageNavigator)
    Q_DECLARE_PRIVATE(VellixPageNavigator)

    QScopedPointer<VellixPageNavigatorPrivate> d_ptr;
};

#endif // VELLIXPAGENAVIGATOR_H
