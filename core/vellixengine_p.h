#ifndef VELLIXENGINE_P_H
#define VELLIXENGINE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixglobal.h"

#include <QtCore/qmutex.h>

// The engine is not thread-safe and keeps process-wide state, so every engine
// call of every thread goes through this one recursive lock. Exported for the
// benchmarks, which also call the engine directly.
VELLIX_CORE_EXPORT QRecursiveMutex *engineMutex();

// Scoped lock on engineMutex that can be released early, once.
class engineLocker
{
    Q_DISABLE_COPY_MOVE(engineLocker)
public:
    engineLocker() : m_mutex(engineMutex())
    {
        m_mutex->lock();
        m_owns = true;
    }
    ~engineLocker()
    {
        if (m_owns)
            m_mutex->unlock();
    }
    void unlock()
    {
        Q_ASSERT(m_owns);
        m_mutex->unlock();
        m_owns = false;
    }

private:
    QRecursiveMutex *m_mutex;
    bool m_owns = false;
};

// Engine lifetime: the first live document starts the engine, the last one
// stops it. Both take the engine lock themselves.
void vellixEngineAcquire();
void vellixEngineRelease();

#endif // VELLIXENGINE_P_H
