// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <vellixbookmarkmodel.h>
#include <vellixdocument.h>
#include <vellixlinkmodel.h>
#include <vellixpagenavigator.h>
#include <vellixsearchmodel.h>
#include <vellixselection.h>

#include <QtCore/qmetatype.h>
#include <QtQml/qqml.h>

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

// The engine shows a base class's revisioned members (the search model's count,
// added in 6.8) to an import only when the module registered that class with its
// revisions; unregistered, they are hidden from every import. Registered here for
// major version 6 alone: the generated registration would add major 5 with every
// revision visible, showing count to 5.x imports.
static void registerCoreBaseModels()
{
    qmlRegisterAnonymousTypesAndRevisions<VellixBookmarkModel>("Vellix.Quick", 6);
    qmlRegisterAnonymousTypesAndRevisions<VellixLinkModel>("Vellix.Quick", 6);
    qmlRegisterAnonymousTypesAndRevisions<VellixSearchModel>("Vellix.Quick", 6);
}
Q_CONSTRUCTOR_FUNCTION(registerCoreBaseModels)
