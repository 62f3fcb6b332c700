// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef TESTHTTPSERVER_H
#define TESTHTTPSERVER_H

#include <QtCore/qbytearray.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qtcpserver.h>

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

// A minimal HTTP/1.1 server on 127.0.0.1 that answers every request with one configured
// body, paced in chunks, so that tests can watch a download progress, stall and fail.
// Connections are served one after another; each response ends with "Connection: close".
// Settings are read when a request arrives.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool listen(quint16 port = 0);
    QUrl url(const QString &path = QStringLiteral("/doc.pdf")) const;

    void setBody(const QByteArray &body);
    void setChunkSize(int bytes);           // <= 0: the whole body in one write
    void setChunkIntervalMs(int ms);        // pause between chunks, one chunk per timer tick
    void setSendContentLength(bool send);   // without it the closed connection ends the body
    void setStatusCode(int code);
    void setCutAfter(qint64 bytes);         // abort the connection after that many body bytes; -1: never
    void setPauseAfter(qint64 bytes);       // hold back the rest until resume(); -1: never
    // Requests for `from` are answered with `code`, a Location header naming `to` and `body`
    // (announced with its length); every other request gets the configured body.
    void setRedirect(const QString &from, const QString &to, int code = 302,
                     const QByteArray &body = QByteArray());
    void resume();

    bool isPaused() const;
    qint64 bytesSent() const;               // body bytes of the current or last response
    int requestCount() const;

Q_SIGNALS:
    void finishedSending();                 // also after a cut, once the socket is aborted

private:
    enum class State { Idle, ReadingRequest, Sending, Closing };

    void serveNext();
    void readRequest();
    void startResponse();
    bool answerRedirect();
    void sendChunk();
    void endResponse();
    void abortWhenFlushed();
    void releaseSocket();
    qint64 bodyLimit() const;
    bool shouldPause() const;

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QTimer m_timer;
    QByteArray m_request;
    State m_state = State::Idle;

    QByteArray m_body;
    int m_chunkSize = 0;
    int m_chunkIntervalMs = 0;
    bool m_sendContentLength = true;
    int m_statusCode = 200;
    qint64 m_cutAfter = -1;
    qint64 m_pauseAfter = -1;
    QByteArray m_redirectFrom;
    QByteArray m_redirectTo;
    int m_redirectCode = 302;
    QByteArray m_redirectBody;

    qint64 m_bytesSent = 0;
    int m_requestCount = 0;
    bool m_paused = false;
    bool m_resumed = false;
};

#endif // TESTHTTPSERVER_H
