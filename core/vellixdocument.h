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

/*!
    \class VellixDocument
    \brief A PDF document: loads it, and renders and reads its pages.

    A document comes from a file, a random-access QIODevice, or a QNetworkReply that is still
    downloading. It never changes the file. Failures are reported through status() and error(); no
    function throws.

    Engine calls from every document in the process share one lock. The document is used on the
    thread it lives in; render() and pagePointSize() may also be called from any other thread while
    the status is Ready, and answer for the file that was open when the call began (a null image or
    an invalid size once that file is gone).
*/
class VELLIX_CORE_EXPORT VellixDocument : public QObject
{
    Q_OBJECT

    /*!
        \property VellixDocument::pageCount
        \brief The number of pages; 0 while nothing is loaded.

        A download sets it once every page has arrived, just before the status becomes Ready.
    */
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged FINAL)
    /*!
        \property VellixDocument::password
        \brief The password that the next load() opens an encrypted document with.

        Setting it does not reload the document. Closing an open document, also by loading another,
        clears it.
    */
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged FINAL)
    /*!
        \property VellixDocument::status
        \brief Where loading stands; see Status.
    */
    Q_PROPERTY(Status status READ status NOTIFY statusChanged FINAL)
    /*!
        \property VellixDocument::pageModel
        \brief A model with one row per page; see pageModel().
    */
    Q_PROPERTY(QAbstractListModel *pageModel READ pageModel NOTIFY pageModelChanged FINAL)

