// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef EXERCISE_H
#define EXERCISE_H

#include <QtCore/qlist.h>
#include <QtCore/qsize.h>
#include <QtCore/qstringlist.h>

class VellixDocument;

// What a document showed when every public operation was driven over it; two
// roads into the same data must show the same.
struct ExerciseSummary
{
    int status = 0;
    int pageCount = 0;
    QList<QSizeF> pageSizes;
    QStringList labels;
    QStringList metaData;
    QStringList texts;          // getAllText of each driven page
    int renderedPages = 0;
    int outlineEntries = 0;
    int links = 0;              // rows of the link model over the driven pages
    int searchHits = 0;         // hits of a search for a common word on the driven pages

    bool operator==(const ExerciseSummary &other) const
    {
        return status == other.status && pageCount == other.pageCount && pageSizes == other.pageSizes
            && labels == other.labels && metaData == other.metaData && texts == other.texts
            && renderedPages == other.renderedPages && outlineEntries == other.outlineEntries
            && links == other.links && searchHits == other.searchHits;
    }
    bool operator!=(const ExerciseSummary &other) const { return !(*this == other); }
    QString describe() const;
};

struct ExerciseLimits
{
    int maxPages = 8;           // pages driven through the page operations
    int renderPixels = 64;      // longer side of the small renders
    bool pixmaps = true;        // page model thumbnails (needs a QGuiApplication)
    bool renderer = true;       // the page renderer in both modes (spins the event loop)
    int rendererTimeoutMs = 60000;
};

// Drives every public read operation of a loaded (or failed) document. Never
// asserts: the caller checks the summary, the sanitizers check the rest.
ExerciseSummary exerciseDocument(VellixDocument &doc, const ExerciseLimits &limits = ExerciseLimits());

// Reads the data through the image-format handler as QImageReader would:
// every page (up to maxPages) at a small size and one clipped. Returns the
// number of images read.
int exerciseImageHandler(const QByteArray &data, const ExerciseLimits &limits = ExerciseLimits());

#endif // EXERCISE_H
