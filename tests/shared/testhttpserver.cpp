// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#include "testhttpserver.h"

#include <QtCore/qloggingcategory.h>
#include <QtNetwork/qtcpsocket.h>

// Feeds a preset body to an HTTP client in timed chunks, and can pause midway, break off early or
// redirect one path first. One connection is served at a time: serveNext() takes a socket,
// readRequest() collects the header, startResponse() replies, and the timer drives sendChunk()
// until endResponse() closes. The state field moves from ReadingRequest through Sending to
// Closing, and releaseSocket() brings it back to Idle and asks for the next waiting connection.
// Everything runs on signals, so the thread needs a running event loop. Call listen() before
// url(), which reads the port actually bound.
Q_LOGGING_CATEGORY(lcTestHttpServer, "vellix.tests.httpserver")

// A request header larger than this is not something our tests send.
static constexpr qsizetype MaxRequestSize = 64 * 1024;

static QByteArray reasonPhrase(int code)
{
    switch (code) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    }
    // A code without a case still gets a well-formed status line.
    return "Unknown";
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    // The timer repeats, so sendChunk() has to stop it at a pause, at the end and when the client
    // is gone.
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &TestHttpServer::sendChunk);
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::serveNext);
}

TestHttpServer::~TestHttpServer()
{
    // abort() closes at once, without waiting for buffered bytes to leave.
    if (m_socket)
        m_socket->abort();
}

bool TestHttpServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free port.
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    qCWarning(lcTestHttpServer, "cannot listen: %s", qPrintable(m_server.errorString()));
    return false;
}

QUrl TestHttpServer::url(const QString &path) const
{
    QUrl result;
    result.setScheme(QStringLiteral("http"));
    result.setHost(QStringLiteral("127.0.0.1"));
    result.setPort(m_server.serverPort());
    result.setPath(path.startsWith(u'/') ? path : u'/' + path);
    return result;
}

// The body and the settings below are read afresh while a response goes out, so a change made
// midway affects the bytes still to come.
void TestHttpServer::setBody(const QByteArray &body) { m_body = body; }
void TestHttpServer::setChunkSize(int bytes) { m_chunkSize = bytes; }
void TestHttpServer::setChunkIntervalMs(int ms) { m_chunkIntervalMs = qMax(0, ms); }
void TestHttpServer::setSendContentLength(bool send) { m_sendContentLength = send; }
void TestHttpServer::setStatusCode(int code) { m_statusCode = code; }
void TestHttpServer::setCutAfter(qint64 bytes) { m_cutAfter = bytes; }
void TestHttpServer::setPauseAfter(qint64 bytes) { m_pauseAfter = bytes; }

void TestHttpServer::setRedirect(const QString &from, const QString &to, int code, const QByteArray &body)
{
    // Compared byte for byte with the request target, so it needs its leading slash. An empty
    // value turns the redirect off.
    m_redirectFrom = from.toUtf8();
    m_redirectTo = to.toUtf8();
    m_redirectCode = code;
    m_redirectBody = body;
}

void TestHttpServer::resume()
{
    // Also covers a resume() that comes before the pause point is reached.
    m_resumed = true;
    if (m_paused) {
        m_paused = false;
        m_timer.start(m_chunkIntervalMs);
    }
}

bool TestHttpServer::isPaused() const { return m_paused; }
qint64 TestHttpServer::bytesSent() const { return m_bytesSent; }
int TestHttpServer::requestCount() const { return m_requestCount; }

void TestHttpServer::serveNext()
{
    if (m_socket)
        return; // the others wait in the server's queue
    QTcpSocket *socket = m_server.nextPendingConnection();
    // Nobody may be waiting, as releaseSocket() calls here after every connection.
    if (!socket)
        return;
    m_socket = socket;
    m_request.clear();
    m_state = State::ReadingRequest;
    connect(socket, &QTcpSocket::readyRead, this, &TestHttpServer::readRequest);
    connect(socket, &QTcpSocket::disconnected, this, &TestHttpServer::releaseSocket);
    // An error can leave the socket unconnected without disconnected() being emitted, for which
    // this is the fallback. The captured pointer is compared so that only the current socket is
    // released.
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket == m_socket && socket->state() == QAbstractSocket::UnconnectedState)
            releaseSocket();
    });
    // Bytes that arrived before readyRead was connected would not be announced again, so look for
    // them now.
    readRequest();
}

void TestHttpServer::readRequest()
{
    if (!m_socket)
        return;
    const QByteArray data = m_socket->readAll();
    // Whatever the client sends after its header is read and dropped.
    if (m_state != State::ReadingRequest)
        return;
    m_request += data;
    // A header may arrive in pieces, so the search covers all that has been collected. The blank
    // line ends it, with or without carriage returns.
    if (m_request.contains("\r\n\r\n") || m_request.contains("\n\n")) {
        startResponse();
    } else if (m_request.size() > MaxRequestSize) {
        qCWarning(lcTestHttpServer, "request header too large, dropping the connection");
        m_socket->abort();
        releaseSocket();
    }
}

