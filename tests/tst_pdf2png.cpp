// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"

#include <vellixdocument.h>

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qimage.h>
#include <QtGui/qimagereader.h>
#include <QtGui/qpainter.h>
#include <QtTest/qtest.h>

#include <sys/stat.h>

namespace {

// What one run of the program left behind. The exit code stays -1, with no lines and no errors,
// unless the process ended normally. No test expects -1, so such a run fails at its first exit
// code comparison.
struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Runs the program to its end and collects what it printed. QProcess goes on buffering both output
// channels while it waits, so a long listing cannot block the child. A failed start, a run of over
// two minutes or a crash returns the untouched Run.
Run runPdf2png(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELLIX_PDF2PNG), arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // A newline at the end would leave an empty last entry. With empty parts skipped, the number
    // of entries can be compared with the number of files.
    run.lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Builds the lines expected on standard output, in the order of the numbers: number 1 of "letter"
// at 612x792 in /tmp/x gives "/tmp/x/letter-1.png (612x792)". One size serves every line, so the
// pages listed must all be alike. The four-argument arg() fills all places in one pass, so a "%1"
// within the path is left alone.
QStringList listing(const QDir &dir, const QString &base, const QStringList &numbers, const QString &size)
{
    QStringList lines;
    for (const QString &number : numbers)
        lines.append(QStringLiteral("%1/%2-%3.png (%4)").arg(dir.path(), base, number, size));
    return lines;
}

// Counts from first to last, both included, with zeros in front up to width: (1, 60, 2) gives "01"
// to "60", (1, 6, 1) gives "1" to "6".
QStringList numbered(int first, int last, int width)
{
    QStringList numbers;
    for (int n = first; n <= last; ++n)
        numbers.append(QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')));
    return numbers;
}

// PNG colour types.
constexpr int Grey = 0;
constexpr int Rgb = 2;
constexpr int Palette = 3;
constexpr int GreyAlpha = 4;
constexpr int Rgba = 6;

// Gives an empty array for a file that cannot be opened, just as for an empty one, so a caller has
// to rule that out before it takes two equal results for equal files.
QByteArray fileData(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first pixel where two images of one size differ, or an empty text.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4").arg(actual.width()).arg(actual.height())
                .arg(expected.width()).arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rowE = reinterpret_cast<const QRgb *>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] != rowE[x])
                return QStringLiteral("pixel (%1, %2) is %3, expected %4").arg(x).arg(y)
                        .arg(rowA[x], 8, 16, QLatin1Char('0')).arg(rowE[x], 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

} // namespace

// The example as a script runs it: its output, its files and its exit codes.
class tst_Pdf2png : public QObject
{
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void pixelsAsRendered_data();
    void pixelsAsRendered();
    void sameFilesOnAnyNumberOfThreads_data();
    void sameFilesOnAnyNumberOfThreads();
    void failedWriteStops_data();
    void failedWriteStops();
    void filesArePrintedAsTheyAreWritten();
};

// An empty error demands that standard error is empty too; other text only has to occur in it.
// Rows that fail leave numbers empty, which means no line printed and no file written.
void tst_Pdf2png::output_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("error");

