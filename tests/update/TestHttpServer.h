#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A scriptable HTTP/1.1 server for tests, listening on 127.0.0.1 at a port
// chosen by the system. Each path answers with a scripted response; every
// request received is logged. Every answer closes its connection.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        // The body in parts; sent as one chunk each when chunked.
        QList<QByteArray> parts;
        bool chunked = false;
        // Content-Length to announce; -1 announces the parts' total.
        qint64 contentLength = -1;
        // Sends the first part only; each further part waits for sendNextPart().
        bool paced = false;
        // Sends nothing, not even the status line, until sendNextPart().
        bool held = false;
        // Closes the connection after the parts, without ending the body.
        bool closeEarly = false;
    };

    struct Request {
        QByteArray method;
        QByteArray target;   // path and query as sent
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray& name) const;
    };

    explicit TestHttpServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return mServer.serverPort(); }
    // http://127.0.0.1:<port> followed by path.
    QString url(const QString& path) const;

    // Scripts the answer to a path (with its query, as requested).
    void setResponse(const QByteArray& target, const Response& response);
    static Response ok(const QByteArray& body, bool chunked = false);
    static Response redirect(int status, const QByteArray& location);
    static Response statusOnly(int status, const QByteArray& reason);

    // The requests received so far.
    QList<Request> requests;
    QList<QByteArray> requestedTargets() const;

    // Paced or held answers waiting for their next part.
    int waitingCount() const { return int(mWaiting.size()); }
    // Of those, the answers whose client is still connected.
    int connectedWaitingCount() const;
    // Sends the next part of the oldest waiting answer (the status line and
    // headers with the first part when it was held) and ends it after its
    // last part.
    void sendNextPart();

signals:
    void requestReceived();

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
    };
    struct Waiting {
        QPointer<QTcpSocket> socket;
        Response response;
        int nextPart = -1;  // -1: nothing sent yet
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Response& response);
    bool advance(Waiting& waiting);
    void writeHead(QTcpSocket* socket, const Response& response);
    void writePart(QTcpSocket* socket, const Response& response, int index);
    void finish(QTcpSocket* socket, const Response& response);

    QTcpServer mServer;
    QHash<QTcpSocket*, QByteArray> mBuffers;
    QHash<QByteArray, Response> mResponses;
    QList<Waiting> mWaiting;
};
