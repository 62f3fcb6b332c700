// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixsearchmodel.h"
#include "vellixsearchmodel_p.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"
#include "vellixenginetools_p.h"
#include "vellixtesthooks_p.h"

#include <QtCore/qcoreevent.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qmetaobject.h>

Q_LOGGING_CATEGORY(lcSearch, "vellix.search", QtWarningMsg)

namespace {

// Line breaks would break the one line a view shows; the return symbol stands in for them.
void tidyContext(QString &text)
{
    text.replace(QChar(u'\n'), QChar(0x23CE));
    text.remove(QChar(u'\r'));
}

} // namespace

VellixSearchModelPrivate::VellixSearchModelPrivate() = default;

VellixSearchModelPrivate::~VellixSearchModelPrivate() = default;

QString VellixSearchModelPrivate::pattern() const
{
    // The engine reads the pattern only up to its first NUL.
    qsizetype length = searchString.indexOf(QChar(u'\0'));
    if (length < 0)
        length = searchString.size();
    while (length > 0 && searchString.at(length - 1).isSpace())
        --length;
    return searchString.left(length);
}

void VellixSearchModelPrivate::resetResults()
{
    Q_Q(VellixSearchModel);
    ++generation;
    knownRows = 0;
    hitsPerPage.clear();
    pageDone.clear();
    if (document) {
        const int pages = qMax(document->pageCount(), 0);
        hitsPerPage.resize(pages);
        pageDone.resize(pages, false);
    }
    nextPage = 0;
    if (tickTimer != -1)
        q->killTimer(tickTimer);
    tickTimer = q->startTimer(TickInterval, Qt::CoarseTimer);
}

void VellixSearchModelPrivate::stopTimer()
{
    Q_Q(VellixSearchModel);
    if (tickTimer == -1)
        return;
    q->killTimer(tickTimer);
    tickTimer = -1;
}

void VellixSearchModelPrivate::documentPageCountChanged()
{
    Q_Q(VellixSearchModel);
    q->beginResetModel();
    resetResults();
    q->endResetModel();
}

void VellixSearchModelPrivate::documentDestroyed()
{
    Q_Q(VellixSearchModel);
    // The document closed itself on the way out, which already emptied the
    // results unless it had no pages; announce only what is still there.
    const bool hadResults = !pageDone.isEmpty() || knownRows > 0;
    if (hadResults)
        q->beginResetModel();
    resetResults();
    stopTimer();
    emit q->documentChanged();
    if (hadResults)
        q->endResetModel();
}

int VellixSearchModelPrivate::rowsBefore(int page) const
{
    int rows = 0;
    for (int p = 0; p < page && p < hitsPerPage.size(); ++p)
        rows += int(hitsPerPage.at(p).size());
    return rows;
}

std::pair<int, int> VellixSearchModelPrivate::locateRow(int row)
{
    if (row < 0 || pageDone.isEmpty())
        return { -1, -1 };

    const quint64 searchGeneration = generation;
    int before = 0;
    // Sizes are read again on every round: a search announces rows, and whoever
    // hears of them may change the model.
    for (int page = 0; page < pageDone.size(); ++page) {
        // A row the views already know lies on a searched page; searching an earlier
        // page now would move it. Only rows beyond those make further pages searched.
        if (!pageDone.at(page) && row >= knownRows) {
            searchPage(page);
            if (searchGeneration != generation)
                return { -1, -1 };
        }
        const int end = before + int(hitsPerPage.at(page).size());
        if (row < end)
            return { page, row - before };
        before = end;
    }
    return { -1, -1 };
}

