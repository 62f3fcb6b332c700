#include "vellixbookmarkmodel.h"
#include "vellixbookmarkmodel_p.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"

#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>

#include <limits>

Q_LOGGING_CATEGORY(qLcBookmarks, "vellix.bookmarks", QtWarningMsg)

namespace {

QString titleOf(FPDF_BOOKMARK bookmark)
{
    const unsigned long bytes = FPDFBookmark_GetTitle(bookmark, nullptr, 0);
    QList<char16_t> buffer(qsizetype((bytes + 1) / 2), 0);
    if (buffer.isEmpty())
        return QString();
    FPDFBookmark_GetTitle(bookmark, buffer.data(), buffer.size() * 2);
    qsizetype length = 0;
    while (length < buffer.size() && buffer.at(length) != 0)
        ++length;
    return QString::fromUtf16(buffer.constData(), length);
}

} // namespace

VellixBookmarkModelPrivate::VellixBookmarkModelPrivate(VellixBookmarkModel *q)
    : q(q), root(new OutlineNode)
{
    roleNames = q->QAbstractItemModel::roleNames();
    const QMetaEnum roles = QMetaEnum::fromType<VellixBookmarkModel::Role>();
    for (int role = Qt::UserRole; role < int(VellixBookmarkModel::Role::NRoles); ++role)
        roleNames.insert(role, QByteArray(roles.valueToKey(role)).toLower());
}

void VellixBookmarkModelPrivate::clearOutline()
{
    qDeleteAll(root->children);
    root->children.clear();
}

void VellixBookmarkModelPrivate::reloadOutline()
{
    if (document && document->status() == VellixDocument::Status::Ready) {
        q->beginResetModel();
        clearOutline();
        // Whoever reacted to the announcement may have taken the document away.
        if (document && document->status() == VellixDocument::Status::Ready) {
            EngineLocker lock;
            OutlineWalk walk;
            walk.document = document.data();
            walk.engineDocument = VellixDocumentPrivate::get(walk.document)->doc;
            walk.pageCount = walk.document->pageCount();
            if (walk.engineDocument)
                readOutlineLevel(root.data(), nullptr, 0, walk);
            lock.unlock();
        }
        q->endResetModel();
        return;
    }

    if (!root->children.isEmpty()) {
        q->beginResetModel();
        clearOutline();
        q->endResetModel();
    }
}

void VellixBookmarkModelPrivate::readOutlineLevel(OutlineNode *parentNode, FPDF_BOOKMARK parentBookmark,
                                                  int level, OutlineWalk &walk)
{
    FPDF_BOOKMARK bookmark = FPDFBookmark_GetFirstChild(walk.engineDocument, parentBookmark);
    if (bookmark && level >= MaxOutlineDepth) {
        if (!walk.depthReported) {
            qCWarning(qLcBookmarks) << "outline nested deeper than" << MaxOutlineDepth
                                    << "levels; the deeper entries are left out";
            walk.depthReported = true;
        }
        return;
    }

    for (; bookmark; bookmark = FPDFBookmark_GetNextSibling(walk.engineDocument, bookmark)) {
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
        walk.visited.insert(bookmark);
        ++walk.entries;

        auto *node = new OutlineNode;
        node->parent = parentNode;
        parentNode->children.append(node);
        node->title = titleOf(bookmark);
        readDestination(node, bookmark, walk);
        node->level = level;
        readOutlineLevel(node, bookmark, level + 1, walk);
    }
}

void VellixBookmarkModelPrivate::readDestination(OutlineNode *node, FPDF_BOOKMARK bookmark,
                                                 const OutlineWalk &walk)
{
    FPDF_DEST dest = FPDFBookmark_GetDest(walk.engineDocument, bookmark);
    // The engine hands out the destination of an action that opens another file as
    // if it were one of this document's pages.
    if (dest) {
        const unsigned long actionType = FPDFAction_GetType(FPDFBookmark_GetAction(bookmark));
        if (actionType == PDFACTION_REMOTEGOTO || actionType == PDFACTION_EMBEDDEDGOTO)
            dest = nullptr;
    }
    int page = dest ? FPDFDest_GetDestPageIndex(walk.engineDocument, dest) : -1;
    // A page given by a bare number comes back unchecked.
    if (page < 0 || page >= walk.pageCount)
        page = -1;
    const qreal pageHeight = walk.document->pagePointSize(page).height();

    constexpr FS_FLOAT notGiven = std::numeric_limits<FS_FLOAT>::quiet_NaN();
    FPDF_BOOL hasX = false;
    FPDF_BOOL hasY = false;
    FPDF_BOOL hasZoom = false;
    FS_FLOAT x = notGiven;
    FS_FLOAT y = notGiven;
    FS_FLOAT zoom = notGiven;
    if (dest && FPDFDest_GetLocationInPage(dest, &hasX, &hasY, &hasZoom, &x, &y, &zoom)) {
        // Without a page of this document there is nothing to place the point on.
        if (page >= 0) {
            if (hasX && hasY)
                node->location = QPointF(x, pageHeight - y);
            if (hasZoom)
                node->zoom = zoom;
        }
    } else {
        qCWarning(qLcBookmarks) << "bookmark with invalid location and/or zoom" << x << y << zoom;
    }
    node->page = page;
}

void VellixBookmarkModelPrivate::_q_documentStatusChanged()
{
    reloadOutline();
}

VellixBookmarkModel::VellixBookmarkModel(QObject *parent)
    : QAbstractItemModel(parent), d_ptr(new VellixBookmarkModelPrivate(this))
{
}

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
    emit documentChanged(d->document.data());
    // A receiver that set another document has already connected and read it.
    if (d->document != document)
        return;

    if (document) {
        connect(document, SIGNAL(statusChanged(VellixDocument::Status)),
                this, SLOT(_q_documentStatusChanged()));
    }
    d->reloadOutline();
}

QModelIndex VellixBookmarkModel::index(int row, int column, const QModelIndex &parent) const
{
    Q_D(const VellixBookmarkModel);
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
    return createIndex(parentNode->row(), 0, parentNode);
}

int VellixBookmarkModel::rowCount(const QModelIndex &parent) const
{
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
