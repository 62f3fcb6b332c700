// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef VELLIXQUICKSELECTION_P_H
#define VELLIXQUICKSELECTION_P_H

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

#include <vellixselection.h>

#include <QtCore/qlist.h>
#include <QtCore/qpoint.h>
#include <QtCore/qstring.h>
#include <QtGui/qpolygon.h>
#include <QtQml/qqml.h>
#include <QtQuick/qquickitem.h>

// An invisible item holding the text selected on one page between two points in
// item coordinates (renderScale item units per page point). It answers the
// platform's input method, so that its handles can move the selection.
class VELLIX_QUICK_EXPORT VellixQuickSelection : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(VellixQuickDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(qreal renderScale READ renderScale WRITE setRenderScale NOTIFY renderScaleChanged)
    Q_PROPERTY(QPointF from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(QPointF to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(bool hold READ hold WRITE setHold NOTIFY holdChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QList<QPolygonF> geometry READ geometry NOTIFY selectedAreaChanged)
    QML_NAMED_ELEMENT(PdfSelection)
    QML_ADDED_IN_VERSION(5, 15)

public:
    explicit VellixQuickSelection(QQuickItem *parent = nullptr);
    ~VellixQuickSelection() override;

    VellixQuickDocument *document() const;
    void setDocument(VellixQuickDocument *document);
    int page() const { return m_page; }
    void setPage(int page);
    qreal renderScale() const { return m_renderScale; }
    // A scale of 0 (a view that does not know its page size yet) selects nothing.
    void setRenderScale(qreal scale);
    QPointF from() const { return m_from; }
    void setFrom(QPointF from);
    QPointF to() const { return m_to; }
    void setTo(QPointF to);
    bool hold() const { return m_hold; }
    void setHold(bool hold);

    QString text() const { return m_text; }
    QList<QPolygonF> geometry() const { return m_geometry; }

    Q_INVOKABLE void clear();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copyToClipboard() const;

    using QQuickItem::inputMethodQuery;
    // Found by name by the platform's input method; a point as the argument of
    // ImCursorPosition moves the cursor to the character there.
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, const QVariant &argument);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    using QQuickItem::update;

Q_SIGNALS:
    void documentChanged();
    void pageChanged();
    void renderScaleChanged();
    void fromChanged();
    void toChanged();
    void holdChanged();
    void textChanged();
    void selectedAreaChanged();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private Q_SLOTS:
    void resetPoints();

private:
    bool scaleUsable() const;
    VellixDocument *coreDocument() const;
    void documentDestroyed();
    void markPageTextStale() { m_pageTextStale = true; }
    void updateResults();
    void setCharIndexes(int anchor, int cursor);
    void update(const VellixSelection &selection, bool contentOnly);
    void updateContent(const VellixSelection &selection);
    void extendToNextWord();
    void extendToPreviousWord();
    QString pageText() const;

    VellixQuickDocumentHolder m_document;
    QPointF m_lastHitPoint;
    QPointF m_from;
    QPointF m_to;
    qreal m_renderScale = 1;
    qreal m_anchorLineHeight = 0;
    qreal m_cursorLineHeight = 0;
    QString m_text;
    mutable QString m_cachedPageText;
    QList<QPolygonF> m_geometry;
    int m_page = 0;
    int m_anchorCharIndex = -1;
    int m_cursorCharIndex = -1;
    bool m_hold = false;
    mutable bool m_pageTextStale = true;
    bool m_zeroScaleReported = false;
};

#endif // VELLIXQUICKSELECTION_P_H
