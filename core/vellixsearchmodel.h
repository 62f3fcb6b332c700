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

/*!
    \class VellixSearchModel
    \brief Every occurrence of a search string in a document, one row per result, in page order.

    The search runs incrementally: one page per timer tick (every 100 ms) on the model's thread, so
    rows are inserted as pages are searched. Asking for rows or results of pages not yet searched
    searches them first. The engine's search ignores case. Changing the string or the document, or
    the document's page count, resets the model and starts again. Each result is a VellixLink with
    its page, its rectangles and the text around it. The model does not own the document. Use it on
    the thread it lives in.
*/
class VELLIX_CORE_EXPORT VellixSearchModel : public QAbstractListModel
{
    Q_OBJECT

    /*!
        \property VellixSearchModel::document
        \brief The document searched; null by default. Held weakly.
    */
    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    /*!
        \property VellixSearchModel::searchString
        \brief The text searched for; empty by default.
    */
    Q_PROPERTY(QString searchString READ searchString WRITE setSearchString NOTIFY searchStringChanged)
    /*!
        \property VellixSearchModel::count
        \brief The number of results found so far; see count().
    */
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL REVISION(6, 8))

public:
    /*!
        The roles of the model beside Qt::DisplayRole, which gives the result with its context as
        rich text, the found words in bold.
    */
    enum class Role : int {
        Page = Qt::UserRole, //!< The page index of the result.
        IndexOnPage, //!< The result's position among those of its page, from 0.
        Location, //!< Where the result starts, a QPointF in points from the page's top-left corner.
        ContextBefore, //!< The text before the result; see VellixLink::contextBefore().
        ContextAfter, //!< The text after the result; see VellixLink::contextAfter().
        NRoles //!< One past the last role.
    };
    Q_ENUM(Role)

    /*!
        Constructs an empty model without a document, with the given \a parent.
    */
    explicit VellixSearchModel(QObject *parent = nullptr);
    /*!
        Destroys the model and stops the search.
    */
    ~VellixSearchModel() override;

    /*!
        Returns the document, or null.
    */
    VellixDocument *document() const;
    /*!
        Returns the search string.
    */
    QString searchString() const;
    /*!
        Returns the number of rows: the results of the pages searched so far.
    */
    int count() const;

    /*!
        Returns the results on \a page, searching it first if it has not been; empty for a page the
        document does not have.
    */
    QList<VellixLink> resultsOnPage(int page) const;
    /*!
        Returns the result in row \a index, searching the pages up to it first if they have not
        been; an invalid link when there is no such row.
    */
    VellixLink resultAtIndex(int index) const;
    /*!
        Searches \a page now if it has not been searched yet, inserting its rows.
    */
    void updatePage(int page);

    // The QML model in another library derives from this class and reaches these four
    // through its virtual table: they stay overrides, in this order.
protected:
    /*!
        Searches the next page on each tick of the model's timer \a event.
    */
    void timerEvent(QTimerEvent *event) override;

public:
    /*!
        Returns the number of results found so far; \a parent is ignored.
    */
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /*!
        Returns \a role (see Role) of the result in row \a index; an invalid QVariant for rows and
        roles it does not have.
    */
    QVariant data(const QModelIndex &index, int role) const override;
    /*!
        Returns the names of Role, for QML: \c page, \c indexOnPage, \c location, \c contextBefore
        and \c contextAfter.
    */
    QHash<int, QByteArray> roleNames() const override;

public Q_SLOTS:
    /*!
        Searches for \a searchString from the first page; an empty string finds nothing.
    */
    void setSearchString(QString searchString);
    /*!
        Searches \a document from the first page.
    */
    void setDocument(VellixDocument *document);

Q_SIGNALS:
    /*!
        Emitted when the document changes, also when it is destroyed.
    */
    void documentChanged();
    /*!
        Emitted when the search string changes.
    */
    void searchStringChanged();
    /*!
        Emitted whenever rows are inserted or removed, or the model is reset.
    */
    Q_REVISION(6, 8) void countChanged();

private:
    Q_DISABLE_COPY(VellixSearchModel)
    Q_DECLARE_PRIVATE(VellixSearchModel)

    QHash<int, QByteArray> m_roleNames;
};

#endif // VELLIXSEARCHMODEL_H
