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

class VELLIX_CORE_EXPORT VellixLink
{
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid)
    Q_PROPERTY(int page READ page)
    Q_PROPERTY(QPointF location READ location)
    Q_PROPERTY(qreal zoom READ zoom)
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString contextBefore READ contextBefore)
    Q_PROPERTY(QString contextAfter READ contextAfter)
    Q_PROPERTY(QList<QRectF> rectangles READ rectangles)

public:
    VellixLink();
    VellixLink(const VellixLink &other) noexcept;
    VellixLink(VellixLink &&other) noexcept;
    VellixLink &operator=(const VellixLink &other) noexcept;
    ~VellixLink();

    bool isValid() const;
    int page() const;
    QPointF location() const;
    qreal zoom() const;
    QUrl url() const;
    QString contextBefore() const;
    QString contextAfter() const;
    QList<QRectF> rectangles() const;

    Q_INVOKABLE QString toString() const;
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
VELLIX_CORE_EXPORT QDebug operator<<(QDebug dbg, const VellixLink &link);
#endif

#endif // VELLIXLINK_H
