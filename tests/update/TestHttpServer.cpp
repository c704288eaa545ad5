#include "TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

// Matches the name case-insensitively and returns the first such header's value, or an empty array
// when none has it.
QByteArray TestHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&mServer, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

bool TestHttpServer::listen()
{
    return mServer.listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TestHttpServer::setResponse(const QByteArray& target, const Response& response)
{
    mResponses.insert(target, response);
}

TestHttpServer::Response TestHttpServer::ok(const QByteArray& body, bool chunked)
{
    Response r;
    r.parts = {body};
    r.chunked = chunked;
    return r;
}

TestHttpServer::Response TestHttpServer::redirect(int status, const QByteArray& location)
{
    Response r;
    r.status = status;
    r.reason = status == 301 ? "Moved Permanently" : "Found";
    r.headers = {{"Location", location}};
    r.parts = {"<a>moved</a>"};
    return r;
}

TestHttpServer::Response TestHttpServer::statusOnly(int status, const QByteArray& reason)
{
    Response r;
    r.status = status;
    r.reason = reason;
    // The reason also serves as the body, so the 404 fallback sends "Not Found" with a
    // Content-Length of 9.
    r.parts = {reason};
    return r;
}

QList<QByteArray> TestHttpServer::requestedTargets() const
{
    QList<QByteArray> targets;
    for (const Request& r : requests)
        targets.append(r.target);
    return targets;
}

void TestHttpServer::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = mServer.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Buffers are keyed by pointer, so dropping the entry keeps a later socket at the same
        // address from inheriting stale bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { mBuffers.remove(socket); });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = mBuffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Splitting on '\n' and then trimming also removes each line's '\r'. Bytes after the blank
    // line are discarded with the buffer.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();

    Request request;
    // For "GET /x HTTP/1.1" this gives method GET, target /x and version HTTP/1.1; missing words
    // come out empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.version = first.value(2);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    requests.append(request);
    emit requestReceived();

    answer(socket, mResponses.value(request.target, statusOnly(404, "Not Found")));
}

void TestHttpServer::answer(QTcpSocket* socket, const Response& response)
{
    Waiting waiting{socket, response, -1};
    // A held reply writes nothing until sendNextPart(). A paced reply writes its head and first
    // part now and queues the rest.
    if (response.held || !advance(waiting))
        mWaiting.append(waiting);
}

void TestHttpServer::writeHead(QTcpSocket* socket, const Response& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        qint64 length = response.contentLength;
        // A negative contentLength means the sum of the part sizes, so a test can declare a length
        // that differs from the bytes sent.
        if (length < 0) {
            length = 0;
            for (const QByteArray& part : response.parts)
                length += part.size();
        }
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
}

bool TestHttpServer::advance(Waiting& waiting)
{
    QTcpSocket* socket = waiting.socket;
    if (!socket)
        return true;
    const Response& response = waiting.response;
    // The head goes out on the first advance only, with nextPart -1 marking that it is still
    // unwritten. With parts {a,b} paced, the first call sends head+a and returns false, and the
    // second sends b and finishes.
    if (waiting.nextPart < 0) {
        writeHead(socket, response);
        waiting.nextPart = 0;
        if (!response.paced) {
            for (int i = 0; i < response.parts.size(); ++i)
                writePart(socket, response, i);
            finish(socket, response);
            return true;
        }
    }
    if (waiting.nextPart < response.parts.size())
        writePart(socket, response, waiting.nextPart++);
    if (waiting.nextPart >= response.parts.size()) {
        finish(socket, response);
        return true;
    }
    socket->flush();
    return false;
}

void TestHttpServer::writePart(QTcpSocket* socket, const Response& response, int index)
{
    const QByteArray& part = response.parts.at(index);
    // Skipping empty parts matters because an empty chunk would be the zero-length terminator and
    // end a chunked body early.
    if (part.isEmpty())
        return;
    if (response.chunked)
        socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
    else
        socket->write(part);
}

void TestHttpServer::finish(QTcpSocket* socket, const Response& response)
{
    // Skips the terminating chunk, so the client sees a truncated body.
    if (response.closeEarly) {
        // Ends the connection before the body is complete.
        socket->disconnectFromHost();
        return;
    }
    if (response.chunked)
        socket->write("0\r\n\r\n");
    socket->disconnectFromHost();
}

int TestHttpServer::connectedWaitingCount() const
{
    int count = 0;
    for (const Waiting& waiting : mWaiting)
        if (waiting.socket && waiting.socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    return count;
}

void TestHttpServer::sendNextPart()
{
    if (mWaiting.isEmpty())
        return;
    // The entry is removed only once its reply has finished (or has no socket); otherwise it stays
    // first for the next call.
    if (advance(mWaiting.first()))
        mWaiting.removeFirst();
}
