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

class VELLIX_CORE_EXPORT VellixPageNavigator : public QObject
{
    Q_OBJECT

    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QPointF currentLocation READ currentLocation NOTIFY currentLocationChanged)
    Q_PROPERTY(qreal currentZoom READ currentZoom NOTIFY currentZoomChanged)
    Q_PROPERTY(bool backAvailable READ backAvailable NOTIFY backAvailableChanged)
    Q_PROPERTY(bool forwardAvailable READ forwardAvailable NOTIFY forwardAvailableChanged)

public:
    explicit VellixPageNavigator(QObject *parent = nullptr);
    ~VellixPageNavigator() override;

    VellixLink currentLink() const;
    int currentPage() const;
    QPointF currentLocation() const;
    qreal currentZoom() const;

    bool backAvailable() const;
    bool forwardAvailable() const;

public Q_SLOTS:
    void clear();
    void jump(VellixLink destination);
    void jump(int page, const QPointF &location, qreal zoom = 0);
    void update(int page, const QPointF &location, qreal zoom);
    void forward();
    void back();

Q_SIGNALS:
    void currentPageChanged(int page);
    void currentLocationChanged(QPointF location);
    void currentZoomChanged(qreal zoom);
    void backAvailableChanged(bool available);
    void forwardAvailableChanged(bool available);
    void jumped(VellixLink current);

private:
    Q_DISABLE_COPY(VellixPageNavigator)
    Q_DECLARE_PRIVATE(VellixPageNavigator)

    QScopedPointer<VellixPageNavigatorPrivate> d_ptr;
};

#endif // VELLIXPAGENAVIGATOR_H
