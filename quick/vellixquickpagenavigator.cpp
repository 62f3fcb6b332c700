// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#include "vellixquickpagenavigator_p.h"

// Gives native code the history object that the QML engine attaches to this instance; navStack()
// looks it up at each call and keeps no pointer.
VellixQuickPageNavigator::VellixQuickPageNavigator(QObject *parent)
    : QObject(parent)
{
}

VellixQuickPageNavigator::~VellixQuickPageNavigator() = default;

VellixPageNavigator *VellixQuickPageNavigator::navStack() const
{
    return qobject_cast<VellixPageNavigator *>(
            qmlExtendedObject(const_cast<VellixQuickPageNavigator *>(this)));
}

#include "moc_vellixquickpagenavigator_p.cpp"
