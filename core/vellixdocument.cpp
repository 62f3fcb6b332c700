// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixdocument.h"
#include "vellixdocument_p.h"
#include "vellixdocumentloader_p.h"
#include "vellixengine_p.h"
#include "vellixenginetools_p.h"
#include "vellixpagemodel.h"

#include <QtCore/qdatetime.h>
#include <QtCore/qfile.h>

// Presents a PDF document to callers: it passes loading and closing on to the private object and
// reads metadata, page sizes and labels from the engine. A load first closes what is open, clears
// the error and announces Loading, then hands a device to the private load(), which moves the
// status on, at once or as a download arrives. Functions that read through the engine take its
// lock before they use the engine's document, and return a fallback value when none is open. Page
// sizes can be asked for from other threads, so that call also compares the generation counter
// under the lock.
Q_LOGGING_CATEGORY(qLcDoc, "vellix.document", QtWarningMsg)

namespace {

// The Info dictionary's key for each field.
struct MetaDataKey
{
    VellixDocument::MetaDataField field;
    const char *key;
    bool isDate;
};

constexpr MetaDataKey metaDataKeys[] = {
    { VellixDocument::MetaDataField::Title, "Title", false },
    { VellixDocument::MetaDataField::Subject, "Subject", false },
    { VellixDocument::MetaDataField::Author, "Author", false },
    { VellixDocument::MetaDataField::Keywords, "Keywords", false },
    { VellixDocument::MetaDataField::Producer, "Producer", false },
    { VellixDocument::MetaDataField::Creator, "Creator", false },
    { VellixDocument::MetaDataField::CreationDate, "CreationDate", true },
    { VellixDocument::MetaDataField::ModificationDate, "ModDate", true },
};

} // namespace

// D:YYYYMMDDHHmmSSOHH'mm' as producers write it: every part after the year may
// be left out (taking its first value), and the offset comes as Z, Z00'00',
// +HH'mm', +HH'mm, +HHmm or +HH. Without an offset the time is local.
QDateTime VellixDocumentPrivate::parsePdfDate(QStringView text)
{
    if (text.startsWith(u"D:"))
        text = text.mid(2);
    qsizetype pos = 0;
    // The next two (or, for the year, four) digits, or -1.
    const auto digits = [&](int count) {
        if (pos + count > text.size())
            return -1;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = text.at(pos + i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        pos += count;
        return value;
    };
    const auto atDigit = [&] { return pos < text.size() && text.at(pos).isDigit(); };

    const int year = digits(4);
    if (year < 0)
        return QDateTime();
    int parts[5] = { 1, 1, 0, 0, 0 }; // month, day, hour, minute, second
    for (int &part : parts) {
        if (!atDigit())
            break;
        part = digits(2);
        if (part < 0)
            return QDateTime();
    }
    const QDate date(year, parts[0], parts[1]);
    const QTime time(parts[2], parts[3], parts[4]);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    if (pos == text.size())
        return QDateTime(date, time, Qt::LocalTime);

    const QChar sign = text.at(pos++);
    if (sign != u'Z' && sign != u'+' && sign != u'-')
        return QDateTime();
    int hours = 0;
    int minutes = 0;
    if (pos < text.size()) {
        hours = digits(2);
        if (hours < 0 || hours > 23)
            return QDateTime();
        if (pos < text.size() && (text.at(pos) == u'\'' || text.at(pos) == u':'))
            ++pos;
        if (pos < text.size()) {
            minutes = digits(2);
            if (minutes < 0 || minutes > 59)
                return QDateTime();
            if (pos < text.size() && text.at(pos) == u'\'')
                ++pos;
        }
        if (pos != text.size())
            return QDateTime();
    }
    if (sign == u'Z')
        return hours == 0 && minutes == 0 ? QDateTime(date, time, Qt::UTC) : QDateTime();
    const int offset = (hours * 60 + minutes) * 60;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign == u'-' ? -offset : offset);
}

VellixDocumentPrivate::VellixDocumentPrivate(VellixDocument *q)
    : q_ptr(q), serial(vellixRegisterDocument()), loader(new VellixDocumentLoader(this))
{
    vellixEngineAcquire();
    sequentialBuffer.open(QIODevice::ReadWrite);
}

