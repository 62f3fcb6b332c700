#include "exercise.h"

#include <vellixdocument.h>

#include <QtCore/qdatetime.h>
#include <QtCore/qmetaobject.h>
#include <QtGui/qimage.h>

ExerciseSummary exerciseDocument(VellixDocument &doc, const ExerciseLimits &limits)
{
    ExerciseSummary summary;
    summary.status = int(doc.status());
    summary.pageCount = doc.pageCount();

    const QMetaEnum fields = QMetaEnum::fromType<VellixDocument::MetaDataField>();
    for (int i = 0; i < fields.keyCount(); ++i) {
        const QVariant value = doc.metaData(VellixDocument::MetaDataField(fields.value(i)));
        summary.metaData.append(value.metaType().id() == QMetaType::QDateTime
                                        ? value.toDateTime().toString(Qt::ISODate)
                                        : value.toString());
    }
    doc.metaData(VellixDocument::MetaDataField(-1));
    doc.metaData(VellixDocument::MetaDataField(fields.keyCount()));

    const int pages = qMin(doc.pageCount(), limits.maxPages);
    for (int page = -1; page <= pages; ++page) {
        const QSizeF size = doc.pagePointSize(page);
        const QString label = doc.pageLabel(page);
        if (page < 0 || page >= pages)
            continue;
        summary.pageSizes.append(size);
        summary.labels.append(label);
        doc.pageIndexForLabel(label);

        // Small renders: whole page, a rotation, and a region of the page at twice the size.
        QSize pixels = size.isValid() ? size.scaled(limits.renderPixels, limits.renderPixels,
                                                    Qt::KeepAspectRatio).toSize()
                                      : QSize(limits.renderPixels, limits.renderPixels);
        pixels = pixels.expandedTo(QSize(1, 1));
        const QImage whole = doc.render(page, pixels);
        if (!whole.isNull())
            ++summary.renderedPages;

        VellixDocumentRenderOptions turned;
        turned.setQuarterTurns(1);
        turned.setDrawFlags(VellixDocumentRenderOptions::DrawAnnotations);
        doc.render(page, pixels.transposed(), turned);

        VellixDocumentRenderOptions region;
        region.setScaledPageSize(pixels * 2);
        region.setClipRegion(QRect(QPoint(pixels.width() / 2, pixels.height() / 2), pixels));
        doc.render(page, pixels, region);
    }
    doc.pageIndexForLabel(QStringLiteral("1"));
    return summary;
}