    // Numbers padded to the width of the page count, printed in the order asked for; standard
    // error stays empty when it is not a terminal.
    QTest::newRow("every page") << "many-pages" << QStringList() << 0 << numbered(1, 60, 2)
                                << "816x1056" << QString();
    QTest::newRow("picked pages") << "many-pages" << QStringList({ "--pages", "9-10,3,1" }) << 0
                                  << QStringList({ "09", "10", "03", "01" }) << "816x1056" << QString();
    // The list asks for 2, 1 and 2 again. The repeat is dropped and the page keeps the place where
    // it was first named.
    QTest::newRow("a page asked for twice") << "many-pages" << QStringList({ "--pages", "2,1-2" }) << 0
                                            << QStringList({ "02", "01" }) << "816x1056" << QString();
    // At 72 dpi a point is one pixel, so the 612 x 792 points of the page become as many pixels.
    // The 816x1056 of other rows is the same page at 96 dpi: 612 * 96 / 72 = 816.
    QTest::newRow("one page") << "letter" << QStringList({ "--dpi", "72" }) << 0 << QStringList({ "1" })
                              << "612x792" << QString();
    // The size is a box the page has to fit with its proportions kept: the height takes all 100
    // pixels and the width becomes 100 * 612 / 792, about 77.
    QTest::newRow("image reader") << "labels-roman" << QStringList({ "--imagereader", "--size", "100x100" })
                                  << 0 << numbered(1, 6, 1) << "77x100" << QString();
    QTest::newRow("password") << "encrypted" << QStringList({ "--password", "secret" }) << 0
                              << QStringList({ "1" }) << "816x1056" << QString();
    QTest::newRow("no password") << "encrypted" << QStringList() << 2 << QStringList() << QString()
                                 << "a password is required";
    QTest::newRow("wrong password") << "encrypted" << QStringList({ "--password", "guess" }) << 2
                                    << QStringList() << QString() << "the password is not correct";
    QTest::newRow("bad page list") << "letter" << QStringList({ "--pages", "2" }) << 1 << QStringList()
                                   << QString() << "the document has 1 pages";
}

void tst_Pdf2png::output()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, numbers);
    QFETCH(QString, size);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run run = runPdf2png(QStringList(options) << QStringLiteral("-o") << dir.path() << fixturePath(fixture));
    QCOMPARE(run.exitCode, exitCode);
    // Compares the order as well as the names, so pages finished out of turn must still be printed
    // in turn.
    QCOMPARE(run.lines, listing(QDir(dir.path()), fixture, numbers, size));
    if (error.isEmpty())
        QCOMPARE(run.errors, QString());
    else
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
    // Every file printed is there, and nothing else.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), numbers.size());
}

void tst_Pdf2png::pixelsAsRendered_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("alpha");
    // The PNG colour type and bit depth the page's colours allow.
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("depth");

    const QString manual = fixturePath(QStringLiteral("manual-pages"));
    const QString opaque = fixturePath(QStringLiteral("pdf2png-opaque"));
    const QString colours = fixturePath(QStringLiteral("pdf2png-colours"));
    const QString shapes = fixturePath(QStringLiteral("shapes"));
    // Black text on white, grey panels: grey, or grey with alpha when transparent.
    QTest::newRow("grey text on paper") << manual << 2 << 150 << false << false << Grey << 8;
    QTest::newRow("grey panels, transparent") << manual << 3 << 150 << true << true << GreyAlpha << 8;
    // Text on transparency is one colour in 256 alphas.
    QTest::newRow("grey text, transparent") << manual << 2 << 150 << true << true << Palette << 8;
    // Text on tinted panels, or a chart beside grey text, has more than 256 colours.
    QTest::newRow("text on tints on paper") << manual << 1 << 150 << false << false << Rgb << 8;
    QTest::newRow("text on tints, transparent") << manual << 1 << 150 << true << true << Rgba << 8;
    QTest::newRow("a chart on paper") << manual << 11 << 150 << false << false << Rgb << 8;
    QTest::newRow("dense shapes on paper") << fixturePath(QStringLiteral("text-and-vector")) << 2 << 100 << false
                                           << false << Rgb << 8;
    QTest::newRow("a drawing on paper") << enginePdfPath(QStringLiteral("bug_650.pdf")) << 1 << 150 << false
                                        << false << Rgb << 8;
    // A palette holds 256 colours; the 257th is written as RGB.
    QTest::newRow("256 colours") << colours << 1 << 72 << false << false << Palette << 8;
    QTest::newRow("257 colours") << colours << 2 << 72 << false << false << Rgb << 8;
    // Few colours take fewer bits.
    QTest::newRow("four colours on paper") << shapes << 1 << 96 << false << false << Palette << 2;
    QTest::newRow("two colours on paper") << shapes << 3 << 96 << false << false << Palette << 1;
    QTest::newRow("transparent shapes") << shapes << 1 << 96 << true << true << Palette << 2;
    // A page that paints every pixel loses nothing without an alpha channel.
    QTest::newRow("opaque page, transparent") << opaque << 1 << 150 << true << false << Palette << 8;
    QTest::newRow("open page, transparent") << opaque << 2 << 150 << true << true << Palette << 8;
}

