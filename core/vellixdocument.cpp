#include "vellixdocument.h"
#include "vellixdocument_p.h"
#include "vellixengine_p.h"
#include "vellixpagemodel.h"
#include "vellixselection_p.h"

#include <QtCore/qdatetime.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qmetaobject.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtNetwork/qnetworkrequest.h>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(qLcDoc, "vellix.document", QtWarningMsg)

namespace {

// The engine sometimes answers "not yet" although every byte is there; it is
// asked again at once, but never without limit.
constexpr int MaxAvailabilityRetries = 16;

QString fromUtf16Buffer(const QList<char16_t> &buffer)
{
    qsizetype length = 0;
    while (length < buffer.size() && buffer.at(length) != 0)
        ++length;
    return QString::fromUtf16(buffer.constData(), length);
}

// D:YYYYMMDDHHmmSSOHH'mm' -> ISO 8601
QDateTime parsePdfDate(QString text)
{
    if (text.startsWith(QLatin1String("D:")))
        text.remove(0, 2);
    text.insert(4, QLatin1Char('-'));
    text.insert(7, QLatin1Char('-'));
    text.insert(10, QLatin1Char('T'));
    text.insert(13, QLatin1Char(':'));
    text.insert(16, QLatin1Char(':'));
    text.replace(QLatin1Char('\''), QLatin1Char(':'));
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return QDateTime::fromString(text, Qt::ISODate);
}

QMetaEnum metaDataFieldEnum()
{
    static const QMetaEnum e = QMetaEnum::fromType<VellixDocument::MetaDataField>();
    return e;
}

} // namespace

VellixDocumentPrivate::VellixDocumentPrivate()
{
    vellixEngineAcquire();

    fileAccess.m_FileLen = 0;
    fileAccess.m_GetBlock = fpdf_GetBlock;
    fileAccess.m_Param = this;

    fileAvail.version = 1;
    fileAvail.IsDataAvail = fpdf_IsDataAvail;
    fileAvail.d = this;

    downloadHints.version = 1;
    downloadHints.AddSegment = fpdf_AddSegment;
    downloadHints.d = this;

    sequentialBuffer.open(QIODevice::ReadWrite);
}

VellixDocumentPrivate::~VellixDocumentPrivate()
{
    // The document closed itself while it still existed as a whole; this only
    // releases what is left.
    clear();
    vellixEngineRelease();
}

void VellixDocumentPrivate::setStatus(VellixDocument::Status s)
{
    if (status == s)
        return;
    status = s;
    emit q->statusChanged(s);
}

void VellixDocumentPrivate::updatePageCount(int count)
{
    if (pageCount == count)
        return;
    pageCount = count;
    emit q->pageCountChanged(count);
    emit q->pageModelChanged();
}

void VellixDocumentPrivate::close()
{
    if (!doc) {
        clear();
        return;
    }
    setStatus(VellixDocument::Status::Unloading);
    clear();
    if (!password.isEmpty()) {
        password.clear();
        emit q->passwordChanged();
    }
    setStatus(VellixDocument::Status::Null);
}

void VellixDocumentPrivate::clear()
{
    {
        EngineLocker lock;
        if (doc) {
            FPDF_CloseDocument(doc);
            doc = nullptr;
        }
        if (avail) {
            FPDFAvail_Destroy(avail);
            avail = nullptr;
        }
    }

    if (pageCount != 0)
        updatePageCount(0);

    fullyLoaded = false;
    firstPendingPage = 0;
    sourceFinished = false;
    plainDocument = false;

    sequentialBuffer.close();
    sequentialBuffer.setData(QByteArray());
    sequentialBuffer.open(QIODevice::ReadWrite);

    if (streamSource)
        streamSource->disconnect(q);
}

