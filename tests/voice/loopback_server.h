#pragma once

// A small HTTP/1.1 server on the loopback interface, run by the test's own event loop, that
// records every request it is sent and answers each with what the test's handler returns. It also
// plays a proxy: a CONNECT request is recorded and answered with 200, and the requests that then
// come through the tunnel are recorded as tunnelled.

#include "voice/http_request.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;
    bool tunnelled = false;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return {};
    }
    bool has(const QByteArray &name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};

// The raw reply bytes; an empty reply means: say nothing and keep the connection open.
using Handler = std::function<QByteArray(const ReceivedRequest &)>;

inline QByteArray httpReply(int status, const QList<QByteArray> &headers, const QByteArray &body)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    for (const QByteArray &header : headers)
        reply += header + "\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return reply + body;
}

class LoopbackServer : public QObject {
public:
    explicit LoopbackServer(Handler handler, const QHostAddress &address = QHostAddress::LocalHost)
        : m_handler(std::move(handler))
    {
        m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->setParent(this);
                auto *tunnelled = new bool(false);
                connect(socket, &QObject::destroyed, this, [tunnelled] { delete tunnelled; });
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket, tunnelled] { read(socket, tunnelled); });
            }
        });
    }

    // Each reply is written this long after its request has arrived (a slow server).
    void setReplyDelay(int milliseconds) { m_replyDelayMs = milliseconds; }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray base(const QByteArray &host = "127.0.0.1") const
    {
        return "http://" + host + ":" + QByteArray::number(port());
    }
    QString url(const QByteArray &pathAndQuery) const
    {
        return QString::fromLatin1(base() + pathAndQuery);
    }
    const QList<ReceivedRequest> &requests() const { return m_requests; }
    int connections() const { return m_connections; }

private:
    void read(QTcpSocket *socket, bool *tunnelled)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            ReceivedRequest request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            request.tunnelled = *tunnelled;
            m_requests.append(request);
            if (request.method == "CONNECT") {
                *tunnelled = true;
                socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                continue;
            }
            const QByteArray reply = m_handler(request);
            if (!reply.isEmpty()) {
                QTimer::singleShot(m_replyDelayMs, socket, [socket, reply] {
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
            }
            return;
        }
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<ReceivedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_connections = 0;
    int m_replyDelayMs = 0;
};

// Runs the blocking request on a thread of its own while this thread's event loop serves the
// loopback server.
inline cxycg::HttpReply performOffThread(cxycg::HttpRequest &request)
{
    std::atomic<bool> done{false};
    cxycg::HttpReply reply;
    std::thread worker([&] {
        reply = cxycg::performRequest(request);
        done = true;
    });
    while (!done)
        QTest::qWait(5);
    worker.join();
    return reply;
}
