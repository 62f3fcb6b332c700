// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "quickviewtesthelpers.h"

#include <QtGui/qdesktopservices.h>
#include <QtQuick/private/qquickpixmapcache_p.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

// Redirects the URLs of the chosen schemes to a recorder, whose open() QDesktopServices calls by
// name, and empties the pixmap cache before an exposed window draws one last frame.
UrlRecorder::UrlRecorder(const QStringList &schemes) : m_schemes(schemes)
{
    for (const QString &scheme : std::as_const(m_schemes))
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const QString &scheme : std::as_const(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl &url)
{
    urls.append(url);
}

void releaseSceneResources(QQuickWindow *window)
{
    QQuickPixmap::purgeCache();
    if (!window || !window->isExposed())
        return;
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    // wait() counts only frames that come after it starts, so isEmpty() also accepts one that came
    // before.
    if (!frames.wait(60000) && frames.isEmpty())
        qWarning("releaseSceneResources: no frame came");
}