void VellixDocumentPrivate::load(QIODevice *newDevice, bool ownDevice)
{
    if (ownDevice) {
        if (ownedDevice.data() != newDevice)
            ownedDevice.reset(newDevice);
    } else {
        ownedDevice.reset();
    }

    if (!newDevice) {
        errorCode = VellixDocument::Error::FileNotFound;
        setStatus(VellixDocument::Status::Error);
        return;
    }

    if (newDevice->isSequential()) {
        streamSource = newDevice;
        device = &sequentialBuffer;

        auto *reply = qobject_cast<QNetworkReply *>(newDevice);
        if (!reply) {
            setStatus(VellixDocument::Status::Error);
            qWarning() << "VellixDocument: Loading from sequential devices only supported with "
                          "QNetworkAccessManager.";
            return;
        }
        if (reply->isFinished() && reply->error() != QNetworkReply::NoError) {
            errorCode = VellixDocument::Error::FileNotFound;
            setStatus(VellixDocument::Status::Error);
            return;
        }

        QObject::connect(reply, &QNetworkReply::finished, q, [this] { replyFinished(); });
        if (reply->header(QNetworkRequest::ContentLengthHeader).isValid()) {
            _q_tryLoadingWithSizeFromContentHeader();
        } else {
            QObject::connect(reply, SIGNAL(metaDataChanged()),
                             q, SLOT(_q_tryLoadingWithSizeFromContentHeader()));
        }
        return;
    }

    device = newDevice;
    initiateAsyncLoadWithTotalSizeKnown(quint64(newDevice->size()));
    if (!avail) {
        errorCode = VellixDocument::Error::Unknown;
        setStatus(VellixDocument::Status::Error);
        return;
    }

    if (!doc)
        tryLoadDocument();
    if (!doc) {
        if (errorCode == VellixDocument::Error::None)
            errorCode = VellixDocument::Error::Unknown;
        setStatus(VellixDocument::Status::Error);
        return;
    }

    EngineLocker lock;
    const int count = FPDF_GetPageCount(doc);
    lock.unlock();
    updatePageCount(count);

    bool complete = checkPageComplete(0) && (count < 2 || checkPageComplete(1));
    if (complete && !plainDocument) {
        EngineLocker formLock;
        complete = formAvailable();
    }
    if (!complete) {
        // The engine opened the file but cannot give its first pages: the
        // data is damaged, which its last error does not tell.
        errorCode = VellixDocument::Error::InvalidFileFormat;
        setStatus(VellixDocument::Status::Error);
        return;
    }
    setStatus(VellixDocument::Status::Ready);
}

void VellixDocumentPrivate::_q_tryLoadingWithSizeFromContentHeader()
{
    if (avail)
        return;

    auto *reply = qobject_cast<QNetworkReply *>(streamSource.data());
    if (!reply) {
        setStatus(VellixDocument::Status::Error);
        return;
    }

    // An error page is no document, whatever its length.
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (httpStatus.isValid() && httpStatus.toInt() >= 400) {
        errorCode = VellixDocument::Error::FileNotFound;
        setStatus(VellixDocument::Status::Error);
        return;
    }

    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (!ok || length < 0) {
        qCDebug(qLcDoc) << "no content length in the reply; cannot load progressively";
        setStatus(VellixDocument::Status::Error);
        return;
    }

    QObject::connect(reply, SIGNAL(readyRead()), q, SLOT(_q_copyFromSequentialSourceDevice()));
    initiateAsyncLoadWithTotalSizeKnown(quint64(length));
    if (reply->bytesAvailable() > 0)
        _q_copyFromSequentialSourceDevice();
}

void VellixDocumentPrivate::initiateAsyncLoadWithTotalSizeKnown(quint64 totalSize)
{
    fileAccess.m_FileLen = static_cast<unsigned long>(
            qMin<quint64>(totalSize, std::numeric_limits<unsigned long>::max()));
    EngineLocker lock;
    avail = FPDFAvail_Create(&fileAvail, &fileAccess);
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
        sequentialBuffer.seek(sequentialBuffer.size());
        sequentialBuffer.write(data);
    }
    if (!fullyLoaded)
        checkComplete();
}

