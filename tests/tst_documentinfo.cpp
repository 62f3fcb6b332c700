// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"

#include <vellixdocument.h>
#include <vellixdocument_p.h>

#include <QtCore/qbuffer.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qtimezone.h>
#include <QtTest/qtest.h>

using Field = VellixDocument::MetaDataField;

// Checks what VellixDocument reports about a document without rendering it: metadata, page sizes,
// page labels and the file name. Most tests load a named fixture in each data row and compare one
// answer; pdfDates() instead calls the date parser directly, so that odd spellings need no fixture
// of their own. The calls without a document and with values out of range fix the fallback results
// callers can depend on.
class tst_DocumentInfo : public QObject
{
    Q_OBJECT

private slots:
    void metaData_data();
    void metaData();
    void metaDataWithoutDocument();
    void invalidField();
    void pdfDates_data();
    void pdfDates();
    void pageSizes_data();
    void pageSizes();
    void labels_data();
    void labels();
    void indexForLabel_data();
    void indexForLabel();
    void fileName();
};

void tst_DocumentInfo::metaData_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QVariant>("expected");

    // Expected date with a fixed offset from UTC in seconds, so -5 * 3600 stands for -05'00'.
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int offsetSeconds) {
        return QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(offsetSeconds)));
    };

    QTest::newRow("title") << "letter" << Field::Title << QVariant(QStringLiteral("Letter fixture"));
    QTest::newRow("author") << "letter" << Field::Author << QVariant(QStringLiteral("Vellix tests"));
    QTest::newRow("subject") << "letter" << Field::Subject << QVariant(QStringLiteral("Metadata and rendering checks"));
    QTest::newRow("keywords") << "letter" << Field::Keywords << QVariant(QStringLiteral("vellix, pdf, fixture"));
    QTest::newRow("producer") << "letter" << Field::Producer << QVariant(QStringLiteral("Vellix fixture generator"));
    QTest::newRow("creator") << "letter" << Field::Creator << QVariant(QStringLiteral("pdfgen.py"));
    QTest::newRow("creation date, UTC") << "letter" << Field::CreationDate << at(2023, 1, 2, 3, 4, 5, 0);
    QTest::newRow("modification date, -05'00'") << "letter" << Field::ModificationDate
                                                << at(2024, 5, 6, 7, 8, 9, -5 * 3600);
    QTest::newRow("UTF-16 title") << "unicode-info" << Field::Title
                                  << QVariant(QStringLiteral("Grüße – 日本語 ✓"));
    QTest::newRow("UTF-16 author") << "unicode-info" << Field::Author << QVariant(QStringLiteral("Zoë Ω"));
    QTest::newRow("creation date, +02'00'") << "unicode-info" << Field::CreationDate
                                            << at(2023, 1, 2, 3, 4, 5, 2 * 3600);
    // Real characters, not byte-order marks.
    QTest::newRow("title starting with U+FEFF") << "text-bom" << Field::Title
                                                << QVariant(QStringLiteral("\uFEFFTitle"));
    QTest::newRow("author starting with U+FFFE") << "text-bom" << Field::Author
                                                 << QVariant(QString(QChar(0xFFFE)) + QStringLiteral("Author"));
    // Parts missing from a date take their lowest value, so a bare year means 1 January at
    // midnight, in local time because no zone is given.
    QTest::newRow("date of only a year") << "unicode-info" << Field::ModificationDate
                                         << QVariant(QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::LocalTime));
    QTest::newRow("Ghostscript's Z00'00'") << "info-dates-ghostscript" << Field::CreationDate
                                           << at(2023, 2, 24, 13, 26, 56, 0);
    QTest::newRow("offset without its last apostrophe") << "info-dates-ghostscript" << Field::ModificationDate
                                                        << at(2023, 2, 25, 8, 15, 0, 5 * 3600 + 30 * 60);
    // A missing text entry is a valid QVariant holding an empty string; an invalid QVariant is
    // kept for unknown fields, as invalidField() checks.
    QTest::newRow("missing entry") << "unicode-info" << Field::Keywords << QVariant(QString());
    QTest::newRow("no info dictionary") << "no-info" << Field::Title << QVariant(QString());
    // With a document loaded, a missing date keeps its type: a QVariant holding an invalid
    // QDateTime. Compare metaDataWithoutDocument().
    QTest::newRow("no info dictionary, date") << "no-info" << Field::CreationDate << QVariant(QDateTime());
    // The engine serves a linearized file's information only after its form check.
    QTest::newRow("linearized") << "linearized" << Field::Title << QVariant(QStringLiteral("Linearized fixture"));
    QTest::newRow("linearized letter") << "linearized-letter" << Field::ModificationDate
                                       << at(2024, 5, 6, 7, 8, 9, -5 * 3600);
    QTest::newRow("encrypted") << "encrypted" << Field::Author << QVariant(QStringLiteral("Vellix tests"));
}

