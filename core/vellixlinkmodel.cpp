// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixlinkmodel.h"
#include "vellixlinkmodel_p.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"
#include "vellixenginetools_p.h"
#include "vellixlink_p.h"

#include <QtCore/qdebug.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>
#include <QtGui/qpolygon.h>

#include <utility>

Q_LOGGING_CATEGORY(qLcLinks, "vellix.links", QtWarningMsg)

namespace {

// One reading of a page's links. Everything in here runs with the engine lock held.
class PageScan
{
    Q_DISABLE_COPY_MOVE(PageScan)
public:
    PageScan(const EngineLocker &lock, VellixDocumentPrivate *document, FPDF_PAGE page, int pageIndex)
        : lock(lock), document(document), page(page), destinations(lock, document)
    {
        destinations.setCurrentPage(page, pageIndex);
    }

    QList<VellixLink> readLinks();

private:
    bool readAnnotation(FPDF_LINK annotation, VellixLinkPrivate *link);
    bool readLocalDestination(FPDF_LINK annotation, VellixLinkPrivate *link);
    void readWebLinks(QList<VellixLink> *links);
    QRectF mapRect(double left, double top, double right, double bottom) const
    {
        return VellixEngine::mapPageToView(lock, page, left, top, right, bottom);
    }

    const EngineLocker &lock;
    VellixDocumentPrivate *document;
    FPDF_PAGE page;
    VellixEngine::DestinationReader destinations;
};

QList<VellixLink> PageScan::readLinks()
{
    QList<VellixLink> links;

    int position = 0;
    FPDF_LINK annotation = nullptr;
    while (FPDFLink_Enumerate(page, &position, &annotation)) {
        // The engine crashes on a null annotation in some of the calls below.
        if (!annotation)
            continue;
        auto *d = new VellixLinkPrivate;
        const VellixLink link = VellixLinkModelPrivate::link(d);
        if (readAnnotation(annotation, d))
            links.append(link);
    }

    readWebLinks(&links);
    return links;
}

bool PageScan::readAnnotation(FPDF_LINK annotation, VellixLinkPrivate *link)
{
    FS_RECTF rect;
    if (!FPDFLink_GetAnnotRect(annotation, &rect)) {
        qCWarning(qLcLinks) << "skipping link with invalid bounding box";
        return false;
    }
    // The engine hands /Rect over as it is stored, corners in any order.
    if (rect.right < rect.left)
        std::swap(rect.left, rect.right);
    if (rect.bottom > rect.top)
        std::swap(rect.bottom, rect.top);

    // Each quadrilateral is an area of its own, such as one line of a link that wraps.
    const int quadCount = FPDFLink_CountQuadPoints(annotation);
    for (int i = 0; i < quadCount; ++i) {
        FS_QUADPOINTSF quad;
        if (!FPDFLink_GetQuadPoints(annotation, i, &quad))
            continue;
        const QPolygonF polygon({ QPointF(quad.x1, quad.y1), QPointF(quad.x2, quad.y2),
                                  QPointF(quad.x3, quad.y3), QPointF(quad.x4, quad.y4) });
        // In page space y grows upwards: the box's bottom() is the largest y, its top.
        const QRectF bounds = polygon.boundingRect();
        const QRectF mapped = mapRect(bounds.left(), bounds.bottom(), bounds.right(), bounds.top());
        qCDebug(qLcLinks) << "quadpoints" << i << "of" << quadCount << ":" << polygon
                          << "mapped bounds" << mapped;
        link->rects.append(mapped);
    }
    if (link->rects.isEmpty())
        link->rects.append(mapRect(rect.left, rect.top, rect.right, rect.bottom));

    FPDF_ACTION action = FPDFLink_GetAction(annotation);
    const unsigned long actionType = action ? FPDFAction_GetType(action) : PDFACTION_UNSUPPORTED;
    switch (actionType) {
    case PDFACTION_UNSUPPORTED:
    case PDFACTION_GOTO:
        return readLocalDestination(annotation, link);
    case PDFACTION_REMOTEGOTO:
    case PDFACTION_LAUNCH: {
        // The engine would also give the other file's destination, as if it were one of
        // this document's pages; only the file is kept.
        const QByteArray path = VellixEngine::readBytes(lock, [action](void *buffer, unsigned long size) {
            return FPDFAction_GetFilePath(action, buffer, size);
        });
        if (path.isEmpty()) {
            qCWarning(qLcLinks) << "skipping link with empty file path @" << link->rects;
            return false;
        }
        link->url = QUrl::fromLocalFile(QString::fromUtf8(path));
        return true;
    }
    case PDFACTION_URI: {
        FPDF_DOCUMENT doc = document->doc;
        const QByteArray uri = VellixEngine::readBytes(lock, [doc, action](void *buffer, unsigned long size) {
            return FPDFAction_GetURIPath(doc, action, buffer, size);
        });
        if (uri.isEmpty()) {
            qCWarning(qLcLinks) << "skipping link with empty URI @" << link->rects;
            return false;
        }
        link->url = QUrl(QString::fromLatin1(uri));
        return true;
    }
    default:
        // A place in an embedded file: neither one of our pages nor a file to open.
        return true;
    }
}

bool PageScan::readLocalDestination(FPDF_LINK annotation, VellixLinkPrivate *link)
{
    const VellixEngine::Destination destination =
            destinations.read(FPDFLink_GetDest(document->doc, annotation));
    if (destination.page < 0) {
        qCWarning(qLcLinks) << "skipping link with invalid page number" << destination.namedPage;
        return false;
    }
    link->page = destination.page;
    if (!destination.readable)
        qCWarning(qLcLinks) << "link with invalid location and/or zoom @" << link->rects;
    if (destination.hasLocation)
        link->location = destination.location;
    // 0 when the destination gives none, as /XYZ x y null does: keep the zoom.
    link->zoom = destination.zoom;
    return true;
}

void PageScan::readWebLinks(QList<VellixLink> *links)
{
    // The web links go before their text page, and that before the page.
    const VellixEngine::TextPage textPage(FPDFText_LoadPage(page));
    if (!textPage)
        return;
    const VellixEngine::WebLinks webLinks(FPDFLink_LoadWebLinks(textPage.get()));
    if (!webLinks)
        return;

    const int count = FPDFLink_CountWebLinks(webLinks.get());
    for (int i = 0; i < count; ++i) {
        const QString url = VellixEngine::webLinkUrl(lock, webLinks.get(), i);
        if (url.isEmpty()) {
            qCWarning(qLcLinks) << "skipping link" << i << "with empty URL";
            continue;
        }

        auto *d = new VellixLinkPrivate;
        const VellixLink link = VellixLinkModelPrivate::link(d);
        d->url = QUrl(url);
        // A web address broken over lines is one link with a rectangle per line.
        const int rectCount = FPDFLink_CountRects(webLinks.get(), i);
        for (int j = 0; j < rectCount; ++j) {
            double left = 0;
            double top = 0;
            double right = 0;
            double bottom = 0;
            if (FPDFLink_GetRect(webLinks.get(), i, j, &left, &top, &right, &bottom))
                d->rects.append(mapRect(left, top, right, bottom));
        }
        if (!d->rects.isEmpty())
            links->append(link);
    }
}

} // namespace

