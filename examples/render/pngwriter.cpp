// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "pngwriter.h"

#include <QtCore/qfile.h>
#include <QtCore/qlist.h>
#include <QtCore/qendian.h>
#include <QtGui/qimage.h>
#include <QtGui/qrgb.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uchar Signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// Bytes of compressed data per IDAT chunk.
constexpr int ChunkData = 1 << 16;

enum ColorType : uchar { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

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

// The colour a reader should see for one pixel. ARGB32 is not premultiplied; on
// paper, colour is composed over white the way the raster painter does it
// (premultiply, then add what the alpha leaves of the white), so the files show
// what QPainter would have drawn.
inline QRgb onPaper(QRgb px, bool premultiplied)
{
    const uint a = qAlpha(px);
    if (a == 255)
        return px;
    if (a == 0)
        return 0xffffffff;
    if (!premultiplied)
        px = qPremultiply(px);
    const uint white = 255 - a;
    return qRgb(int(qRed(px) + white), int(qGreen(px) + white), int(qBlue(px) + white));
}

enum class Source { Opaque, OnPaper, Kept };

// One source row as the colours to write, into buffer unless they are the row itself:
// on paper, or with the transparency kept and unpremultiplied.
const QRgb *sourceRow(const QImage &image, int y, Source source, bool premultiplied, QRgb *buffer)
{
    const QRgb *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int width = image.width();
    switch (source) {
    case Source::Opaque:
        // Only the colour counts, whatever an RGB32 image left in its alpha byte.
        for (int x = 0; x < width; ++x)
            buffer[x] = src[x] | 0xff000000;
        return buffer;
    case Source::OnPaper:
        for (int x = 0; x < width; ++x)
            buffer[x] = onPaper(src[x], premultiplied);
        return buffer;
    case Source::Kept:
        if (!premultiplied)
            return src;
        for (int x = 0; x < width; ++x)
            buffer[x] = qUnpremultiply(src[x]);
        return buffer;
    }
    return src;
}

// The colours of a page, counted up to a palette's 256, and whether they are all grey
// or all opaque. A page of text has runs of one colour, so the last lookup is kept.
class ColourCount
{
public:
    static constexpr int MaxColours = 256;

    // opaque: whether every pixel is known to be.
    explicit ColourCount(bool opaque) : m_opaqueKnown(opaque)
    {
        std::fill(std::begin(m_slots), std::end(m_slots), short(-1));
    }

    void add(const QRgb *row, int width)
    {
        for (int x = 0; x < width; ++x) {
            const QRgb px = row[x];
            if (px == m_last && m_lastIndex >= 0)
                continue;
            m_last = px;
            m_grey = m_grey && qRed(px) == qGreen(px) && qGreen(px) == qBlue(px);
            m_opaque = m_opaque && qAlpha(px) == 255;
            if (m_count <= MaxColours)
                m_lastIndex = insert(px);
            else if (settled())
                return;
        }
    }

    // Whether more pixels cannot change the layout: too many colours, not all grey
    // and not all opaque.
    bool settled() const { return m_count > MaxColours && !m_grey && (!m_opaque || m_opaqueKnown); }
    bool grey() const { return m_grey; }
    bool opaque() const { return m_opaque; }
    bool fitsPalette() const { return m_count <= MaxColours; }
    int count() const { return m_count; }
    const QRgb *colours() const { return m_colours; }
    // Only for colours that were added, while the palette fits.
    int indexOf(QRgb px)
    {
        if (px != m_last) {
            m_last = px;
            m_lastIndex = insert(px);
        }
        return m_lastIndex;
    }

private:
    static constexpr int Slots = 1024;

    // The colour's index, in the order colours first appear; MaxColours once there
    // are too many.
    int insert(QRgb px)
    {
        uint slot = (px * 2654435761u) >> 22;
        for (;;) {
            const int index = m_slots[slot];
            if (index < 0) {
                if (m_count == MaxColours) {
                    ++m_count;
                    return MaxColours;
                }
                m_colours[m_count] = px;
                m_slots[slot] = short(m_count);
                return m_count++;
            }
            if (m_colours[index] == px)
                return index;
            slot = (slot + 1) & (Slots - 1);
        }
    }

