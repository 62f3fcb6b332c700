// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKCARRIERFILE_P_H
#define VELLIXQUICKCARRIERFILE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"

#include <vellixfile.h>

#include <QtCore/qlist.h>

QT_BEGIN_NAMESPACE
class QQmlEngine;
QT_END_NAMESPACE

// The carrier file that page images hand to the framework's pixmap loader.
//
// The loader's reader thread (one per QML engine) keeps a plain pointer to the
// device of every job it has queued, and uses it when the job runs; a carrier
// deleted on the GUI thread in the meantime would be used after it was freed.
// So a carrier starts without a thread and moves to the first thread that opens
// it (the reader), and retire() deletes it through that thread's event loop,
// which runs only between jobs, after the jobs queued before it.
//
// A retired carrier that no reader has opened is deleted at once when no job
// was ever queued on it; otherwise through the event loop of the reader of the
// engine its jobs were queued with, as soon as that reader has been seen (it
// opens some carrier), so that a job still queued runs first. Only one whose
// jobs went to several engines, or to an engine whose reader never opened any
// carrier, waits until the library is unloaded.
class VELLIX_QUICK_EXPORT VellixQuickCarrierFile : public VellixFile
{
    Q_OBJECT

public:
    // Call on the thread that makes the carrier (the document's thread).
    static VellixQuickCarrierFile *create(VellixDocument *document);
    // Instead of deleting; call on the thread that made the carrier.
    static void retire(VellixQuickCarrierFile *carrier);

    ~VellixQuickCarrierFile() override;

    // Whoever queues a job of the pixmap loader on the carrier says so, with the
    // engine it was queued with, before the carrier may be retired.
    void noteQueuedRead(const QQmlEngine *engine);

    using VellixFile::open;
    bool open(OpenMode mode) override;

private:
    explicit VellixQuickCarrierFile(VellixDocument *document);

    friend struct CarrierRegistry;
    // Guarded by the registry's mutex.
    QList<const QQmlEngine *> m_engines;
    bool m_opened = false;
    bool m_retired = false;
    bool m_deletionScheduled = false;
};

#endif // VELLIXQUICKCARRIERFILE_P_H
