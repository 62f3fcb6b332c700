// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKPAGEIMAGE_P_P_H
#define VELLIXQUICKPAGEIMAGE_P_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library.
//

#include "vellixquickpageimage_p.h"

#include <QtCore/qpointer.h>
#include <QtQuick/private/qquickimage_p_p.h>

class VellixQuickPageImagePrivate : public QQuickImagePrivate
{
    Q_DECLARE_PUBLIC(VellixQuickPageImage)

public:
    QPointer<VellixQuickDocument> document;
    QMetaObject::Connection statusConnection;
    QMetaObject::Connection destroyedConnection;
};

#endif // VELLIXQUICKPAGEIMAGE_P_P_H
