// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Prints what Vellix reads from a PDF: status, error, pages with their sizes
// and labels, and the document information.
//
//   docinfo [--password PW] FILE.pdf
//   docinfo [--password PW] http://host/doc.pdf     (loads while it downloads)

#include <vellixdocument.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtextstream.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>

// Loads one document and reports on it, then exits with 0 if it became ready and 2 if not. A local
// path is loaded within one call. A web address is fetched with a network reply that the document
// reads from, and an event loop runs until the document is ready or has failed. Both ways end in
// printDocument(), which has to run before the document is closed.
static QTextStream out(stdout);

static void printDocument(VellixDocument &doc)
{
    const auto statusEnum = QMetaEnum::fromType<VellixDocument::Status>();
    const auto errorEnum = QMetaEnum::fromType<VellixDocument::Error>();
    out << "status: " << statusEnum.valueToKey(int(doc.status())) << '\n';
    out << "error: " << errorEnum.valueToKey(int(doc.error())) << '\n';
    // A document that is not ready gives just the two lines above, and the caller turns the same
    // status into the exit code.
    if (doc.status() != VellixDocument::Status::Ready)
        return;

    if (!doc.fileName().isEmpty())
        out << "file: " << doc.fileName() << '\n';
    out << "pages: " << doc.pageCount() << '\n';
    for (int page = 0; page < doc.pageCount(); ++page) {
        const QSizeF size = doc.pagePointSize(page);
        out << "  page " << page + 1 << ": " << size.width() << " x " << size.height()
            << " pt, label \"" << doc.pageLabel(page) << "\"\n";
    }

    const auto fieldEnum = QMetaEnum::fromType<VellixDocument::MetaDataField>();
    for (int i = 0; i < fieldEnum.keyCount(); ++i) {
        // Goes by the enum's own value, as the position i need not equal it. A field added to the
        // enum is printed without a change here.
        const auto field = VellixDocument::MetaDataField(fieldEnum.value(i));
        const QVariant value = doc.metaData(field);
        QString text = value.toString();
        if (value.metaType().id() == QMetaType::QDateTime)
            text = value.toDateTime().isValid() ? value.toDateTime().toString(Qt::ISODate) : QString();
        out << fieldEnum.key(i) << ": " << text << '\n';
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints what Vellix reads from a PDF document."));
    parser.addHelpOption();
    QCommandLineOption passwordOption(QStringLiteral("password"),
                                      QStringLiteral("Password of an encrypted document."),
                                      QStringLiteral("password"));
    parser.addOption(passwordOption);
    parser.addPositionalArgument(QStringLiteral("source"), QStringLiteral("A PDF file or an http(s) URL."));
    parser.process(app);
    // showHelp() ends the program, so exactly one argument is left from here on.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    const QString source = parser.positionalArguments().constFirst();
    VellixDocument doc;
    doc.setPassword(parser.value(passwordOption));

    const QUrl url(source);
    bool loaded = false;
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        QObject::connect(&doc, &VellixDocument::statusChanged, &app, [&](VellixDocument::Status s) {
            if (s == VellixDocument::Status::Ready || s == VellixDocument::Status::Error)
                app.quit();
        });
        QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
            if (doc.status() != VellixDocument::Status::Loading)
                app.quit();
        });
        doc.load(reply);
        // quit() has no effect before exec(). If load() already ended in success or failure,
        // entering the loop could wait for a signal that has passed.
        if (doc.status() == VellixDocument::Status::Loading)
            app.exec();
        printDocument(doc);
        // Taken before closing, which leaves the document without a status.
        loaded = doc.status() == VellixDocument::Status::Ready;
        // The document outlives this block, so it is closed while its reply still exists.
        doc.close();
        delete reply;
    } else {
        doc.load(source);
        printDocument(doc);
        loaded = doc.status() == VellixDocument::Status::Ready;
    }
    out.flush();
    return loaded ? 0 : 2;
}
