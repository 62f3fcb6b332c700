// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixquickcarrierfile_p.h"

#include <vellixengine_p.h>

#include <QtCore/qmutex.h>
#include <QtCore/qset.h>
#include <QtCore/qthread.h>

#include <utility>

namespace {

// Retired carriers not yet deleted; what is left at unload was never opened.
struct RetiredCarriers
{
    QMutex mutex;
    QSet<VellixQuickCarrierFile *> carriers;

    ~RetiredCarriers()
    {
        // A reader thread may still be retiring or deleting a carrier at exit.
        QSet<VellixQuickCarrierFile *> left;
        {
            QMutexLocker locker(&mutex);
            left = std::exchange(carriers, {});
        }
        for (VellixQuickCarrierFile *carrier : left)
            delete carrier;
    }
};

RetiredCarriers &retiredCarriers()
{
    static RetiredCarriers retired;
    return retired;
}

} // namespace

VellixQuickCarrierFile::VellixQuickCarrierFile(VellixDocument *document)
    : VellixFile(document)
{
}

VellixQuickCarrierFile *VellixQuickCarrierFile::create(VellixDocument *document)
{
    auto *carrier = new VellixQuickCarrierFile(document);
    carrier->moveToThread(nullptr);
    return carrier;
}

void VellixQuickCarrierFile::retire(VellixQuickCarrierFile *carrier)
{
    if (!carrier)
        return;
    {
        // Its document goes on to another file or away; reads still queued on the
        // carrier find nothing, instead of that file's pages under this one's URL.
        EngineLocker lock;
        vellixDetachCarrier(lock, carrier);
    }
    RetiredCarriers &retired = retiredCarriers();
    {
        QMutexLocker locker(&retired.mutex);
        retired.carriers.insert(carrier);
    }
    // Runs on the thread that opened the carrier, between its jobs.
    carrier->deleteLater();
}

VellixQuickCarrierFile::~VellixQuickCarrierFile()
{
    RetiredCarriers &retired = retiredCarriers();
    QMutexLocker locker(&retired.mutex);
    retired.carriers.remove(this);
}

// Runs on the thread that reads the carrier, before anything else uses it there.
bool VellixQuickCarrierFile::open(OpenMode mode)
{
    if (!thread())
        moveToThread(QThread::currentThread());
    return VellixFile::open(mode);
}

#include "moc_vellixquickcarrierfile_p.cpp"
