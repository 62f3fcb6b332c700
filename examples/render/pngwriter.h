// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef PNGWRITER_H
#define PNGWRITER_H

#include <QtCore/qstring.h>

QT_BEGIN_NAMESPACE
class QIODevice;
class QImage;
QT_END_NAMESPACE

// Writes page images as PNG files, straight through zlib: one fixed row filter and
// compression setting instead of trying every filter on every row. Each image gets
// the smallest layout that keeps every pixel: 8-bit grey when all colours are grey
// (black text on white), a palette when it has at most 256 colours, else 8-bit RGB;
// with alpha only when a pixel is not opaque. The defaults were chosen by timing
// rendered pages (benchmarks/bench_pdf2png). The output depends only on the image
// and the settings, never on the thread.
class PngWriter
{
public:
    enum class Filter { None, Sub, Up, Average, Paeth };
    enum class Strategy { Default, Filtered, Rle };

    // Pages are drawn on white paper, as a painter would draw them, unless their
    // transparency is kept; an image without a non-opaque pixel is written as RGB.
    void setOnPaper(bool onPaper) { m_onPaper = onPaper; }
    bool onPaper() const { return m_onPaper; }

    // RGB or RGBA whatever the colours, as pdf2png wrote before; for comparing.
    void setAlwaysRgb(bool alwaysRgb) { m_alwaysRgb = alwaysRgb; }
    bool alwaysRgb() const { return m_alwaysRgb; }

    void setFilter(Filter filter) { m_filter = filter; }
    Filter filter() const { return m_filter; }
    void setStrategy(Strategy strategy) { m_strategy = strategy; }
    Strategy strategy() const { return m_strategy; }
    // zlib's levels, 1 to 9.
    void setCompressionLevel(int level) { m_level = qBound(1, level, 9); }
    int compressionLevel() const { return m_level; }

    // Any thread; one writer may be used by several at once.
    bool write(const QImage &image, QIODevice *device, QString *errorString = nullptr) const;
    bool write(const QImage &image, const QString &fileName, QString *errorString = nullptr) const;

private:
    bool m_onPaper = true;
    bool m_alwaysRgb = false;
    Filter m_filter = Filter::None;
    Strategy m_strategy = Strategy::Default;
    int m_level = 5;
};

#endif // PNGWRITER_H