void VellixDocumentPrivate::replyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(streamSource.data());
    if (!reply)
        return;

    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(qLcDoc) << "network reply failed:" << reply->error();
        if (errorCode == VellixDocument::Error::None)
            errorCode = VellixDocument::Error::FileNotFound;
        setStatus(VellixDocument::Status::Error);
        return;
    }

    // Ready, or the whole document arrived and failed already.
    if (status != VellixDocument::Status::Loading || !avail)
        return;

    // No more data will come: what arrived is the whole document.
    _q_copyFromSequentialSourceDevice();
    sourceFinished = true;
    if (!fullyLoaded)
        checkComplete();
    if (status != VellixDocument::Status::Ready) {
        if (errorCode == VellixDocument::Error::None)
            errorCode = VellixDocument::Error::InvalidFileFormat;
        setStatus(VellixDocument::Status::Error);
    }
}

bool VellixDocumentPrivate::hasWholeDocument() const
{
    if (sourceFinished)
        return true;
    const QIODevice *dev = device.data();
    return dev && quint64(dev->size()) >= quint64(fileAccess.m_FileLen);
}

int VellixDocumentPrivate::pageAvailability(int page)
{
    int answer = FPDFAvail_IsPageAvail(avail, page, &downloadHints);
    for (int i = 0; answer == PDF_DATA_NOTAVAIL && i < MaxAvailabilityRetries && hasWholeDocument(); ++i)
        answer = FPDFAvail_IsPageAvail(avail, page, &downloadHints);
    return answer;
}

// Information entries and the outline of a linearized file are served only
// once the engine has seen its form data.
bool VellixDocumentPrivate::formAvailable()
{
    int answer = FPDFAvail_IsFormAvail(avail, &downloadHints);
    for (int i = 0; answer == PDF_FORM_NOTAVAIL && i < MaxAvailabilityRetries && hasWholeDocument(); ++i)
        answer = FPDFAvail_IsFormAvail(avail, &downloadHints);
    return answer != PDF_FORM_NOTAVAIL;
}

void VellixDocumentPrivate::checkComplete()
{
    if (!avail || fullyLoaded)
        return;

    if (!doc)
        tryLoadDocument();
    if (!doc)
        return;

    EngineLocker lock;
    const int count = FPDF_GetPageCount(doc);
    bool complete = true;
    for (; !plainDocument && firstPendingPage < count; ++firstPendingPage) {
        if (pageAvailability(firstPendingPage) != PDF_DATA_AVAIL) {
            complete = false;
            break;
        }
    }
    if (complete && !plainDocument)
        complete = formAvailable();
    lock.unlock();

    if (!complete) {
        if (hasWholeDocument()) {
            errorCode = VellixDocument::Error::InvalidFileFormat;
            setStatus(VellixDocument::Status::Error);
        }
        return;
    }
    if (count < 1) {
        errorCode = VellixDocument::Error::InvalidFileFormat;
        setStatus(VellixDocument::Status::Error);
        return;
    }

    fullyLoaded = true;
    updatePageCount(count);
    setStatus(VellixDocument::Status::Ready);
}

void VellixDocumentPrivate::tryLoadDocument()
{
    EngineLocker lock;
    if (hasWholeDocument()) {
        // With every byte at hand the availability parser adds nothing, and it
        // aborts the process on damaged cross-references (negative offsets) that
        // the plain parser rejects or repairs.
        doc = FPDF_LoadCustomDocument(&fileAccess, password.constData());
        plainDocument = doc != nullptr;
    } else {
        const int answer = FPDFAvail_IsDocAvail(avail, &downloadHints);
        if (answer == PDF_DATA_NOTAVAIL)
            qCDebug(qLcDoc) << "data not yet available";
        else if (answer == PDF_DATA_ERROR)
            qCDebug(qLcDoc) << "error loading";
        doc = FPDFAvail_GetDocument(avail, password.constData());
    }
    // The engine's last error is global and sticky: read it right after the failing call.
    const unsigned long engineError = doc ? FPDF_ERR_SUCCESS : FPDF_GetLastError();
    lock.unlock();

    if (doc) {
        errorCode = VellixDocument::Error::None;
        return;
    }
    // With data still missing the engine cannot tell a damaged file from an
    // incomplete one; the next arrival of data tries again.
    if (!hasWholeDocument())
        return;

    failLoad(engineError);
}