VellixLinkModelPrivate::VellixLinkModelPrivate(VellixLinkModel *q)
    : q_ptr(q)
{
    const QMetaEnum roles = QMetaEnum::fromType<VellixLinkModel::Role>();
    for (int role = Qt::UserRole; role < int(VellixLinkModel::Role::NRoles); ++role)
        roleNames.insert(role, QByteArray(roles.valueToKey(role)).toLower());
}

void VellixLinkModelPrivate::collectLinks()
{
    Q_Q(VellixLinkModel);
    // A view that reacted to the reset asked for another one; it follows this one.
    if (announcing) {
        rebuildAgain = true;
        return;
    }

    const QPointer<VellixLinkModel> guard(q);
    do {
        rebuildAgain = false;

        VellixDocument *doc = document.data();
        VellixDocumentPrivate *engineDocument = doc ? VellixDocumentPrivate::get(doc) : nullptr;
        const bool ready = doc && doc->status() == VellixDocument::Status::Ready && engineDocument->doc;

        bool pageRead = false;
        quint64 generation = 0;
        QList<VellixLink> newLinks;
        if (ready) {
            EngineLocker lock;
            generation = engineDocument->currentGeneration();
            // Never hands the engine an index it has no page for, nor a page still downloading.
            const VellixEngine::Page pdfPage = VellixEngine::loadPage(lock, engineDocument, page);
            if (pdfPage) {
                PageScan scan(lock, engineDocument, pdfPage.get(), page);
                newLinks = scan.readLinks();
                pageRead = true;
            }
        }
        // The engine lock is released before anyone hears of the change: a receiver may
        // wait for another thread that needs the engine (the page renderer's setters do).
        if (ready && !pageRead)
            qCWarning(qLcLinks) << "failed to load page" << page;

        if (!pageRead) {
            // No rows of an earlier page or document may stay behind.
            if (!links.isEmpty()) {
                announcing = true;
                q->beginResetModel();
                links.clear();
                q->endResetModel();
                if (!guard)
                    return;
                announcing = false;
            }
            continue;
        }

        if (qLcLinks().isDebugEnabled()) {
            for (const VellixLink &link : std::as_const(newLinks))
                qCDebug(qLcLinks) << link;
        }

        announcing = true;
        q->beginResetModel();
        // Whoever heard that the reset begins may have closed, reloaded or replaced the
        // document: these rows belong to the one that was read, and must not show.
        const bool unchanged = document.data() == doc && doc->status() == VellixDocument::Status::Ready
                && engineDocument->currentGeneration() == generation;
        if (unchanged) {
            links = std::move(newLinks);
        } else {
            links.clear();
            rebuildAgain = true;
        }
        q->endResetModel();
        if (!guard)
            return;
        announcing = false;
    } while (rebuildAgain);
}

