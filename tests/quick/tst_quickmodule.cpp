// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "quicktesthelpers.h"

#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>
#include <QtQml/qqmlengine.h>
#include <QtTest/qtest.h>

// The module's versions and what each shows, the qmldir in the build tree and
// in the resources.
class tst_QuickModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registeredByLinking();
    void versionVisibility_data();
    void versionVisibility();
    void unknownVersionFails();
    void searchCountRevision_data();
    void searchCountRevision();
    void qmldir_data();
    void qmldir();
};

// Does without prepareQuickTest(), which the other tests that load QML call, so nothing set up
// there can help the import to succeed.
void tst_QuickModule::registeredByLinking()
{
    // This program links the library and uses nothing of it; no import path
    // leads to the plug-in, the qmldir comes from the library's resources.
    QQmlEngine engine;
    QString errors;
    std::unique_ptr<QObject> object = createQml(
            engine, "import QtQml\nimport Vellix.Quick\nQtObject { property PdfDocument d: PdfDocument {} }\n",
            &errors);
    QVERIFY2(object, qPrintable(errors));
}

void tst_QuickModule::versionVisibility_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<bool>("visible");

    const QByteArray document = "PdfDocument {}";
    const QByteArray pageImage = "PdfPageImage {}";
    // A value type cannot be the root of a component, so it is tested as the type of a property.
    // The QtObject around it is why versionVisibility() imports QtQml as well.
    const QByteArray link = "QtObject { property pdfLink link }";
    // Added in 5.15, like the document.
    const QByteArray olderTypes[] = { "PdfLinkModel {}", "PdfPageNavigator {}", "PdfSearchModel {}",
                                      "PdfSelection {}" };
    const QByteArray bookmarks = "PdfBookmarkModel {}";

    // Two flags are enough: the first covers PdfDocument and the older types, the second
    // PdfPageImage, pdfLink and PdfBookmarkModel. Each entry makes eight test rows, four single
    // ones and one for each older type.
    struct Row { const char *version; bool documentVisible; bool newTypesVisible; };
    const Row rows[] = {
        { "5.15", true, false },
        { "6.0", true, false },
        { "6.4", true, true },
        { "6.8", true, true },
        { "", true, true },  // no version: the latest
    };
    for (const Row &row : rows) {
        // Used for the row's name alone; the data column keeps the empty version, which leads to
        // an import without one.
        const QByteArray v = *row.version ? row.version : "latest";
        QTest::addRow("%s PdfDocument", v.constData()) << QByteArray(row.version) << document << row.documentVisible;
        QTest::addRow("%s PdfPageImage", v.constData()) << QByteArray(row.version) << pageImage << row.newTypesVisible;
        QTest::addRow("%s pdfLink", v.constData()) << QByteArray(row.version) << link << row.newTypesVisible;
        QTest::addRow("%s PdfBookmarkModel", v.constData()) << QByteArray(row.version) << bookmarks
                                                            << row.newTypesVisible;
        for (const QByteArray &type : olderTypes) {
            // The text up to the first space names the row: "PdfLinkModel {}" in version 6.0
            // becomes "6.0 PdfLinkModel".
            QTest::addRow("%s %s", v.constData(), type.left(type.indexOf(' ')).constData())
                    << QByteArray(row.version) << type << row.documentVisible;
        }
    }
    // Major version 5 knows only the types added in 5.x.
    QTest::addRow("5.0 PdfDocument") << QByteArray("5.0") << document << false;
}

void tst_QuickModule::versionVisibility()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, declaration);
    QFETCH(bool, visible);

    // A new engine for each row, so that types resolved for one version cannot influence the next.
    QQmlEngine engine;
    prepareQuickTest(engine);
    const QByteArray qml = "import QtQml\nimport Vellix.Quick " + version + "\n" + declaration + "\n";
    QString errors;
    std::unique_ptr<QObject> object = createQml(engine, qml, &errors);
    if (visible) {
        QVERIFY2(object, qPrintable(errors));
    } else {
        QVERIFY(!object);
        // Makes sure that the type was hidden and the import itself worked; a version that is not
        // installed gives a different message, see unknownVersionFails().
        QVERIFY2(errors.contains(QLatin1String("is not a type")), qPrintable(errors));
    }
}

