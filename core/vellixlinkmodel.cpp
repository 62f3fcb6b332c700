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

#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(qLcLinks, "vellix.links", QtWarningMsg)

namespace {

// One reading of a page's links. Everything in here runs with the engine lock held.
class PageScan
{
    Q_DISABLE_COPY_MOVE(PageScan)
public:
    PageScan(const EngineLocker &lock, VellixDocumentPrivate *document, FPDF_PAGE page, int pageIndex)
        : lock(lock), document(document), page(page), pageIndex(pageIndex)
    {
    }
    ~PageScan()
    {
        if (destinationPage)
            FPDF_ClosePage(destinationPage);
    }

    QList<VellixLink> readLinks();

private:
    bool readAnnotation(FPDF_LINK annotation, VellixLinkPrivate *link);
    bool readLocalDestination(FPDF_LINK annotation, VellixLinkPrivate *link);
    void readWebLinks(QList<VellixLink> *links);
    QPointF mapDestination(int destination, double x, double y);
    QRectF mapRect(double left, double top, double right, double bottom) const
    {
        return VellixEngine::mapPageToView(lock, page, left, top, right, bottom);
    }

    const EngineLocker &lock;
    VellixDocumentPrivate *document;
    FPDF_PAGE page;
    int pageIndex;
    // The other page that the last destination was placed on; links of one page tend
    // to lead to the same few pages.
    FPDF_PAGE destinationPage = nullptr;
    int destinationPageIndex = -1;
};

// The engine's byte strings come with their terminator; stop at the first NUL in any case.
QByteArray terminatedBytes(const QByteArray &buffer)
{
    return buffer.left(qstrnlen(buffer.constData(), size_t(buffer.size())));
}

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
        const unsigned long size = FPDFAction_GetFilePath(action, nullptr, 0);
        if (size <= 1) {
            qCWarning(qLcLinks) << "skipping link with empty file path @" << link->rects;
            return false;
        }
        QByteArray buffer(qsizetype(size), '\0');
        FPDFAction_GetFilePath(action, buffer.data(), size);
        link->url = QUrl::fromLocalFile(QString::fromUtf8(terminatedBytes(buffer)));
        return true;
    }
    case PDFACTION_URI: {
        const unsigned long size = FPDFAction_GetURIPath(document->doc, action, nullptr, 0);
        if (size <= 1) {
            qCWarning(qLcLinks) << "skipping link with empty URI @" << link->rects;
            return false;
        }
        QByteArray buffer(qsizetype(size), '\0');
        FPDFAction_GetURIPath(document->doc, action, buffer.data(), size);
        link->url = QUrl(QString::fromLatin1(terminatedBytes(buffer)));
        return true;
    }
    default:
        // A place in an embedded file: neither one of our pages nor a file to open.
        return true;
    }
}

bool PageScan::readLocalDestination(FPDF_LINK annotation, VellixLinkPrivate *link)
{
    FPDF_DEST dest = FPDFLink_GetDest(document->doc, annotation);
    const int destination = dest ? FPDFDest_GetDestPageIndex(document->doc, dest) : -1;
    // A page given by a bare number comes back unchecked.
    if (destination < 0 || destination >= document->pageCount) {
        qCWarning(qLcLinks) << "skipping link with invalid page number" << destination;
        return false;
    }
    link->page = destination;

    FPDF_BOOL hasX = false;
    FPDF_BOOL hasY = false;
    FPDF_BOOL hasZoom = false;
    FS_FLOAT x = 0;
    FS_FLOAT y = 0;
    FS_FLOAT zoom = 0;
    if (FPDFDest_GetLocationInPage(dest, &hasX, &hasY, &hasZoom, &x, &y, &zoom)) {
        if (hasX && hasY)
            link->location = mapDestination(destination, x, y);
        if (hasZoom)
            link->zoom = zoom;
    } else {
        qCWarning(qLcLinks) << "link with invalid location and/or zoom @" << link->rects;
    }
    return true;
}

