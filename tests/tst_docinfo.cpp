// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "fixtures.h"

#include <QtCore/qprocess.h>
#include <QtTest/qtest.h>

// The docinfo example as a user runs it: what it says when a document cannot be read.
class tst_DocInfo : public QObject
{
    Q_OBJECT

private slots:
    void failures_data();
    void failures();
};

// The arguments and messages are built from the same path strings, because docinfo repeats a path
// exactly as it was given. A change to a message or exit code in the example has to be repeated
// here.
void tst_DocInfo::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // standard error; empty for none

    const QString encrypted = fixturePath(QStringLiteral("encrypted"));
    const QString fixtures = QStringLiteral(VELLIX_FIXTURE_DIR);

    QTest::newRow("no password") << QStringList{ encrypted } << 2
                                 << QStringLiteral("docinfo: cannot read %1: a password is required; give it "
                                                   "with --password\n").arg(encrypted);
    QTest::newRow("wrong password") << QStringList{ QStringLiteral("--password"), QStringLiteral("nope"), encrypted }
                                    << 2
                                    << QStringLiteral("docinfo: cannot read %1: the password is wrong\n").arg(encrypted);
    // The one row that succeeds: exit code 0 and nothing at all on standard error. It shows that
    // the two password failures above come from the password and not from the fixture.
    QTest::newRow("right password") << QStringList{ QStringLiteral("--password"), QStringLiteral("secret"), encrypted }
                                    << 0 << QString();
    QTest::newRow("directory") << QStringList{ fixtures } << 2
                               << QStringLiteral("docinfo: %1 is a directory, not a PDF file\n").arg(fixtures);
    QTest::newRow("no such file") << QStringList{ fixtures + QStringLiteral("/missing.pdf") } << 2
                                  << QStringLiteral("docinfo: %1/missing.pdf: no such file\n").arg(fixtures);
    const QString notPdf = fixturePath(QStringLiteral("not-a-pdf"));
    QTest::newRow("not a PDF") << QStringList{ notPdf } << 2
                               << QStringLiteral("docinfo: cannot read %1: it is not a PDF document, or it is "
                                                 "damaged\n").arg(notPdf);
}

// Runs the built example as a separate process and compares its exit code and its whole standard
// error.
void tst_DocInfo::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QProcess process;
    process.start(QStringLiteral(VELLIX_DOCINFO), arguments);
    QVERIFY(process.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), message);
    // Only a successful run has its standard output checked, and only its first line, so the
    // details printed after it may change freely.
    if (exitCode == 0)
        QVERIFY(process.readAllStandardOutput().startsWith("status: Ready\n"));
}

QTEST_MAIN(tst_DocInfo)
#include "tst_docinfo.moc"
