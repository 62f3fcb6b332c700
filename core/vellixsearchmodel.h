// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXSEARCHMODEL_H
#define VELLIXSEARCHMODEL_H

#include "vellixglobal.h"
#include "vellixdocument.h"
#include "vellixlink.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>

class VellixSearchModelPrivate;

class VELLIX_CORE_EXPORT VellixSearchModel : public QAbstractListModel
{
    Q_OBJECT

    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString searchString READ searchString WRITE setSearchString NOTIFY searchStringChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL REVISION(6, 8))

public:
    enum class Role : int {
        Page = Qt::UserRole,
        IndexOnPage,
        Location,
        ContextBefore,
        ContextAfter,
        NRoles
    };
    Q_ENUM(Role)

    explicit VellixSearchModel(QObject *parent = nullptr);
    ~VellixSearchModel() override;

    VellixDocument *document() const;
    QString searchString() const;
    int count() const;

    // Both search the page (or the following pages) first when they have not been searched yet.
    QList<VellixLink> resultsOnPage(int page) const;
    VellixLink resultAtIndex(int index) const;
    void updatePage(int page);

    // The QML model in another library derives from this class and reaches these four
    // through its virtual table: they stay overrides, in this order.
protected:
    void timerEvent(QTimerEvent *event) override;

public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

public Q_SLOTS:
    void setSearchString(QString searchString);
    void setDocument(VellixDocument *document);

Q_SIGNALS:
    void documentChanged();
    void searchStringChanged();
    Q_REVISION(6, 8) void countChanged();

private:
    Q_DISABLE_COPY(VellixSearchModel)
    Q_DECLARE_PRIVATE(VellixSearchModel)

    QHash<int, QByteArray> m_roleNames;
};

#endif // VELLIXSEARCHMODEL_H
