// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef VELLIXDOCUMENT_H
#define VELLIXDOCUMENT_H

#include "vellixglobal.h"
#include "vellixdocumentrenderoptions.h"
#include "vellixselection.h"

#include <QtCore/qobject.h>
#include <QtCore/qpoint.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qsize.h>
#include <QtCore/qvariant.h>
#include <QtGui/qimage.h>

QT_BEGIN_NAMESPACE
class QAbstractListModel;
class QIODevice;
QT_END_NAMESPACE

class VELLIX_CORE_EXPORT VellixDocument : public QObject
{
    Q_OBJECT

    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged FINAL)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged FINAL)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged FINAL)
    Q_PROPERTY(QAbstractListModel *pageModel READ pageModel NOTIFY pageModelChanged FINAL)

public:
    enum class Status {
        Null,
        Loading,
        Ready,
        Unloading,
        Error
    };
    Q_ENUM(Status)

    enum class Error {
        None,
        Unknown,
        DataNotYetAvailable,
        FileNotFound,
        InvalidFileFormat,
        IncorrectPassword,
        UnsupportedSecurityScheme
    };
    Q_ENUM(Error)

    enum class MetaDataField {
        Title,
        Subject,
        Author,
        Keywords,
        Producer,
        Creator,
        CreationDate,
        ModificationDate
    };
    Q_ENUM(MetaDataField)

    enum class PageModelRole {
        Label = Qt::UserRole,
        PointSize,
        NRoles
    };
    Q_ENUM(PageModelRole)

    explicit VellixDocument(QObject *parent = nullptr);
    ~VellixDocument() override;

    Error load(const QString &fileName);
    void load(QIODevice *device);

    Status status() const;
    Error error() const;

    void setPassword(const QString &password);
    QString password() const;

    QVariant metaData(MetaDataField field) const;

    void close();

    int pageCount() const;
    QString fileName() const;

    Q_INVOKABLE QSizeF pagePointSize(int page) const;
    Q_INVOKABLE QString pageLabel(int page);
    Q_INVOKABLE int pageIndexForLabel(const QString &label);

    QAbstractListModel *pageModel();

    QImage render(int page, QSize imageSize,
                  VellixDocumentRenderOptions options = VellixDocumentRenderOptions());

    Q_INVOKABLE VellixSelection getSelection(int page, QPointF start, QPointF end);
    Q_INVOKABLE VellixSelection getSelectionAtIndex(int page, int startIndex, int maxLength);
    Q_INVOKABLE VellixSelection getAllText(int page);

Q_SIGNALS:
    void passwordChanged();
    void passwordRequired();
    void statusChanged(VellixDocument::Status status);
    void pageCountChanged(int pageCount);
    void pageModelChanged();

private:
    Q_DISABLE_COPY(VellixDocument)
    Q_DECLARE_PRIVATE(VellixDocument)
    Q_PRIVATE_SLOT(d_func(), void _q_tryLoadingWithSizeFromContentHeader())
    Q_PRIVATE_SLOT(d_func(), void _q_copyFromSequentialSourceDevice())

    QScopedPointer<VellixDocumentPrivate> d_ptr;

    friend class VellixDocumentPrivate;
};

#endif // VELLIXDOCUMENT_H
