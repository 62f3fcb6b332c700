// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef QUICKTESTHELPERS_H
#define QUICKTESTHELPERS_H

#include <QtCore/qcoreapplication.h>
#include <QtCore/qobject.h>
#include <QtCore/qurl.h>
#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/qqmlexpression.h>
#include <QtQml/qqmlcontext.h>
#include <QtCore/qdebug.h>
#include <QtCore/qvariant.h>

#include <memory>

// An engine that finds the module in the build tree, the image-format plug-in
// through the library path, and the fixtures relative to the QML it creates.
inline void prepareQuickTest(QQmlEngine &engine)
{
    QCoreApplication::addLibraryPath(QStringLiteral(VELLIX_PLUGIN_DIR));
    engine.addImportPath(QStringLiteral(VELLIX_QML_IMPORT_DIR));
}

// Evaluates a QML expression in the scope of an object; errors become warnings.
inline QVariant evaluate(QObject *scope, const QString &expression)
{
    QQmlExpression expr(qmlContext(scope), scope, expression);
    const QVariant result = expr.evaluate();
    if (expr.hasError())
        qWarning() << expr.error();
    return result;
}

// The URL that QML created by createQml() is resolved against.
inline QUrl fixtureBaseUrl()
{
    return QUrl::fromLocalFile(QStringLiteral(VELLIX_FIXTURE_DIR "/test.qml"));
}

// Creates the object of a QML text; null and the errors in *errors when it fails.
inline std::unique_ptr<QObject> createQml(QQmlEngine &engine, const QByteArray &qml,
                                          QString *errors = nullptr,
                                          const QUrl &url = fixtureBaseUrl())
{
    QQmlComponent component(&engine);
    component.setData(qml, url);
    std::unique_ptr<QObject> object(component.isReady() ? component.create() : nullptr);
    if (errors)
        *errors = component.errorString();
    return object;
}

#endif // QUICKTESTHELPERS_H
