// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXENGINE_P_H
#define VELLIXENGINE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixglobal.h"
#include "vellixtesthooks_p.h"

#include <QtCore/qmutex.h>

#if defined(__SANITIZE_THREAD__)
#  define VELLIX_TSAN 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define VELLIX_TSAN 1
#  endif
#endif

#ifdef VELLIX_TSAN
extern "C" {
void __tsan_mutex_create(void *addr, unsigned flags);
void __tsan_mutex_pre_lock(void *addr, unsigned flags);
void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion);
int __tsan_mutex_pre_unlock(void *addr, unsigned flags);
void __tsan_mutex_post_unlock(void *addr, unsigned flags);
}
#endif

// The engine is not thread-safe and keeps process-wide state, so every engine
// call of every thread goes through this one recursive lock.
//
// QRecursiveMutex locks out of line in QtCore, which a thread sanitizer does
// not see; under one, the lock and unlock are announced to it here.
class EngineMutex
{
    Q_DISABLE_COPY_MOVE(EngineMutex)
public:
    EngineMutex()
    {
#ifdef VELLIX_TSAN
        __tsan_mutex_create(this, 0);
#endif
    }

    void lock()
    {
#ifdef VELLIX_TSAN
        __tsan_mutex_pre_lock(this, 0);
#endif
        if (Q_LIKELY(!VellixTestHooks::isRecording())) {
            m_mutex.lock();
        } else if (!m_mutex.tryLock()) {
            // Tests wait on this to know that a thread has reached the lock.
            VellixTestHooks &hooks = vellixTestHooks();
            ++hooks.engineLockWaiters;
            m_mutex.lock();
            --hooks.engineLockWaiters;
        }
#ifdef VELLIX_TSAN
        __tsan_mutex_post_lock(this, 0, 0);
#endif
    }

    void unlock()
    {
#ifdef VELLIX_TSAN
        __tsan_mutex_pre_unlock(this, 0);
#endif
        m_mutex.unlock();
#ifdef VELLIX_TSAN
        __tsan_mutex_post_unlock(this, 0);
#endif
    }

private:
    QRecursiveMutex m_mutex;
};

// Exported for the benchmarks, which also call the engine directly.
VELLIX_CORE_EXPORT EngineMutex *engineMutex();

// Scoped hold of the engine lock, with unlock() and relock() for early release.
// Functions that expect the lock to be held take one of these as an argument.
class EngineLocker : public QMutexLocker<EngineMutex>
{
public:
    EngineLocker() : QMutexLocker<EngineMutex>(engineMutex()) { }
};

// Engine lifetime: the first live document starts the engine, the last one
// stops it. Both take the engine lock themselves.
void vellixEngineAcquire();
void vellixEngineRelease();

// Other threads may hold a document by a plain pointer (a carrier file's), which
// tells them nothing once the document's thread has destroyed it. So every
// document has a serial that stays registered from its construction until the
// very start of its destructor; such a thread uses the document only while it
// holds the engine lock and finds the serial still registered, and the
// destructor waits for that lock. Serials are never reused; 0 is none.
quint64 vellixRegisterDocument();
void vellixUnregisterDocument(quint64 serial);
VELLIX_CORE_EXPORT bool vellixDocumentAlive(const EngineLocker &lock, quint64 serial);

// The carrier's document while it exists, else null; valid while \a lock is held.
VELLIX_CORE_EXPORT VellixDocument *vellixCarrierDocument(const EngineLocker &lock,
                                                         const VellixFile *carrier);
// From now on the carrier leads readers to no document: it stood for a file that its
// document no longer shows, and a read still queued on it must not render the next one.
VELLIX_CORE_EXPORT void vellixDetachCarrier(const EngineLocker &lock, VellixFile *carrier);

#endif // VELLIXENGINE_P_H
