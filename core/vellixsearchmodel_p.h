// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXSEARCHMODEL_P_H
#define VELLIXSEARCHMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the core library and
// by the QML layer, whose search model derives from the core one.
//

#include "vellixsearchmodel.h"

#include <QtCore/private/qabstractitemmodel_p.h>
#include <QtCore/qlist.h>
#include <QtCore/qpointer.h>

#include <utility>

class EngineLocker;
namespace VellixEngine {
struct LoadedTextPage;
}

class VELLIX_CORE_EXPORT VellixSearchModelPrivate : public QAbstractItemModelPrivate
{
    Q_DECLARE_PUBLIC(VellixSearchModel)

public:
    // Characters of text shown on each side of a hit.
    static constexpr int ContextLength = 64;
    static constexpr int TickInterval = 100;

    VellixSearchModelPrivate();
    ~VellixSearchModelPrivate() override;

    static VellixSearchModelPrivate *get(VellixSearchModel *model) { return model->d_func(); }

    // What is known without searching, for the QML model in another library.
    int pageSlots() const { return int(pageDone.size()); }
    bool isPageSearched(int page) const
    {
        return page >= 0 && page < pageDone.size() && pageDone.at(page);
    }
    int hitsOnPage(int page) const
    {
        return page >= 0 && page < hitsPerPage.size() ? int(hitsPerPage.at(page).size()) : 0;
    }

    void resetResults();
    bool searchPage(int page);
    static QList<VellixLink> findOnPage(const EngineLocker &lock,
                                        const VellixEngine::LoadedTextPage &loaded, int page,
                                        const QString &findWhat);
    int rowsBefore(int page) const;
    std::pair<int, int> locateRow(int row);

    // What the engine is asked to find: the search string up to its first NUL,
    // without trailing white space. The engine hangs on an empty pattern and
    // aborts on one that ends in white space when a match ends the page's text.
    QString pattern() const;

    void documentPageCountChanged();
    void documentDestroyed();
    void stopTimer();

    QPointer<VellixDocument> document;
    QString searchString;
    QList<bool> pageDone;
    QList<QList<VellixLink>> hitsPerPage;
    int knownRows = 0;
    int tickTimer = -1;
    int nextPage = 0;
    QMetaObject::Connection pageCountWatch;
    QMetaObject::Connection destroyedWatch;

    // Counts resets, so that a search started before one knows that its page and
    // row numbers no longer hold.
    quint64 generation = 0;
    // Set while views hear that rows are about to be inserted: no other page may be
    // searched then, or its rows would move the ones being announced.
    bool announcing = false;
};

#endif // VELLIXSEARCHMODEL_P_H
