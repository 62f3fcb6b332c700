// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixengine_p.h"
#include "vellixdocument_p.h"
#include "vellixtesthooks_p.h"
#include "pdfiumengine_p.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qset.h>

// Counts live documents to start and stop PDFium, and keeps the set of serials that shows which
// documents still exist. Acquire, release, register and unregister take the engine lock
// themselves; the alive check relies on its caller's lock, so its answer holds until that lock is
// released.
Q_GLOBAL_STATIC(EngineMutex, vellixEngineMutex)

EngineMutex *engineMutex()
{
    return vellixEngineMutex();
}

// Read and written only under engineMutex.
static qint32 liveDocumentCount = 0;
static quint64 lastDocumentSerial = 0;
Q_GLOBAL_STATIC(QSet<quint64>, liveDocumentSerials)

void vellixEngineAcquire()
{
    EngineLocker lock;
    if (liveDocumentCount == 0) {
        QElapsedTimer timer;
        timer.start();
        FPDF_InitLibrary();
        if (VellixTestHooks::isRecording())
            ++vellixTestHooks().engineStarts;
        qCDebug(qLcDoc) << "FPDF_InitLibrary took" << timer.elapsed() << "ms";
    }
    ++liveDocumentCount;
}

void vellixEngineRelease()
{
    EngineLocker lock;
    // Compares the count from before the decrement: 2 to 1 leaves the engine running, 1 to 0
    // destroys it.
    if (liveDocumentCount-- == 1) {
        qCDebug(qLcDoc) << "FPDF_DestroyLibrary";
        FPDF_DestroyLibrary();
        if (VellixTestHooks::isRecording())
            ++vellixTestHooks().engineStops;
    }
}

quint64 vellixRegisterDocument()
{
    EngineLocker lock;
    // Incremented before use, so the first serial is 1.
    const quint64 serial = ++lastDocumentSerial;
    // At process exit the set may already be destroyed; the serial is then returned without being
    // registered.
    if (!liveDocumentSerials.isDestroyed())
        liveDocumentSerials->insert(serial);
    return serial;
}

void vellixUnregisterDocument(quint64 serial)
{
    EngineLocker lock;
    if (!liveDocumentSerials.isDestroyed())
        liveDocumentSerials->remove(serial);
}

bool vellixDocumentAlive(const EngineLocker &lock, quint64 serial)
{
    Q_UNUSED(lock);
    return serial != 0 && !liveDocumentSerials.isDestroyed()
        && liveDocumentSerials->contains(serial);
}
