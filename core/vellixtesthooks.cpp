// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixtesthooks_p.h"

// Holds event counters and a mutex-guarded list of searched pages in one process-wide object; the
// flag starts off, and pageSearched() appends without testing it.
std::atomic<bool> VellixTestHooks::s_recording { false };

void VellixTestHooks::pageSearched(int page)
{
    QMutexLocker lock(&m_mutex);
    m_searchedPages.append(page);
}

QList<int> VellixTestHooks::searchedPages() const
{
    QMutexLocker lock(&m_mutex);
    // The copy is made before the lock is released, so later appends do not change it.
    return m_searchedPages;
}

int VellixTestHooks::searchesOfPage(int page) const
{
    QMutexLocker lock(&m_mutex);
    // Repeats count: after pages 0, 1, 0 this gives 2 for page 0.
    return int(m_searchedPages.count(page));
}

void VellixTestHooks::reset()
{
    stopRecording();
    // Set last, because stopRecording() clears the flag.
    s_recording = true;
}

void VellixTestHooks::stopRecording()
{
    s_recording = false;
    engineStarts = 0;
    engineStops = 0;
    searchesFinished = 0;
    QMutexLocker lock(&m_mutex);
    m_searchedPages.clear();
}

VellixTestHooks &vellixTestHooks()
{
    // Never destroyed: documents may still stop the engine during exit.
    static auto *hooks = new VellixTestHooks;
    return *hooks;
}
