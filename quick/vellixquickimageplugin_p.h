// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKIMAGEPLUGIN_P_H
#define VELLIXQUICKIMAGEPLUGIN_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include <QtCore/qstring.h>

// Page images are read by the image-format plug-in. An install outside Qt's own prefix puts
// it where Qt does not look; the library adds that folder, found relative to the library's
// own file, to the application's library paths when it is loaded.
namespace VellixQuickImagePlugin {

// True when Qt's image reading knows the "pdf" format. Call on the GUI thread.
bool isAvailable();
// The page image's error when it is not.
QString missingMessage();

} // namespace VellixQuickImagePlugin

#endif // VELLIXQUICKIMAGEPLUGIN_P_H