// Here the import fails as a whole, although PdfDocument is visible in the lower versions 6.0 to
// 6.8.
void tst_QuickModule::unknownVersionFails()
{
    QQmlEngine engine;
    prepareQuickTest(engine);
    QString errors;
    std::unique_ptr<QObject> object = createQml(engine, "import Vellix.Quick 6.9\nPdfDocument {}\n", &errors);
    QVERIFY(!object);
    QVERIFY2(errors.contains(QRegularExpression(QStringLiteral("module \"Vellix.Quick\" version 6.9 is not installed"))),
             qPrintable(errors));
}

void tst_QuickModule::searchCountRevision_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("visible");

    QTest::newRow("latest") << QByteArray() << true;
    QTest::newRow("6.8") << QByteArray("6.8") << true;
    QTest::newRow("6.4") << QByteArray("6.4") << false;
    QTest::newRow("5.15") << QByteArray("5.15") << false;
}

// The search model's count and its signal came with 6.8: a handler of the signal loads
// with that import and later, and fails to load with an earlier one; so does a read of
// the property by name.
void tst_QuickModule::searchCountRevision()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, visible);

    QQmlEngine engine;
    prepareQuickTest(engine);
    const QByteArray header = "import QtQml\nimport Vellix.Quick " + version + "\n";
    QString errors;
    std::unique_ptr<QObject> object = createQml(engine, header + R"(
PdfSearchModel {
    property int counted: -1
    property int read: -1
    onCountChanged: counted = count
    document: PdfDocument { source: "search.pdf" }
    searchString: "needle"
    function readCount() { read = count }
}
)", &errors);
    if (!visible) {
        QVERIFY(!object);
        QVERIFY2(errors.contains(QStringLiteral("\"PdfSearchModel.onCountChanged\" is not available in "
                                                "Vellix.Quick %1").arg(QString::fromLatin1(version))),
                 qPrintable(errors));

        // Without the handler the element loads, but the property is not there by name.
        object = createQml(engine, header + R"(
PdfSearchModel {
    property bool seen: true
    function look() { try { count; } catch (error) { seen = false } }
}
)", &errors);
        QVERIFY2(object, qPrintable(errors));
        QMetaObject::invokeMethod(object.get(), "look");
        QCOMPARE(object->property("seen").toBool(), false);
        return;
    }
    QVERIFY2(object, qPrintable(errors));
    // The search finds five hits, page by page; the handler hears each step.
    QTRY_COMPARE_WITH_TIMEOUT(object->property("counted").toInt(), 5, 60000);
    QMetaObject::invokeMethod(object.get(), "readCount");
    QCOMPARE(object->property("read").toInt(), 5);
}

void tst_QuickModule::qmldir_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("build tree") << QStringLiteral(VELLIX_QML_IMPORT_DIR "/Vellix/Quick/qmldir");
    QTest::newRow("resources") << QStringLiteral(":/qt-project.org/imports/Vellix/Quick/qmldir");
}

// Applies the same checks to both copies, so that an import from the build tree and one from the
// resources find the same entries.
void tst_QuickModule::qmldir()
{
    QFETCH(QString, path);
    QFile file(path);
    // Text mode turns CRLF into a plain newline; otherwise a carriage return would stay at the end
    // of each line and break the exact comparisons.
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    QCOMPARE(lines.value(0), QStringLiteral("module Vellix.Quick"));
    // The file name of the plug-in this build made, without prefix and suffix.
    QVERIFY(lines.contains(QStringLiteral("optional plugin " VELLIX_QUICK_PLUGIN_NAME)));
    QVERIFY(lines.contains(QStringLiteral("classname Vellix_QuickPlugin")));
    QVERIFY(lines.contains(QStringLiteral("typeinfo plugins.qmltypes")));
    QVERIFY(lines.contains(QStringLiteral("depends QtQuick auto")));
    QVERIFY(lines.contains(QStringLiteral("prefer :/qt-project.org/imports/Vellix/Quick/")));

    // Qt 6.4: the engine fails the whole import when a type is listed twice for one version.
    QSet<QString> entries;
    for (const QString &line : lines) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Picks the type entries, which have the form "Name version file". "depends QtQuick auto"
        // has three words too but starts in lower case. Empty parts were skipped, so the first
        // word has at least one character to look at.
        if (words.size() == 3 && words.at(0).at(0).isUpper()) {
            // The key leaves out the file: one name may appear for 6.0 and again for 6.4, but
            // twice for 6.4 fails even with different files.
            const QString entry = words.at(0) + QLatin1Char(' ') + words.at(1);
            QVERIFY2(!entries.contains(entry), qPrintable(entry));
            entries.insert(entry);
        }
    }
}

QTEST_MAIN(tst_QuickModule)

#include "tst_quickmodule.moc"