void tst_DocumentInfo::metaData()
{
    QFETCH(QString, fixture);
    QFETCH(Field, field);
    QFETCH(QVariant, expected);

    VellixDocument doc;
    // Set for every fixture, though only the encrypted one needs it; the others must load
    // regardless.
    doc.setPassword(QStringLiteral("secret"));
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    const QVariant value = doc.metaData(field);
    // The type is checked by itself first, so that a date returned as text cannot pass through a
    // conversion.
    QCOMPARE(value.metaType(), expected.metaType());
    if (expected.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        const QDateTime want = expected.toDateTime();
        QCOMPARE(dt.isValid(), want.isValid());
        // Two invalid dates count as equal, and there is no moment or offset to compare.
        if (want.isValid()) {
            // Moment and offset are compared separately. 07:08:09 at -05'00' is 12:08:09 UTC; a
            // result converted to UTC would pass this line and fail on the offset.
            QCOMPARE(dt.toUTC(), want.toUTC());
            QCOMPARE(dt.offsetFromUtc(), want.offsetFromUtc());
        }
    } else {
        QCOMPARE(value, expected);
    }
}

void tst_DocumentInfo::metaDataWithoutDocument()
{
    VellixDocument doc;
    QCOMPARE(doc.metaData(Field::Title), QVariant(QString()));
    QVERIFY(doc.metaData(Field::Title).isValid());
    // Without a document even a date field gives an empty string, unlike the invalid QDateTime of
    // a loaded document that has no date.
    QCOMPARE(doc.metaData(Field::CreationDate), QVariant(QString()));
}

void tst_DocumentInfo::invalidField()
{
    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(QStringLiteral("letter"))), VellixDocument::Error::None);
    // Values on either side of the known fields give an invalid QVariant, both with a document
    // loaded and after close().
    QVERIFY(!doc.metaData(Field(8)).isValid());
    QVERIFY(!doc.metaData(Field(-1)).isValid());
    doc.close();
    QVERIFY(!doc.metaData(Field(8)).isValid());
}