// What a reader reads from the file is what the document rendered: on white as a painter
// draws it, or with its alpha kept.
void tst_Pdf2png::pixelsAsRendered()
{
    QFETCH(QString, path);
    QFETCH(int, page);
    QFETCH(int, dpi);
    QFETCH(bool, transparent);
    QFETCH(bool, alpha);
    QFETCH(int, colourType);
    QFETCH(int, depth);
    if (path.isEmpty())
        QSKIP("the engine's test files are not there");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList options{ QStringLiteral("--pages"), QString::number(page), QStringLiteral("--dpi"),
                         QString::number(dpi), QStringLiteral("-o"), dir.path() };
    if (transparent)
        options << QStringLiteral("--transparent");
    const Run run = runPdf2png(options << path);
    QCOMPARE(run.exitCode, 0);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);

    const QByteArray data = fileData(dir.filePath(files.constFirst()));
    QVERIFY(data.size() > 26);
    QCOMPARE(data.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(uchar(data.at(25))), colourType);
    QCOMPARE(int(uchar(data.at(24))), depth);

    QImageReader reader(dir.filePath(files.constFirst()));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage written = reader.read();
    QVERIFY2(!written.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(written.hasAlphaChannel(), alpha);

    VellixDocument doc;
    QCOMPARE(doc.load(path), VellixDocument::Error::None);
    const QSizeF points = doc.pagePointSize(page - 1);
    const QImage rendered = doc.render(page - 1, QSize(qRound(points.width() * dpi / 72),
                                                       qRound(points.height() * dpi / 72)));
    QVERIFY(!rendered.isNull());
    QImage expected = rendered;
    if (!transparent) {
        expected = QImage(rendered.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, rendered);
    }
    const QString difference = firstDifference(written, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_Pdf2png::sameFilesOnAnyNumberOfThreads_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("dense pages") << "text-and-vector" << QStringList({ "--dpi", "100" });
    QTest::newRow("many pages") << "many-pages" << QStringList({ "--dpi", "40" });
    QTest::newRow("transparent") << "shapes" << QStringList({ "--transparent" });
    QTest::newRow("opaque and open pages, transparent") << "pdf2png-opaque" << QStringList({ "--transparent" });
    QTest::newRow("manual") << "manual-pages" << QStringList({ "--dpi", "100" });
    QTest::newRow("manual, transparent") << "manual-pages" << QStringList({ "--dpi", "60", "--transparent" });
    QTest::newRow("image reader") << "mixed-sizes" << QStringList({ "--imagereader" });
}

// One encoding thread writes what many write, byte for byte.
void tst_Pdf2png::sameFilesOnAnyNumberOfThreads()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, options);

    QTemporaryDir one;
    QTemporaryDir many;
    QVERIFY(one.isValid() && many.isValid());
    const Run serial = runPdf2png(QStringList(options) << QStringLiteral("--threads") << QStringLiteral("1")
                                  << QStringLiteral("-o") << one.path() << fixturePath(fixture));
    const Run parallel = runPdf2png(QStringList(options) << QStringLiteral("--threads") << QStringLiteral("8")
                                    << QStringLiteral("-o") << many.path() << fixturePath(fixture));
    QCOMPARE(serial.exitCode, 0);
    QCOMPARE(parallel.exitCode, 0);
    QVERIFY(!serial.lines.isEmpty());
    // The two runs differ in their folder, which is part of each line, so it is swapped in a copy
    // before comparing.
    QCOMPARE(QStringList(parallel.lines).replaceInStrings(many.path(), one.path()), serial.lines);

    const QStringList files = QDir(one.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), serial.lines.size());
    for (const QString &file : files) {
        const QByteArray expected = fileData(one.filePath(file));
        // Also rules out an empty result from fileData(), with which two unreadable files would
        // pass as equal.
        QVERIFY(expected.startsWith("\x89PNG"));
        QVERIFY2(fileData(many.filePath(file)) == expected, qPrintable(file));
    }
}