VellixDocumentPrivate::~VellixDocumentPrivate()
{
    // The document closed itself while it still existed as a whole; this only
    // releases what is left.
    clear();
    // Comes last because clear() still calls the engine to close the document and destroy the
    // availability object.
    vellixEngineRelease();
}

VellixDocument::VellixDocument(QObject *parent)
    : QObject(parent), d_ptr(new VellixDocumentPrivate(this))
{
}

VellixDocument::~VellixDocument()
{
    // Before anything is torn down: readers on other threads stop reaching this
    // document through its carrier files, and one that uses it now (under the
    // engine lock) finishes first.
    vellixUnregisterDocument(d_ptr->serial);
    // Close while the document is still whole, so that receivers of the
    // status signals can still use it.
    close();
}

VellixDocument::Error VellixDocument::load(const QString &fileName)
{
    Q_D(VellixDocument);
    qCDebug(qLcDoc) << "loading" << fileName;

    // Runs before the error is reset and Loading is announced, so receivers see the old document's
    // Unloading and Null first.
    d->close();
    d->errorCode = Error::None;
    d->setStatus(Status::Loading);

    auto *file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        d->fail(Error::FileNotFound);
        return d->errorCode;
    }
    // Hands over ownership of the file. A file is random-access, so the load has ended when this
    // returns and errorCode is final.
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
    return d->status.load();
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
    if (d->status.load() == Status::Loading)
        d->setStatus(Status::Null);
}

int VellixDocument::pageCount() const
{
    Q_D(const VellixDocument);
    return d->pageCount.load();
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
    const MetaDataKey *entry = nullptr;
    for (const MetaDataKey &key : metaDataKeys) {
        if (key.field == field)
            entry = &key;
    }
    if (!entry)
        return QVariant();

    EngineLocker lock;
    if (!d->doc)
        return QVariant(QString());
    FPDF_DOCUMENT doc = d->doc;
    const QString text = VellixEngine::readUtf16(lock, [&](void *buffer, unsigned long bytes) {
        return FPDF_GetMetaText(doc, entry->key, buffer, bytes);
    });
    lock.unlock();

    if (entry->isDate)
        return QVariant(VellixDocumentPrivate::parsePdfDate(text));
    return QVariant(text);
}

// May run on any thread while the document is Ready.
QSizeF VellixDocument::pagePointSize(int page) const
{
    Q_D(const VellixDocument);
    auto *dd = const_cast<VellixDocumentPrivate *>(d);
    // The file that was open when the call began; another may be open by the
    // time the lock is ours.
    const quint64 generation = d->currentGeneration();
    QSizeF result(-1, -1);
    if (page < 0 || page >= d->pageCount.load())
        return result;
    EngineLocker lock;
    // The generation changes under this same lock, so a match here holds until the size has been
    // read.
    if (d->currentGeneration() != generation || !dd->isPageAvailable(lock, page))
        return result;
    double width = 0;
    double height = 0;
    if (FPDF_GetPageSizeByIndex(d->doc, page, &width, &height))
        result = QSizeF(width, height);
    return result;
}

QString VellixDocument::pageLabel(int page)
{
    Q_D(VellixDocument);
    EngineLocker lock;
    FPDF_DOCUMENT doc = d->doc;
    const QString label = doc
            ? VellixEngine::readUtf16(lock, [&](void *buffer, unsigned long bytes) {
                  return FPDF_GetPageLabel(doc, page, buffer, bytes);
              })
            : QString();
    lock.unlock();
    // Covers a page without a label and a document that is not open: page 4 then gives "5". The
    // sum is done in 64 bits so that the largest int cannot overflow.
    if (label.isNull())
        return QString::number(qint64(page) + 1);
    return label;
}

int VellixDocument::pageIndexForLabel(const QString &label)
{
    Q_D(VellixDocument);
    // Compares with what pageLabel() returns, so "5" also finds an unlabelled page 4. The lowest
    // index wins among duplicates, and the lock is taken anew for each page.
    for (int page = 0; page < d->pageCount.load(); ++page) {
        if (pageLabel(page) == label)
            return page;
    }
    return -1;
}

QAbstractListModel *VellixDocument::pageModel()
{
    Q_D(VellixDocument);
    // The QPointer becomes null if the model is deleted elsewhere; the next call then makes a new
    // one.
    if (!d->pageModel)
        d->pageModel = new VellixPageModel(this);
    return d->pageModel.data();
}

#include "moc_vellixdocument.cpp"