void VellixDocumentPrivate::failLoad(unsigned long engineError)
{
    updateLastError(engineError);
    if (errorCode == VellixDocument::Error::None)
        errorCode = VellixDocument::Error::Unknown;
    setStatus(VellixDocument::Status::Error);
    if (errorCode == VellixDocument::Error::IncorrectPassword)
        emit q->passwordRequired();
}

void VellixDocumentPrivate::updateLastError(unsigned long engineError)
{
    if (doc) {
        errorCode = VellixDocument::Error::None;
        return;
    }
    switch (engineError) {
    case FPDF_ERR_UNKNOWN:
        errorCode = VellixDocument::Error::Unknown;
        break;
    case FPDF_ERR_FILE:
        errorCode = VellixDocument::Error::FileNotFound;
        break;
    case FPDF_ERR_FORMAT:
        errorCode = VellixDocument::Error::InvalidFileFormat;
        break;
    case FPDF_ERR_PASSWORD:
        errorCode = VellixDocument::Error::IncorrectPassword;
        break;
    case FPDF_ERR_SECURITY:
        errorCode = VellixDocument::Error::UnsupportedSecurityScheme;
        break;
    default:
        errorCode = VellixDocument::Error::None;
        return;
    }
    qCDebug(qLcDoc) << "FPDF error" << engineError << "->" << errorCode;
}

// May run on any thread while the document is Ready.
bool VellixDocumentPrivate::checkPageComplete(int page)
{
    if (page < 0 || page >= pageCount)
        return false;
    if (fullyLoaded || plainDocument)
        return true;
    EngineLocker lock;
    if (!doc || !avail)
        return false;
    return pageAvailability(page) == PDF_DATA_AVAIL;
}

int VellixDocumentPrivate::fpdf_GetBlock(void *param, unsigned long position, unsigned char *pBuf,
                                         unsigned long size)
{
    auto *d = static_cast<VellixDocumentPrivate *>(param);
    QIODevice *dev = d->device.data();
    if (!dev || !pBuf)
        return 0;
    constexpr unsigned long maxOffset = std::numeric_limits<qint64>::max();
    if (position > maxOffset || size > maxOffset - position)
        return 0;
    if (!dev->seek(qint64(position)))
        return 0;
    const qint64 read = dev->read(reinterpret_cast<char *>(pBuf), qint64(size));
    return read == qint64(size) ? 1 : 0;
}

FPDF_BOOL VellixDocumentPrivate::fpdf_IsDataAvail(FX_FILEAVAIL *pThis, size_t offset, size_t size)
{
    auto *d = static_cast<FileAvail *>(pThis)->d;
    const QIODevice *dev = d->device.data();
    if (!dev)
        return false;
    const quint64 available = quint64(qMax<qint64>(dev->size(), 0));
    return quint64(offset) <= available && quint64(size) <= available - quint64(offset);
}

void VellixDocumentPrivate::fpdf_AddSegment(FX_DOWNLOADHINTS *, size_t, size_t)
{
    // Data arrives in download order; particular ranges are never requested.
}

namespace {

// Points of a page count as on a character when they lie within this many
// points of its box, in each direction.
constexpr double CharacterTolerance = 16.0;

// Called with the engine lock held.
bool pageToDevice(FPDF_PAGE page, double x, double y, int *deviceX, int *deviceY)
{
    const int width = qRound(FPDF_GetPageWidth(page));
    const int height = qRound(FPDF_GetPageHeight(page));
    return FPDF_PageToDevice(page, 0, 0, width, height, 0, x, y, deviceX, deviceY);
}

// Truncates toward zero; coordinates beyond the range of int (or NaN) must not
// reach the conversion.
int truncatedCoordinate(qreal value)
{
    if (qIsNaN(value))
        return 0;
    return int(qBound(qreal(std::numeric_limits<int>::min()), value,
                      qreal(std::numeric_limits<int>::max())));
}

struct TextRects
{
    QList<QPolygonF> bounds;
    QRectF boundingRect;
};

// The engine's rectangles of a run of characters, in view coordinates.
// Called with the engine lock held.
TextRects textRects(const VellixDocumentPrivate *d, FPDF_PAGE page, FPDF_TEXTPAGE textPage,
                    int startIndex, int count)
{
    TextRects result;
    const int rects = FPDFText_CountRects(textPage, startIndex, count);
    for (int i = 0; i < rects; ++i) {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        FPDFText_GetRect(textPage, i, &left, &top, &right, &bottom);
        const QRectF rect = d->mapPageToView(page, left, top, right, bottom);
        result.boundingRect = result.boundingRect.isNull() ? rect : result.boundingRect.united(rect);
        result.bounds.append(QPolygonF(rect));
    }
    return result;
}

} // namespace

