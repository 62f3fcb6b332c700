// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Checks the QML reference against the module as the QML engine sees it: every type of
// Vellix.Quick has a section, and every property, signal and method an application can reach
// has a row with a description in it; nothing is described that the module does not have.
//   vellix_qmlreference_check IMPORT-DIR REFERENCE.md     exits with 1 on the first finding
//   vellix_qmlreference_check IMPORT-DIR --list           prints what the module has
//
// The reference gives each type a heading "## Name {#qml-Name}" and under it tables headed
// "### Properties", "### Signals" and "### Methods", one row per member: | `name` | ... |
// description |, a method's first cell its signature (`type name(arguments)`). A property's change signal and the setter slot that writes it come with
// the property's row.

#include <QtCore/qfile.h>
#include <QtCore/qmap.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>
#include <QtCore/qtextstream.h>
#include <QtGui/qguiapplication.h>
#include <QtQml/qqmlcomponent.h>
#include <QtQml/qqmlengine.h>
#include <QtQml/private/qqmlmetatype_p.h>

#include <cstdio>
#include <memory>

namespace {

enum Kind { Property, Signal, Method };
const char *const kindNames[] = { "property", "signal", "method" };
const char *const kindHeadings[] = { "Properties", "Signals", "Methods" };

// Type name -> kind -> member names.
using Members = QMap<QString, QMap<int, QSet<QString>>>;

// The members one level of a meta-object adds (from its offsets on).
void addOwnMembers(const QMetaObject *mo, int propertyOffset, int methodOffset,
                   QMap<int, QSet<QString>> &members)
{
    QSet<int> notifiers;
    QSet<QString> setters;
    for (int i = propertyOffset; i < mo->propertyCount(); ++i) {
        const QMetaProperty property = mo->property(i);
        members[Property].insert(QString::fromLatin1(property.name()));
        if (property.hasNotifySignal())
            notifiers.insert(property.notifySignalIndex());
        if (property.isWritable()) {
            QString name = QString::fromLatin1(property.name());
            name[0] = name.at(0).toUpper();
            setters.insert(QLatin1String("set") + name);
        }
    }
    for (int i = methodOffset; i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        // Private slots are not QML's to call.
        if (method.access() == QMetaMethod::Private || method.methodType() == QMetaMethod::Constructor)
            continue;
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Signal) {
            if (!notifiers.contains(i))
                members[Signal].insert(name);
        } else if (!setters.contains(name)) {
            members[Method].insert(name);
        }
    }
}

// A type implemented in C++: its own class and the module's classes it derives from, and the
// core class that extends it, down to the framework's classes, which the reference names as
// the base.
void addClassMembers(const QMetaObject *mo, QMap<int, QSet<QString>> &members)
{
    for (; mo && QByteArray(mo->className()).startsWith("Vellix"); mo = mo->superClass()) {
        const QMetaObject *base = mo->superClass();
        addOwnMembers(mo, base ? base->propertyCount() : 0, base ? base->methodCount() : 0, members);
    }
}

