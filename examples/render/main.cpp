// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Renders pages of a PDF to PNG files.
//
//   pdf2png [--pages 1,3-5] [--dpi 150 | --size 800x600] [--password PW] [--transparent]
//           [--imagereader] [--threads N] [--quiet] [-o DIR] FILE.pdf
//
// With --imagereader the pages are read through QImageReader and Vellix's image-format
// plug-in instead of VellixDocument::render: any Qt program can read PDF pages that way.
//
// Pages are numbered from 1 as printed; --size fits each page into the given pixel box keeping
// its aspect ratio. Pages are rendered in order on one thread and encoded on several; each file
// is printed, in page order, as soon as it is written. File names carry the page number padded
// with zeros to the width of the page count, so that they sort in page order. On a terminal,
// standard error shows which page is being written unless --quiet.

#include "pngpipeline.h"

#include <vellixdocument.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>
#include <QtCore/qtextstream.h>
#include <QtGui/qimage.h>
#include <QtGui/qimagereader.h>

#include <cstdio>
#include <unistd.h>

static QTextStream out(stdout);
static QTextStream err(stderr);

// "1,3-5" -> {0, 2, 3, 4}; an empty text means every page. A page asked for
// twice is written once: two writers of one file would spoil it.
static bool parsePages(const QString &text, int pageCount, QList<int> *pages)
{
    if (text.isEmpty()) {
        for (int page = 0; page < pageCount; ++page)
            pages->append(page);
        return true;
    }
    static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    QSet<int> seen;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = range.match(part.trimmed());
        if (!m.hasMatch())
            return false;
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first < 1 || last < first || last > pageCount)
            return false;
        for (int page = first; page <= last; ++page) {
            if (!seen.contains(page - 1)) {
                seen.insert(page - 1);
                pages->append(page - 1);
            }
        }
    }
    return true;
}

static QString describeLoadError(VellixDocument::Error error, bool passwordGiven)
{
    switch (error) {
    case VellixDocument::Error::IncorrectPassword:
        return passwordGiven ? QStringLiteral("the password is not correct")
                             : QStringLiteral("the document is encrypted; a password is required (--password)");
    case VellixDocument::Error::FileNotFound:
        return QStringLiteral("file not found");
    case VellixDocument::Error::InvalidFileFormat:
        return QStringLiteral("not a PDF document, or a damaged one");
    case VellixDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("the document's security handler is not supported");
    case VellixDocument::Error::DataNotYetAvailable:
        return QStringLiteral("the document is not complete");
    case VellixDocument::Error::None:
    case VellixDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("the document cannot be loaded");
}

namespace {

// Prints the written files and the errors. On a terminal, standard error also
// keeps one line that says how far the work is; other lines are printed above it.
class Reporter
{
public:
    explicit Reporter(bool progress)
        : m_progress(progress), m_stdoutOnTerminal(isatty(fileno(stdout)))
    {
    }

    void report(const PngPipelineResult &result, int done, int total)
    {
        // A longer line overwrites the progress line; other lines go above it.
        if (result.outcome != PngPipelineResult::Outcome::Written || m_stdoutOnTerminal)
            clearProgress();
        switch (result.outcome) {
        case PngPipelineResult::Outcome::Written:
            out << result.job.fileName << " (" << result.size.width() << 'x' << result.size.height() << ")\n";
            out.flush();
            break;
        case PngPipelineResult::Outcome::NotRendered:
            err << "page " << result.job.page + 1 << ": not rendered\n";
            err.flush();
            break;
        case PngPipelineResult::Outcome::NotWritten:
            err << "cannot write " << result.job.fileName << ": " << result.error << '\n';
            err.flush();
            break;
        }
        if (m_progress) {
            err << "\rpage " << done << " of " << total;
            err.flush();
            m_progressShown = true;
        }
    }

    // A last progress line stays unless the file names went to the same terminal.
    void finish()
    {
        if (!m_progressShown)
            return;
        if (m_stdoutOnTerminal)
            clearProgress();
        else
            err << '\n';
        err.flush();
        m_progressShown = false;
    }

private:
    void clearProgress()
    {
        if (!m_progressShown)
            return;
        err << "\r\033[K";
        err.flush();
        m_progressShown = false;
    }

    const bool m_progress;
    const bool m_stdoutOnTerminal;
    bool m_progressShown = false;
};

} // namespace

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
    const QCommandLineOption threadsOption(QStringLiteral("threads"),
            QStringLiteral("Threads that encode and write the files (default: one per core, less one for rendering)."),
            QStringLiteral("n"));
    const QCommandLineOption quietOption(QStringList{ QStringLiteral("q"), QStringLiteral("quiet") },
            QStringLiteral("No progress line on the terminal."));
    parser.addOptions({ pagesOption, dpiOption, sizeOption, passwordOption, outputOption, transparentOption,
                        readerOption, threadsOption, quietOption });
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PDF file."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    int threads = 0;
    if (parser.isSet(threadsOption)) {
        bool ok = false;
        threads = parser.value(threadsOption).toInt(&ok);
        if (!ok || threads < 1 || threads > 256) {
            err << "bad thread count\n";
            return 1;
        }
    }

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
        err << "cannot open " << fileName << ": " << describeLoadError(doc.error(), parser.isSet(passwordOption))
            << '\n';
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
    const int digits = int(QString::number(doc.pageCount()).size());
    QList<PngPipelineJob> jobs;
    jobs.reserve(pages.size());
    for (int page : std::as_const(pages)) {
        const QString number = QStringLiteral("%1").arg(page + 1, digits, 10, QLatin1Char('0'));
        jobs.append({ page, outDir.filePath(QStringLiteral("%1-%2.png").arg(baseName, number)) });
    }

    const auto pixelSize = [&](int page) {
        const QSizeF points = doc.pagePointSize(page);
        return box.isValid() ? points.scaled(box, Qt::KeepAspectRatio).toSize()
                             : QSize(qRound(points.width() * dpi / 72), qRound(points.height() * dpi / 72));
    };
    PngPipeline::RenderFunction render;
    if (viaReader) {
        render = [&](int page) {
            QImageReader reader(fileName, "pdf");
            if (!reader.jumpToImage(page))
                return QImage();
            reader.setScaledSize(pixelSize(page));
            return reader.read();
        };
    } else {
        render = [&](int page) { return doc.render(page, pixelSize(page)); };
    }

    PngPipelineOptions options;
    options.threads = threads;
    options.onPaper = !parser.isSet(transparentOption);
    Reporter reporter(!parser.isSet(quietOption) && isatty(fileno(stderr)));
    const bool ok = PngPipeline(options).run(jobs, render,
            [&reporter](const PngPipelineResult &result, int done, int total) {
                reporter.report(result, done, total);
            });
    reporter.finish();
    return ok ? 0 : 3;
}