QPointF VellixDocumentPrivate::mapPageToView(FPDF_PAGE page, double x, double y) const
{
    int deviceX = 0;
    int deviceY = 0;
    if (!pageToDevice(page, x, y, &deviceX, &deviceY))
        return QPointF();
    return QPointF(deviceX, deviceY);
}

QRectF VellixDocumentPrivate::mapPageToView(FPDF_PAGE page, double left, double top, double right,
                                            double bottom) const
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    if (!pageToDevice(page, left, top, &x1, &y1) || !pageToDevice(page, right, bottom, &x2, &y2))
        return QRectF();
    // On a rotated page the corners trade places; keep the sizes positive.
    return QRectF(x1, y1, qreal(x2) - x1, qreal(y2) - y1).normalized();
}

QPointF VellixDocumentPrivate::mapViewToPage(FPDF_PAGE page, QPointF position) const
{
    const int width = qRound(FPDF_GetPageWidth(page));
    const int height = qRound(FPDF_GetPageHeight(page));
    double x = 0;
    double y = 0;
    if (!FPDF_DeviceToPage(page, 0, 0, width, height, 0, truncatedCoordinate(position.x()),
                           truncatedCoordinate(position.y()), &x, &y)) {
        return QPointF();
    }
    return QPointF(x, y);
}

QRectF VellixDocumentPrivate::getCharBox(FPDF_PAGE page, FPDF_TEXTPAGE textPage, int index) const
{
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
    if (!FPDFText_GetCharBox(textPage, index, &left, &right, &bottom, &top))
        return QRectF();
    return mapPageToView(page, left, top, right, bottom);
}

QPointF VellixDocumentPrivate::getCharPosition(FPDF_PAGE page, FPDF_TEXTPAGE textPage,
                                               int index) const
{
    index = qMin(index, FPDFText_CountChars(textPage) - 1);
    if (index < 0)
        return QPointF();
    double x = 0;
    double y = 0;
    if (!FPDFText_GetCharOrigin(textPage, index, &x, &y))
        return QPointF();
    return mapPageToView(page, x, y);
}

QString VellixDocumentPrivate::getText(FPDF_TEXTPAGE textPage, int startIndex, int count) const
{
    if (startIndex < 0 || count < 0)
        return QString();
    // The buffer is sized by the count: keep it to what the page has.
    const int available = FPDFText_CountChars(textPage) - startIndex;
    if (available <= 0)
        return QString();
    count = qMin(count, available);
    QList<char16_t> buffer(qsizetype(count) + 1, 0);
    const int written = FPDFText_GetText(textPage, startIndex, count,
                                         reinterpret_cast<unsigned short *>(buffer.data()));
    if (written <= 0)
        return QString();
    return QString::fromUtf16(buffer.constData(), qMin<qsizetype>(written - 1, count));
}

VellixDocumentPrivate::TextHit VellixDocumentPrivate::hitTest(int page, QPointF position)
{
    EngineLocker lock;
    TextHit result;
    const LoadedTextPage text(this, page);
    if (!text.isValid())
        return result;

    const QPointF pagePoint = mapViewToPage(text.page, position);
    int index = FPDFText_GetCharIndexAtPos(text.textPage, pagePoint.x(), pagePoint.y(),
                                           CharacterTolerance, CharacterTolerance);
    if (index < 0)
        return result;

    QPointF charPosition = getCharPosition(text.page, text.textPage, index);
    if (charPosition.isNull())
        return result;

    const QRectF box = getCharBox(text.page, text.textPage, index);
    // The caret goes behind the character when the point is nearer its right edge.
    if (qAbs(box.x() + box.width() - position.x()) < qAbs(charPosition.x() - position.x())) {
        charPosition.setX(box.x() + box.width());
        ++index;
    }
    qCDebug(qLcDoc) << "on page" << page << "@" << position << "got char position" << charPosition
                    << "index" << index;
    result.position = charPosition;
    result.height = box.height();
    result.characterIndex = index;
    return result;
}

