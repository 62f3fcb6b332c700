// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <vellixbookmarkmodel.h>
#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixpagenavigator.h>
#include <vellixsearchmodel.h>
#include <vellixselection.h>

#include <QtCore/qmetatype.h>

// Qt 6.4: the generated registration does not register the core's pointer
// types, which QML properties and queued signals of the models need, nor the
// selection that the document's text methods return to QML.
static void registerCorePointerTypes()
{
    qRegisterMetaType<VellixSelection>();
    qRegisterMetaType<VellixBookmarkModel *>();
    qRegisterMetaType<VellixDocument *>();
    qRegisterMetaType<VellixLinkModel *>();
    qRegisterMetaType<VellixPageNavigator *>();
    qRegisterMetaType<VellixSearchModel *>();
}
Q_CONSTRUCTOR_FUNCTION(registerCorePointerTypes)
