// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

// Prints what Vellix reads from a PDF: status, error, pages with their sizes
// and labels, and the document information. When the document cannot be read,
// standard error says why in words.
//
//   docinfo [--password PW] FILE.pdf
//   docinfo [--password PW] http://host/doc.pdf     (loads while it downloads)

#include <vellixdocument.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qtextstream.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkreply.h>

// Loads one PDF, from disk or over http(s), and prints what the document object reports about it.
// main() picks the branch by the URL's scheme; both branches load, then call printDocument(), then
// keep whether the status was Ready. The network branch runs the event loop until loading has
// ended, while the file branch goes straight on to printing. Results go to standard output; for a
// failure, reason() words the message for standard error. The exit code is 0 for a document that
// was read and 2 otherwise, with 1 for wrong usage.
static QTextStream out(stdout);
static QTextStream err(stderr);

// Why a document could not be read, in words.
static QString reason(const VellixDocument &doc, bool fromNetwork)
{
    using Error = VellixDocument::Error;
    switch (doc.error()) {
    case Error::IncorrectPassword:
        // An empty password counts as none given, so --password "" gets the same hint as leaving
        // the option out.
        return doc.password().isEmpty()
                ? QStringLiteral("a password is required; give it with --password")
                : QStringLiteral("the password is wrong");
    case Error::UnsupportedSecurityScheme:
        return QStringLiteral("it is encrypted in a way that is not supported");
    case Error::InvalidFileFormat:
        return fromNetwork ? QStringLiteral("what arrived is not a whole PDF document")
                           : QStringLiteral("it is not a PDF document, or it is damaged");
    case Error::FileNotFound:
        return fromNetwork ? QStringLiteral("it could not be downloaded")
                           : QStringLiteral("the file cannot be read");
    // These values have no wording of their own and fall through to the general sentence below.
    case Error::None:
    case Error::Unknown:
    case Error::DataNotYetAvailable:
        break;
    }
    return fromNetwork ? QStringLiteral("the download could not be read as a PDF document")
                       : QStringLiteral("it could not be opened");
}

static void printDocument(VellixDocument &doc)
{
    const auto statusEnum = QMetaEnum::fromType<VellixDocument::Status>();
    const auto errorEnum = QMetaEnum::fromType<VellixDocument::Error>();
    out << "status: " << statusEnum.valueToKey(int(doc.status())) << '\n';
    out << "error: " << errorEnum.valueToKey(int(doc.error())) << '\n';
    // Without a ready document the two lines above are the whole output; the caller adds the
    // reason.
    if (doc.status() != VellixDocument::Status::Ready)
        return;

    if (!doc.fileName().isEmpty())
        out << "file: " << doc.fileName() << '\n';
    out << "pages: " << doc.pageCount() << '\n';
    for (int page = 0; page < doc.pageCount(); ++page) {
        const QSizeF size = doc.pagePointSize(page);
        // Pages are counted from 0 in the API and from 1 in the output. A point is 1/72 inch, so a
        // US Letter page shows as 612 x 792 pt.
        out << "  page " << page + 1 << ": " << size.width() << " x " << size.height()
            << " pt, label \"" << doc.pageLabel(page) << "\"\n";
    }

    const auto fieldEnum = QMetaEnum::fromType<VellixDocument::MetaDataField>();
    // Walks the enum by index and prints each key as the label, so a field added to the enum
    // appears here without a change.
    for (int i = 0; i < fieldEnum.keyCount(); ++i) {
        const auto field = VellixDocument::MetaDataField(fieldEnum.value(i));
        const QVariant value = doc.metaData(field);
        QString text = value.toString();
        // Dates are formatted here so that an invalid one prints as empty text after its label.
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
    // showHelp() ends the program, so constFirst() below has exactly one argument to return.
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
        // Connected before load(), so that no status change is missed.
        QObject::connect(&doc, &VellixDocument::statusChanged, &app, [&](VellixDocument::Status s) {
            if (s == VellixDocument::Status::Ready || s == VellixDocument::Status::Error)
                app.quit();
        });
        // Covers a download that ends while the document is in some state other than Loading. If
        // it is still Loading, the handler above ends the loop once the status is final.
        QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
            if (doc.status() != VellixDocument::Status::Loading)
                app.quit();
        });
        doc.load(reply);
        // quit() has no effect before exec() has started. If load() already settled the status,
        // entering the loop could therefore wait for a signal that has come and gone.
        if (doc.status() == VellixDocument::Status::Loading)
            app.exec();
        printDocument(doc);
        // Taken before closing, which leaves the document without a status.
        loaded = doc.status() == VellixDocument::Status::Ready;
        if (!loaded) {
            // Standard output is buffered; flushing it first puts the status lines ahead of the
            // message on a terminal.
            out.flush();
            err << "docinfo: cannot read " << source << ": " << reason(doc, true) << '\n';
        }
        // The document reads from the reply, so it is closed before the reply is deleted. The
        // manager outlives both steps, to the end of this block.
        doc.close();
        delete reply;
    } else {
        const QFileInfo info(source);
        if (!info.exists()) {
            err << "docinfo: " << source << ": no such file\n";
            return 2;
        }
        if (info.isDir()) {
            err << "docinfo: " << source << " is a directory, not a PDF file\n";
            return 2;
        }
        doc.load(source);
        printDocument(doc);
        loaded = doc.status() == VellixDocument::Status::Ready;
        if (!loaded) {
            out.flush();
            err << "docinfo: cannot read " << source << ": " << reason(doc, false) << '\n';
        }
    }
    out.flush();
    return loaded ? 0 : 2;
}
