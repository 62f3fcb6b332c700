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
#include <QtCore/qpointer.h>
#include <QtCore/qscopedpointer.h>

Q_DECLARE_LOGGING_CATEGORY(qLcDoc)

class VellixDocumentPrivate
{
public:
    VellixDocumentPrivate();
    ~VellixDocumentPrivate();

    static VellixDocumentPrivate *get(VellixDocument *document) { return document->d_func(); }

    void load(QIODevice *device, bool ownDevice);
    void setStatus(VellixDocument::Status status);
    void close();
    void clear();
    void updateLastError(unsigned long engineError);
    void tryLoadDocument();
    bool checkPageComplete(int page);
    void checkComplete();
    void initiateAsyncLoadWithTotalSizeKnown(quint64 totalSize);
    void updatePageCount(int count);

    void _q_tryLoadingWithSizeFromContentHeader();
    void _q_copyFromSequentialSourceDevice();
    void replyFinished();

    // Called with the engine lock held.
    int pageAvailability(int page);
    bool formAvailable();
    bool hasWholeDocument() const;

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
};

#endif // VELLIXDOCUMENT_P_H
