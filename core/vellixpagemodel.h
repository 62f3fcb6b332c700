// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGEMODEL_H
#define VELLIXPAGEMODEL_H

#include "vellixglobal.h"
#include "vellixdocument.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qhash.h>
#include <QtGui/qpixmap.h>

// One row per page of a document: label, size in points and a small
// thumbnail. Made by VellixDocument::pageModel(), owned by the document.
class VELLIX_CORE_EXPORT VellixPageModel : public QAbstractListModel
{
    Q_OBJECT

public:
    ~VellixPageModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    explicit VellixPageModel(VellixDocument *document);

    VellixDocument *document() const;
    QPixmap pageThumbnail(int page) const;
    void documentStatusChanged(VellixDocument::Status status);
    void beginReset();
    void endReset();

    QHash<int, QByteArray> m_roleNames;
    mutable QHash<int, QPixmap> m_thumbnails;
    bool m_resetting = false;

    friend class VellixDocument;
};

#endif // VELLIXPAGEMODEL_H
