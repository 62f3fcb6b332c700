// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixbookmarkmodel.h"
#include "vellixbookmarkmodel_p.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"

#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>

// Turns a document's outline into a tree of nodes that views read through the item model
// interface. A new document or a status change leads to reloadOutline, which empties the tree and,
// for a Ready document, walks the engine's bookmarks depth first under the engine lock. Each model
// index carries a bare pointer to its node, so nodes are only freed between beginResetModel and
// endResetModel. Queries by views read the nodes alone and need neither the engine nor its lock.
Q_LOGGING_CATEGORY(qLcBookmarks, "vellix.bookmarks", QtWarningMsg)

VellixBookmarkModelPrivate::VellixBookmarkModelPrivate(VellixBookmarkModel *q)
    : q_ptr(q), root(new OutlineNode)
{
    // Qualified on purpose: the model is still being constructed and its own override would read
    // d_ptr, which is not set yet.
    roleNames = q->QAbstractItemModel::roleNames();
    const QMetaEnum roles = QMetaEnum::fromType<VellixBookmarkModel::Role>();
    // The names are the enum's keys in lower case, so Role::Title becomes "title"; NRoles only
    // ends the loop. A new role placed before it gets its name here without further work.
    for (int role = Qt::UserRole; role < int(VellixBookmarkModel::Role::NRoles); ++role)
        roleNames.insert(role, QByteArray(roles.valueToKey(role)).toLower());
}

// Keeps a reference to the lock and a bare engine handle, so a walk has to be declared after the
// lock and in its scope, as reloadOutline does.
VellixBookmarkModelPrivate::OutlineWalk::OutlineWalk(const EngineLocker &lock,
                                                     VellixDocumentPrivate *document)
    : lock(lock), engineDocument(document->doc), destinations(lock, document)
{
}

void VellixBookmarkModelPrivate::clearOutline()
{
    // Each node's destructor deletes its own children, so this frees the whole tree. The root
    // stays, and its list must be cleared as well or it would keep dangling pointers.
    qDeleteAll(root->children);
    root->children.clear();
}

// The engine lock is held only while the outline is read, between the two halves
// of the reset: receivers of either may do what they like with the engine.
void VellixBookmarkModelPrivate::reloadOutline()
{
    Q_Q(VellixBookmarkModel);
    if (document && document->status() == VellixDocument::Status::Ready) {
        // Receivers of this announcement still see the old tree, which is why it is cleared only
        // afterwards.
        q->beginResetModel();
        clearOutline();
        // Whoever reacted to the announcement may have taken the document away.
        if (document && document->status() == VellixDocument::Status::Ready) {
            VellixDocumentPrivate *engineDocument = VellixDocumentPrivate::get(document.data());
            EngineLocker lock;
            if (engineDocument->doc) {
                OutlineWalk walk(lock, engineDocument);
                readOutlineLevel(root.data(), nullptr, 0, walk);
            }
        }
        q->endResetModel();
        return;
    }

    // A tree that is already empty causes no reset, so status changes on the way to Ready don't
    // disturb views.
    if (!root->children.isEmpty()) {
        q->beginResetModel();
        clearOutline();
        q->endResetModel();
    }
}

// Appends the children of parentBookmark to parentNode, each followed by its own subtree; a null
// bookmark stands for the top level.
void VellixBookmarkModelPrivate::readOutlineLevel(OutlineNode *parentNode, FPDF_BOOKMARK parentBookmark,
                                                  int level, OutlineWalk &walk)
{
    FPDF_BOOKMARK bookmark = FPDFBookmark_GetFirstChild(walk.engineDocument, parentBookmark);
    // Tested after the first child is fetched, so the warning appears only if something is really
    // left out: entries at level 255 are kept, their children at level 256 are not.
    if (bookmark && level >= MaxOutlineDepth) {
        if (!walk.depthReported) {
            qCWarning(qLcBookmarks) << "outline nested deeper than" << MaxOutlineDepth
                                    << "levels; the deeper entries are left out";
            walk.depthReported = true;
        }
        return;
    }

    for (; bookmark; bookmark = FPDFBookmark_GetNextSibling(walk.engineDocument, bookmark)) {
        // Set by a deeper call, this ends every level on the way up, whereas a loop ends only the
        // level it is found on.
        if (walk.limitReached)
            return;
        // The engine stops only at an entry that names itself as its next sibling;
        // any longer loop of a damaged file would come round again and again.
        if (walk.visited.contains(bookmark)) {
            if (!walk.loopReported) {
                qCWarning(qLcBookmarks) << "outline refers back to an entry already read; "
                                           "the rest of that level is left out";
                walk.loopReported = true;
            }
            return;
        }
        if (walk.entries >= MaxOutlineEntries) {
            qCWarning(qLcBookmarks) << "outline has more than" << MaxOutlineEntries
                                    << "entries; the rest are left out";
            walk.limitReached = true;
            return;
        }
        // Inserted before descending, so that a descendant pointing back to this entry is
        // recognised too.
        walk.visited.insert(bookmark);
        ++walk.entries;

        auto *node = new OutlineNode;
        node->parent = parentNode;
        parentNode->children.append(node);
        node->title = VellixEngine::readUtf16(walk.lock, [bookmark](void *buffer, unsigned long size) {
            return FPDFBookmark_GetTitle(bookmark, buffer, size);
        });
        readDestination(node, bookmark, walk);
        node->level = level;
        readOutlineLevel(node, bookmark, level + 1, walk);
    }
}

