// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef FIXTURES_H
#define FIXTURES_H

#include <QtCore/qfile.h>
#include <QtCore/qpoint.h>
#include <QtCore/qrect.h>
#include <QtCore/qstring.h>

// Generated PDFs, built from the descriptions in tests/fixtures.
inline QString fixturePath(const QString &name)
{
    return QStringLiteral(VELLIX_FIXTURE_DIR "/") + name + QStringLiteral(".pdf");
}

inline QByteArray fixtureData(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// One of the engine's own test files; empty when the folder is not there.
inline QString enginePdfPath(const QString &name)
{
    const QString path = QStringLiteral(VELLIX_ENGINE_PDFS_DIR "/") + name;
    return QFile::exists(path) ? path : QString();
}

// The "destinations" fixture: each /XYZ destination is both a link on page 0 and
// an outline entry, and lands at this point in view space of the page it leads to.
struct FixtureDestination
{
    const char *title;   // the outline entry
    QRectF linkRect;     // the link on page 0, in view space
    int page;
    QPointF location;
    qreal zoom;
};

inline const FixtureDestination fixtureDestinations[] = {
    { "Plain", QRectF(72, 172, 150, 20), 0, QPointF(72, 92), 1.0 },
    { "Rotated 90", QRectF(72, 212, 150, 20), 1, QPointF(700, 100), 2.0 },
    { "Offset", QRectF(72, 252, 150, 20), 2, QPointF(50, 92), 1.5 },
    { "Rotated 270, offset", QRectF(72, 292, 150, 20), 3, QPointF(100, 330), 1.25 },
};

// The "destinations-keep-zoom" fixture, the same way: zoom 0 keeps the reader's zoom.
inline const FixtureDestination fixtureKeepZoomDestinations[] = {
    { "Zoom null", QRectF(72, 172, 150, 20), 1, QPointF(72, 92), 0.0 },
    { "All null", QRectF(72, 212, 150, 20), 1, QPointF(0, 0), 0.0 },
    { "Zoom 3", QRectF(72, 252, 150, 20), 1, QPointF(72, 92), 3.0 },
    { "No x, zoom 0.5", QRectF(72, 292, 150, 20), 0, QPointF(0, 0), 0.5 },
};

#endif // FIXTURES_H
