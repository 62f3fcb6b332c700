// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixpagemodel.h"

#include <QtCore/qmetaobject.h>

VellixPageModel::VellixPageModel(VellixDocument *document)
    : QAbstractListModel(document)
{
    m_roleNames = QAbstractItemModel::roleNames();
    const QMetaObject *mo = document->metaObject();
    const QMetaEnum roles = mo->enumerator(mo->indexOfEnumerator("PageModelRole"));
    for (int role = int(VellixDocument::PageModelRole::Label);
         role < int(VellixDocument::PageModelRole::NRoles); ++role) {
        QByteArray name = roles.valueToKey(role);
        if (!name.isEmpty() && name.at(0) >= 'A' && name.at(0) <= 'Z')
            name[0] = char(name.at(0) - 'A' + 'a');
        m_roleNames.insert(role, name);
    }

    connect(document, &VellixDocument::statusChanged, this, &VellixPageModel::documentStatusChanged);
}

VellixPageModel::~VellixPageModel() = default;

VellixDocument *VellixPageModel::document() const
{
    // Null while the document's QObject base deletes its children.
    return qobject_cast<VellixDocument *>(parent());
}

int VellixPageModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent);
    const VellixDocument *doc = document();
    return doc ? doc->pageCount() : 0;
}

QVariant VellixPageModel::data(const QModelIndex &index, int role) const
{
    VellixDocument *doc = document();
    if (!index.isValid() || !doc)
        return QVariant();

    switch (role) {
    case Qt::DisplayRole:
        return doc->pageLabel(index.row());
    case Qt::DecorationRole:
        return pageThumbnail(index.row());
    case int(VellixDocument::PageModelRole::Label):
        return doc->pageLabel(index.row());
    case int(VellixDocument::PageModelRole::PointSize):
        return doc->pagePointSize(index.row());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> VellixPageModel::roleNames() const
{
    return m_roleNames;
}

QPixmap VellixPageModel::pageThumbnail(int page) const
{
    const auto it = m_thumbnails.constFind(page);
    if (it != m_thumbnails.cend())
        return it.value();

    VellixDocument *doc = document();
    if (!doc)
        return QPixmap();
    const QSizeF scaled = doc->pagePointSize(page).scaled(QSizeF(128, 128), Qt::KeepAspectRatio);
    const QSize size(qRound(scaled.width()), qRound(scaled.height()));
    const QPixmap pixmap = QPixmap::fromImage(doc->render(page, size));
    // A page that cannot be rendered now may be renderable later.
    if (!pixmap.isNull())
        m_thumbnails.insert(page, pixmap);
    return pixmap;
}

// Every change of the page set is announced as one reset: it begins when the
// document starts loading or closing and ends once the status settles.
void VellixPageModel::documentStatusChanged(VellixDocument::Status status)
{
    switch (status) {
    case VellixDocument::Status::Loading:
    case VellixDocument::Status::Unloading:
        beginReset();
        break;
    case VellixDocument::Status::Ready:
    case VellixDocument::Status::Error:
    case VellixDocument::Status::Null:
        // A model made in the middle of a load has not announced its begin.
        if (!m_resetting)
            beginReset();
        endReset();
        break;
    }
}

void VellixPageModel::beginReset()
{
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
    m_thumbnails.clear();
}

void VellixPageModel::endReset()
{
    if (!m_resetting)
        return;
    // Thumbnails asked for during the reset may show the previous state.
    m_thumbnails.clear();
    m_resetting = false;
    endResetModel();
}

#include "moc_vellixpagemodel.cpp"
