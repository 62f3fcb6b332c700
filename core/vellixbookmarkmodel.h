// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXBOOKMARKMODEL_H
#define VELLIXBOOKMARKMODEL_H

#include "vellixglobal.h"
#include "vellixdocument.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qhash.h>
#include <QtCore/qscopedpointer.h>

class VellixBookmarkModelPrivate;

/*!
    \class VellixBookmarkModel
    \brief The outline (bookmarks) of a document as a tree, one column wide.

    The tree is read again, in one model reset, whenever the document or its status changes; it is
    empty while the document is not Ready. Outlines deeper than 256 levels, and loops in damaged
    files, are cut off. The model does not own the document. Use it on the thread it lives in.
*/
class VELLIX_CORE_EXPORT VellixBookmarkModel : public QAbstractItemModel
{
    Q_OBJECT

    /*!
        \property VellixBookmarkModel::document
        \brief The document whose outline is shown; null by default. Held weakly.
    */
    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    /*!
        The roles of the model; Qt::DisplayRole gives the title as well.
    */
    enum class Role : int {
        Title = Qt::UserRole, //!< The entry's title, a QString.
        Level, //!< The entry's depth in the tree, 0 for top-level entries.
        Page, //!< The page index the entry leads to; -1 for none of this document's pages.
        Location, //!< Where on that page, a QPointF in points; (0, 0) when none is named.
        Zoom, //!< The zoom the entry asks for; 0 for none.
        NRoles //!< One past the last role.
    };
    Q_ENUM(Role)

    /*!
        Constructs an empty model without a document, with the given \a parent.
    */
    explicit VellixBookmarkModel(QObject *parent = nullptr);
    /*!
        Destroys the model.
    */
    ~VellixBookmarkModel() override;

    /*!
        Returns the document, or null.
    */
    VellixDocument *document() const;
    /*!
        Shows the outline of \a document.
    */
    void setDocument(VellixDocument *document);

    /*!
        Returns the index of the entry at \a row and \a column under \a parent; an invalid index
        when there is none.
    */
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    /*!
        Returns the parent of \a index; an invalid index for top-level entries.
    */
    QModelIndex parent(const QModelIndex &index) const override;
    /*!
        Returns the number of entries under \a parent.
    */
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /*!
        Returns 1 for any \a parent.
    */
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /*!
        Returns \a role (see Role) of the entry at \a index; an invalid QVariant for other roles and
        invalid indexes.
    */
    QVariant data(const QModelIndex &index, int role) const override;
    /*!
        Returns the framework's role names plus \c title, \c level, \c page, \c location and \c
        zoom.
    */
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    /*!
        Emitted with the new \a document when it changes.
    */
    void documentChanged(VellixDocument *document);

private:
    Q_DISABLE_COPY(VellixBookmarkModel)
    Q_DECLARE_PRIVATE(VellixBookmarkModel)
    Q_PRIVATE_SLOT(d_func(), void _q_documentStatusChanged())

    QScopedPointer<VellixBookmarkModelPrivate> d_ptr;
};

#endif // VELLIXBOOKMARKMODEL_H
