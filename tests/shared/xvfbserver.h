// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef XVFBSERVER_H
#define XVFBSERVER_H

#include <QtCore/qprocess.h>
#include <QtCore/qsize.h>
#include <QtCore/qstring.h>

// Stops a process that is still running when the test ends, however it ends.
struct ProcessStopper
{
    QProcess *process;
    ~ProcessStopper();
};

// A private X server for tests that show real windows: Xvfb on a display it picks
// itself, stopped with this object.
class XvfbServer
{
public:
    ~XvfbServer();

    // Whether Xvfb is installed at all.
    static bool installed();
    // Starts Xvfb with one screen of that size; false, and why in *error, when it
    // does not come up.
    bool start(QSize screen, QString *error);
    // ":N", for DISPLAY.
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

#endif // XVFBSERVER_H
