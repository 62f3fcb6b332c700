// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// A plain Qt program: reads the pages of a PDF file with QImageReader, which finds the installed
// plug-in through QT_PLUGIN_PATH. Exits with 1 unless every page reads and the plug-in that did
// it is the one at the given path.

#include <QtCore/qfile.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qimagereader.h>

#include <cstdio>

static int fail(const char *what)
{
    std::fprintf(stderr, "imagereader: %s\n", what);
    return 1;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return fail("usage: imagereader FILE.pdf PLUGIN-FILE");

    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    if (reader.format() != "pdf")
        return fail("no image-format plug-in recognised the file");
    const int pages = reader.imageCount();
    if (pages < 1)
        return fail("no pages");
    for (int page = 0; page < pages; ++page) {
        const QImage image = reader.read();
        if (image.isNull())
            return fail("a page did not read");
        std::printf("imagereader: page %d, %dx%d\n", page, image.width(), image.height());
    }

    // A plug-in installed elsewhere (in Qt's own folder, say) must not be the one that answered.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return fail("cannot read /proc/self/maps");
    if (!maps.readAll().contains(QFile::encodeName(QString::fromLocal8Bit(argv[2]))))
        return fail("the pages were not read by the installed plug-in");
    return 0;
}
