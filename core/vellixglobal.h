// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXGLOBAL_H
#define VELLIXGLOBAL_H

#include "vellixversion.h"

#include <QtCore/qglobal.h>

#if defined(VELLIX_BUILD_CORE_LIB)
// Set only while the core library itself is being built, so its classes are exported there and
// imported by code that uses it.
#  define VELLIX_CORE_EXPORT Q_DECL_EXPORT
#else
#  define VELLIX_CORE_EXPORT Q_DECL_IMPORT
#endif

class VellixDocument;
class VellixDocumentPrivate;
class VellixSelection;
class VellixDocumentRenderOptions;
class VellixFile;

#endif // VELLIXGLOBAL_H
