// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef QUICKVIEWTESTHELPERS_H
#define QUICKVIEWTESTHELPERS_H

#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>

QT_BEGIN_NAMESPACE
class QQuickWindow;
QT_END_NAMESPACE

// Takes the platform's place for the given URL schemes while it lives and records what
// the code under test asks it to open, so that a test run never starts a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList &schemes);
    ~UrlRecorder() override;

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};

// Call before deleting a window whose scene showed page images: the pixmap cache
// keeps pages no longer shown, and the scene graph deletes the textures of dropped
// items only at its next frame, so without one they would still be there at exit.
void releaseSceneResources(QQuickWindow *window);

#endif // QUICKVIEWTESTHELPERS_H
