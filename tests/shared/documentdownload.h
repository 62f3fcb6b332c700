// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef DOCUMENTDOWNLOAD_H
#define DOCUMENTDOWNLOAD_H

#include "vellixdocument_p.h"

#include <vellixdocument.h>

// The bytes of the body a document loading from a network reply has taken in so
// far; a test waits for them to equal what its server sent before it looks at
// what the document made of them.
inline qint64 bytesReceived(VellixDocument &document)
{
    return VellixDocumentPrivate::get(&document)->sequentialBuffer.size();
}

#endif // DOCUMENTDOWNLOAD_H
