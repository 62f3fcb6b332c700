// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXLINKMODEL_H
#define VELLIXLINKMODEL_H

#include "vellixglobal.h"
#include "vellixdocument.h"
#include "vellixlink.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qhash.h>
#include <QtCore/qpoint.h>
#include <QtCore/qscopedpointer.h>

class VellixLinkModelPrivate;

/*!
    \class VellixLinkModel
    \brief The links of one page of a document: link annotations, then web addresses found in its
    text.

    The rows are read again, in one model reset, whenever the page, the document or the document's
    status changes; while the document is not Ready the model is empty. It does not own the
    document. Use it on the thread it lives in.
*/
class VELLIX_CORE_EXPORT VellixLinkModel : public QAbstractListModel
{
    Q_OBJECT

    /*!
        \property VellixLinkModel::document
        \brief The document whose links are shown; null by default. Held weakly.
    */
    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    /*!
        \property VellixLinkModel::page
        \brief The page index whose links are shown; 0 by default.
    */
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)

public:
    /*!
        The roles of the model beside Qt::DisplayRole (VellixLink::toString()).
    */
    enum class Role : int {
        Link = Qt::UserRole, //!< The whole VellixLink.
        Rectangle, //!< The link's first rectangle on the page, a QRectF in points.
        Url, //!< The web address, a QUrl; empty for links within the document.
        Page, //!< The page index the link leads to, -1 for web addresses.
        Location, //!< Where on that page it leads, a QPointF in points.
        Zoom, //!< The zoom it asks for; 0 keeps the current one.
        NRoles //!< One past the last role.
    };
    Q_ENUM(Role)

    /*!
        Constructs an empty model without a document, with the given \a parent.
    */
    explicit VellixLinkModel(QObject *parent = nullptr);
    /*!
        Destroys the model.
    */
    ~VellixLinkModel() override;

    /*!
        Returns the number of links on the page; \a parent is ignored. The order of these overrides
        matters to the models that derive from this one.
    */
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /*!
        Returns \a role (see Role) of the link in row \a index; an invalid QVariant for rows and
        roles it does not have.
    */
    QVariant data(const QModelIndex &index, int role) const override;
    /*!
        Returns the names of Role, for QML: \c link, \c rectangle, \c url, \c page, \c location and
        \c zoom.
    */
    QHash<int, QByteArray> roleNames() const override;

    /*!
        Returns the document, or null.
    */
    VellixDocument *document() const;
    /*!
        Returns the page index.
    */
    int page() const;

    /*!
        Returns the first link whose rectangles contain \a point, in points from the page's top-left
        corner; an invalid link when there is none.
    */
    VellixLink linkAt(QPointF point) const;

public Q_SLOTS:
    /*!
        Shows the links of \a document, starting again at page 0.
    */
    void setDocument(VellixDocument *document);
    /*!
        Shows the links of \a page.
    */
    void setPage(int page);

Q_SIGNALS:
    /*!
        Emitted when the document changes.
    */
    void documentChanged();
    /*!
        Emitted with the new \a page when it changes.
    */
    void pageChanged(int page);

private:
    Q_DISABLE_COPY(VellixLinkModel)
    Q_DECLARE_PRIVATE(VellixLinkModel)
    Q_PRIVATE_SLOT(d_func(), void onStatusChanged(VellixDocument::Status status))

    QScopedPointer<VellixLinkModelPrivate> d_ptr;
};

#endif // VELLIXLINKMODEL_H
