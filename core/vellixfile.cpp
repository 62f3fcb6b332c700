// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixfile.h"
#include "vellixdocument.h"

VellixFile::VellixFile(VellixDocument *document)
    : QFile(document ? document->fileName() : QString()), m_document(document)
{
}

#include "moc_vellixfile.cpp"
