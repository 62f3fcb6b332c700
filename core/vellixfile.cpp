// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixfile.h"
#include "vellixdocument.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"

VellixFile::VellixFile(VellixDocument *document)
    : QFile(document ? document->fileName() : QString())
{
    // Readers on other threads take both under the engine lock, so they see them
    // whatever queue handed them the file.
    EngineLocker lock;
    m_document = document;
    m_documentSerial = document ? VellixDocumentPrivate::get(document)->serial : 0;
}

VellixDocument *vellixCarrierDocument(const EngineLocker &lock, const VellixFile *carrier)
{
    if (!carrier || !vellixDocumentAlive(lock, carrier->m_documentSerial))
        return nullptr;
    return carrier->m_document;
}

void vellixDetachCarrier(const EngineLocker &lock, VellixFile *carrier)
{
    Q_UNUSED(lock);
    if (carrier)
        carrier->m_documentSerial = 0;
}

#include "moc_vellixfile.cpp"
