// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKPAGEIMAGE_P_H
#define VELLIXQUICKPAGEIMAGE_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"
#include "vellixquickdocument_p.h"

#include <QtQuick/private/qquickimage_p.h>

class VellixQuickPageImagePrivate;

class VELLIX_QUICK_EXPORT VellixQuickPageImage : public QQuickImage
{
    Q_OBJECT
    Q_PROPERTY(VellixQuickDocument *document READ document WRITE setDocument NOTIFY documentChanged FINAL)
    QML_NAMED_ELEMENT(PdfPageImage)
    QML_ADDED_IN_VERSION(6, 4)

public:
    explicit VellixQuickPageImage(QQuickItem *parent = nullptr);
    ~VellixQuickPageImage() override;

    VellixQuickDocument *document() const;
    void setDocument(VellixQuickDocument *document);

    // Any page of the document, also while a page is still loading.
    void setCurrentFrame(int frame) override;

Q_SIGNALS:
    void documentChanged();

protected:
    void load() override;

private Q_SLOTS:
    void documentStatusChanged();

private:
    void showDocument();
    void showNothing();
    void finishAtOnce();
    qreal targetDevicePixelRatio() const;

    Q_DECLARE_PRIVATE(VellixQuickPageImage)
};

#endif // VELLIXQUICKPAGEIMAGE_P_H
