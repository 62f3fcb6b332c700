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

// The links of one page, read again whenever the page or the document's status changes.
class VELLIX_CORE_EXPORT VellixLinkModel : public QAbstractListModel
{
    Q_OBJECT

    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)

public:
    enum class Role : int {
        Link = Qt::UserRole,
        Rectangle,
        Url,
        Page,
        Location,
        Zoom,
        NRoles
    };
    Q_ENUM(Role)

    explicit VellixLinkModel(QObject *parent = nullptr);
    ~VellixLinkModel() override;

    // The order of these overrides matters to the models that derive from this one.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    VellixDocument *document() const;
    int page() const;

    VellixLink linkAt(QPointF point) const;

public Q_SLOTS:
    void setDocument(VellixDocument *document);
    void setPage(int page);

Q_SIGNALS:
    void documentChanged();
    void pageChanged(int page);

private:
    Q_DISABLE_COPY(VellixLinkModel)
    Q_DECLARE_PRIVATE(VellixLinkModel)
    Q_PRIVATE_SLOT(d_func(), void onStatusChanged(VellixDocument::Status status))

    QScopedPointer<VellixLinkModelPrivate> d_ptr;
};

#endif // VELLIXLINKMODEL_H