QList<VellixLink> VellixSearchModelPrivate::findOnPage(const EngineLocker &lock,
                                                      const VellixEngine::LoadedTextPage &loaded,
                                                      int page, const QString &findWhat)
{
    QList<VellixLink> hits;
    FPDF_PAGE pageHandle = loaded.page.get();
    FPDF_TEXTPAGE textPage = loaded.textPage.get();

    // Closed before the text page it searches.
    const VellixEngine::Search find(FPDFText_FindStart(textPage, findWhat.utf16(), 0, 0));
    while (FPDFText_FindNext(find.get())) {
        const int first = FPDFText_GetSchResultIndex(find.get());
        const int length = FPDFText_GetSchCount(find.get());
        if (first < 0 || length <= 0)
            continue;
        const int last = first + length - 1;

        QList<QRectF> rects = VellixEngine::textRects(lock, pageHandle, textPage, first, length);
        qCDebug(lcSearch) << rects << "char idx" << first << "->" << last;
        if (rects.isEmpty())
            continue;

        // The context ends where the hit itself begins and starts right after it.
        const int before = qMin(first, ContextLength);
        QString contextBefore = VellixEngine::text(lock, textPage, first - before, before);
        QString contextAfter = VellixEngine::text(lock, textPage, last + 1, ContextLength);
        tidyContext(contextBefore);
        tidyContext(contextAfter);
        hits.append(VellixLink(page, std::move(rects), std::move(contextBefore),
                               std::move(contextAfter)));
    }
    return hits;
}

bool VellixSearchModelPrivate::searchPage(int page)
{
    Q_Q(VellixSearchModel);
    if (page < 0 || page >= pageDone.size())
        return false;
    const QString findWhat = pattern();
    if (findWhat.isEmpty())
        return false;
    if (pageDone.at(page))
        return true;
    if (announcing) {
        qCDebug(lcSearch) << "not searching page" << page << "while rows are being announced";
        return false;
    }
    VellixDocument *doc = document.data();
    if (!doc)
        return false;
    VellixDocumentPrivate *docPrivate = VellixDocumentPrivate::get(doc);

    QElapsedTimer elapsed;
    elapsed.start();

    QList<VellixLink> hits;
    const char *failure = nullptr;
    {
        EngineLocker lock;
        // Never hands the engine a closed document or a page it does not have yet.
        const VellixEngine::LoadedTextPage loaded(lock, docPrivate, page);
        if (!loaded.page)
            failure = "failed to load page";
        else if (!loaded.textPage)
            failure = "failed to load text of page";
        else
            hits = findOnPage(lock, loaded, page, findWhat);
    }
    // From here on the engine lock is free: whoever hears of the rows may wait for a
    // thread that needs it (the page renderer's setters do).
    if (failure) {
        qWarning() << failure << page;
        return false;
    }

    qCDebug(lcSearch) << findWhat << "took" << elapsed.elapsed() << "ms to find" << hits.size()
                      << "results on page" << page;
    if (VellixTestHooks::isRecording())
        vellixTestHooks().pageSearched(page);

    pageDone[page] = true;
    if (hits.isEmpty())
        return true;

    const int firstRow = rowsBefore(page);
    const int count = int(hits.size());
    qCDebug(lcSearch) << "from row" << firstRow << "rowCount" << knownRows << "increasing by"
                      << count;
    // The hits become visible only after the announcement, so that views asking
    // while it runs see the rows as they were.
    const quint64 searchGeneration = generation;
    announcing = true;
    q->beginInsertRows(QModelIndex(), firstRow, firstRow + count - 1);
    announcing = false;
    // A receiver that reset the model has made these rows meaningless.
    if (searchGeneration == generation) {
        hitsPerPage[page] = std::move(hits);
        knownRows += count;
    }
    q->endInsertRows();
    return true;
}

VellixSearchModel::VellixSearchModel(QObject *parent)
    : QAbstractListModel(*new VellixSearchModelPrivate, parent)
{
    const QMetaEnum roles = QMetaEnum::fromType<Role>();
    for (int role = int(Role::Page); role < int(Role::NRoles); ++role) {
        QByteArray name = roles.valueToKey(role);
        if (name.isEmpty())
            continue;
        const char initial = name.at(0);
        if (initial >= 'A' && initial <= 'Z')
            name[0] = char(initial - 'A' + 'a');
        m_roleNames.insert(role, name);
    }

    connect(this, &QAbstractItemModel::dataChanged, this, &VellixSearchModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &VellixSearchModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &VellixSearchModel::countChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &VellixSearchModel::countChanged);
}

VellixSearchModel::~VellixSearchModel() = default;

VellixDocument *VellixSearchModel::document() const
{
    Q_D(const VellixSearchModel);
    return d->document.data();
}