void tst_Pdf2png::failedWriteStops_data()
{
    QTest::addColumn<bool>("fullDisk");

    // A folder where the file should go: it cannot be opened, even by root.
    QTest::newRow("a folder in the way") << false;
    // The file opens but its data cannot be written.
    QTest::newRow("a full disk") << true;
}

// A file that cannot be written ends the run with an error naming it; the files before it are
// there and printed in order.
void tst_Pdf2png::failedWriteStops()
{
    QFETCH(bool, fullDisk);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString blocked = dir.filePath(QStringLiteral("many-pages-05.png"));
    if (fullDisk) {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), blocked));
    } else {
        QVERIFY(QDir().mkdir(blocked));
    }
    const Run run = runPdf2png({ QStringLiteral("-o"), dir.path(), fixturePath(QStringLiteral("many-pages")) });
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.errors.contains(QStringLiteral("cannot write %1/many-pages-05.png").arg(dir.path())),
             qPrintable(run.errors));
    QVERIFY(run.lines.size() >= 4);
    QCOMPARE(run.lines.mid(0, 4), listing(QDir(dir.path()), QStringLiteral("many-pages"), numbered(1, 4, 2),
                                          QStringLiteral("816x1056")));
    // Pages already on their way may follow, in order, but not the failed one.
    QStringList sorted = run.lines;
    sorted.sort();
    QCOMPARE(run.lines, sorted);
    for (const QString &line : run.lines)
        QVERIFY2(!line.contains(QStringLiteral("-05.png")), qPrintable(line));
    QVERIFY(run.lines.size() < 60);
}

// A script reading the list sees each file once it is there, not at the end.
void tst_Pdf2png::filesArePrintedAsTheyAreWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The second file is a pipe: its write waits until the test reads it, and the one encoding
    // thread with it, so nothing after the first page can be written before the first is printed.
    const QString pipe = dir.filePath(QStringLiteral("many-pages-02.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess process;
    process.start(QStringLiteral(VELLIX_PDF2PNG),
                  { QStringLiteral("--threads"), QStringLiteral("1"), QStringLiteral("--dpi"), QStringLiteral("150"),
                    QStringLiteral("-o"), dir.path(), fixturePath(QStringLiteral("many-pages")) });
    QVERIFY(process.waitForStarted());
    // A program that printed only at the end would wait on the pipe forever.
    const QDeadlineTimer patience(60000);
    while (!process.canReadLine() && process.state() == QProcess::Running && !patience.hasExpired())
        process.waitForReadyRead(50);
    const QString first = QString::fromLocal8Bit(process.readLine()).trimmed();
    const bool firstThere = QFile::exists(dir.filePath(QStringLiteral("many-pages-01.png")));
    const bool thirdThere = QFile::exists(dir.filePath(QStringLiteral("many-pages-03.png")));
    // Reading the pipe to its end lets the run go on.
    QFile second(pipe);
    QVERIFY(second.open(QIODevice::ReadOnly));
    const QByteArray secondData = second.readAll();
    QVERIFY(process.waitForFinished(120000));

    QCOMPARE(first, QStringLiteral("%1/many-pages-01.png (1275x1650)").arg(dir.path()));
    QVERIFY(firstThere);
    QVERIFY(!thirdThere);
    QVERIFY(secondData.startsWith("\x89PNG"));
    QCOMPARE(process.exitCode(), 0);
    const QStringList rest = QString::fromLocal8Bit(process.readAllStandardOutput())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rest.size(), 59);
}

QTEST_GUILESS_MAIN(tst_Pdf2png)
#include "tst_pdf2png.moc"
