// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "linknotices.h"

#include <QtCore/qlogging.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <utility>

namespace {

QPointer<QObject> noticeWindow;
QtMessageHandler previousHandler = nullptr;
bool installed = false;

// The address in a view's message, or an empty string for any other message.
QString addressNotOpened(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString prefix = QStringLiteral("not opening link ");
    if (type != QtWarningMsg || !context.category
            || !QByteArray(context.category).startsWith("vellix.") || !message.startsWith(prefix)) {
        return QString();
    }
    const qsizetype end = message.lastIndexOf(QLatin1String(" ("));
    return message.mid(prefix.size(), end > prefix.size() ? end - prefix.size() : -1);
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString address = addressNotOpened(type, context, message);
    if (!address.isEmpty() && noticeWindow) {
        // Queued: a message may come from any thread, and from inside the view's handler.
        QMetaObject::invokeMethod(noticeWindow, "showLinkNotOpened", Qt::QueuedConnection,
                                  Q_ARG(QVariant, address));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void forwardLinksNotOpened(QObject *window)
{
    noticeWindow = window;
    if (!std::exchange(installed, true))
        previousHandler = qInstallMessageHandler(handleMessage);
}
