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

class VELLIX_WIDGETS_EXPORT VellixView : public QAbstractScrollArea
{
    Q_OBJECT
    Q_MOC_INCLUDE("vellixdocument.h")
    Q_MOC_INCLUDE("vellixsearchmodel.h")

    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(PageMode pageMode READ pageMode WRITE setPageMode NOTIFY pageModeChanged)
    Q_PROPERTY(ZoomMode zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor NOTIFY zoomFactorChanged)
    Q_PROPERTY(int pageSpacing READ pageSpacing WRITE setPageSpacing NOTIFY pageSpacingChanged)
    Q_PROPERTY(QMargins documentMargins READ documentMargins WRITE setDocumentMargins
               NOTIFY documentMarginsChanged)
    Q_PROPERTY(VellixSearchModel *searchModel READ searchModel WRITE setSearchModel
               NOTIFY searchModelChanged)
    Q_PROPERTY(int currentSearchResultIndex READ currentSearchResultIndex
               WRITE setCurrentSearchResultIndex NOTIFY currentSearchResultIndexChanged)

public:
    enum class PageMode {
        SinglePage,
        MultiPage
    };
    Q_ENUM(PageMode)

    enum class ZoomMode {
        Custom,
        FitToWidth,
        FitInView
    };
    Q_ENUM(ZoomMode)

    explicit VellixView(QWidget *parent = nullptr);
    ~VellixView() override;

    void setDocument(VellixDocument *document);
    VellixDocument *document() const;

    VellixSearchModel *searchModel() const;
    void setSearchModel(VellixSearchModel *searchModel);

    VellixPageNavigator *pageNavigator() const;

    PageMode pageMode() const;
    ZoomMode zoomMode() const;
    double zoomFactor() const;

    int pageSpacing() const;
    void setPageSpacing(int spacing);

    QMargins documentMargins() const;
    void setDocumentMargins(QMargins margins);

    int currentSearchResultIndex() const;

public Q_SLOTS:
    void setPageMode(VellixView::PageMode mode);
    void setZoomMode(VellixView::ZoomMode mode);
    void setZoomFactor(double factor);
    void setCurrentSearchResultIndex(int currentResult);

Q_SIGNALS:
    void documentChanged(VellixDocument *document);
    void pageModeChanged(VellixView::PageMode pageMode);
    void zoomModeChanged(VellixView::ZoomMode zoomMode);
    void zoomFactorChanged(double zoomFactor);
    void pageSpacingChanged(int pageSpacing);
    void documentMarginsChanged(QMargins documentMargins);
    void searchModelChanged(VellixSearchModel *searchModel);
    void currentSearchResultIndexChanged(int currentResult);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    Q_DISABLE_COPY(VellixView)
    Q_DECLARE_PRIVATE(VellixView)

    QScopedPointer<VellixViewPrivate> d_ptr;
};

#endif // VELLIXVIEW_H
