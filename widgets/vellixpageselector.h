// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGESELECTOR_H
#define VELLIXPAGESELECTOR_H

#include "vellixwidgetsglobal.h"

#include <QtCore/qscopedpointer.h>
#include <QtWidgets/qwidget.h>

class VellixDocument;
class VellixPageSelectorPrivate;

/*!
    \class VellixPageSelector
    \brief A spin box that shows and accepts page labels, such as \c iv or \c A-5, for page indexes.

    Its value is a page index counted from 0; it shows and accepts the document's labels for it (see
    VellixDocument::pageLabel()). Whenever the document becomes Ready the range becomes its pages
    and the current page 0. It does not own the document. Used on the GUI thread.
*/
class VELLIX_WIDGETS_EXPORT VellixPageSelector : public QWidget
{
    Q_OBJECT

    /*!
        \property VellixPageSelector::document
        \brief The document whose pages are chosen; null by default. Held weakly.
    */
    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    /*!
        \property VellixPageSelector::currentPage
        \brief The page index chosen, 0 by default.
    */
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged USER true)
    /*!
        \property VellixPageSelector::currentPageLabel
        \brief The label shown for the current page; empty without a document.
    */
    Q_PROPERTY(QString currentPageLabel READ currentPageLabel NOTIFY currentPageLabelChanged)

public:
    /*!
        Constructs a selector without a document, with the given \a parent.
    */
    explicit VellixPageSelector(QWidget *parent = nullptr);
    /*!
        Destroys the selector.
    */
    ~VellixPageSelector() override;

    /*!
        Returns the document, or null.
    */
    VellixDocument *document() const;
    /*!
        Chooses pages of \a document.
    */
    void setDocument(VellixDocument *document);

    /*!
        Returns the page index chosen.
    */
    int currentPage() const;
    /*!
        Returns the label shown for the current page.
    */
    QString currentPageLabel() const;

public Q_SLOTS:
    /*!
        Chooses page \a index; values outside the document's pages are bounded to them.
    */
    void setCurrentPage(int index);

Q_SIGNALS:
    /*!
        Emitted with the new \a document when it changes.
    */
    void documentChanged(VellixDocument *document);
    /*!
        Emitted with the new page \a index when it changes.
    */
    void currentPageChanged(int index);
    /*!
        Emitted with the new \a label when the shown label changes.
    */
    void currentPageLabelChanged(const QString &label);

private:
    Q_DISABLE_COPY(VellixPageSelector)
    Q_DECLARE_PRIVATE(VellixPageSelector)

    QScopedPointer<VellixPageSelectorPrivate> d_ptr;
};

#endif // VELLIXPAGESELECTOR_H