public:
    /*!
        The states of a document, in the order a load goes through them.
    */
    enum class Status {
        Null, //!< Nothing is loaded.
        Loading, //!< A load has started; a download stays here until every page has arrived.
        Ready, //!< Every page can be rendered and read.
        Unloading, //!< The document is closing; receivers may still read it.
        Error //!< The load failed; error() tells why.
    };
    Q_ENUM(Status)

    /*!
        Why the last load failed.
    */
    enum class Error {
        None, //!< No error.
        Unknown, //!< Any other failure: an unusable device, a download without a length.
        DataNotYetAvailable, //!< Kept for compatibility; loads do not report it.
        FileNotFound, //!< The file could not be opened, or the download failed.
        InvalidFileFormat, //!< The data is not a PDF document, or too damaged to read.
        IncorrectPassword, //!< The document is encrypted and the password does not open it.
        UnsupportedSecurityScheme //!< Encrypted with a security handler the engine does not know.
    };
    Q_ENUM(Error)

    /*!
        The entries of the document information that metaData() reads.
    */
    enum class MetaDataField {
        Title, //!< The title, a QString.
        Subject, //!< The subject, a QString.
        Author, //!< The author, a QString.
        Keywords, //!< The keywords, a QString.
        Producer, //!< The program that produced the PDF, a QString.
        Creator, //!< The program that created the original, a QString.
        CreationDate, //!< When the document was created, a QDateTime.
        ModificationDate //!< When the document was last changed, a QDateTime.
    };
    Q_ENUM(MetaDataField)

    /*!
        The roles of pageModel() beside Qt::DisplayRole (the label) and Qt::DecorationRole (a
        thumbnail QPixmap at most 128 pixels wide and high).
    */
    enum class PageModelRole {
        Label = Qt::UserRole, //!< The page label, a QString; see pageLabel().
        PointSize, //!< The page size in points, a QSizeF; see pagePointSize().
        NRoles //!< One past the last role.
    };
    Q_ENUM(PageModelRole)

    /*!
        Constructs an empty document (status Null) with the given \a parent.
    */
    explicit VellixDocument(QObject *parent = nullptr);
    /*!
        Closes the document, emitting the status changes of close(), and destroys it.
    */
    ~VellixDocument() override;

    /*!
        Closes the current document and loads \a fileName; returns error(), Error::None on success.

        The file is read completely before this returns: the status is then Ready or Error. If the
        error is IncorrectPassword, passwordRequired() is emitted; set the password and load again.
    */
    Error load(const QString &fileName);
    /*!
        Closes the current document and loads one from \a device, which the document does not take
        ownership of; the device must stay open and alive while the document is loaded.

        A random-access device is read at once, as load(const QString &) does. A QNetworkReply is
        read while it downloads: the status stays Loading until every page has arrived, then becomes
        Ready. The reply needs a \c Content-Length header; without one, or when the reply is deleted
        before the document arrived, the status becomes Error. Any other sequential device is
        refused with Error::Unknown.
    */
    void load(QIODevice *device);

    /*!
        Returns the status.
    */
    Status status() const;
    /*!
        Returns why the last load failed, or Error::None.
    */
    Error error() const;

    /*!
        Sets the \a password for the next load(); emits passwordChanged() when it differs.
    */
    void setPassword(const QString &password);
    /*!
        Returns the password; empty when none is set.
    */
    QString password() const;

    /*!
        Returns the document information entry \a field: a QString, or a QDateTime for the dates.

        An entry the document does not have gives an empty string or an invalid date; with no
        document loaded the result is an empty QString. Dates are read as PDF writes them,
        D:YYYYMMDDHHmmSS with every part after the year optional and an offset such as Z,
        Z00'00' or +HH'mm'; a date without an offset is in local time.
    */
    QVariant metaData(MetaDataField field) const;

    /*!
        Closes the document: the status goes through Unloading to Null, the page count becomes 0 and
        the password is cleared. A load that is still waiting for data is abandoned.
    */
    void close();

    /*!
        Returns the number of pages, 0 while nothing is loaded.
    */
    int pageCount() const;
    /*!
        Returns the name of the file the document was loaded from, or an empty string when it came
        from a device that is not a QFile.
    */
    QString fileName() const;

    /*!
        Returns the size of \a page (counted from 0) in points, 1/72 inch.

        Returns QSizeF(-1, -1) for a page that does not exist or has not arrived yet. May be called
        from any thread.
    */
    Q_INVOKABLE QSizeF pagePointSize(int page) const;
    /*!
        Returns the label of \a page, such as \c iv or \c A-5; a page without a label gets its
        number counted from 1.
    */
    Q_INVOKABLE QString pageLabel(int page);
    /*!
        Returns the index of the first page whose pageLabel() is \a label, or -1 when no page has
        it.
    */
    Q_INVOKABLE int pageIndexForLabel(const QString &label);

    /*!
        Returns a model with one row per page: its label, its size in points and a thumbnail (see
        PageModelRole). The document owns the model, makes it on the first call and resets it
        whenever a load or close changes the pages. Use it on the document's thread.
    */
    QAbstractListModel *pageModel();

    /*!
        Renders \a page into a new transparent image of \a imageSize pixels (QImage::Format_ARGB32)
        and returns it.

        Without a clip region the whole page is stretched over the image, turned by the options'
        quarter turns. With one, the page is first scaled to the options' scaled page size (one
        pixel per point when that is not set) and the clip region of that scaled page, in pixels,
        fills the image. \a options also pick the engine's drawing flags.

        Returns a null image for a page that does not exist or has not arrived, for an empty size,
        or when memory for the image runs out. May be called from any thread; it waits for the
        engine lock while another thread renders.
    */
    QImage render(int page, QSize imageSize,
                  VellixDocumentRenderOptions options = VellixDocumentRenderOptions());

    /*!
        Returns the text of \a page between the points \a start and \a end, in points from the
        page's top-left corner, whichever comes first in the text.

        The character under the later point is included when the point lies on its right half.
        Returns an invalid selection when either point is on no character, or both are on the same
        one.
    */
    Q_INVOKABLE VellixSelection getSelection(int page, QPointF start, QPointF end);
    /*!
        Returns up to \a maxLength characters of \a page from the character index \a startIndex.

        A \a maxLength of 0 gives an empty selection whose bounding rectangle marks where the
        character at \a startIndex starts. Returns an invalid selection for negative arguments, for
        a \a startIndex beyond the page's text, or for a page that cannot be read.
    */
    Q_INVOKABLE VellixSelection getSelectionAtIndex(int page, int startIndex, int maxLength);
    /*!
        Returns all the text of \a page; an invalid selection when the page has none or cannot be
        read.
    */
    Q_INVOKABLE VellixSelection getAllText(int page);

Q_SIGNALS:
    /*!
        Emitted when the password changes, also when close() clears it.
    */
    void passwordChanged();
    /*!
        Emitted when a load fails with Error::IncorrectPassword.
    */
    void passwordRequired();
    /*!
        Emitted with the new \a status whenever it changes.
    */
    void statusChanged(VellixDocument::Status status);
    /*!
        Emitted with the new \a pageCount whenever it changes.
    */
    void pageCountChanged(int pageCount);
    /*!
        Emitted together with pageCountChanged(): the page model's rows change.
    */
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