void VellixLinkModelPrivate::onStatusChanged(VellixDocument::Status status)
{
    qCDebug(qLcLinks) << "sees document statusChanged" << status;
    // Ready reads the page; any other status takes the rows of the old state away.
    collectLinks();
}

VellixLinkModel::VellixLinkModel(QObject *parent)
    : QAbstractListModel(parent), d_ptr(new VellixLinkModelPrivate(this))
{
}

VellixLinkModel::~VellixLinkModel() = default;

int VellixLinkModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    Q_D(const VellixLinkModel);
    return int(d->links.size());
}

QVariant VellixLinkModel::data(const QModelIndex &index, int role) const
{
    Q_D(const VellixLinkModel);
    const int row = index.row();
    if (row < 0 || row >= d->links.size())
        return QVariant();
    const VellixLink &link = d->links.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return link.toString();
    case int(Role::Link):
        return QVariant::fromValue(link);
    case int(Role::Rectangle): {
        const QList<QRectF> rects = link.rectangles();
        return rects.isEmpty() ? QVariant() : QVariant(rects.constFirst());
    }
    case int(Role::Url):
        return link.url();
    case int(Role::Page):
        return link.page();
    case int(Role::Location):
        return link.location();
    case int(Role::Zoom):
        return link.zoom();
    default:
        break;
    }
    return QVariant();
}

QHash<int, QByteArray> VellixLinkModel::roleNames() const
{
    Q_D(const VellixLinkModel);
    return d->roleNames;
}

VellixDocument *VellixLinkModel::document() const
{
    Q_D(const VellixLinkModel);
    return d->document.data();
}

void VellixLinkModel::setDocument(VellixDocument *document)
{
    Q_D(VellixLinkModel);
    if (d->document == document)
        return;

    if (d->document) {
        disconnect(d->document, SIGNAL(statusChanged(VellixDocument::Status)),
                   this, SLOT(onStatusChanged(VellixDocument::Status)));
    }
    disconnect(d->documentDestroyed);
    if (document) {
        connect(document, SIGNAL(statusChanged(VellixDocument::Status)),
                this, SLOT(onStatusChanged(VellixDocument::Status)));
        // Takes the rows away should the document go without a word about its status.
        d->documentDestroyed = connect(document, &QObject::destroyed, this, [d] { d->collectLinks(); });
    }

    d->document = document;
    emit documentChanged();
    // A receiver that set another document has already read that one.
    if (d->document != document)
        return;

    if (d->page != 0)
        setPage(0);
    else
        d->collectLinks();
}

int VellixLinkModel::page() const
{
    Q_D(const VellixLinkModel);
    return d->page;
}

void VellixLinkModel::setPage(int page)
{
    Q_D(VellixLinkModel);
    if (d->page == page)
        return;
    d->page = page;
    emit pageChanged(page);
    // A receiver that moved on to another page has already read that one.
    if (d->page != page)
        return;
    d->collectLinks();
}

VellixLink VellixLinkModel::linkAt(QPointF point) const
{
    Q_D(const VellixLinkModel);
    // Rows in order: annotations come before the web addresses found in the text.
    for (const VellixLink &link : d->links) {
        const QList<QRectF> rects = link.rectangles();
        for (const QRectF &rect : rects) {
            if (rect.contains(point))
                return link;
        }
    }
    return VellixLink();
}

#include "moc_vellixlinkmodel.cpp"