// The point lies on the destination page, whose size and rotation may differ from
// the page being read.
QPointF PageScan::mapDestination(int destination, double x, double y)
{
    if (destination == pageIndex)
        return VellixEngine::mapPageToView(lock, page, x, y);
    if (destination != destinationPageIndex) {
        if (destinationPage)
            FPDF_ClosePage(destinationPage);
        destinationPage = document->isPageAvailable(lock, destination)
                ? FPDF_LoadPage(document->doc, destination)
                : nullptr;
        destinationPageIndex = destination;
    }
    if (!destinationPage) {
        qCDebug(qLcLinks) << "cannot load destination page" << destination << "to place" << x << y;
        return QPointF();
    }
    return VellixEngine::mapPageToView(lock, destinationPage, x, y);
}

void PageScan::readWebLinks(QList<VellixLink> *links)
{
    FPDF_TEXTPAGE textPage = FPDFText_LoadPage(page);
    if (!textPage)
        return;
    FPDF_PAGELINK webLinks = FPDFLink_LoadWebLinks(textPage);
    if (!webLinks) {
        FPDFText_ClosePage(textPage);
        return;
    }

    const int count = FPDFLink_CountWebLinks(webLinks);
    for (int i = 0; i < count; ++i) {
        const int size = FPDFLink_GetURL(webLinks, i, nullptr, 0);
        if (size <= 1) {
            qCWarning(qLcLinks) << "skipping link" << i << "with empty URL";
            continue;
        }
        QList<char16_t> buffer(size, u'\0');
        const int written = FPDFLink_GetURL(webLinks, i, reinterpret_cast<unsigned short *>(buffer.data()),
                                            size);
        qsizetype length = 0;
        while (length < qMin<qsizetype>(written, buffer.size()) && buffer.at(length) != u'\0')
            ++length;

        auto *d = new VellixLinkPrivate;
        const VellixLink link = VellixLinkModelPrivate::link(d);
        d->url = QUrl(QString::fromUtf16(buffer.constData(), length));
        // A web address broken over lines is one link with a rectangle per line.
        const int rectCount = FPDFLink_CountRects(webLinks, i);
        for (int j = 0; j < rectCount; ++j) {
            double left = 0;
            double top = 0;
            double right = 0;
            double bottom = 0;
            if (FPDFLink_GetRect(webLinks, i, j, &left, &top, &right, &bottom))
                d->rects.append(mapRect(left, top, right, bottom));
        }
        if (!d->rects.isEmpty())
            links->append(link);
    }

    FPDFLink_CloseWebLinks(webLinks);
    FPDFText_ClosePage(textPage);
}

} // namespace

VellixLinkModelPrivate::VellixLinkModelPrivate(VellixLinkModel *q)
    : q(q)
{
    const QMetaEnum roles = QMetaEnum::fromType<VellixLinkModel::Role>();
    for (int role = Qt::UserRole; role < int(VellixLinkModel::Role::NRoles); ++role)
        roleNames.insert(role, QByteArray(roles.valueToKey(role)).toLower());
}

void VellixLinkModelPrivate::collectLinks()
{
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

        std::optional<EngineLocker> lock;
        FPDF_PAGE pdfPage = nullptr;
        if (ready) {
            lock.emplace();
            // Never hand the engine an index it has no page for, nor a page still downloading.
            if (engineDocument->isPageAvailable(*lock, page))
                pdfPage = FPDF_LoadPage(engineDocument->doc, page);
            if (!pdfPage)
                qCWarning(qLcLinks) << "failed to load page" << page;
        }

        if (!pdfPage) {
            // No rows of an earlier page or document may stay behind.
            lock.reset();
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

        QList<VellixLink> newLinks;
        {
            PageScan scan(*lock, engineDocument, pdfPage, page);
            newLinks = scan.readLinks();
        }
        FPDF_ClosePage(pdfPage);

        if (qLcLinks().isDebugEnabled()) {
            for (const VellixLink &link : std::as_const(newLinks))
                qCDebug(qLcLinks) << link;
        }

        // The engine lock stays held while the reset is announced. Views react to it on
        // this thread and may pass the recursive lock, but they must never call the page
        // renderer's blocking setters from these notifications: those wait for the render
        // thread, which waits for this lock.
        announcing = true;
        q->beginResetModel();
        links = std::move(newLinks);
        q->endResetModel();
        if (!guard)
            return;
        announcing = false;
        lock.reset();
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
