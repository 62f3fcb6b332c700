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

class VELLIX_CORE_EXPORT VellixSelection
{
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid)
    Q_PROPERTY(QList<QPolygonF> bounds READ bounds)
    Q_PROPERTY(QRectF boundingRectangle READ boundingRectangle)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(int startIndex READ startIndex)
    Q_PROPERTY(int endIndex READ endIndex)

public:
    // An invalid, empty selection.
    VellixSelection();
    ~VellixSelection();
    VellixSelection(const VellixSelection &other);
    VellixSelection &operator=(const VellixSelection &other);
    VellixSelection(VellixSelection &&other) noexcept;
    VellixSelection &operator=(VellixSelection &&other) noexcept
    {
        d.swap(other.d);
        return *this;
    }

    bool isValid() const;
    QList<QPolygonF> bounds() const;
    QString text() const;
    QRectF boundingRectangle() const;
    int startIndex() const;
    int endIndex() const;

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
