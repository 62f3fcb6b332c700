// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixdocumentloader_p.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"

#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>

#include <limits>

namespace {

// The engine sometimes answers "not yet" although every byte is there; it is
// asked again at once, but never without limit.
constexpr int MaxAvailabilityRetries = 16;

VellixDocument::Error errorFromEngine(unsigned long engineError)
{
    switch (engineError) {
    case FPDF_ERR_FILE:
        return VellixDocument::Error::FileNotFound;
    case FPDF_ERR_FORMAT:
        return VellixDocument::Error::InvalidFileFormat;
    case FPDF_ERR_PASSWORD:
        return VellixDocument::Error::IncorrectPassword;
    case FPDF_ERR_SECURITY:
        return VellixDocument::Error::UnsupportedSecurityScheme;
    default:
        // Also "success": a failure is never reported as no error.
        return VellixDocument::Error::Unknown;
    }
}

// Whether the metadata at hand may belong to a redirect that the reply goes on
// to follow. One it does not follow ends the reply, and finished() decides.
bool mayFollowRedirect(const QNetworkReply *reply)
{
    if (reply->isFinished() || !reply->hasRawHeader("Location"))
        return false;
    switch (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301: case 302: case 303: case 305: case 307: case 308:
        return true;
    default:
        return false;
    }
}

// Readers look for the end-of-file marker in the last kilobyte; data cut short
// of its document ends without one.
bool hasEndOfFileMarker(const QByteArray &data)
{
    return data.right(1024).contains("%%EOF");
}

} // namespace

// Fills the three C structures through which the engine calls back. getBlock() gets the private
// object from m_Param, while isDataAvailable() gets it from the d member beside the engine's own
// fields. The engine keeps the addresses of these structures, so the loader must outlive both the
// availability object and the open document.
VellixDocumentLoader::VellixDocumentLoader(VellixDocumentPrivate *d)
{
    fileAccess.m_FileLen = 0;
    fileAccess.m_GetBlock = getBlock;
    fileAccess.m_Param = d;

    fileAvail.version = 1;
    fileAvail.IsDataAvail = isDataAvailable;
    fileAvail.d = d;

    downloadHints.version = 1;
    downloadHints.AddSegment = addSegment;
    downloadHints.d = d;
}

VellixDocumentLoader::~VellixDocumentLoader()
{
    // Destroying the availability object needs the engine lock, which is not taken here; clear()
    // has to have called reset() before.
    Q_ASSERT(!avail);
}

void VellixDocumentLoader::reset(const EngineLocker &lock)
{
    Q_ASSERT(lock.isLocked());
    if (avail) {
        FPDFAvail_Destroy(avail);
        avail = nullptr;
    }
    // The next document's page scan in checkComplete() must start from its first page.
    firstPendingPage = 0;
    fileAccess.m_FileLen = 0;
}

int VellixDocumentLoader::pageAvailability(const EngineLocker &lock, int page)
{
    Q_ASSERT(lock.isLocked());
    if (!avail)
        return PDF_DATA_ERROR;
    VellixDocumentPrivate *d = downloadHints.d;
    int answer = FPDFAvail_IsPageAvail(avail, page, &downloadHints);
    // Repeats only when all data is there, for at most 17 calls in total. During a download one
    // call is enough, since more data has to arrive before the answer can change.
    for (int i = 0; answer == PDF_DATA_NOTAVAIL && i < MaxAvailabilityRetries && d->hasWholeDocument(); ++i)
        answer = FPDFAvail_IsPageAvail(avail, page, &downloadHints);
    return answer;
}

bool VellixDocumentLoader::formAvailable(const EngineLocker &lock)
{
    Q_ASSERT(lock.isLocked());
    if (!avail)
        return false;
    VellixDocumentPrivate *d = downloadHints.d;
    int answer = FPDFAvail_IsFormAvail(avail, &downloadHints);
    for (int i = 0; answer == PDF_FORM_NOTAVAIL && i < MaxAvailabilityRetries && d->hasWholeDocument(); ++i)
        answer = FPDFAvail_IsFormAvail(avail, &downloadHints);
    // Anything but "not yet" counts as done: a document without a form answers PDF_FORM_NOTEXIST
    // and must not hold up the load.
    return answer != PDF_FORM_NOTAVAIL;
}

