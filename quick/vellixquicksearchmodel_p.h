// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef VELLIXQUICKSEARCHMODEL_P_H
#define VELLIXQUICKSEARCHMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"
#include "vellixquickdocument_p.h"
#include "vellixquickdocumentholder_p.h"

#include <vellixlink.h>
#include <vellixsearchmodel.h>

#include <QtCore/qbasictimer.h>
#include <QtCore/qlist.h>
#include <QtCore/qpointer.h>
#include <QtCore/qrect.h>
#include <QtGui/qpolygon.h>
#include <QtQml/qqml.h>

class VELLIX_QUICK_EXPORT VellixQuickSearchModel : public VellixSearchModel
{
    Q_OBJECT
    // Notified by the core model's documentChanged().
    Q_PROPERTY(VellixQuickDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int currentResult READ currentResult WRITE setCurrentResult NOTIFY currentResultChanged)
    Q_PROPERTY(VellixLink currentResultLink READ currentResultLink NOTIFY currentResultLinkChanged)
    Q_PROPERTY(QList<QPolygonF> currentPageBoundingPolygons READ currentPageBoundingPolygons
               NOTIFY currentPageBoundingPolygonsChanged)
    Q_PROPERTY(QList<QPolygonF> currentResultBoundingPolygons READ currentResultBoundingPolygons
               NOTIFY currentResultBoundingPolygonsChanged)
    Q_PROPERTY(QRectF currentResultBoundingRect READ currentResultBoundingRect
               NOTIFY currentResultBoundingRectChanged)
    QML_NAMED_ELEMENT(PdfSearchModel)
    QML_ADDED_IN_VERSION(5, 15)

public:
    explicit VellixQuickSearchModel(QObject *parent = nullptr);
    ~VellixQuickSearchModel() override;

    VellixQuickDocument *document() const;
    // Null, or the document's destruction, stops the search and empties the model.
    void setDocument(VellixQuickDocument *document);

    int currentPage() const { return m_currentPage; }
    // Wraps around: past the last page is the first, before the first the last.
    void setCurrentPage(int page);
    int currentResult() const { return m_currentResult; }
    // Wraps around like the page; the current page follows the result. A step to the
    // next or previous result, or past either end of those found so far, goes to the
    // next or previous hit in the document: pages not yet searched on the way are
    // searched first, one per pass of the event loop, and the result changes once
    // the hit is found.
    void setCurrentResult(int index);

    VellixLink currentResultLink() const;
    QList<QPolygonF> currentPageBoundingPolygons() const;
    QList<QPolygonF> currentResultBoundingPolygons() const;
    QRectF currentResultBoundingRect() const;

    // One polygon per rectangle of each result on the page, in page points.
    Q_INVOKABLE QList<QPolygonF> boundingPolygonsOnPage(int page);

Q_SIGNALS:
    void currentPageChanged();
    void currentResultChanged();
    void currentResultLinkChanged();
    void currentPageBoundingPolygonsChanged();
    void currentResultBoundingPolygonsChanged();
    void currentResultBoundingRectChanged();

public Q_SLOTS:
    void onResultsChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // A step through the document's pages in search of the hit after (or before)
    // the one it starts from.
    struct Seek
    {
        bool forward = true;
        // The hit stepped from: page -1 (forward) or the page count (backward)
        // when there is none.
        int originPage = -1;
        int originIndex = -1;
        // Pages looked at so far, in the order of the step, wrapping around.
        int visited = 0;
        quint64 generation = 0;
    };
    void startSeek(bool forward, int fromRow);
    // Looks at the pages in turn, searching at most one of them; false while
    // more pages must be searched.
    bool advanceSeek();
    void stopSeek();
    void selectResult(int index);

    void resultsArrived();
    void scheduleResultsNotification();

    VellixQuickDocumentHolder m_document;
    int m_currentPage = 0;
    int m_currentResult = 0;
    bool m_resultsNotificationPending = false;
    Seek m_seek;
    QBasicTimer m_seekTimer;
};

#endif // VELLIXQUICKSEARCHMODEL_P_H
