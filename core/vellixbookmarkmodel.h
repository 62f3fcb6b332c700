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

class VELLIX_CORE_EXPORT VellixBookmarkModel : public QAbstractItemModel
{
    Q_OBJECT

    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    enum class Role : int {
        Title = Qt::UserRole,
        Level,
        Page,
        Location,
        Zoom,
        NRoles
    };
    Q_ENUM(Role)

    explicit VellixBookmarkModel(QObject *parent = nullptr);
    ~VellixBookmarkModel() override;

    VellixDocument *document() const;
    void setDocument(VellixDocument *document);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void documentChanged(VellixDocument *document);

private:
    Q_DISABLE_COPY(VellixBookmarkModel)
    Q_DECLARE_PRIVATE(VellixBookmarkModel)
    Q_PRIVATE_SLOT(d_func(), void _q_documentStatusChanged())

    QScopedPointer<VellixBookmarkModelPrivate> d_ptr;
};

#endif // VELLIXBOOKMARKMODEL_H
