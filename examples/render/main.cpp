// Renders pages of a PDF to PNG files.
//
//   pdf2png [--pages 1,3-5] [--dpi 150 | --size 800x600] [--password PW] [--transparent]
//           [--imagereader] [-o DIR] FILE.pdf
//
// With --imagereader the pages are read through QImageReader and Vellix's image-format
// plug-in instead of VellixDocument::render: any Qt program can read PDF pages that way.
//
// Pages are numbered from 1 as printed; --size fits each page into the given pixel box keeping
// its aspect ratio. Prints one line per written file.

#include <vellixdocument.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtextstream.h>
#include <QtCore/qcoreapplication.h>
#include <QtGui/qimage.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qpainter.h>

#include <cmath>

static QTextStream out(stdout);
static QTextStream err(stderr);

// "1,3-5" -> {0, 2, 3, 4}; an empty text means every page.
static bool parsePages(const QString &text, int pageCount, QList<int> *pages)
{
    if (text.isEmpty()) {
        for (int page = 0; page < pageCount; ++page)
            pages->append(page);
        return true;
    }
    static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = range.match(part.trimmed());
        if (!m.hasMatch())
            return false;
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first < 1 || last < first || last > pageCount)
            return false;
        for (int page = first; page <= last; ++page)
            pages->append(page - 1);
    }
    return true;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders pages of a PDF document to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption pagesOption(QStringLiteral("pages"),
            QStringLiteral("Pages to render, e.g. 1,3-5 (default: all)."), QStringLiteral("list"));
    const QCommandLineOption dpiOption(QStringLiteral("dpi"),
            QStringLiteral("Resolution in dots per inch (default: 96)."), QStringLiteral("dpi"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
            QStringLiteral("Fit each page into WIDTHxHEIGHT pixels instead."), QStringLiteral("WxH"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
            QStringLiteral("Password of an encrypted document."), QStringLiteral("password"));
    const QCommandLineOption outputOption(QStringList{ QStringLiteral("o"), QStringLiteral("output") },
            QStringLiteral("Output folder (default: the current folder)."), QStringLiteral("dir"),
            QStringLiteral("."));
    const QCommandLineOption transparentOption(QStringLiteral("transparent"),
            QStringLiteral("Keep the background transparent where the page paints nothing."));
    const QCommandLineOption readerOption(QStringLiteral("imagereader"),
            QStringLiteral("Read the pages through QImageReader and the image-format plug-in."));
    parser.addOptions({ pagesOption, dpiOption, sizeOption, passwordOption, outputOption, transparentOption,
                        readerOption });
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PDF file."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    const QString fileName = parser.positionalArguments().constFirst();
    const bool viaReader = parser.isSet(readerOption);
    if (viaReader) {
        // The plug-in as built; an installed one is found in Qt's own plug-in folder.
        QCoreApplication::addLibraryPath(QStringLiteral(VELLIX_BUILD_PLUGIN_DIR));
        if (parser.isSet(passwordOption)) {
            err << "--imagereader cannot open encrypted documents\n";
            return 1;
        }
    }
    VellixDocument doc;
    doc.setPassword(parser.value(passwordOption));
    if (doc.load(fileName) != VellixDocument::Error::None || doc.status() != VellixDocument::Status::Ready) {
        err << "cannot open " << fileName << ": "
            << QMetaEnum::fromType<VellixDocument::Error>().valueToKey(int(doc.error())) << '\n';
        return 2;
    }

    QList<int> pages;
    if (!parsePages(parser.value(pagesOption), doc.pageCount(), &pages)) {
        err << "bad page list; the document has " << doc.pageCount() << " pages\n";
        return 1;
    }

    qreal dpi = 96;
    QSize box;
    if (parser.isSet(sizeOption)) {
        static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)$"));
        const QRegularExpressionMatch m = sizePattern.match(parser.value(sizeOption));
        box = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
        if (box.isEmpty()) {
            err << "bad size, expected WIDTHxHEIGHT\n";
            return 1;
        }
    } else if (parser.isSet(dpiOption)) {
        bool ok = false;
        dpi = parser.value(dpiOption).toDouble(&ok);
        if (!ok || !(dpi > 0) || dpi > 2400) {
            err << "bad resolution\n";
            return 1;
        }
    }

    const QDir outDir(parser.value(outputOption));
    if (!outDir.exists() && !QDir().mkpath(outDir.path())) {
        err << "cannot create " << outDir.path() << '\n';
        return 1;
    }
    const QString baseName = QFileInfo(fileName).completeBaseName();
    int failures = 0;
    for (int page : std::as_const(pages)) {
        const QSizeF points = doc.pagePointSize(page);
        const QSize pixels = box.isValid()
                ? points.scaled(box, Qt::KeepAspectRatio).toSize()
                : QSize(qRound(points.width() * dpi / 72), qRound(points.height() * dpi / 72));
        QImage image;
        if (viaReader) {
            QImageReader reader(fileName, "pdf");
            if (reader.jumpToImage(page)) {
                reader.setScaledSize(pixels);
                image = reader.read();
            }
        } else {
            image = doc.render(page, pixels);
        }
        if (!image.isNull() && !parser.isSet(transparentOption)) {
            // Pages are rendered onto transparency; show them as on paper.
            QImage paper(image.size(), QImage::Format_RGB32);
            paper.fill(Qt::white);
            QPainter(&paper).drawImage(0, 0, image);
            image = paper;
        }
        const QString target = outDir.filePath(QStringLiteral("%1-%2.png").arg(baseName).arg(page + 1));
        if (image.isNull() || !image.save(target)) {
            err << "page " << page + 1 << ": not rendered\n";
            ++failures;
            continue;
        }
        out << target << " (" << image.width() << 'x' << image.height() << ")\n";
    }
    out.flush();
    return failures ? 3 : 0;
}
