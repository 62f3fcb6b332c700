// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKLINKFOREIGN_P_H
#define VELLIXQUICKLINKFOREIGN_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library.
//

#include <vellixlink.h>

#include <QtQml/qqml.h>

// Makes the core's link value known to QML as pdfLink.
struct VellixLinkForeign
{
    Q_GADGET
    QML_FOREIGN(VellixLink)
    QML_VALUE_TYPE(pdfLink)
    QML_ADDED_IN_VERSION(6, 4)
};

#endif // VELLIXQUICKLINKFOREIGN_P_H
