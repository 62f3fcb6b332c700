// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXTESTHOOKS_P_H
#define VELLIXTESTHOOKS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixglobal.h"

#include <QtCore/qlist.h>
#include <QtCore/qmutex.h>

#include <atomic>

// Events that the tests count but that leave nothing else to observe: the
// engine starting and stopping, and the search model's work. Nothing is recorded
// until a test calls reset(), so that an application, which never does, neither
// grows a list nor pays for more than one flag's test; tests read what was
// recorded, and reset between cases.
class VELLIX_CORE_EXPORT VellixTestHooks
{
    Q_DISABLE_COPY_MOVE(VellixTestHooks)
public:
    VellixTestHooks() = default;

    // Whether the library records; every recording site asks this first.
    static bool isRecording() { return s_recording.load(std::memory_order_relaxed); }

    std::atomic<int> engineStarts { 0 };
    std::atomic<int> engineStops { 0 };
    // The search model's timer found every page searched.
    std::atomic<int> searchesFinished { 0 };
    // Threads blocked on the engine lock right now, while recording; a count
    // of who waits rather than of events, so reset() leaves it alone.
    std::atomic<int> engineLockWaiters { 0 };

    // A page search that reached the engine; any thread.
    void pageSearched(int page);
    // The pages searched so far, in order.
    QList<int> searchedPages() const;
    int searchesOfPage(int page) const;

    // Forgets what was recorded and records from now on.
    void reset();
    // Forgets what was recorded and records nothing more, as in an application.
    void stopRecording();

private:
    static std::atomic<bool> s_recording;

    mutable QMutex m_mutex;
    QList<int> m_searchedPages;
};

VELLIX_CORE_EXPORT VellixTestHooks &vellixTestHooks();

#endif // VELLIXTESTHOOKS_P_H
