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
#include "vellixquickdocumentholder_p.h"

#include <QtQuick/private/qquickimage_p_p.h>

#include <optional>

class VellixQuickPageImagePrivate : public QQuickImagePrivate
{
    Q_DECLARE_PUBLIC(VellixQuickPageImage)

public:
    // Made with the item, which it needs.
    std::optional<VellixQuickDocumentHolder> document;
};

#endif // VELLIXQUICKPAGEIMAGE_P_P_H
