#ifndef VELLIXDOCUMENT_P_H
#define VELLIXDOCUMENT_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Vellix API. It is used by the core library and
// by sibling libraries that need the document's internals.
//

#include "vellixdocument.h"
#include "pdfiumengine_p.h"

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qbuffer.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qpoint.h>
#include <QtCore/qpointer.h>
#include <QtCore/qrect.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qstring.h>

Q_DECLARE_LOGGING_CATEGORY(qLcDoc)

class VellixDocumentPrivate
{
public:
    // What lies under a point of a page, in view coordinates.
    struct TextHit {
        QPointF position;
        qreal height = 0;
        int characterIndex = -1;
    };

    VellixDocumentPrivate();
    ~VellixDocumentPrivate();

    static VellixDocumentPrivate *get(VellixDocument *document) { return document->d_func(); }

    void load(QIODevice *device, bool ownDevice);
    void setStatus(VellixDocument::Status status);
    void close();
    void clear();
    void updateLastError(unsigned long engineError);
    void tryLoadDocument();
    void failLoad(unsigned long engineError);
    bool checkPageComplete(int page);
    void checkComplete();
    void initiateAsyncLoadWithTotalSizeKnown(quint64 totalSize);
    void updatePageCount(int count);

    void _q_tryLoadingWithSizeFromContentHeader();
    void _q_copyFromSequentialSourceDevice();
    void replyFinished();

    // Exported for the tests of the flag conversion.
    VELLIX_CORE_EXPORT static int engineRenderFlags(VellixDocumentRenderOptions::DrawFlags drawFlags);

    // Called with the engine lock held.
    int pageAvailability(int page);
    bool formAvailable();
    bool hasWholeDocument() const;

    // Exported: the QML selection item hit-tests through the private object.
    VELLIX_CORE_EXPORT TextHit hitTest(int page, QPointF position);

    // Text helpers; they call the engine without locking, so only call them
    // while holding the engine lock.
    QPointF mapPageToView(FPDF_PAGE page, double x, double y) const;
    QRectF mapPageToView(FPDF_PAGE page, double left, double top, double right, double bottom) const;
    QPointF mapViewToPage(FPDF_PAGE page, QPointF position) const;
    QRectF getCharBox(FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index) const;
    QPointF getCharPosition(FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index) const;
    QString getText(FPDF_TEXTPAGE textPage, int startIndex, int count) const;

    static int fpdf_GetBlock(void *param, unsigned long position, unsigned char *pBuf,
                             unsigned long size);
    static FPDF_BOOL fpdf_IsDataAvail(FX_FILEAVAIL *pThis, size_t offset, size_t size);
    static void fpdf_AddSegment(FX_DOWNLOADHINTS *pThis, size_t offset, size_t size);

    // The engine keeps pointers to these blocks; they live as long as the
    // private object, which outlives every availability context it makes.
    struct FileAvail : FX_FILEAVAIL {
        VellixDocumentPrivate *d;
    };
    struct DownloadHints : FX_DOWNLOADHINTS {
        VellixDocumentPrivate *d;
    };

    FPDF_FILEACCESS fileAccess;
    FileAvail fileAvail;
    DownloadHints downloadHints;

    VellixDocument *q = nullptr;
    QPointer<QAbstractListModel> pageModel;

    FPDF_AVAIL avail = nullptr;
    FPDF_DOCUMENT doc = nullptr;
    bool fullyLoaded = false;

    QPointer<QIODevice> device;
    QScopedPointer<QIODevice> ownedDevice;
    QBuffer sequentialBuffer;
    QPointer<QIODevice> streamSource;
    QByteArray password;

    VellixDocument::Status status = VellixDocument::Status::Null;
    VellixDocument::Error errorCode = VellixDocument::Error::None;
    int pageCount = 0;

    // Progressive loading: pages before this one were already reported
    // available (data only grows), and whether the source has ended.
    int firstPendingPage = 0;
    bool sourceFinished = false;
    // The document was opened from complete data by the plain parser, not
    // through the availability context: every page is there.
    bool plainDocument = false;
};

// A page and its text layer, loaded for one operation that holds the engine
// lock throughout; closed in the engine's order, text page first.
class LoadedTextPage
{
    Q_DISABLE_COPY_MOVE(LoadedTextPage)
public:
    LoadedTextPage(VellixDocumentPrivate *d, int index)
    {
        // Never hand the engine a closed document or an index it has no page for.
        if (!d->doc || !d->checkPageComplete(index))
            return;
        page = FPDF_LoadPage(d->doc, index);
        if (page)
            textPage = FPDFText_LoadPage(page);
    }
    ~LoadedTextPage()
    {
        if (textPage)
            FPDFText_ClosePage(textPage);
        if (page)
            FPDF_ClosePage(page);
    }

    bool isValid() const { return page && textPage; }

    FPDF_PAGE page = nullptr;
    FPDF_TEXTPAGE textPage = nullptr;
};

#endif // VELLIXDOCUMENT_P_H