VellixDocument::VellixDocument(QObject *parent)
    : QObject(parent), d_ptr(new VellixDocumentPrivate)
{
    d_ptr->q = this;
}

VellixDocument::~VellixDocument()
{
    // Close while the document is still whole, so that receivers of the
    // status signals can still use it.
    close();
}

VellixDocument::Error VellixDocument::load(const QString &fileName)
{
    Q_D(VellixDocument);
    qCDebug(qLcDoc) << "loading" << fileName;

    d->close();
    d->errorCode = Error::None;
    d->setStatus(Status::Loading);

    auto *file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        d->errorCode = Error::FileNotFound;
        d->setStatus(Status::Error);
        delete file;
        return d->errorCode;
    }
    d->load(file, true);
    return d->errorCode;
}

void VellixDocument::load(QIODevice *device)
{
    Q_D(VellixDocument);
    d->close();
    d->errorCode = Error::None;
    d->setStatus(Status::Loading);
    d->load(device, false);
}

VellixDocument::Status VellixDocument::status() const
{
    Q_D(const VellixDocument);
    return d->status;
}

VellixDocument::Error VellixDocument::error() const
{
    Q_D(const VellixDocument);
    return d->errorCode;
}

void VellixDocument::setPassword(const QString &password)
{
    Q_D(VellixDocument);
    const QByteArray bytes = password.toUtf8();
    if (d->password == bytes)
        return;
    d->password = bytes;
    emit passwordChanged();
}

QString VellixDocument::password() const
{
    Q_D(const VellixDocument);
    return QString::fromUtf8(d->password);
}

void VellixDocument::close()
{
    Q_D(VellixDocument);
    d->close();
    // A load that still waits for data has nothing left to wait for.
    if (d->status == Status::Loading)
        d->setStatus(Status::Null);
}

int VellixDocument::pageCount() const
{
    Q_D(const VellixDocument);
    return d->pageCount;
}

QString VellixDocument::fileName() const
{
    Q_D(const VellixDocument);
    if (auto *file = qobject_cast<QFile *>(d->device.data()))
        return file->fileName();
    return QString();
}

QVariant VellixDocument::metaData(MetaDataField field) const
{
    Q_D(const VellixDocument);
    if (field < MetaDataField::Title || field > MetaDataField::ModificationDate)
        return QVariant();
    if (!d->doc)
        return QVariant(QString());

    const QByteArray key = field == MetaDataField::ModificationDate
            ? QByteArrayLiteral("ModDate")
            : QByteArray(metaDataFieldEnum().valueToKey(int(field)));

    EngineLocker lock;
    const unsigned long bytes = FPDF_GetMetaText(d->doc, key.constData(), nullptr, 0);
    QList<char16_t> buffer(qsizetype((bytes + 1) / 2), 0);
    if (bytes > 0)
        FPDF_GetMetaText(d->doc, key.constData(), buffer.data(), buffer.size() * 2);
    lock.unlock();

    const QString text = fromUtf16Buffer(buffer);
    if (field == MetaDataField::CreationDate || field == MetaDataField::ModificationDate)
        return QVariant(parsePdfDate(text));
    return QVariant(text);
}

// May run on any thread while the document is Ready.
QSizeF VellixDocument::pagePointSize(int page) const
{
    Q_D(const VellixDocument);
    QSizeF result(-1, -1);
    if (!d->doc || !const_cast<VellixDocumentPrivate *>(d)->checkPageComplete(page))
        return result;
    EngineLocker lock;
    double width = 0;
    double height = 0;
    if (d->doc && FPDF_GetPageSizeByIndex(d->doc, page, &width, &height))
        result = QSizeF(width, height);
    return result;
}

