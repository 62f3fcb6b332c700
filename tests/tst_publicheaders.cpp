// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <Vellix/VellixDocument>
#include <Vellix/vellixversion.h>

#include <QtCore/qfileinfo.h>
#include <QtTest/qtest.h>

#include <dlfcn.h>

// Defined in the generated translation units, one per include form.
std::size_t vellixIncludeFormModuleFile();
std::size_t vellixIncludeFormModuleClass();
std::size_t vellixIncludeFormFile();
std::size_t vellixIncludeFormClass();

class tst_PublicHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void includeForms();
    void versionMatchesProject();
    void versionCheckOrders_data();
    void versionCheckOrders();
    void soVersionMatchesVersion();
};

void tst_PublicHeaders::includeForms()
{
    // Each form reaches the same complete classes.
    const std::size_t sizes = vellixIncludeFormModuleFile();
    QVERIFY(sizes > 0);
    QCOMPARE(vellixIncludeFormModuleClass(), sizes);
    QCOMPARE(vellixIncludeFormFile(), sizes);
    QCOMPARE(vellixIncludeFormClass(), sizes);
}

void tst_PublicHeaders::versionMatchesProject()
{
    QCOMPARE(QLatin1String(VELLIX_VERSION_STR), QLatin1String(VELLIX_PROJECT_VERSION));
    const QString numbers = QStringLiteral("%1.%2.%3")
            .arg(VELLIX_VERSION_MAJOR).arg(VELLIX_VERSION_MINOR).arg(VELLIX_VERSION_PATCH);
    QCOMPARE(numbers, QLatin1String(VELLIX_PROJECT_VERSION));
    QCOMPARE(VELLIX_VERSION,
             VELLIX_VERSION_CHECK(VELLIX_VERSION_MAJOR, VELLIX_VERSION_MINOR, VELLIX_VERSION_PATCH));
    // Usable in the preprocessor, where applications test it.
#if VELLIX_VERSION < VELLIX_VERSION_CHECK(0, 1, 0)
    QFAIL("VELLIX_VERSION is below the first release");
#endif
}

void tst_PublicHeaders::versionCheckOrders_data()
{
    QTest::addColumn<int>("lowerMajor");
    QTest::addColumn<int>("lowerMinor");
    QTest::addColumn<int>("lowerPatch");
    QTest::addColumn<int>("higherMajor");
    QTest::addColumn<int>("higherMinor");
    QTest::addColumn<int>("higherPatch");

    QTest::newRow("patch") << 0 << 1 << 0 << 0 << 1 << 1;
    QTest::newRow("minor over the largest patch") << 0 << 1 << 255 << 0 << 2 << 0;
    QTest::newRow("major over the largest minor") << 0 << 255 << 255 << 1 << 0 << 0;
    QTest::newRow("major over a larger minor") << 1 << 9 << 0 << 2 << 0 << 0;
}

void tst_PublicHeaders::versionCheckOrders()
{
    QFETCH(int, lowerMajor);
    QFETCH(int, lowerMinor);
    QFETCH(int, lowerPatch);
    QFETCH(int, higherMajor);
    QFETCH(int, higherMinor);
    QFETCH(int, higherPatch);

    QVERIFY(VELLIX_VERSION_CHECK(lowerMajor, lowerMinor, lowerPatch)
            < VELLIX_VERSION_CHECK(higherMajor, higherMinor, higherPatch));
}

void tst_PublicHeaders::soVersionMatchesVersion()
{
    // The library as the dynamic loader found it: by its SONAME, which carries the SO version.
    Dl_info info = {};
    const auto symbol = &VellixDocument::staticMetaObject;
    QVERIFY(dladdr(reinterpret_cast<const void *>(symbol), &info) != 0);
    const QString loaded = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    // Until 1.0 a minor version may break compatibility, so it is part of the SO version.
    const QString soVersion = VELLIX_VERSION_MAJOR == 0
            ? QStringLiteral("0.%1").arg(VELLIX_VERSION_MINOR)
            : QString::number(VELLIX_VERSION_MAJOR);
    QCOMPARE(loaded, QLatin1String("libvellixcore.so.") + soVersion);
}

QTEST_GUILESS_MAIN(tst_PublicHeaders)
#include "tst_publicheaders.moc"
