// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXBOOKMARKMODEL_P_H
#define VELLIXBOOKMARKMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixbookmarkmodel.h"
#include "vellixenginetools_p.h"

#include <QtCore/qlist.h>
#include <QtCore/qpoint.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qset.h>

// One outline entry; the root stands for the document and is never shown.
class OutlineNode
{
    Q_DISABLE_COPY_MOVE(OutlineNode)
public:
    OutlineNode() = default;
    ~OutlineNode() { qDeleteAll(children); }

    int row() const
    {
        return parent ? int(parent->children.indexOf(const_cast<OutlineNode *>(this))) : 0;
    }

    QList<OutlineNode *> children;
    OutlineNode *parent = nullptr;
    QString title;
    int level = 0;
    int page = 0;
    QPointF location;
    qreal zoom = 0;
};

class VellixBookmarkModelPrivate
{
    Q_DECLARE_PUBLIC(VellixBookmarkModel)
public:
    // Damaged files can nest or loop their outline without end; real outlines stay
    // far below these.
    static constexpr int MaxOutlineDepth = 256;
    static constexpr int MaxOutlineEntries = 100000;

    // What one reading of the outline has seen so far; lives while the engine lock is held.
    struct OutlineWalk {
        OutlineWalk(const EngineLocker &lock, VellixDocumentPrivate *document);

        const EngineLocker &lock;
        FPDF_DOCUMENT engineDocument;
        VellixEngine::DestinationReader destinations;
        QSet<FPDF_BOOKMARK> visited;
        int entries = 0;
        bool loopReported = false;
        bool depthReported = false;
        bool limitReached = false;
    };

    explicit VellixBookmarkModelPrivate(VellixBookmarkModel *q);

    void reloadOutline();
    void clearOutline();
    void readOutlineLevel(OutlineNode *parentNode, FPDF_BOOKMARK parentBookmark, int level,
                          OutlineWalk &walk);
    static void readDestination(OutlineNode *node, FPDF_BOOKMARK bookmark, OutlineWalk &walk);

    void _q_documentStatusChanged();

    VellixBookmarkModel *q_ptr;
    QScopedPointer<OutlineNode> root;
    QPointer<VellixDocument> document;
    QHash<int, QByteArray> roleNames;
};

#endif // VELLIXBOOKMARKMODEL_P_H