// Whether the request was for the redirected path, and if so answers it whole.
bool TestHttpServer::answerRedirect()
{
    if (m_redirectFrom.isEmpty())
        return false;
    // "GET /path HTTP/1.1"
    const QList<QByteArray> requestLine = m_request.left(m_request.indexOf('\n')).trimmed().split(' ');
    if (requestLine.size() < 2 || requestLine.at(1) != m_redirectFrom)
        return false;
    m_socket->write("HTTP/1.1 " + QByteArray::number(m_redirectCode) + ' ' + reasonPhrase(m_redirectCode)
                    + "\r\nLocation: " + m_redirectTo + "\r\nContent-Type: text/html\r\nContent-Length: "
                    + QByteArray::number(m_redirectBody.size()) + "\r\nConnection: close\r\n\r\n"
                    + m_redirectBody);
    // Set before disconnecting, because the socket may close at once and releaseSocket() then sets
    // Idle, which must be the last word.
    m_state = State::Closing;
    m_socket->disconnectFromHost();
    return true;
}

void TestHttpServer::startResponse()
{
    // Redirects count too: a client that follows one to this server makes two requests.
    ++m_requestCount;
    if (answerRedirect())
        return;
    m_bytesSent = 0;
    m_paused = false;
    // A resume() counts only for the response during which it is called.
    m_resumed = false;
    m_state = State::Sending;

    QByteArray header = "HTTP/1.1 " + QByteArray::number(m_statusCode) + ' '
            + reasonPhrase(m_statusCode) + "\r\n"
            "Content-Type: application/pdf\r\n";
    // A cut response still announces the full size, so that the client knows it is short.
    if (m_sendContentLength)
        header += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    header += "Connection: close\r\n\r\n";
    m_socket->write(header);

    // With a pause at 0 and a body that is not empty, only the header goes out until resume()
    // starts the timer.
    if (shouldPause())
        m_paused = true;
    else
        m_timer.start(m_chunkIntervalMs);
}

qint64 TestHttpServer::bodyLimit() const
{
    const qint64 size = m_body.size();
    return m_cutAfter >= 0 ? qMin(size, m_cutAfter) : size;
}

bool TestHttpServer::shouldPause() const
{
    // A pause point at or past the last byte to send is ignored, so an empty body never pauses.
    return m_pauseAfter >= 0 && !m_resumed && m_bytesSent >= m_pauseAfter
            && m_bytesSent < bodyLimit();
}

void TestHttpServer::sendChunk()
{
    if (!m_socket || m_state != State::Sending) {
        m_timer.stop();
        return;
    }

    // With a body of 1000 bytes, chunks of 300 and a pause at 500, the ticks end at 300 and 500,
    // then after resume() at 800 and 1000. A chunk size of 0 or less sends all up to the next stop
    // in one tick.
    const qint64 limit = bodyLimit();
    qint64 end = limit;
    if (m_chunkSize > 0)
        end = qMin(end, m_bytesSent + m_chunkSize);
    if (m_pauseAfter >= 0 && !m_resumed && m_bytesSent < m_pauseAfter)
        end = qMin(end, m_pauseAfter);
    if (end > m_bytesSent) {
        const qint64 written = m_socket->write(m_body.constData() + m_bytesSent, end - m_bytesSent);
        if (written < 0) {
            m_timer.stop();
            return; // the client went away; disconnected() cleans up
        }
        m_bytesSent += written;
        // Hand each chunk to the kernel now, or back-to-back ticks pile up in the socket's
        // buffer and the client gets them in one piece.
        m_socket->flush();
    }

    if (m_bytesSent >= limit) {
        m_timer.stop();
        endResponse();
    } else if (shouldPause()) {
        m_timer.stop();
        m_paused = true;
    }
}

void TestHttpServer::endResponse()
{
    m_state = State::Closing;
    // A cut at or beyond the body's size is no cut, and the response ends normally.
    const bool cut = m_cutAfter >= 0 && m_cutAfter < m_body.size();
    if (cut) {
        // abort() drops what is still buffered, and the client must see exactly the bytes
        // before the cut: wait until they have left.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &TestHttpServer::abortWhenFlushed);
        m_socket->flush();
        // flush() may already have emptied the buffer, and then no further bytesWritten() would
        // come.
        abortWhenFlushed();
    } else {
        m_socket->disconnectFromHost(); // sends what is buffered, then closes
        Q_EMIT finishedSending();
    }
}

void TestHttpServer::abortWhenFlushed()
{
    if (!m_socket || m_socket->bytesToWrite() > 0)
        return;
    m_socket->abort();
    // Does nothing if abort() has already led here through disconnected().
    releaseSocket();
    Q_EMIT finishedSending();
}

void TestHttpServer::releaseSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    // Cleared first, so that a second call for the same connection returns early.
    m_socket = nullptr;
    socket->disconnect(this);
    // This may be running inside one of the socket's own signals, where deleting it directly would
    // crash.
    socket->deleteLater();
    m_timer.stop();
    m_paused = false;
    m_state = State::Idle;
    // newConnection() has already fired for clients in the queue, so they must be fetched by hand.
    // The queued call lets the current signal handler finish first.
    QMetaObject::invokeMethod(this, &TestHttpServer::serveNext, Qt::QueuedConnection);
}