void tst_DocumentInfo::pdfDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: not a date

    const QDate day(2023, 2, 24);
    const QTime time(13, 26, 56);
    const auto offset = [&](int seconds) { return QDateTime(day, time, Qt::OffsetFromUTC, seconds); };
    const QDateTime utc(day, time, Qt::UTC);
    const QDateTime local(day, time, Qt::LocalTime);
    const QDateTime none;

    // Zone spellings that must be accepted, all for the same date and time. The apostrophes are
    // optional, a colon may separate the minutes, and the minutes may be left out. For example,
    // +05'30' is 5 * 3600 + 30 * 60 = 19800 seconds.
    QTest::newRow("Z") << "D:20230224132656Z" << utc;
    QTest::newRow("Z00'00' (Ghostscript)") << "D:20230224132656Z00'00'" << utc;
    QTest::newRow("Z00'00") << "D:20230224132656Z00'00" << utc;
    QTest::newRow("+HH'mm'") << "D:20230224132656+05'30'" << offset(5 * 3600 + 30 * 60);
    QTest::newRow("+HH'mm") << "D:20230224132656+05'30" << offset(5 * 3600 + 30 * 60);
    QTest::newRow("+HHmm") << "D:20230224132656+0530" << offset(5 * 3600 + 30 * 60);
    QTest::newRow("+HH:mm") << "D:20230224132656+05:30" << offset(5 * 3600 + 30 * 60);
    QTest::newRow("+HH") << "D:20230224132656+02" << offset(2 * 3600);
    QTest::newRow("+HH'") << "D:20230224132656+02'" << offset(2 * 3600);
    QTest::newRow("-HH'mm'") << "D:20230224132656-05'00'" << offset(-5 * 3600);
    QTest::newRow("-00'00'") << "D:20230224132656-00'00'" << offset(0);
    QTest::newRow("no offset: local time") << "D:20230224132656" << local;
    QTest::newRow("without D:") << "20230224132656Z" << utc;

    // A date may stop after any complete part: month and day then become 1, and hour, minute and
    // second 0. A zone may follow even a shortened date.
    QTest::newRow("year") << "D:2023" << QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::LocalTime);
    QTest::newRow("year and month") << "D:202302" << QDateTime(QDate(2023, 2, 1), QTime(0, 0), Qt::LocalTime);
    QTest::newRow("date") << "D:20230224" << QDateTime(day, QTime(0, 0), Qt::LocalTime);
    QTest::newRow("date and hour") << "D:2023022413" << QDateTime(day, QTime(13, 0), Qt::LocalTime);
    QTest::newRow("no seconds, Z") << "D:202302241326Z" << QDateTime(day, QTime(13, 26), Qt::UTC);
    QTest::newRow("date, offset") << "D:20230224+01'00'" << QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, 3600);

    // Rejected texts. The parser must return an invalid date for them instead of keeping the part
    // it understood.
    QTest::newRow("empty") << "" << none;
    QTest::newRow("D: alone") << "D:" << none;
    QTest::newRow("words") << "yesterday" << none;
    QTest::newRow("three-digit year") << "D:202" << none;
    // After the four-digit year the digits come in pairs; here a single 2 is left over after month
    // 02.
    QTest::newRow("odd digit") << "D:2023022" << none;
    QTest::newRow("month 13") << "D:20231301" << none;
    QTest::newRow("30 February") << "D:20230230" << none;
    QTest::newRow("hour 24") << "D:20230224240000Z" << none;
    QTest::newRow("offset hour 24") << "D:20230224132656+24'00'" << none;
    QTest::newRow("offset minute 60") << "D:20230224132656+01'60'" << none;
    // Z may be followed by a zero offset, as accepted above, but not by one that contradicts it.
    QTest::newRow("Z with an offset") << "D:20230224132656Z05'00'" << none;
    QTest::newRow("unknown zone letter") << "D:20230224132656X" << none;
    QTest::newRow("trailing text") << "D:20230224132656Z junk" << none;
    QTest::newRow("ISO form") << "2023-02-24T13:26:56Z" << none;
    QTest::newRow("lower-case d:") << "d:20230224132656Z" << none;
}

void tst_DocumentInfo::pdfDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);

    const QDateTime actual = VellixDocumentPrivate::parsePdfDate(text);
    QCOMPARE(actual.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // Date and time alone would not tell local time from UTC, and on a machine running in UTC the
    // offset would not either.
    QCOMPARE(actual.timeSpec(), expected.timeSpec());
    QCOMPARE(actual.date(), expected.date());
    QCOMPARE(actual.time(), expected.time());
    QCOMPARE(actual.offsetFromUtc(), expected.offsetFromUtc());
}

void tst_DocumentInfo::pageSizes_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSizeF>("size");

    QTest::newRow("letter") << "letter" << 0 << QSizeF(612, 792);
    // Page numbers start at 0, so 1 is already past the end of this one-page document. Out of
    // range gives (-1, -1), not an empty size.
    QTest::newRow("past the last page") << "letter" << 1 << QSizeF(-1, -1);
    QTest::newRow("negative page") << "letter" << -1 << QSizeF(-1, -1);
    // A4 is 210 x 297 mm; at 72 points to 25.4 mm that is 595.2756 x 841.8898. A size rounded to
    // 595 x 842 would fail the tolerance of 0.001.
    QTest::newRow("A4, unrounded") << "a4-two" << 1 << QSizeF(595.2756, 841.8898);
    QTest::newRow("landscape") << "mixed-sizes" << 1 << QSizeF(842, 595);
    QTest::newRow("rotated a quarter turn") << "mixed-sizes" << 2 << QSizeF(400, 300);
    QTest::newRow("last of many") << "many-pages" << 59 << QSizeF(612, 792);
}