    QRgb m_colours[MaxColours] = {};
    short m_slots[Slots];
    int m_count = 0;
    QRgb m_last = 0;
    int m_lastIndex = -1;
    bool m_grey = true;
    bool m_opaque = true;
    const bool m_opaqueKnown;
};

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

// A PNG colour type and its bits per channel (per index for a palette).
struct Layout
{
    ColorType type = Rgb;
    int depth = 8;
    int bitsPerPixel() const
    {
        switch (type) {
        case Grey:
        case Palette:
            return depth;
        case GreyAlpha:
            return 16;
        case Rgb:
            return 24;
        case Rgba:
            break;
        }
        return 32;
    }
};

// The smallest lossless layout: grey when every colour is, a palette when at most 256
// colours are used, with the bits an index needs; alpha only when a pixel is not opaque.
Layout chooseLayout(const ColourCount &colours, bool alwaysRgb)
{
    if (alwaysRgb)
        return { colours.opaque() ? Rgb : Rgba, 8 };
    const bool fewColours = colours.fitsPalette() && colours.count() <= 16;
    if (colours.grey() && colours.opaque() && !fewColours)
        return { Grey, 8 };
    if (colours.fitsPalette()) {
        const int count = colours.count();
        return { Palette, count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8 };
    }
    if (colours.grey())
        return { GreyAlpha, 8 };
    return { colours.opaque() ? Rgb : Rgba, 8 };
}

void packRow(const Layout &layout, const QRgb *src, uchar *dst, int width, ColourCount &colours)
{
    switch (layout.type) {
    case Grey:
        for (int x = 0; x < width; ++x)
            dst[x] = uchar(qRed(src[x]));
        break;
    case GreyAlpha:
        for (int x = 0; x < width; ++x, dst += 2) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qAlpha(src[x]));
        }
        break;
    case Palette:
        if (layout.depth == 8) {
            for (int x = 0; x < width; ++x)
                dst[x] = uchar(colours.indexOf(src[x]));
        } else {
            // Leftmost pixel in the highest bits; the last byte's spare bits stay zero.
            const int perByte = 8 / layout.depth;
            for (int x = 0; x < width; x += perByte) {
                uint byte = 0;
                for (int i = 0; i < perByte; ++i) {
                    byte <<= layout.depth;
                    if (x + i < width)
                        byte |= uint(colours.indexOf(src[x + i]));
                }
                *dst++ = uchar(byte);
            }
        }
        break;
    case Rgb:
        for (int x = 0; x < width; ++x, dst += 3) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qBlue(src[x]));
        }
        break;
    case Rgba:
        for (int x = 0; x < width; ++x, dst += 4) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qBlue(src[x]));
            dst[3] = uchar(qAlpha(src[x]));
        }
        break;
    }
}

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
    const Source sourceKind = image.format() == QImage::Format_RGB32 ? Source::Opaque
            : m_onPaper                                              ? Source::OnPaper
                                                                     : Source::Kept;
    const int width = image.width();
    const int height = image.height();
    QList<QRgb> sourceBuffer(width);

    // A first pass finds the layout, the second writes it.
    ColourCount colours(sourceKind != Source::Kept);
    // Written as RGB, an opaque image needs no counting.
    const bool count = !m_alwaysRgb || sourceKind == Source::Kept;
    for (int y = 0; count && y < height && !colours.settled(); ++y)
        colours.add(sourceRow(image, y, sourceKind, premultiplied, sourceBuffer.data()), width);
    const Layout layout = chooseLayout(colours, m_alwaysRgb);
    const int bpp = qMax(1, layout.bitsPerPixel() / 8);
    const int rowSize = int((qint64(width) * layout.bitsPerPixel() + 7) / 8);

    uchar header[13];
    qToBigEndian(quint32(width), header);
    qToBigEndian(quint32(height), header + 4);
    header[8] = uchar(layout.depth); // bits per channel or per index
    header[9] = layout.type;
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering, one filter type per row
    header[12] = 0; // not interlaced

    ChunkWriter chunks(device);
    if (!chunks.put(Signature, sizeof(Signature)) || !chunks.write("IHDR", header, sizeof(header)))
        return fail(errorString, device->errorString());
    if (layout.type == Palette) {
        uchar palette[3 * ColourCount::MaxColours];
        uchar alphas[ColourCount::MaxColours];
        int alphaCount = 0;
        for (int i = 0; i < colours.count(); ++i) {
            const QRgb px = colours.colours()[i];
            palette[3 * i] = uchar(qRed(px));
            palette[3 * i + 1] = uchar(qGreen(px));
            palette[3 * i + 2] = uchar(qBlue(px));
            alphas[i] = uchar(qAlpha(px));
            if (alphas[i] != 255)
                alphaCount = i + 1;
        }
        if (!chunks.write("PLTE", palette, quint32(3 * colours.count()))
            || (alphaCount > 0 && !chunks.write("tRNS", alphas, quint32(alphaCount)))) {
            return fail(errorString, device->errorString());
        }
    }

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
            packRow(layout, sourceRow(image, y, sourceKind, premultiplied, sourceBuffer.data()), row, width,
                    colours);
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