QString VellixDocument::pageLabel(int page)
{
    Q_D(VellixDocument);
    EngineLocker lock;
    const unsigned long bytes = d->doc ? FPDF_GetPageLabel(d->doc, page, nullptr, 0) : 0;
    if (bytes == 0) {
        lock.unlock();
        return QString::number(qint64(page) + 1);
    }
    QList<char16_t> buffer(qsizetype((bytes + 1) / 2), 0);
    FPDF_GetPageLabel(d->doc, page, buffer.data(), buffer.size() * 2);
    lock.unlock();
    return fromUtf16Buffer(buffer);
}

int VellixDocument::pageIndexForLabel(const QString &label)
{
    Q_D(VellixDocument);
    for (int page = 0; page < d->pageCount; ++page) {
        if (pageLabel(page) == label)
            return page;
    }
    return -1;
}

QAbstractListModel *VellixDocument::pageModel()
{
    Q_D(VellixDocument);
    if (!d->pageModel)
        d->pageModel = new VellixPageModel(this);
    return d->pageModel.data();
}

int VellixDocumentPrivate::engineRenderFlags(VellixDocumentRenderOptions::DrawFlags drawFlags)
{
    const int f = drawFlags.toInt() & 0xff;
    return (f & 0x03) | ((f & 0x04) << 1) | ((f & 0x08) << 7) | ((f & 0x70) << 8);
}

