// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXWIDGETSGLOBAL_H
#define VELLIXWIDGETSGLOBAL_H

#include "vellixversion.h"

#include <QtCore/qglobal.h>

#if defined(VELLIX_BUILD_WIDGETS_LIB)
#  define VELLIX_WIDGETS_EXPORT Q_DECL_EXPORT
#else
#  define VELLIX_WIDGETS_EXPORT Q_DECL_IMPORT
#endif

class VellixView;
class VellixPageSelector;

#endif // VELLIXWIDGETSGLOBAL_H
