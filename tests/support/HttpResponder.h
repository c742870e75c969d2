#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>
#include <functional>

// A small HTTP server on 127.0.0.1 for tests: answers each GET by a scripted rule chosen from the
// request's path and query, and remembers every request line and header block it received.
namespace tarnwick::test {

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool silent = false; // never answer (a head that does not come)
};

class HttpResponder
{
public:
    // The answer for a request target ("/path?query"); by default 404.
    std::function<HttpAnswer(const QByteArray &target)> answer = [](const QByteArray &) { return HttpAnswer{404, {}, {}}; };
    // How long to wait before answering a request target, in milliseconds; none by default.
    std::function<int(const QByteArray &target)> delay;
    QList<QByteArray> targets;  // the request targets, in order of arrival
    QList<QByteArray> requests; // each whole request head

    HttpResponder()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            buffer->remove(0, end + 4);
            requests.append(head);
            const QByteArray target = head.split('\n').first().split(' ').value(1);
            targets.append(target);
            const HttpAnswer reply = answer(target);
            if (reply.silent)
                return;
            QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
            for (const auto &[name, value] : reply.headers)
                response += name + ": " + value + "\r\n";
            response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
            const auto send = [socket = QPointer<QTcpSocket>(socket), whole = response + reply.body] {
                if (!socket)
                    return;
                socket->write(whole);
                socket->disconnectFromHost();
            };
            if (const int wait = delay ? delay(target) : 0; wait > 0)
                QTimer::singleShot(wait, socket, send);
            else
                send();
        });
    }
    QTcpServer m_server;
};

} // namespace tarnwick::test
