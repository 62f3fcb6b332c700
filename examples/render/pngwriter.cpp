// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "pngwriter.h"

#include <QtCore/qfile.h>
#include <QtCore/qlist.h>
#include <QtCore/qendian.h>
#include <QtGui/qimage.h>
#include <QtGui/qrgb.h>

#include <zlib.h>

#include <cstring>

namespace {

constexpr uchar Signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// Bytes of compressed data per IDAT chunk.
constexpr int ChunkData = 1 << 16;

enum ColorType : uchar { Rgb = 2, Rgba = 6 };

class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice *device) : m_device(device) { }

    bool write(const char type[4], const uchar *data, quint32 size)
    {
        uchar head[8];
        qToBigEndian(size, head);
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size)
            crc = crc32(crc, data, size);
        uchar tail[4];
        qToBigEndian(quint32(crc), tail);
        return put(head, 8) && put(data, size) && put(tail, 4);
    }

    bool put(const uchar *data, qint64 size)
    {
        return size == 0 || m_device->write(reinterpret_cast<const char *>(data), size) == size;
    }

private:
    QIODevice *m_device;
};

// Source pixels of one row to PNG's byte order. ARGB32 is not premultiplied;
// on paper, colour is composed over white the way the raster painter does it
// (premultiply, then add what the alpha leaves of the white), so the files show
// what QPainter would have drawn.
void rowOnPaper(const QRgb *src, uchar *dst, int width, bool premultiplied)
{
    for (int x = 0; x < width; ++x, dst += 3) {
        QRgb px = src[x];
        const uint a = qAlpha(px);
        if (a == 255) {
            dst[0] = uchar(qRed(px));
            dst[1] = uchar(qGreen(px));
            dst[2] = uchar(qBlue(px));
        } else if (a == 0) {
            dst[0] = dst[1] = dst[2] = 255;
        } else {
            if (!premultiplied)
                px = qPremultiply(px);
            const uint white = 255 - a;
            dst[0] = uchar(qRed(px) + white);
            dst[1] = uchar(qGreen(px) + white);
            dst[2] = uchar(qBlue(px) + white);
        }
    }
}

void rowRgb(const QRgb *src, uchar *dst, int width)
{
    for (int x = 0; x < width; ++x, dst += 3) {
        const QRgb px = src[x];
        dst[0] = uchar(qRed(px));
        dst[1] = uchar(qGreen(px));
        dst[2] = uchar(qBlue(px));
    }
}

void rowRgba(const QRgb *src, uchar *dst, int width, bool premultiplied)
{
    for (int x = 0; x < width; ++x, dst += 4) {
        const QRgb px = premultiplied ? qUnpremultiply(src[x]) : src[x];
        dst[0] = uchar(qRed(px));
        dst[1] = uchar(qGreen(px));
        dst[2] = uchar(qBlue(px));
        dst[3] = uchar(qAlpha(px));
    }
}

bool opaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QRgb all = 0xff000000;
        for (int x = 0; x < image.width(); ++x)
            all &= row[x];
        if (qAlpha(all) != 255)
            return false;
    }
    return true;
}

uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = qAbs(p - a);
    const int pb = qAbs(p - b);
    const int pc = qAbs(p - c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// out[0] is the filter type, out[1...] the filtered bytes; prior is the row above,
// zeros for the first row.
void filterRow(PngWriter::Filter filter, const uchar *row, const uchar *prior, uchar *out, int size, int bpp)
{
    out[0] = uchar(filter);
    ++out;
    switch (filter) {
    case PngWriter::Filter::None:
        std::memcpy(out, row, size_t(size));
        break;
    case PngWriter::Filter::Sub:
        std::memcpy(out, row, size_t(bpp));
        for (int i = bpp; i < size; ++i)
            out[i] = uchar(row[i] - row[i - bpp]);
        break;
    case PngWriter::Filter::Up:
        for (int i = 0; i < size; ++i)
            out[i] = uchar(row[i] - prior[i]);
        break;
    case PngWriter::Filter::Average:
        for (int i = 0; i < bpp; ++i)
            out[i] = uchar(row[i] - (prior[i] >> 1));
        for (int i = bpp; i < size; ++i)
            out[i] = uchar(row[i] - ((row[i - bpp] + prior[i]) >> 1));
        break;
    case PngWriter::Filter::Paeth:
        for (int i = 0; i < bpp; ++i)
            out[i] = uchar(row[i] - prior[i]);
        for (int i = bpp; i < size; ++i)
            out[i] = uchar(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
        break;
    }
}

int zlibStrategy(PngWriter::Strategy strategy)
{
    switch (strategy) {
    case PngWriter::Strategy::Default:
        break;
    case PngWriter::Strategy::Filtered:
        return Z_FILTERED;
    case PngWriter::Strategy::Rle:
        return Z_RLE;
    }
    return Z_DEFAULT_STRATEGY;
}

class Deflater
{
public:
    Deflater() { std::memset(&m_stream, 0, sizeof(m_stream)); }
    ~Deflater()
    {
        if (m_open)
            deflateEnd(&m_stream);
    }

    bool open(int level, int strategy)
    {
        m_open = deflateInit2(&m_stream, level, Z_DEFLATED, 15, 9, strategy) == Z_OK;
        return m_open;
    }

    z_stream *operator->() { return &m_stream; }
    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream;
    bool m_open = false;
};

bool fail(QString *errorString, const QString &text)
{
    if (errorString)
        *errorString = text;
    return false;
}

} // namespace

bool PngWriter::write(const QImage &source, QIODevice *device, QString *errorString) const
{
    if (source.isNull())
        return fail(errorString, QStringLiteral("no image"));

    QImage image = source;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            return fail(errorString, QStringLiteral("out of memory"));
        break;
    }
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const bool withAlpha = !m_onPaper && image.format() != QImage::Format_RGB32 && !opaque(image);
    const int width = image.width();
    const int height = image.height();
    const int bpp = withAlpha ? 4 : 3;
    const int rowSize = width * bpp;

    uchar header[13];
    qToBigEndian(quint32(width), header);
    qToBigEndian(quint32(height), header + 4);
    header[8] = 8; // bits per channel
    header[9] = withAlpha ? Rgba : Rgb;
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering, one filter type per row
    header[12] = 0; // not interlaced

    ChunkWriter chunks(device);
    if (!chunks.put(Signature, sizeof(Signature)) || !chunks.write("IHDR", header, sizeof(header)))
        return fail(errorString, device->errorString());

    Deflater deflater;
    if (!deflater.open(m_level, zlibStrategy(m_strategy)))
        return fail(errorString, QStringLiteral("cannot start compression"));

    // Two rows of pixels (this one and the one above) and one filtered row.
    QList<uchar> rows(2 * qsizetype(rowSize), 0);
    QList<uchar> filtered(qsizetype(rowSize) + 1);
    QList<uchar> output(ChunkData);
    uchar *row = rows.data();
    uchar *prior = rows.data() + rowSize;
    deflater->next_out = output.data();
    deflater->avail_out = uInt(output.size());

    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            const QRgb *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            if (withAlpha)
                rowRgba(src, row, width, premultiplied);
            else if (m_onPaper && image.format() != QImage::Format_RGB32)
                rowOnPaper(src, row, width, premultiplied);
            else
                rowRgb(src, row, width);
            filterRow(m_filter, row, prior, filtered.data(), rowSize, bpp);
            std::swap(row, prior);
            deflater->next_in = filtered.data();
            deflater->avail_in = uInt(filtered.size());
        }
        // Compresses the row, or at the end what zlib still holds, emptying the
        // output into chunks whenever it is full.
        for (;;) {
            const int status = deflate(deflater.get(), last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                return fail(errorString, QStringLiteral("compression failed"));
            const bool done = last ? status == Z_STREAM_END : deflater->avail_in == 0;
            const quint32 pending = quint32(output.size()) - deflater->avail_out;
            if (deflater->avail_out == 0 || (last && done && pending > 0)) {
                if (!chunks.write("IDAT", output.constData(), pending))
                    return fail(errorString, device->errorString());
                deflater->next_out = output.data();
                deflater->avail_out = uInt(output.size());
            }
            if (done && deflater->avail_out > 0)
                break;
        }
    }
    if (!chunks.write("IEND", nullptr, 0))
        return fail(errorString, device->errorString());
    return true;
}

bool PngWriter::write(const QImage &image, const QString &fileName, QString *errorString) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(errorString, file.errorString());
    if (!write(image, &file, errorString))
        return false;
    if (!file.flush())
        return fail(errorString, file.errorString());
    return true;
}
