// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef LINKNOTICES_H
#define LINKNOTICES_H

class QObject;

// The view does not open links to other files or programs; it only logs them
// ("not opening link ADDRESS ..." in its vellix.* category). From then on, each such
// message also calls the window's showLinkNotOpened(address), later, in its thread,
// so that the reader sees why nothing happened. The log goes on as before.
void forwardLinksNotOpened(QObject *window);

#endif // LINKNOTICES_H
