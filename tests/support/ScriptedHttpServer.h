// An HTTP/1.1 server on 127.0.0.1 (a free port) that answers each path as a test scripted it and
// records the requests. It lives in the test's thread: the client's local event loop serves it.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

struct TScriptedAnswer {
    int Status = 200;
    QByteArray Body = {};
    QList<QPair<QByteArray, QByteArray>> Headers = {};
    // The Content-Length sent: -2 the body's size, -1 none, else this value (a longer value than
    // the body makes the server close early).
    qint64 ContentLength = -2;
    // The body goes out in pieces of ChunkSize bytes, ChunkDelayMs apart (0: all at once).
    int ChunkSize = 0;
    int ChunkDelayMs = 0;
    // After the body the connection stays open and silent instead of being closed.
    bool Stall = false;
};

struct TRecordedRequest {
    QByteArray Method;
    QByteArray Path;  // with the query
    QMap<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Body;
};

class ScriptedHttpServer {
public:
    ScriptedHttpServer() {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] { Accept(); });
    }

    quint16 Port() const { return FPort ? FPort : FServer.serverPort(); }
    QUrl Url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path));
    }
    // Unscripted paths get 404.
    void Answer(const QByteArray& path, TScriptedAnswer answer) { FAnswers[path] = std::move(answer); }
    const std::vector<TRecordedRequest>& Requests() const { return FRequests; }
    // Stops listening and drops the open connections: the port then refuses connections.
    void Close() {
        FPort = FServer.serverPort();
        FServer.close();
        for (QTcpSocket* socket : FServer.findChildren<QTcpSocket*>())
            socket->abort();
    }

private:
    void Accept() {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            socket->setParent(&FServer);
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                Serve(socket, *received);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Serve(QTcpSocket* socket, QByteArray& received) {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        TRecordedRequest request;
        const QList<QByteArray> lines = received.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.Method = requestLine.value(0);
        request.Path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype bodyLength = request.Headers.value("content-length", "0").toLongLong();
        if (received.size() < headEnd + 4 + bodyLength)
            return;
        request.Body = received.mid(headEnd + 4, bodyLength);
        received.clear();
        const qsizetype query = request.Path.indexOf('?');
        const QByteArray path = query < 0 ? request.Path : request.Path.left(query);
        FRequests.push_back(request);

        TScriptedAnswer answer{404, "not found"};
        if (const auto found = FAnswers.find(path); found != FAnswers.end())
            answer = found->second;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + " Scripted\r\nConnection: close\r\n";
        const qint64 length = answer.ContentLength == -2 ? answer.Body.size() : answer.ContentLength;
        if (length >= 0)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        for (const auto& [name, value] : answer.Headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n");
        SendFrom(socket, std::make_shared<TScriptedAnswer>(std::move(answer)), 0);
    }

    static void SendFrom(QTcpSocket* socket, std::shared_ptr<TScriptedAnswer> answer, qsizetype offset) {
        const qsizetype size = answer->ChunkSize > 0 ? answer->ChunkSize : answer->Body.size();
        socket->write(answer->Body.mid(offset, size));
        offset += size;
        if (offset < answer->Body.size()) {
            QTimer::singleShot(answer->ChunkDelayMs, socket, [socket, answer, offset] { SendFrom(socket, answer, offset); });
            return;
        }
        socket->flush();
        if (!answer->Stall)
            socket->disconnectFromHost();
    }

    QTcpServer FServer;
    quint16 FPort = 0;
    std::map<QByteArray, TScriptedAnswer> FAnswers;
    std::vector<TRecordedRequest> FRequests;
};
