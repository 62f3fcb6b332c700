// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKGLOBAL_P_H
#define VELLIXQUICKGLOBAL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library,
// its plug-in and its tests.
//

#include <QtCore/qglobal.h>

#if defined(VELLIX_BUILD_QUICK_LIB)
#  define VELLIX_QUICK_EXPORT Q_DECL_EXPORT
#else
#  define VELLIX_QUICK_EXPORT Q_DECL_IMPORT
#endif

#endif // VELLIXQUICKGLOBAL_P_H