void VellixBookmarkModelPrivate::readDestination(OutlineNode *node, FPDF_BOOKMARK bookmark,
                                                 OutlineWalk &walk)
{
    FPDF_DEST dest = FPDFBookmark_GetDest(walk.engineDocument, bookmark);
    // The engine hands out the destination of an action that opens another file as
    // if it were one of this document's pages.
    if (dest) {
        const unsigned long actionType = FPDFAction_GetType(FPDFBookmark_GetAction(bookmark));
        if (actionType == PDFACTION_REMOTEGOTO || actionType == PDFACTION_EMBEDDEDGOTO)
            dest = nullptr;
    }
    const VellixEngine::Destination destination = walk.destinations.read(dest);
    if (!destination.readable)
        qCWarning(qLcBookmarks) << "bookmark with invalid location and/or zoom";
    // What the destination does not give stays (0, 0), and zoom 0: keep the zoom.
    if (destination.hasLocation)
        node->location = destination.location;
    // Taken even without a usable destination, since the node's initial page, 0, would name the
    // first page.
    node->zoom = destination.zoom;
    node->page = destination.page;
}

void VellixBookmarkModelPrivate::_q_documentStatusChanged()
{
    reloadOutline();
}

VellixBookmarkModel::VellixBookmarkModel(QObject *parent)
    : QAbstractItemModel(parent), d_ptr(new VellixBookmarkModelPrivate(this))
{
}

// Defined here, where the private class is complete, as QScopedPointer needs that to delete it.
VellixBookmarkModel::~VellixBookmarkModel() = default;

VellixDocument *VellixBookmarkModel::document() const
{
    Q_D(const VellixBookmarkModel);
    return d->document.data();
}

void VellixBookmarkModel::setDocument(VellixDocument *document)
{
    Q_D(VellixBookmarkModel);
    if (d->document == document)
        return;

    if (d->document) {
        disconnect(d->document, SIGNAL(statusChanged(VellixDocument::Status)),
                   this, SLOT(_q_documentStatusChanged()));
    }

    d->document = document;
    // Receivers already get the new document from document(), but the tree is still the old one
    // until the reload below.
    emit documentChanged(d->document.data());
    // A receiver that set another document has already connected and read it.
    if (d->document != document)
        return;

    if (document) {
        connect(document, SIGNAL(statusChanged(VellixDocument::Status)),
                this, SLOT(_q_documentStatusChanged()));
    }
    // Read at once, because a document that is already Ready may send no further status change;
    // with a null document this empties the tree.
    d->reloadOutline();
}

QModelIndex VellixBookmarkModel::index(int row, int column, const QModelIndex &parent) const
{
    Q_D(const VellixBookmarkModel);
    // Checks row and column against rowCount and columnCount, which keeps the at(row) below within
    // the list.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    const OutlineNode *parentNode = parent.isValid()
            ? static_cast<const OutlineNode *>(parent.internalPointer())
            : d->root.data();
    return createIndex(row, column, parentNode->children.at(row));
}

QModelIndex VellixBookmarkModel::parent(const QModelIndex &index) const
{
    Q_D(const VellixBookmarkModel);
    if (!index.isValid())
        return QModelIndex();
    const auto *node = static_cast<const OutlineNode *>(index.internalPointer());
    OutlineNode *parentNode = node->parent;
    if (!parentNode || parentNode == d->root.data())
        return QModelIndex();
    // The row is the parent's place among its own siblings, 2 for the third one. It is searched
    // for on each call, so the cost grows with the number of siblings.
    return createIndex(parentNode->row(), 0, parentNode);
}

int VellixBookmarkModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children. An invalid parent has column -1, passes this test and stands for
    // the root.
    Q_D(const VellixBookmarkModel);
    if (parent.column() > 0)
        return 0;
    const OutlineNode *node = parent.isValid()
            ? static_cast<const OutlineNode *>(parent.internalPointer())
            : d->root.data();
    return int(node->children.size());
}

int VellixBookmarkModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    return 1;
}

QVariant VellixBookmarkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const auto *node = static_cast<const OutlineNode *>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
    case int(Role::Title):
        return node->title;
    case int(Role::Level):
        return node->level;
    case int(Role::Page):
        return node->page;
    case int(Role::Location):
        return node->location;
    case int(Role::Zoom):
        return node->zoom;
    default:
        break;
    }
    return QVariant();
}

QHash<int, QByteArray> VellixBookmarkModel::roleNames() const
{
    Q_D(const VellixBookmarkModel);
    return d->roleNames;
}

#include "moc_vellixbookmarkmodel.cpp"
