#include "exercise.h"

#include <vellixdocument.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qloggingcategory.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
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
    exerciseDocument(doc, limits);
    return 0;
}