void tst_DocumentInfo::pageSizes()
{
    QFETCH(QString, fixture);
    QFETCH(int, page);
    QFETCH(QSizeF, size);

    VellixDocument doc;
    // Before anything is loaded, page 0 is out of range as well.
    QCOMPARE(doc.pagePointSize(0), QSizeF(-1, -1));
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    const QSizeF actual = doc.pagePointSize(page);
    // The engine computes in single precision.
    QVERIFY2(qAbs(actual.width() - size.width()) < 1e-3 && qAbs(actual.height() - size.height()) < 1e-3,
             qPrintable(QStringLiteral("%1 x %2").arg(actual.width()).arg(actual.height())));
}

void tst_DocumentInfo::labels_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("labels");

    // Numbering restarts where the style changes: the third page is labelled 1, not 3.
    QTest::newRow("roman then decimal") << "labels-roman"
                                        << QStringList{ "i", "ii", "1", "2", "3", "4" };
    // A range with a prefix and no number style gives the same label to all its pages, so labels
    // need not be unique.
    QTest::newRow("prefixed, then prefix only") << "labels-prefixed"
                                                << QStringList{ "A-5", "A-6", "A-7", "Index", "Index" };
    // Without labels in the file, a page is labelled with its index plus one.
    QTest::newRow("none") << "a4-two" << QStringList{ "1", "2" };
}

void tst_DocumentInfo::labels()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, labels);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    QStringList actual;
    for (int page = 0; page < doc.pageCount(); ++page)
        actual.append(doc.pageLabel(page));
    QCOMPARE(actual, labels);
}

void tst_DocumentInfo::indexForLabel_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("index");

    QTest::newRow("decimal after roman") << "labels-roman" << "1" << 2;
    QTest::newRow("roman") << "labels-roman" << "ii" << 1;
    // The lookup compares text exactly; "I" does not find the page labelled "i".
    QTest::newRow("case matters") << "labels-roman" << "I" << -1;
    // Pages 3 and 4 share this label, and the lower index wins.
    QTest::newRow("first of repeated labels") << "labels-prefixed" << "Index" << 3;
    QTest::newRow("prefix alone is no match") << "labels-prefixed" << "A-" << -1;
    // The lookup also works on the fallback labels, so "10" leads to index 9.
    QTest::newRow("page number without labels") << "no-labels" << "10" << 9;
    QTest::newRow("past the end") << "no-labels" << "13" << -1;
    QTest::newRow("empty") << "no-labels" << "" << -1;
}

void tst_DocumentInfo::indexForLabel()
{
    QFETCH(QString, fixture);
    QFETCH(QString, label);
    QFETCH(int, index);

    VellixDocument doc;
    QCOMPARE(doc.load(fixturePath(fixture)), VellixDocument::Error::None);
    QCOMPARE(doc.pageIndexForLabel(label), index);
}

void tst_DocumentInfo::fileName()
{
    VellixDocument doc;
    // Without a document the label is still the index plus one, with no range check, so -1 gives
    // "0". The reverse lookup below finds nothing, as there are no pages to search.
    QCOMPARE(doc.pageLabel(0), QStringLiteral("1"));
    QCOMPARE(doc.pageLabel(9), QStringLiteral("10"));
    QCOMPARE(doc.pageLabel(-1), QStringLiteral("0"));
    QCOMPARE(doc.pageIndexForLabel(QStringLiteral("1")), -1);
    QCOMPARE(doc.fileName(), QString());

    const QString relative = QStringLiteral("letter.pdf");
    // A relative name can be loaded only from the fixture directory. The change holds for the
    // whole process, so it also affects whatever runs after this test.
    QVERIFY(QDir::setCurrent(QStringLiteral(VELLIX_FIXTURE_DIR)));
    QCOMPARE(doc.load(relative), VellixDocument::Error::None);
    QCOMPARE(doc.fileName(), relative); // unchanged, not made absolute

    QFile file(fixturePath(QStringLiteral("a4-two")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    doc.load(&file);
    // When loading from a device that is a file, the name comes from the QFile and replaces the
    // earlier one.
    QCOMPARE(doc.fileName(), file.fileName());

    QBuffer buffer;
    buffer.setData(fixtureData(QStringLiteral("letter")));
    buffer.open(QIODevice::ReadOnly);
    doc.load(&buffer);
    QCOMPARE(doc.status(), VellixDocument::Status::Ready);
    // A buffer has no file name. The result must be empty, not the name left over from the
    // previous load.
    QCOMPARE(doc.fileName(), QString());
}

QTEST_GUILESS_MAIN(tst_DocumentInfo)
#include "tst_documentinfo.moc"
