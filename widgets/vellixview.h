// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXVIEW_H
#define VELLIXVIEW_H

#include "vellixwidgetsglobal.h"

#include <QtCore/qmargins.h>
#include <QtCore/qscopedpointer.h>
#include <QtWidgets/qabstractscrollarea.h>

class VellixDocument;
class VellixPageNavigator;
class VellixSearchModel;
class VellixViewPrivate;

/*!
    \class VellixView
    \brief A scroll area that lays out and paints the pages of a document.

    Pages are rendered on a worker thread and kept in a cache, so scrolling does not wait for the
    engine. The view highlights the results of a search model and the current result, follows links
    to pages on a click and shows a pointing hand over them. It has a page navigator of its own that
    keeps the place in the document. It owns neither the document nor the search model. Like every
    widget, it is used on the GUI thread.
*/
class VELLIX_WIDGETS_EXPORT VellixView : public QAbstractScrollArea
{
    Q_OBJECT
    Q_MOC_INCLUDE("vellixdocument.h")
    Q_MOC_INCLUDE("vellixsearchmodel.h")

    /*!
        \property VellixView::document
        \brief The document shown; null by default. Held weakly.
    */
    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    /*!
        \property VellixView::pageMode
        \brief One page or all of them; SinglePage by default.
    */
    Q_PROPERTY(PageMode pageMode READ pageMode WRITE setPageMode NOTIFY pageModeChanged)
    /*!
        \property VellixView::zoomMode
        \brief How the zoom is chosen; Custom by default.
    */
    Q_PROPERTY(ZoomMode zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    /*!
        \property VellixView::zoomFactor
        \brief The zoom of the Custom zoom mode, 1 (the page's size on the screen) by default.
    */
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor NOTIFY zoomFactorChanged)
    /*!
        \property VellixView::pageSpacing
        \brief The space between pages in pixels, 3 by default.
    */
    Q_PROPERTY(int pageSpacing READ pageSpacing WRITE setPageSpacing NOTIFY pageSpacingChanged)
    /*!
        \property VellixView::documentMargins
        \brief The space around the pages in pixels, 6 on each side by default.
    */
    Q_PROPERTY(QMargins documentMargins READ documentMargins WRITE setDocumentMargins
               NOTIFY documentMarginsChanged)
    /*!
        \property VellixView::searchModel
        \brief The search whose results are highlighted; null by default. Held weakly.
    */
    Q_PROPERTY(VellixSearchModel *searchModel READ searchModel WRITE setSearchModel
               NOTIFY searchModelChanged)
    /*!
        \property VellixView::currentSearchResultIndex
        \brief The row of the search model highlighted as the current result; -1 for none.
    */
    Q_PROPERTY(int currentSearchResultIndex READ currentSearchResultIndex
               WRITE setCurrentSearchResultIndex NOTIFY currentSearchResultIndexChanged)

public:
    /*!
        Which pages the view lays out.
    */
    enum class PageMode {
        SinglePage, //!< The navigator's current page alone.
        MultiPage //!< Every page, one below the other.
    };
    Q_ENUM(PageMode)

    /*!
        How the view chooses the zoom.
    */
    enum class ZoomMode {
        Custom, //!< The zoomFactor.
        FitToWidth, //!< Pages as wide as the viewport.
        FitInView //!< Pages as large as fits in the viewport.
    };
    Q_ENUM(ZoomMode)

    /*!
        Constructs an empty view with the given \a parent.
    */
    explicit VellixView(QWidget *parent = nullptr);
    /*!
        Destroys the view; the document and the search model stay.
    */
    ~VellixView() override;

    /*!
        Shows \a document; null shows nothing.
    */
    void setDocument(VellixDocument *document);
    /*!
        Returns the document, or null.
    */
    VellixDocument *document() const;