void VellixSearchModel::setDocument(VellixDocument *document)
{
    Q_D(VellixSearchModel);
    if (d->document == document)
        return;

    disconnect(d->pageCountWatch);
    disconnect(d->destroyedWatch);
    d->pageCountWatch = QMetaObject::Connection();
    d->destroyedWatch = QMetaObject::Connection();

    beginResetModel();
    if (document) {
        d->pageCountWatch = connect(document, &VellixDocument::pageCountChanged, this,
                                    [d] { d->documentPageCountChanged(); });
        d->destroyedWatch = connect(document, &QObject::destroyed, this,
                                    [d] { d->documentDestroyed(); });
    }
    d->document = document;
    d->resetResults();
    emit documentChanged();
    endResetModel();
}

QString VellixSearchModel::searchString() const
{
    Q_D(const VellixSearchModel);
    return d->searchString;
}

void VellixSearchModel::setSearchString(QString searchString)
{
    Q_D(VellixSearchModel);
    if (d->searchString == searchString)
        return;

    d->searchString = std::move(searchString);
    beginResetModel();
    d->resetResults();
    emit searchStringChanged();
    endResetModel();
}

int VellixSearchModel::count() const
{
    return rowCount(QModelIndex());
}

QList<VellixLink> VellixSearchModel::resultsOnPage(int page) const
{
    // Searching on demand changes the results, but not what the model means.
    auto *d = const_cast<VellixSearchModelPrivate *>(d_func());
    d->searchPage(page);
    if (page < 0 || page >= d->hitsPerPage.size())
        return {};
    return d->hitsPerPage.at(page);
}

VellixLink VellixSearchModel::resultAtIndex(int index) const
{
    auto *d = const_cast<VellixSearchModelPrivate *>(d_func());
    const auto [page, indexOnPage] = d->locateRow(index);
    if (page < 0)
        return VellixLink();
    return d->hitsPerPage.at(page).at(indexOnPage);
}

void VellixSearchModel::updatePage(int page)
{
    Q_D(VellixSearchModel);
    d->searchPage(page);
}

void VellixSearchModel::timerEvent(QTimerEvent *event)
{
    Q_D(VellixSearchModel);
    if (event->timerId() != d->tickTimer)
        return;

    if (!d->document || d->nextPage >= d->pageDone.size()) {
        if (d->document) {
            qCDebug(lcSearch) << "done updating search results on" << d->hitsPerPage.size()
                              << "pages";
            if (VellixTestHooks::isRecording())
                ++vellixTestHooks().searchesFinished;
        }
        d->stopTimer();
        return;
    }
    // Step on first: a receiver of the new rows may reset the search to page 0.
    const int page = d->nextPage++;
    d->searchPage(page);
}

int VellixSearchModel::rowCount(const QModelIndex &parent) const
{
    Q_D(const VellixSearchModel);
    // A list: its rows have no children.
    return parent.isValid() ? 0 : d->knownRows;
}

QVariant VellixSearchModel::data(const QModelIndex &index, int role) const
{
    auto *d = const_cast<VellixSearchModelPrivate *>(d_func());
    const auto [page, indexOnPage] = d->locateRow(index.row());
    if (page < 0)
        return QVariant();
    const VellixLink hit = d->hitsPerPage.at(page).at(indexOnPage);

    switch (role) {
    case Qt::DisplayRole:
        // Rich text: the document's text and the search string must not become markup.
        return hit.contextBefore().toHtmlEscaped() + QLatin1String("<b>")
                + d->pattern().toHtmlEscaped() + QLatin1String("</b>")
                + hit.contextAfter().toHtmlEscaped();
    case int(Role::Page):
        return page;
    case int(Role::IndexOnPage):
        return indexOnPage;
    case int(Role::Location):
        return hit.location();
    case int(Role::ContextBefore):
        return hit.contextBefore();
    case int(Role::ContextAfter):
        return hit.contextAfter();
    default:
        break;
    }
    return QVariant();
}

QHash<int, QByteArray> VellixSearchModel::roleNames() const
{
    return m_roleNames;
}

#include "moc_vellixsearchmodel.cpp"
