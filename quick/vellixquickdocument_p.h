// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXQUICKDOCUMENT_P_H
#define VELLIXQUICKDOCUMENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the QML types library
// and its tests.
//

#include "vellixquickglobal_p.h"
#include "vellixquickcarrierfile_p.h"

#include <vellixdocument.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qurl.h>
#include <QtQml/qqml.h>
#include <QtQml/qqmlparserstatus.h>


class VELLIX_QUICK_EXPORT VellixQuickDocument : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(qreal maxPageWidth READ maxPageWidth NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(qreal maxPageHeight READ maxPageHeight NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QString subject READ subject NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QString author READ author NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QString keywords READ keywords NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QString producer READ producer NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QString creator READ creator NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QDateTime creationDate READ creationDate NOTIFY metaDataChanged FINAL)
    Q_PROPERTY(QDateTime modificationDate READ modificationDate NOTIFY metaDataChanged FINAL)

    QML_NAMED_ELEMENT(PdfDocument)
    QML_EXTENDED(VellixDocument)
    QML_ADDED_IN_VERSION(5, 15)

public:
    explicit VellixQuickDocument(QObject *parent = nullptr);
    ~VellixQuickDocument() override;

    void classBegin() override;
    void componentComplete() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    // The source resolved against the QML context: what is loaded.
    QUrl effectiveUrl() const { return m_effectiveUrl; }

    // Largest width over the pages, in the units of pagePointSize(); computed on the first read
    // after a change, which visits each page.
    qreal maxPageWidth() const;
    qreal maxPageHeight() const;

    QString error() const;

    QString title() const;
    QString subject() const;
    QString author() const;
    QString keywords() const;
    QString producer() const;
    QString creator() const;
    QDateTime creationDate() const;
    QDateTime modificationDate() const;

    VellixDocument *document() const { return m_document; }
    // Made on first use; page images hand it to the pixmap loader.
    VellixQuickCarrierFile *carrierFile();

    // Accepts any integer; values outside the known errors give the text for an unknown error.
    static QString errorText(int error);

Q_SIGNALS:
    void sourceChanged();
    // Emitted on every status change, even if the text stays the same.
    void errorChanged();
    // Emitted only when the status becomes Ready; it also covers the page maxima.
    void metaDataChanged();

private:
    void updateMaxPageSize() const;
    void loadEffectiveUrl(bool keepPassword);
    void reloadOnPasswordChange();
    void onDocumentStatusChanged(VellixDocument::Status status);
    void invalidateMaxPageSize();
    QString metaDataText(VellixDocument::MetaDataField field) const;
    QDateTime metaDataDate(VellixDocument::MetaDataField field) const;

    QUrl m_source;
    QUrl m_effectiveUrl;
    QPointer<VellixDocument> m_document;
    VellixQuickCarrierFile *m_carrier = nullptr;
    mutable qreal m_maxPageWidth = -1;
    mutable qreal m_maxPageHeight = -1;
    // Whether bindings on the information were last told of an open document.
    bool m_metaDataShown = false;
    bool m_loading = false;
    bool m_reloadPending = false;
};

#endif // VELLIXQUICKDOCUMENT_P_H
