// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "vellixiohandler_p.h"

#include <QtGui/qimageiohandler.h>

class VellixPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "vellix.json")

public:
    explicit VellixPlugin(QObject *parent = nullptr);

    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device,
                            const QByteArray &format = QByteArray()) const override;
};

VellixPlugin::VellixPlugin(QObject *parent)
    : QImageIOPlugin(parent)
{
}

// May run on any thread that drives an image reader.
QImageIOPlugin::Capabilities VellixPlugin::capabilities(QIODevice *device,
                                                        const QByteArray &format) const
{
    if (format == "pdf")
        return CanRead;
    if (!format.isEmpty())
        return {};
    // Asked about a device of unknown format: a carrier of an open document, or
    // bytes that look like a PDF; only peeks at them.
    if (device && device->isReadable()
        && (VellixIOHandler::carriesReadyDocument(device) || VellixIOHandler::probeSignature(device))) {
        return CanRead;
    }
    return {};
}

QImageIOHandler *VellixPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new VellixIOHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}

#include "vellixplugin.moc"
