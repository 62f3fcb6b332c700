// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXPAGESELECTOR_H
#define VELLIXPAGESELECTOR_H

#include "vellixwidgetsglobal.h"

#include <QtCore/qscopedpointer.h>
#include <QtWidgets/qwidget.h>

class VellixDocument;
class VellixPageSelectorPrivate;

class VELLIX_WIDGETS_EXPORT VellixPageSelector : public QWidget
{
    Q_OBJECT

    Q_PROPERTY(VellixDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged USER true)
    Q_PROPERTY(QString currentPageLabel READ currentPageLabel NOTIFY currentPageLabelChanged)

public:
    explicit VellixPageSelector(QWidget *parent = nullptr);
    ~VellixPageSelector() override;

    VellixDocument *document() const;
    void setDocument(VellixDocument *document);

    int currentPage() const;
    QString currentPageLabel() const;

public Q_SLOTS:
    void setCurrentPage(int index);

Q_SIGNALS:
    void documentChanged(VellixDocument *document);
    void currentPageChanged(int index);
    void currentPageLabelChanged(const QString &label);

private:
    Q_DISABLE_COPY(VellixPageSelector)
    Q_DECLARE_PRIVATE(VellixPageSelector)

    QScopedPointer<VellixPageSelectorPrivate> d_ptr;
};

#endif // VELLIXPAGESELECTOR_H
