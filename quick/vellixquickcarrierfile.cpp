// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixquickcarrierfile_p.h"

#include <vellixengine_p.h>

#include <QtCore/qhash.h>
#include <QtCore/qmutex.h>
#include <QtCore/qset.h>
#include <QtCore/qthread.h>

#include <utility>

// Retired carriers not yet deleted, and the reader threads seen so far, each by
// an object that lives there.
struct CarrierRegistry
{
    QMutex mutex;
    QSet<VellixQuickCarrierFile *> retired;
    QHash<const QQmlEngine *, QObject *> readers;

    ~CarrierRegistry()
    {
        // What is left at unload: a reader thread may still be retiring or
        // deleting a carrier at exit.
        QSet<VellixQuickCarrierFile *> left;
        {
            QMutexLocker locker(&mutex);
            left = std::exchange(retired, {});
        }
        for (VellixQuickCarrierFile *carrier : std::as_const(left))
            delete carrier;
    }

    // The one engine whose reader alone can still reach the carrier, if any.
    static const QQmlEngine *soleEngine(const VellixQuickCarrierFile *carrier)
    {
        return carrier->m_engines.size() == 1 ? carrier->m_engines.constFirst() : nullptr;
    }

    // Has the reader of the engine delete the carrier from its event loop, after
    // the jobs queued before. Called with the mutex held.
    void scheduleDeletion(VellixQuickCarrierFile *carrier, QObject *reader)
    {
        carrier->m_deletionScheduled = true;
        QMetaObject::invokeMethod(reader, [this, carrier] { deleteRetired({ carrier }); },
                                  Qt::QueuedConnection);
    }

    // Deletes those of the carriers still waiting here.
    void deleteRetired(const QList<VellixQuickCarrierFile *> &carriers)
    {
        QList<VellixQuickCarrierFile *> gone;
        {
            QMutexLocker locker(&mutex);
            for (VellixQuickCarrierFile *carrier : carriers) {
                if (retired.remove(carrier))
                    gone.append(carrier);
            }
        }
        qDeleteAll(gone);
    }

    // On a reader thread, once, when it opens its first carrier. The thread ends
    // with its engine: then no job can reach the carriers left for that engine.
    QObject *readerHere()
    {
        static thread_local QObject *here = nullptr;
        if (here)
            return here;
        here = new QObject;
        QObject::connect(QThread::currentThread(), &QThread::finished, here, [this] {
            QObject *reader = std::exchange(here, nullptr);
            QList<VellixQuickCarrierFile *> unreachable;
            {
                QMutexLocker locker(&mutex);
                for (auto it = readers.begin(); it != readers.end();) {
                    if (it.value() != reader) {
                        ++it;
                        continue;
                    }
                    // Those opened here without a deletion of their own are
                    // deleted with the thread's other deferred deletions.
                    for (VellixQuickCarrierFile *carrier : std::as_const(retired)) {
                        if ((!carrier->m_opened || carrier->m_deletionScheduled)
                            && soleEngine(carrier) == it.key()) {
                            unreachable.append(carrier);
                        }
                    }
                    it = readers.erase(it);
                }
            }
            deleteRetired(unreachable);
            reader->deleteLater();
        }, Qt::DirectConnection);
        return here;
    }
};

namespace {

CarrierRegistry &registry()
{
    static CarrierRegistry carriers;
    return carriers;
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

void VellixQuickCarrierFile::noteQueuedRead(const QQmlEngine *engine)
{
    CarrierRegistry &carriers = registry();
    QMutexLocker locker(&carriers.mutex);
    if (!m_engines.contains(engine))
        m_engines.append(engine);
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
    CarrierRegistry &carriers = registry();
    QMutexLocker locker(&carriers.mutex);
    carrier->m_retired = true;
    if (carrier->m_opened) {
        carriers.retired.insert(carrier);
        // Runs on the thread that opened the carrier, between its jobs.
        carrier->deleteLater();
        return;
    }
    if (carrier->m_engines.isEmpty()) {
        // No job was ever queued on it: nothing can reach it.
        locker.unlock();
        delete carrier;
        return;
    }
    carriers.retired.insert(carrier);
    const QQmlEngine *engine = CarrierRegistry::soleEngine(carrier);
    if (QObject *reader = engine ? carriers.readers.value(engine) : nullptr)
        carriers.scheduleDeletion(carrier, reader);
}

VellixQuickCarrierFile::~VellixQuickCarrierFile()
{
    CarrierRegistry &carriers = registry();
    QMutexLocker locker(&carriers.mutex);
    carriers.retired.remove(this);
}

// Runs on the thread that reads the carrier, before anything else uses it there.
bool VellixQuickCarrierFile::open(OpenMode mode)
{
    if (!thread()) {
        moveToThread(QThread::currentThread());
        CarrierRegistry &carriers = registry();
        QObject *reader = carriers.readerHere();
        QMutexLocker locker(&carriers.mutex);
        m_opened = true;
        if (m_retired && !m_deletionScheduled)
            deleteLater();
        // This thread reads for the engine of the carrier's jobs; carriers retired
        // before it was known go now, after the jobs queued on them.
        if (const QQmlEngine *engine = CarrierRegistry::soleEngine(this)) {
            if (carriers.readers.value(engine) != reader) {
                carriers.readers.insert(engine, reader);
                for (VellixQuickCarrierFile *carrier : std::as_const(carriers.retired)) {
                    if (!carrier->m_opened && !carrier->m_deletionScheduled
                        && CarrierRegistry::soleEngine(carrier) == engine) {
                        carriers.scheduleDeletion(carrier, reader);
                    }
                }
            }
        }
    }
    return VellixFile::open(mode);
}

#include "moc_vellixquickcarrierfile_p.cpp"
