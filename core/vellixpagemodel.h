// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGEMODEL_H
#define VELLIXPAGEMODEL_H

#include "vellixglobal.h"
#include "vellixdocument.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qhash.h>
#include <QtGui/qpixmap.h>

/*!
    \class VellixPageModel
    \brief One row per page of a document: its label, size in points and a thumbnail.

    Made by VellixDocument::pageModel() and owned by the document; the roles are those of
    VellixDocument::PageModelRole. Every load or close of the document is one model reset.
    Thumbnails are pixmaps, so the model is used on the GUI thread.
*/
class VELLIX_CORE_EXPORT VellixPageModel : public QAbstractListModel
{
    Q_OBJECT

public:
    /*!
        Destroys the model; the document does this when it is destroyed.
    */
    ~VellixPageModel() override;

    /*!
        Returns the document's page count; \a parent is ignored.
    */
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /*!
        Returns \a role of the page in row \a index: its label for Qt::DisplayRole and
        VellixDocument::PageModelRole::Label, its size in points for PointSize, and a thumbnail
        QPixmap at most 128 pixels wide and high for Qt::DecorationRole. Thumbnails are rendered on
        first use and kept until the next reset. Returns an invalid QVariant for other roles and
        invalid indexes.
    */
    QVariant data(const QModelIndex &index, int role) const override;
    /*!
        Returns the framework's role names plus \c label and \c pointSize.
    */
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
