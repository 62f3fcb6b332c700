// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "exercise.h"

#include <vellixdocument.h>

#include <QtCore/qbuffer.h>
#include <QtGui/qguiapplication.h>
#include <QtCore/qloggingcategory.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Thumbnails need a GUI application; tools/fuzz runs it on the offscreen platform.
    static QGuiApplication app(*argc, *argv);
    // Unusable input is expected here; keep the output to what the fuzzer says.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);

    VellixDocument doc;
    doc.load(&buffer);
    ExerciseLimits limits;
    limits.maxPages = 4;
    limits.renderPixels = 48;
    limits.renderer = false; // event-loop work; the robustness test drives it
    exerciseDocument(doc, limits);
    exerciseImageHandler(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)),
                         limits);
    return 0;
}