// Called by the engine under the engine lock, on whichever thread uses it.
int VellixDocumentLoader::getBlock(void *param, unsigned long position, unsigned char *buffer,
                                   unsigned long size)
{
    auto *d = static_cast<VellixDocumentPrivate *>(param);
    QIODevice *dev = d->device.data();
    if (!dev || !buffer)
        return 0;
    constexpr unsigned long maxOffset = std::numeric_limits<qint64>::max();
    // Compares by subtraction because position + size could wrap around. With position 10 below
    // maxOffset, a size of 20 is refused since 20 > 10.
    if (position > maxOffset || size > maxOffset - position)
        return 0;
    if (!dev->seek(qint64(position)))
        return 0;
    const qint64 read = dev->read(reinterpret_cast<char *>(buffer), qint64(size));
    // All or nothing: a short read is reported to the engine as a failure.
    return read == qint64(size) ? 1 : 0;
}

FPDF_BOOL VellixDocumentLoader::isDataAvailable(FX_FILEAVAIL *self, size_t offset, size_t size)
{
    auto *d = static_cast<FileAvail *>(self)->d;
    const QIODevice *dev = d->device.data();
    if (!dev)
        return false;
    const quint64 available = quint64(qMax<qint64>(dev->size(), 0));
    // With 1000 bytes present, offset 900 and size 100 pass, while size 101 does not. The first
    // test keeps the subtraction from going below zero, and no sum is formed that could overflow.
    // For a download the device is the growing buffer, so the answer changes as data arrives.
    return quint64(offset) <= available && quint64(size) <= available - quint64(offset);
}

void VellixDocumentLoader::addSegment(FX_DOWNLOADHINTS *, size_t, size_t)
{
    // Data arrives in download order; particular ranges are never requested.
}

void VellixDocumentPrivate::setStatus(VellixDocument::Status s)
{
    Q_Q(VellixDocument);
    if (status.load() == s)
        return;
    // Stored before the signal, so that a receiver calling status() sees the new value.
    status.store(s);
    emit q->statusChanged(s);
}

// Records the reason before the status changes, so receivers of statusChanged() can already read
// error(). passwordRequired() comes last, when the status is Error. Nothing is released here: a
// document that was opened stays open until the next close or load.
void VellixDocumentPrivate::fail(VellixDocument::Error error)
{
    Q_Q(VellixDocument);
    errorCode = error == VellixDocument::Error::None ? VellixDocument::Error::Unknown : error;
    setStatus(VellixDocument::Status::Error);
    if (errorCode == VellixDocument::Error::IncorrectPassword)
        emit q->passwordRequired();
}

void VellixDocumentPrivate::updatePageCount(int count)
{
    Q_Q(VellixDocument);
    if (pageCount.load() == count)
        return;
    pageCount.store(count);
    emit q->pageCountChanged(count);
    emit q->pageModelChanged();
}

void VellixDocumentPrivate::close()
{
    Q_Q(VellixDocument);
    if (!doc) {
        clear();
        return;
    }
    setStatus(VellixDocument::Status::Unloading);
    clear();
    if (!password.isEmpty() && !keepPasswordOnClose) {
        password.clear();
        emit q->passwordChanged();
    }
    setStatus(VellixDocument::Status::Null);
}

// Returns everything that belongs to one load to its idle state. The document, the availability
// object and the buffer go in that order under one lock, because the engine reads the buffer
// through getBlock() as long as a document is open.
void VellixDocumentPrivate::clear()
{
    Q_Q(VellixDocument);
    {
        EngineLocker lock;
        if (doc) {
            FPDF_CloseDocument(doc);
            doc = nullptr;
            generation.fetch_add(1, std::memory_order_acq_rel);
        }
        loader->reset(lock);
        loadState.store(LoadState::Idle);
        // Other threads may still read the buffer through the engine until here.
        sequentialBuffer.close();
        // QBuffer ignores setData() while it is open, hence the close before; it is reopened so
        // that the next download can write at once.
        sequentialBuffer.setData(QByteArray());
        sequentialBuffer.open(QIODevice::ReadWrite);
    }

    // Done after the lock is released, because the signals may lead receivers back into functions
    // that take it.
    if (pageCount.load() != 0)
        updatePageCount(0);

    // Drops all connections from the reply to the document, including the lambdas that use q as
    // context, so late signals of an abandoned download cannot reach the next load.
    if (streamSource)
        streamSource->disconnect(q);
    streamSource.clear();
}

