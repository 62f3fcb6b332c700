// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Opens a document, renders its first page and reads its text, through the installed headers
// and libraries. Prints what it found; exits with 1 on the first thing that is wrong.

#include <Vellix/VellixDocument>
#include <Vellix/vellixselection.h>
#include <VellixView>
#include <vellixversion.h>

#include <QtCore/qstring.h>
#include <QtWidgets/qapplication.h>

#include <cstdio>

std::size_t vellixIncludeFormModuleFile();
std::size_t vellixIncludeFormModuleClass();
std::size_t vellixIncludeFormFile();
std::size_t vellixIncludeFormClass();

static int fail(const char *what)
{
    std::fprintf(stderr, "consumer: %s\n", what);
    return 1;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return fail("usage: consumer FILE.pdf EXPECTED-TEXT");

    // The header, the CMake package or pkg-config file, and the build all carry one version.
    if (qstrcmp(VELLIX_VERSION_STR, VELLIX_PACKAGE_VERSION) != 0)
        return fail("the header's version differs from the package's");
    if (VELLIX_VERSION != VELLIX_VERSION_CHECK(VELLIX_VERSION_MAJOR, VELLIX_VERSION_MINOR,
                                               VELLIX_VERSION_PATCH))
        return fail("VELLIX_VERSION and VELLIX_VERSION_CHECK disagree");

    const std::size_t sizes = vellixIncludeFormModuleFile();
    if (sizes == 0 || vellixIncludeFormModuleClass() != sizes || vellixIncludeFormFile() != sizes
        || vellixIncludeFormClass() != sizes) {
        return fail("the include forms reach different classes");
    }

    VellixDocument document;
    if (document.load(QString::fromLocal8Bit(argv[1])) != VellixDocument::Error::None
        || document.status() != VellixDocument::Status::Ready) {
        return fail("the document did not load");
    }

    const QImage image = document.render(0, QSize(306, 396));
    if (image.size() != QSize(306, 396))
        return fail("the page did not render");
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) != 0;
    }
    if (painted == 0)
        return fail("the rendered page is empty");

    const QString text = document.getAllText(0).text();
    if (!text.contains(QString::fromLocal8Bit(argv[2])))
        return fail("the page's text lacks the expected words");

    VellixView view;
    view.setDocument(&document);
    if (view.document() != &document)
        return fail("the view did not take the document");

    std::printf("consumer: Vellix %s, %d pages, %d painted pixels, text \"%s\"\n",
                VELLIX_VERSION_STR, document.pageCount(), painted,
                qPrintable(text.simplified()));
    return 0;
}
