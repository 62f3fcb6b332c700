// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGENAVIGATOR_P_H
#define VELLIXPAGENAVIGATOR_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixpagenavigator.h"
#include "vellixlink_p.h"

#include <QtCore/qlist.h>

class VellixPageNavigatorPrivate
{
    Q_DECLARE_PUBLIC(VellixPageNavigator)

public:
    using Entry = QExplicitlySharedDataPointer<VellixLinkPrivate>;

    explicit VellixPageNavigatorPrivate(VellixPageNavigator *q) : q_ptr(q) { }

    bool cursorValid() const { return historyCursor >= 0 && historyCursor < history.size(); }
    void push(Entry entry);
    bool jumpTo(Entry entry);
    QString historyPages() const;

    VellixPageNavigator *q_ptr;
    QList<Entry> history;
    int historyCursor = 0;
    bool changing = false;
};

#endif // VELLIXPAGENAVIGATOR_P_H
