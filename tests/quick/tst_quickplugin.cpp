// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qpluginloader.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtextstream.h>
#include <QtGui/qguiapplication.h>
#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/qtest.h>

#include <dlfcn.h>

namespace {

const char probeVariable[] = "VELLIX_QUICKPLUGIN_PROBE_IMPORT_DIR";

// What an import of the module from the import path alone gives: the errors,
// or an empty string when every type could be made.
QString importFrom(const QString &importDir)
{
    QQmlEngine engine;
    engine.addImportPath(importDir);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Vellix.Quick\n"
                      "QtObject {\n"
                      "    property PdfDocument document: PdfDocument {}\n"
                      "    property QtObject image: PdfPageImage { document: document }\n"
                      "    property pdfLink link\n"
                      "}\n", QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        return component.errorString();
    return object->property("image").value<QObject *>() ? QString() : QStringLiteral("no image");
}

bool quickLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libvellixquick.so");
}

} // namespace

// The QML module plug-in: the import alone brings in the library and its types.
// This program does not link the QML library.
class tst_QuickPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingPluginFailsCleanly();
    void importWithoutLinking();
    void metaData();
    void oneInstance();
};

void tst_QuickPlugin::missingPluginFailsCleanly()
{
    // The module folder without its plug-in, imported in a process of its own:
    // once the plug-in was loaded here, its types stay registered.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString module = dir.filePath(QStringLiteral("Vellix/Quick"));
    QVERIFY(QDir().mkpath(module));
    for (const char *name : { "qmldir", "plugins.qmltypes" }) {
        QVERIFY(QFile::copy(QStringLiteral(VELLIX_QML_IMPORT_DIR "/Vellix/Quick/") + QLatin1String(name),
                            module + QLatin1Char('/') + QLatin1String(name)));
    }

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(probeVariable), dir.path());
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(probe.waitForFinished(60000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 1);
    QVERIFY2(output.contains(QLatin1String("module \"Vellix.Quick\" plugin \"vellixquickplugin\" not found")),
             qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("library loaded: no")), qPrintable(output));

    // Nor did this program load the library by linking it.
    QVERIFY(!quickLibraryLoaded());
}

void tst_QuickPlugin::importWithoutLinking()
{
    const QString errors = importFrom(QStringLiteral(VELLIX_QML_IMPORT_DIR));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QVERIFY(quickLibraryLoaded());
}

void tst_QuickPlugin::metaData()
{
    QPluginLoader loader(QStringLiteral(VELLIX_QUICK_PLUGIN));
    const QJsonObject metaData = loader.metaData();
    QCOMPARE(metaData.value(QLatin1String("IID")).toString(),
             QStringLiteral(QQmlEngineExtensionInterface_iid));
    QCOMPARE(metaData.value(QLatin1String("className")).toString(), QStringLiteral("Vellix_QuickPlugin"));
    QCOMPARE(metaData.value(QLatin1String("uri")).toArray(), QJsonArray{ QStringLiteral("Vellix.Quick") });
    // Stamped with the Qt this was built with; a loader refuses a newer minor version.
    const int version = metaData.value(QLatin1String("version")).toInt();
    QCOMPARE(version >> 8, QT_VERSION >> 8);
}

void tst_QuickPlugin::oneInstance()
{
    void *library = dlopen(VELLIX_QUICK_PLUGIN, RTLD_NOW);
    QVERIFY2(library, dlerror());
    using InstanceFunction = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFunction>(dlsym(library, "qt_plugin_instance"));
    QVERIFY(instance);
    QObject *first = instance();
    QVERIFY(qobject_cast<QQmlEngineExtensionPlugin *>(first));
    QCOMPARE(instance(), first);
    QCOMPARE(first->metaObject()->className(), "Vellix_QuickPlugin");
    // The library stays loaded; the plug-in object lives as long.
}

int main(int argc, char *argv[])
{
    const QByteArray probeDir = qgetenv(probeVariable);
    if (!probeDir.isEmpty()) {
        QGuiApplication app(argc, argv);
        const QString errors = importFrom(QString::fromLocal8Bit(probeDir));
        QTextStream out(stdout);
        out << errors << "\nlibrary loaded: " << (quickLibraryLoaded() ? "yes" : "no") << "\n";
        return errors.isEmpty() ? 0 : 1;
    }
    QGuiApplication app(argc, argv);
    tst_QuickPlugin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quickplugin.moc"
