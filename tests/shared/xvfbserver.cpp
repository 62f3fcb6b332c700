// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "xvfbserver.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qstandardpaths.h>

// Starts an Xvfb process, learns from its output which display it took, and stops it again.
// start() returns true only after the server has written its display number, so display() is
// usable from then on. Stopping goes through this destructor, which asks politely first, kills
// after 5 seconds, and blocks its caller meanwhile.
ProcessStopper::~ProcessStopper()
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

XvfbServer::~XvfbServer()
{
    // Runs before m_process is destroyed; if nothing was started, it returns at once.
    ProcessStopper stop{ &m_process };
}

bool XvfbServer::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool XvfbServer::start(QSize screen, QString *error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        *error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // The server picks a free display itself and writes its number to standard output.
    m_process.setProgram(program);
    m_process.setArguments({ QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    // Standard output must carry the display number alone, and error text is reported separately.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *error = m_process.errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // The number can arrive in pieces; only the newline shows it is complete. The loop also ends
    // early if the process exits.
    while (!number.contains('\n') && timer.elapsed() < 30000
           && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        number += m_process.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        *error = QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return true;
}