void VellixDocumentPrivate::load(QIODevice *newDevice, bool ownDevice)
{
    // Resetting ownedDevice deletes the previous file, so the document that read from it must be
    // closed by now; both public load() functions do that first.
    if (ownDevice) {
        if (ownedDevice.data() != newDevice)
            ownedDevice.reset(newDevice);
    } else {
        ownedDevice.reset();
    }

    if (!newDevice) {
        fail(VellixDocument::Error::FileNotFound);
        return;
    }

    if (newDevice->isSequential()) {
        auto *reply = qobject_cast<QNetworkReply *>(newDevice);
        if (!reply) {
            qWarning() << "VellixDocument: Loading from sequential devices only supported with "
                          "QNetworkAccessManager.";
            fail(VellixDocument::Error::Unknown);
            return;
        }
        loadFromReply(reply);
        return;
    }

    device = newDevice;
    // For a random-access device the announced length equals the device's size, so
    // hasWholeDocument() is true and tryLoadDocument() takes the plain parser, which leaves the
    // state at WholeFile.
    startLoading(quint64(newDevice->size()));
    if (!loader->avail) {
        fail(VellixDocument::Error::Unknown);
        return;
    }

    tryLoadDocument();
    if (!doc) {
        // tryLoadDocument reported the engine's error.
        if (status.load() != VellixDocument::Status::Error)
            fail(VellixDocument::Error::Unknown);
        return;
    }

    EngineLocker lock;
    const int count = FPDF_GetPageCount(doc);
    lock.unlock();
    // Must come before the page checks below: isPageAvailable() refuses pages at or beyond
    // pageCount, which is still 0 until here. The lock is given up around it because of the
    // signals.
    updatePageCount(count);

    lock.relock();
    // A document with no pages fails the test for page 0 and ends as InvalidFileFormat.
    bool complete = isPageAvailable(lock, 0) && (count < 2 || isPageAvailable(lock, 1));
    if (complete && !everyPageAvailable())
        complete = loader->formAvailable(lock);
    lock.unlock();
    if (!complete) {
        // The engine opened the file but cannot give its first pages: the
        // data is damaged, which its last error does not tell.
        fail(VellixDocument::Error::InvalidFileFormat);
        return;
    }
    setStatus(VellixDocument::Status::Ready);
}

void VellixDocumentPrivate::loadFromReply(QNetworkReply *reply)
{
    Q_Q(VellixDocument);
    streamSource = reply;
    device = &sequentialBuffer;

    if (reply->isFinished() && reply->error() != QNetworkReply::NoError) {
        fail(VellixDocument::Error::FileNotFound);
        return;
    }

    QObject::connect(reply, &QNetworkReply::finished, q, [this] { replyFinished(); });
    // A reply deleted mid-download brings no more data and no finished signal.
    QObject::connect(reply, &QObject::destroyed, q, [this] { replyDestroyed(); });

    // Each response of a redirect chain brings its own metadata; the length
    // is read from the last.
    if (!reply->isFinished()) {
        QObject::connect(reply, SIGNAL(metaDataChanged()),
                         q, SLOT(_q_tryLoadingWithSizeFromContentHeader()));
    }
    const bool headersArrived = reply->isFinished()
            || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reply->header(QNetworkRequest::ContentLengthHeader).isValid() || headersArrived)
        _q_tryLoadingWithSizeFromContentHeader();
}

