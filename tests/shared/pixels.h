// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef PIXELS_H
#define PIXELS_H

#include <QtCore/qrect.h>
#include <QtCore/qstring.h>
#include <QtGui/qcolor.h>
#include <QtGui/qimage.h>

// The shapes fixture's first page in view coordinates at one pixel per point.
inline const QSize shapesPage(300, 200);
inline const QRect redRect(20, 20, 100, 50);
inline const QRect blueRect(140, 90, 20, 20);
inline const QRect greenRect(180, 130, 100, 50);
// The letter fixture's red box in view coordinates.
inline const QRect letterRedBox(72, 192, 200, 100);

inline QRgb opaque(Qt::GlobalColor color)
{
    return QColor(color).rgba();
}

inline bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Every pixel of `actual` matches a pixel of `expected` at most one pixel away:
// the two may place an edge half a pixel apart, never more. Empty when they match.
inline QString compareWithinAPixel(const QImage &actual, const QImage &expected, int tolerance = 16)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2 instead of %3x%4").arg(actual.width()).arg(actual.height())
                .arg(expected.width()).arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb pixel = actual.pixel(x, y);
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    matched = expected.rect().contains(p) && near(pixel, expected.pixel(p), tolerance);
                }
            }
            if (!matched)
                return QStringLiteral("pixel %1,%2 is %3, expected about %4").arg(x).arg(y)
                        .arg(pixel, 8, 16, QLatin1Char('0')).arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

#endif // PIXELS_H
