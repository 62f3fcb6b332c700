// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <vellixbookmarkmodel.h>
#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixpagenavigator.h>
#include <vellixsearchmodel.h>

#include <QtCore/qmetatype.h>

// The generated registration of Qt 6.4 does not register the core's pointer
// types, which QML properties and queued signals of the models need.
static void registerCorePointerTypes()
{
    qRegisterMetaType<VellixBookmarkModel *>();
    qRegisterMetaType<VellixDocument *>();
    qRegisterMetaType<VellixLinkModel *>();
    qRegisterMetaType<VellixPageNavigator *>();
    qRegisterMetaType<VellixSearchModel *>();
}
Q_CONSTRUCTOR_FUNCTION(registerCorePointerTypes)