    /*!
        Returns the search model, or null.
    */
    VellixSearchModel *searchModel() const;
    /*!
        Highlights the results of \a searchModel; the current result index goes back to -1.
    */
    void setSearchModel(VellixSearchModel *searchModel);

    /*!
        Returns the view's navigator, which it owns: jump through it to move the view, and read the
        current page from it. Clicked links jump through it as well.
    */
    VellixPageNavigator *pageNavigator() const;

    /*!
        Returns the page mode.
    */
    PageMode pageMode() const;
    /*!
        Returns the zoom mode.
    */
    ZoomMode zoomMode() const;
    /*!
        Returns the zoom factor.
    */
    double zoomFactor() const;

    /*!
        Returns the space between pages in pixels.
    */
    int pageSpacing() const;
    /*!
        Sets the space between pages to \a spacing pixels.
    */
    void setPageSpacing(int spacing);

    /*!
        Returns the margins around the pages.
    */
    QMargins documentMargins() const;
    /*!
        Sets the \a margins around the pages, in pixels.
    */
    void setDocumentMargins(QMargins margins);

    /*!
        Returns the row of the current search result, or -1.
    */
    int currentSearchResultIndex() const;

public Q_SLOTS:
    /*!
        Lays out the pages in \a mode.
    */
    void setPageMode(VellixView::PageMode mode);
    /*!
        Chooses the zoom by \a mode, keeping the place in view.
    */
    void setZoomMode(VellixView::ZoomMode mode);
    /*!
        Sets the zoom \a factor of the Custom mode, keeping the place in view. Factors that are not
        finite and positive are ignored.
    */
    void setZoomFactor(double factor);
    /*!
        Highlights the search model's row \a currentResult as the current result; -1 for none.
    */
    void setCurrentSearchResultIndex(int currentResult);

Q_SIGNALS:
    /*!
        Emitted with the new \a document when it changes.
    */
    void documentChanged(VellixDocument *document);
    /*!
        Emitted with the new \a pageMode when it changes.
    */
    void pageModeChanged(VellixView::PageMode pageMode);
    /*!
        Emitted with the new \a zoomMode when it changes.
    */
    void zoomModeChanged(VellixView::ZoomMode zoomMode);
    /*!
        Emitted with the new \a zoomFactor when it changes.
    */
    void zoomFactorChanged(double zoomFactor);
    /*!
        Emitted with the new \a pageSpacing when it changes.
    */
    void pageSpacingChanged(int pageSpacing);
    /*!
        Emitted with the new \a documentMargins when they change.
    */
    void documentMarginsChanged(QMargins documentMargins);
    /*!
        Emitted with the new \a searchModel when it changes.
    */
    void searchModelChanged(VellixSearchModel *searchModel);
    /*!
        Emitted with the new \a currentResult when it changes.
    */
    void currentSearchResultIndexChanged(int currentResult);

protected:
    /*!
        Accepts the press \a event, so that its release comes to the view.
    */
    void mousePressEvent(QMouseEvent *event) override;
    /*!
        Follows the link to a page under the released \a event, through pageNavigator().
    */
    void mouseReleaseEvent(QMouseEvent *event) override;
    /*!
        Shows a pointing hand while \a event is over a link to a page.
    */
    void mouseMoveEvent(QMouseEvent *event) override;
    /*!
        Paints the pages in \a event's region, with the search highlights; pages not rendered yet
        are asked for and painted once they arrive.
    */
    void paintEvent(QPaintEvent *event) override;
    /*!
        Lays the pages out again for the new size in \a event.
    */
    void resizeEvent(QResizeEvent *event) override;
    /*!
        Scrolls by \a dx and \a dy pixels; in MultiPage mode the navigator's current page follows.
    */
    void scrollContentsBy(int dx, int dy) override;

private:
    Q_DISABLE_COPY(VellixView)
    Q_DECLARE_PRIVATE(VellixView)

    QScopedPointer<VellixViewPrivate> d_ptr;
};

#endif // VELLIXVIEW_H
