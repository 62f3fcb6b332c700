// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef VELLIXQUICKPAGENAVIGATOR_P_H
#define VELLIXQUICKPAGENAVIGATOR_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"

#include <vellixpagenavigator.h>

#include <QtCore/qobject.h>
#include <QtQml/qqml.h>

// The history lives in the extension object the engine makes for every instance.
class VELLIX_QUICK_EXPORT VellixQuickPageNavigator : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PdfPageNavigator)
    QML_EXTENDED(VellixPageNavigator)
    QML_ADDED_IN_VERSION(5, 15)

public:
    explicit VellixQuickPageNavigator(QObject *parent = nullptr);
    ~VellixQuickPageNavigator() override;

    // For native code that needs the history; null for an instance the QML
    // engine did not make.
    VellixPageNavigator *navStack() const;
};

#endif // VELLIXQUICKPAGENAVIGATOR_P_H