void VellixDocumentPrivate::_q_tryLoadingWithSizeFromContentHeader()
{
    Q_Q(VellixDocument);
    if (loader->avail || status.load() != VellixDocument::Status::Loading)
        return;

    auto *reply = qobject_cast<QNetworkReply *>(streamSource.data());
    if (!reply) {
        fail(VellixDocument::Error::Unknown);
        return;
    }

    // The redirect's own length (often 0) is not the document's.
    if (mayFollowRedirect(reply))
        return;

    // An error page is no document, whatever its length.
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (httpStatus.isValid() && httpStatus.toInt() >= 400) {
        fail(VellixDocument::Error::FileNotFound);
        return;
    }

    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!ok || length < 0) {
        qCWarning(qLcDoc) << "the reply announces no content length; cannot load progressively";
        fail(VellixDocument::Error::Unknown);
        return;
    }

    QObject::connect(reply, SIGNAL(readyRead()), q, SLOT(_q_copyFromSequentialSourceDevice()));
    startLoading(quint64(length));
    if (!loader->avail) {
        fail(VellixDocument::Error::Unknown);
        return;
    }
    loadState.store(LoadState::Downloading);
    if (reply->bytesAvailable() > 0)
        _q_copyFromSequentialSourceDevice();
    if (reply->isFinished())
        replyFinished();
}

void VellixDocumentPrivate::startLoading(quint64 totalSize)
{
    EngineLocker lock;
    // unsigned long has 32 bits on some platforms; a larger size is capped, not wrapped to a small
    // number.
    loader->fileAccess.m_FileLen = static_cast<unsigned long>(
            qMin<quint64>(totalSize, std::numeric_limits<unsigned long>::max()));
    loader->avail = FPDFAvail_Create(&loader->fileAvail, &loader->fileAccess);
}

void VellixDocumentPrivate::_q_copyFromSequentialSourceDevice()
{
    if (!streamSource)
        return;
    const QByteArray data = streamSource->read(streamSource->bytesAvailable());
    if (data.isEmpty())
        return;
    {
        // Other threads may read the buffer through the engine meanwhile.
        EngineLocker lock;
        // getBlock() moves the same buffer's position when the engine reads, so it has to be set
        // to the end before each append.
        sequentialBuffer.seek(sequentialBuffer.size());
        sequentialBuffer.write(data);
    }
    // Data that arrives after Ready is still stored, but needs no further check.
    if (status.load() == VellixDocument::Status::Loading)
        checkComplete();
}

void VellixDocumentPrivate::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(streamSource.data());
    if (!reply)
        return;

    const VellixDocument::Status now = status.load();
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(qLcDoc) << "network reply failed:" << reply->error();
        // A failure after Ready counts too, because the pages can be complete before the last
        // bytes have come.
        if (now == VellixDocument::Status::Loading || now == VellixDocument::Status::Ready)
            fail(VellixDocument::Error::FileNotFound);
        return;
    }
    if (now != VellixDocument::Status::Loading)
        return;
    // The handler calls back here once the availability object exists, or sets Error when it
    // cannot be made, so the two functions do not call each other endlessly.
    if (!loader->avail) {
        // Finished before a length was known: the header handler decides.
        _q_tryLoadingWithSizeFromContentHeader();
        return;
    }

    // No more data will come: what arrived is the whole document.
    _q_copyFromSequentialSourceDevice();
    // Copying the last bytes may already have led to Ready or Error.
    if (status.load() != VellixDocument::Status::Loading)
        return;
    // Makes hasWholeDocument() true even for a short download: with 800 of 1000 announced bytes
    // the size test fails, but this state lets the plain parser try what is there.
    if (!everyPageAvailable())
        loadState.store(LoadState::SourceEnded);
    checkComplete();
    // A load must not stay in Loading once its source has ended.
    if (status.load() == VellixDocument::Status::Loading)
        fail(VellixDocument::Error::InvalidFileFormat);
}

void VellixDocumentPrivate::replyDestroyed()
{
    if (status.load() != VellixDocument::Status::Loading)
        return;
    qCWarning(qLcDoc) << "the network reply was deleted before the document arrived";
    fail(VellixDocument::Error::Unknown);
}

// Tells whether no more data is to be expected. AllPages is not enough by itself: it says that the
// pages are usable, while bytes may still be on their way, so the size decides in that case.
bool VellixDocumentPrivate::hasWholeDocument() const
{
    const LoadState state = loadState.load();
    if (state == LoadState::SourceEnded || state == LoadState::WholeFile)
        return true;
    const QIODevice *dev = device.data();
    return dev && quint64(dev->size()) >= quint64(loader->fileAccess.m_FileLen);
}