// May run on any thread while the document is Ready.
QImage VellixDocument::render(int page, QSize imageSize, VellixDocumentRenderOptions options)
{
    Q_D(VellixDocument);
    if (!d->doc || !d->checkPageComplete(page))
        return QImage();
    // Never let the engine allocate a bitmap of its own: a null image ends here.
    if (imageSize.isEmpty())
        return QImage();
    QImage image(imageSize, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();

    EngineLocker lock;
    // The document's thread may have closed it meanwhile.
    if (!d->doc)
        return QImage();

    QElapsedTimer timer;
    if (qLcDoc().isDebugEnabled())
        timer.start();

    FPDF_PAGE pdfPage = FPDF_LoadPage(d->doc, page);
    if (!pdfPage)
        return QImage();

    image.fill(Qt::transparent);
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(image.width(), image.height(), FPDFBitmap_BGRA,
                                             image.bits(), int(image.bytesPerLine()));
    if (!bitmap) {
        FPDF_ClosePage(pdfPage);
        return QImage();
    }

    const int flags = VellixDocumentPrivate::engineRenderFlags(options.drawFlags());
    const QRect clip = options.clipRegion();
    if (clip.isValid()) {
        const QSizeF pointSize = pagePointSize(page);
        // The engine's base space is one pixel per point of the page size
        // truncated to whole points.
        const QSizeF baseSize(std::trunc(pointSize.width()), std::trunc(pointSize.height()));
        QSizeF scaledSize = options.scaledPageSize();
        if (scaledSize.width() <= 0 || scaledSize.height() <= 0)
            scaledSize = pointSize; // one pixel per point
        if (baseSize.width() < 1 || baseSize.height() < 1) {
            FPDFBitmap_Destroy(bitmap);
            FPDF_ClosePage(pdfPage);
            return QImage();
        }
        {
            // Scale the page to scaledSize, move the region to the origin, and
            // stretch the region over the image.
            const qreal kx = qreal(image.width()) / clip.width();
            const qreal ky = qreal(image.height()) / clip.height();
            const FS_MATRIX matrix = {
                float(scaledSize.width() / baseSize.width() * kx), 0, 0,
                float(scaledSize.height() / baseSize.height() * ky),
                float(-clip.left() * kx), float(-clip.top() * ky)
            };
            const FS_RECTF clipping = { 0, 0, float(image.width()), float(image.height()) };
            FPDF_RenderPageBitmapWithMatrix(bitmap, pdfPage, &matrix, &clipping, flags);
            qCDebug(qLcDoc) << "matrix" << matrix.a << matrix.b << matrix.c << matrix.d << matrix.e
                            << matrix.f;
            qCDebug(qLcDoc) << "page" << page << "region" << clip << "size" << imageSize << "took"
                            << timer.elapsed() << "ms";
        }
    } else {
        FPDF_RenderPageBitmap(bitmap, pdfPage, 0, 0, image.width(), image.height(),
                              options.quarterTurns(), flags);
        qCDebug(qLcDoc) << "page" << page << "size" << imageSize << "took" << timer.elapsed() << "ms";
    }

    FPDFBitmap_Destroy(bitmap);
    FPDF_ClosePage(pdfPage);
    return image;
}

VellixSelection VellixDocument::getSelection(int page, QPointF start, QPointF end)
{
    Q_D(VellixDocument);
    EngineLocker lock;
    const LoadedTextPage text(d, page);
    int startChar = -1;
    int endChar = -1;
    if (text.isValid()) {
        const QPointF pageStart = d->mapViewToPage(text.page, start);
        const QPointF pageEnd = d->mapViewToPage(text.page, end);
        startChar = FPDFText_GetCharIndexAtPos(text.textPage, pageStart.x(), pageStart.y(),
                                               CharacterTolerance, CharacterTolerance);
        endChar = FPDFText_GetCharIndexAtPos(text.textPage, pageEnd.x(), pageEnd.y(),
                                             CharacterTolerance, CharacterTolerance);
    }
    if (startChar < 0 || startChar == endChar) {
        qCDebug(qLcDoc) << page << start << "->" << end << "nothing found";
        return VellixSelection();
    }

    int hi = qMax(startChar, endChar);
    const QRectF box = d->getCharBox(text.page, text.textPage, hi);
    // Ending on the right half of the later character selects it too.
    if (qAbs(box.x() + box.width() - end.x()) < qAbs(box.x() - end.x()))
        ++hi;
    const int lo = qMin(startChar, endChar);

    const QString selected = d->getText(text.textPage, lo, hi - lo);
    const TextRects rects = textRects(d, text.page, text.textPage, lo, hi - lo);
    qCDebug(qLcDoc) << page << start << "->" << end << "found" << lo << "->" << hi << selected;
    return VellixSelection(selected, rects.bounds, rects.boundingRect, lo, hi);
}

VellixSelection VellixDocument::getSelectionAtIndex(int page, int startIndex, int maxLength)
{
    Q_D(VellixDocument);
    if (page < 0 || startIndex < 0 || maxLength < 0)
        return VellixSelection();

    EngineLocker lock;
    const LoadedTextPage text(d, page);
    if (!text.isValid())
        return VellixSelection();
    const int charCount = FPDFText_CountChars(text.textPage);
    if (startIndex >= charCount)
        return VellixSelection();

    QString selected;
    TextRects rects;
    if (maxLength > 0) {
        // Never more than the page has, however long the run asked for.
        selected = d->getText(text.textPage, startIndex, qMin(maxLength, charCount - startIndex));
        rects = textRects(d, text.page, text.textPage, startIndex, int(selected.size()));
    }
    if (rects.bounds.isEmpty()) {
        // No characters: a caret in front of the start character.
        rects.boundingRect = QRectF(d->getCharPosition(text.page, text.textPage, startIndex),
                                    QSizeF(-1, -1));
    }
    qCDebug(qLcDoc) << "on page" << page << "at index" << startIndex << "maxLength" << maxLength
                    << "got" << selected.size() << "chars," << rects.bounds.size() << "rects within"
                    << rects.boundingRect;
    return VellixSelection(selected, rects.bounds, rects.boundingRect, startIndex,
                           startIndex + int(selected.size()));
}

VellixSelection VellixDocument::getAllText(int page)
{
    Q_D(VellixDocument);
    EngineLocker lock;
    const LoadedTextPage text(d, page);
    if (!text.isValid())
        return VellixSelection();
    const int charCount = FPDFText_CountChars(text.textPage);
    if (charCount < 1)
        return VellixSelection();

    const QString all = d->getText(text.textPage, 0, charCount);
    const TextRects rects = textRects(d, text.page, text.textPage, 0, charCount);
    qCDebug(qLcDoc) << "on page" << page << "got" << charCount << "chars," << rects.bounds.size()
                    << "rects within" << rects.boundingRect;
    return VellixSelection(all, rects.bounds, rects.boundingRect, 0, charCount);
}

#include "moc_vellixdocument.cpp"