Members moduleMembers(QQmlEngine &engine, const QString &importDir, QStringList *errors)
{
    // Importing the module registers its types.
    QQmlComponent importer(&engine);
    importer.setData("import QtQml\nimport Vellix.Quick\nQtObject {}\n", QUrl());
    std::unique_ptr<QObject> imported(importer.create());
    if (!imported) {
        errors->append(importer.errorString());
        return {};
    }

    Members members;
    const QList<QQmlType> types = QQmlMetaType::qmlAllTypes();
    for (const QQmlType &type : types) {
        if (type.module() != QLatin1String("Vellix.Quick") || type.elementName().isEmpty()
            || type.isComposite()) {
            continue;
        }
        QMap<int, QSet<QString>> &own = members[type.elementName()];
        addClassMembers(type.metaObject(), own);
        addClassMembers(type.extensionMetaObject(), own);
    }

    // The components, as the qmldir lists them (the style variants have the plain file's
    // members): what each file's root object declares on top of its base type.
    const QString moduleDir = importDir + QLatin1String("/Vellix/Quick/");
    QFile qmldir(moduleDir + QLatin1String("qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors->append(QLatin1String("cannot read ") + qmldir.fileName());
        return members;
    }
    static const QRegularExpression entry(QStringLiteral("^(\\w+) \\d+\\.\\d+ (\\w+\\.qml)$"));
    while (!qmldir.atEnd()) {
        const QRegularExpressionMatch m = entry.match(QString::fromUtf8(qmldir.readLine()).trimmed());
        if (!m.hasMatch() || members.contains(m.captured(1)))
            continue;
        // Made without its required properties: its completion fails, its meta-object is there.
        QQmlComponent component(&engine, QUrl::fromLocalFile(moduleDir + m.captured(2)));
        std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
        if (!object) {
            errors->append(component.errorString());
            continue;
        }
        const QMetaObject *mo = object->metaObject();
        addOwnMembers(mo, mo->propertyOffset(), mo->methodOffset(), members[m.captured(1)]);
        component.completeCreate();
    }
    return members;
}

// The reference's rows, by type and kind; a row without a description is reported.
Members referenceMembers(const QString &fileName, QStringList *errors)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors->append(QLatin1String("cannot read ") + fileName);
        return {};
    }
    static const QRegularExpression typeHeading(QStringLiteral("^## (\\w+) \\{#qml-(\\w+)\\}\\s*$"));
    // The name is the first cell's word, or the word before its parenthesis (after a type).
    static const QRegularExpression row(
            QStringLiteral("^\\|\\s*`(?:[^`(]*\\s)?(\\w+)(?:\\([^`]*)?`\\s*\\|(.*)\\|\\s*$"));
    Members members;
    QString type;
    int kind = -1;
    int lineNumber = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        const QString where = fileName + QLatin1Char(':') + QString::number(lineNumber) + QLatin1String(": ");
        if (const QRegularExpressionMatch m = typeHeading.match(line); m.hasMatch()) {
            type = m.captured(1);
            kind = -1;
            if (m.captured(2) != type)
                errors->append(where + QLatin1String("the anchor of ") + type + QLatin1String(" is not qml-") + type);
            members[type];
            continue;
        }
        if (line.startsWith(QLatin1String("## "))) {
            type.clear();
            continue;
        }
        if (line.startsWith(QLatin1String("### "))) {
            kind = -1;
            for (int k = Property; k <= Method; ++k) {
                if (line.mid(4).trimmed() == QLatin1String(kindHeadings[k]))
                    kind = k;
            }
            continue;
        }
        const QRegularExpressionMatch m = row.match(line);
        if (type.isEmpty() || kind < 0 || !m.hasMatch())
            continue;
        // The last cell is the description.
        const QStringList cells = m.captured(2).split(QLatin1Char('|'));
        if (cells.constLast().trimmed().isEmpty()) {
            errors->append(where + type + QLatin1Char(' ') + QLatin1String(kindNames[kind]) + QLatin1Char(' ')
                           + m.captured(1) + QLatin1String(" has no description"));
        }
        members[type][kind].insert(m.captured(1));
    }
    return members;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vellix_qmlreference_check IMPORT-DIR (REFERENCE.md | --list)\n");
        return 2;
    }
    // The components warn about what is unset in an object that is only begun.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QQmlEngine engine;
    engine.addImportPath(args.at(1));
    QStringList errors;
    const Members actual = moduleMembers(engine, args.at(1), &errors);
    if (actual.isEmpty())
        errors.append(QStringLiteral("no types of Vellix.Quick found"));

    if (args.at(2) == QLatin1String("--list")) {
        for (auto type = actual.cbegin(); type != actual.cend(); ++type) {
            for (auto kind = type->cbegin(); kind != type->cend(); ++kind) {
                QStringList names(kind->cbegin(), kind->cend());
                names.sort();
                for (const QString &name : std::as_const(names))
                    std::printf("%s %s %s\n", qPrintable(type.key()), kindNames[kind.key()], qPrintable(name));
            }
        }
    } else {
        const QString reference = args.at(2);
        const Members documented = referenceMembers(reference, &errors);
        for (auto type = actual.cbegin(); type != actual.cend(); ++type) {
            if (!documented.contains(type.key())) {
                errors.append(reference + QLatin1String(": no section for ") + type.key());
                continue;
            }
            for (int kind = Property; kind <= Method; ++kind) {
                const QSet<QString> has = type->value(kind);
                const QSet<QString> described = documented.value(type.key()).value(kind);
                for (const QString &name : has - described) {
                    errors.append(reference + QLatin1String(": ") + type.key() + QLatin1Char(' ')
                                  + QLatin1String(kindNames[kind]) + QLatin1Char(' ') + name
                                  + QLatin1String(" has no description"));
                }
                for (const QString &name : described - has) {
                    errors.append(reference + QLatin1String(": describes ") + type.key() + QLatin1Char(' ')
                                  + QLatin1String(kindNames[kind]) + QLatin1Char(' ') + name
                                  + QLatin1String(", which the module does not have"));
                }
            }
        }
        for (auto type = documented.cbegin(); type != documented.cend(); ++type) {
            if (!actual.contains(type.key()))
                errors.append(reference + QLatin1String(": describes ") + type.key()
                              + QLatin1String(", which the module does not have"));
        }
    }

    errors.sort();
    for (const QString &error : std::as_const(errors))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return errors.isEmpty() ? 0 : 1;
}