void VellixDocumentPrivate::checkComplete()
{
    if (!loader->avail || everyPageAvailable())
        return;

    if (!doc)
        tryLoadDocument();
    if (!doc)
        return;

    EngineLocker lock;
    const int count = FPDF_GetPageCount(doc);
    bool complete = everyPageAvailable();
    if (complete) {
        // Opened from all the data there will be, yet a download shorter than its
        // document still names pages that it does not hold. A file that ends as a
        // file does but lacks a page is damaged, and loads as it would from disk.
        for (; loader->firstPendingPage < count; ++loader->firstPendingPage) {
            double width = 0;
            double height = 0;
            if (!FPDF_GetPageSizeByIndex(doc, loader->firstPendingPage, &width, &height)) {
                complete = hasEndOfFileMarker(sequentialBuffer.data());
                break;
            }
        }
    } else {
        complete = true;
        for (; loader->firstPendingPage < count; ++loader->firstPendingPage) {
            if (loader->pageAvailability(lock, loader->firstPendingPage) != PDF_DATA_AVAIL) {
                complete = false;
                break;
            }
        }
        if (complete)
            complete = loader->formAvailable(lock);
    }
    const bool whole = hasWholeDocument();
    if (complete && count > 0 && !everyPageAvailable())
        loadState.store(LoadState::AllPages);
    lock.unlock();

    if (!complete) {
        if (whole)
            fail(VellixDocument::Error::InvalidFileFormat);
        return;
    }
    if (count < 1) {
        fail(VellixDocument::Error::InvalidFileFormat);
        return;
    }

    updatePageCount(count);
    setStatus(VellixDocument::Status::Ready);
}

// Tries once to open the document from the data at hand. One lock spans the choice of parser, the
// opening, the reading of the error and the new generation, so no other thread sees a half-made
// change. On failure doc stays null, which callers test.
void VellixDocumentPrivate::tryLoadDocument()
{
    EngineLocker lock;
    const bool whole = hasWholeDocument();
    if (whole) {
        // With every byte at hand the availability parser adds nothing, and it
        // aborts the process on damaged cross-references (negative offsets) that
        // the plain parser rejects or repairs.
        doc = FPDF_LoadCustomDocument(&loader->fileAccess, password.constData());
        if (doc)
            loadState.store(LoadState::WholeFile);
    } else {
        // The answer is used for logging only, but the call itself advances the engine's parser,
        // which has to happen before FPDFAvail_GetDocument().
        const int answer = FPDFAvail_IsDocAvail(loader->avail, &loader->downloadHints);
        if (answer == PDF_DATA_NOTAVAIL)
            qCDebug(qLcDoc) << "data not yet available";
        else if (answer == PDF_DATA_ERROR)
            qCDebug(qLcDoc) << "error loading";
        doc = FPDFAvail_GetDocument(loader->avail, password.constData());
    }
    // The engine's last error is global and sticky: read it right after the failing call.
    const unsigned long engineError = doc ? FPDF_ERR_SUCCESS : FPDF_GetLastError();
    if (doc)
        generation.fetch_add(1, std::memory_order_acq_rel);
    lock.unlock();

    if (doc) {
        errorCode = VellixDocument::Error::None;
        return;
    }
    // With data still missing the engine cannot tell a damaged file from an
    // incomplete one; the next arrival of data tries again.
    if (!whole)
        return;

    const VellixDocument::Error error = errorFromEngine(engineError);
    qCDebug(qLcDoc) << "FPDF error" << engineError << "->" << error;
    fail(error);
}

// May run on any thread while the document is Ready.
bool VellixDocumentPrivate::isPageAvailable(const EngineLocker &lock, int page)
{
    Q_ASSERT(lock.isLocked());
    // During a download pageCount stays 0 until all pages have arrived, so this refuses every page
    // until then.
    if (!doc || page < 0 || page >= pageCount.load())
        return false;
    if (everyPageAvailable())
        return true;
    return loader->pageAvailability(lock, page) == PDF_DATA_AVAIL;
}
