#ifndef VELLIXBOOKMARKMODEL_P_H
#define VELLIXBOOKMARKMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API.
//

#include "vellixbookmarkmodel.h"
#include "pdfiumengine_p.h"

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
public:
    // Damaged files can nest or loop their outline without end; real outlines stay
    // far below these.
    static constexpr int MaxOutlineDepth = 256;
    static constexpr int MaxOutlineEntries = 100000;

    // What one reading of the outline has seen so far.
    struct OutlineWalk {
        QSet<FPDF_BOOKMARK> visited;
        VellixDocument *document = nullptr;
        FPDF_DOCUMENT engineDocument = nullptr;
        int pageCount = 0;
        int entries = 0;
        bool loopReported = false;
        bool depthReported = false;
        bool limitReached = false;
    };

    explicit VellixBookmarkModelPrivate(VellixBookmarkModel *q);

    void reloadOutline();
    void clearOutline();
    // Called with the engine lock held.
    void readOutlineLevel(OutlineNode *parentNode, FPDF_BOOKMARK parentBookmark, int level,
                          OutlineWalk &walk);
    static void readDestination(OutlineNode *node, FPDF_BOOKMARK bookmark, const OutlineWalk &walk);

    void _q_documentStatusChanged();

    VellixBookmarkModel *q;
    QScopedPointer<OutlineNode> root;
    QPointer<VellixDocument> document;
    QHash<int, QByteArray> roleNames;
};

#endif // VELLIXBOOKMARKMODEL_P_H
