// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixquickimageplugin_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qloggingcategory.h>
#include <QtGui/qimagereader.h>

#if defined(Q_OS_UNIX)
#  include <dlfcn.h>
#endif

Q_LOGGING_CATEGORY(lcImagePlugin, "vellix.image", QtWarningMsg)

namespace {

// The folder of this library's file, found through one of its own symbols.
QString libraryFolder()
{
#if defined(Q_OS_UNIX)
    Dl_info info = {};
    if (dladdr(reinterpret_cast<const void *>(&libraryFolder), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
#endif
    return QString();
}

// Runs when the library is loaded and again when the application object is made, which
// resets the library paths.
void addInstalledPluginFolder()
{
    const QString folder = libraryFolder();
    if (folder.isEmpty())
        return;
    // The install's layout; the build tree has none, and Qt's own folder is there already.
    const QString plugins = QDir(folder).absoluteFilePath(
            QStringLiteral(VELLIX_QUICK_LIBRARY_TO_PLUGINS));
    const QString plugin = plugins + QStringLiteral("/imageformats/")
            + QStringLiteral(VELLIX_IMAGEFORMAT_PLUGIN_FILE);
    if (!QFileInfo::exists(plugin))
        return;
    qCDebug(lcImagePlugin) << "image-format plug-in folder" << plugins;
    QCoreApplication::addLibraryPath(QDir::cleanPath(plugins));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(addInstalledPluginFolder)

bool VellixQuickImagePlugin::isAvailable()
{
    // Once found it stays: library paths are only ever added to in practice.
    static bool found = false;
    if (!found)
        found = QImageReader::supportedImageFormats().contains("pdf");
    return found;
}

QString VellixQuickImagePlugin::missingMessage()
{
    return QStringLiteral("the PDF image plug-in (imageformats/%1) was not found in the "
                          "library paths; the page cannot be shown")
            .arg(QStringLiteral(VELLIX_IMAGEFORMAT_PLUGIN_FILE));
}
