#ifndef FIXTURES_H
#define FIXTURES_H

#include <QtCore/qfile.h>
#include <QtCore/qstring.h>

// Generated PDFs, built from the descriptions in tests/fixtures.
inline QString fixturePath(const QString &name)
{
    return QStringLiteral(VELLIX_FIXTURE_DIR "/") + name + QStringLiteral(".pdf");
}

inline QByteArray fixtureData(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// One of the engine's own test files; empty when the folder is not there.
inline QString enginePdfPath(const QString &name)
{
    const QString path = QStringLiteral(VELLIX_ENGINE_PDFS_DIR "/") + name;
    return QFile::exists(path) ? path : QString();
}

#endif // FIXTURES_H
