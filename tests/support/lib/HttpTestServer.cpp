/*
 * Serves canned HTTP answers from an Impl that lives on its own QThread: the constructor moves it
 * there and, through callAndWait, starts listening on a free loopback port. Each connection
 * buffers bytes until the head and its Content-Length body are whole, logs the request, then
 * answers by the route registered for its path (query dropped) or with 404. Routes, the log, the
 * streamed total and the closed-by-client tally are shared with test threads under one mutex; held
 * gated answers are touched only on the server thread. A socket is marked kAnswered once fully
 * written, so only a disconnect before that counts as a client stop.
 */
#include "tests/support/lib/HttpTestServer.h"

#include "platform/core/HandOff.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

namespace qvtest {

namespace {

// One registered answer; which fields matter depends on kind: claimed is Overlong's claimed length
// and Gated's `before`, delayMs is Trickle's interval.
struct Route {
    enum class Kind { Fixture, Echo, Unsized, Stalled, Endless, Trickle, Overlong, Gated } kind = Kind::Fixture;
    QByteArray body;
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    int delayMs = 0;
    qint64 claimed = 0;
    bool released = false; // a gated answer goes whole
};

// Set on a socket once its whole answer is written.
constexpr char kAnswered[] = "qvtestAnswered";

// Reason phrase for the status line; unlisted codes get "Status", e.g. 418 gives "HTTP/1.1 418
// Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Lives on the server thread (its QObject part); routes and the request log
// are shared with the test thread under the mutex.
struct HttpTestServer::Impl : QObject {
    // Mutable so the const getters can lock it.
    mutable QMutex mutex;
    QMap<QByteArray, Route> routes;
    QList<Request> log;
    // One total across every endless and trickling answer of this server, not per path.
    qint64 streamed = 0;
    QMap<QByteArray, int> closedByClient;
    // Gated answers waiting for their release, by path (server thread only).
    QMultiMap<QByteArray, std::pair<QPointer<QTcpSocket>, QByteArray>> held;
    QThread thread;
    QTcpServer *server = nullptr;

    void add(const QByteArray &path, const Route &r)
    {
        QMutexLocker lk(&mutex);
        routes.insert(path, r);
    }

    // Port 0 lets the system choose; 0 is returned when listening fails, which isListening()
    // reads. Runs on the server thread so the listener and its sockets are made there.
    quint16 listen()
    {
        server = new QTcpServer(this);
        if (!server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, as one signal may stand for several.
            while (QTcpSocket *s = server->nextPendingConnection())
                serve(s);
        });
        return server->serverPort();
    }

    void serve(QTcpSocket *s)
    {
        // Shared so each run of the readyRead handler appends to the same buffer.
        auto buffer = std::make_shared<QByteArray>();
        // Each socket frees itself once the peer or the server closes it.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            // Nothing is parsed until the blank line ending the head has arrived; a partial head
            // waits for more bytes.
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request req;
            // Split on '\n' only; trimmed() drops the '\r'. "GET /a?x=1 HTTP/1.1" gives method
            // "GET" and path "/a?x=1".
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Lines without a name before the colon are skipped; a repeated header keeps its
                // last value.
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing or unreadable length counts as 0. With headEnd 40 and length 5, the
            // request is whole at 49 bytes.
            const qsizetype len = req.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < headEnd + 4 + len)
                return;
            req.body = buffer->mid(headEnd + 4, len);
            buffer->clear();
            // One request per connection: later bytes on it are ignored.
            disconnect(s, &QTcpSocket::readyRead, s, nullptr);
            answer(s, req);
        });
    }

    void answer(QTcpSocket *s, const Request &req)
    {
        Route route;
        bool found;
        QByteArray path = req.path;
        // The query is dropped only for the route lookup; the log keeps the path as sent.
        const qsizetype q = path.indexOf('?');
        if (q >= 0)
            path.truncate(q);
        {
            QMutexLocker lk(&mutex);
            log.append(req);
            found = routes.contains(path);
            // The route is copied under the lock, so an add() on the test thread cannot change an
            // answer already under way.
            route = routes.value(path);
        }
        if (!found) {
            // Unknown paths are answered at once and never reach the client-stop counting below.
            write(s, 404, "text/plain", "not found", true);
            return;
        }
        // The client going away before its answer is whole: it stopped the request.
        connect(s, &QTcpSocket::disconnected, this, [this, s, path] {
            if (s->property(kAnswered).toBool())
                return;
            QMutexLocker lk(&mutex);
            ++closedByClient[path];
        });
        switch (route.kind) {
        case Route::Kind::Fixture:
            write(s, route.status, route.contentType, route.body, true);
            break;
        case Route::Kind::Echo:
            write(s, 200, "text/plain; charset=utf-8", req.body, true);
            break;
        case Route::Kind::Unsized:
            write(s, 200, route.contentType, route.body, false);
            break;
        case Route::Kind::Stalled: {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType +
                              "\r\nContent-Length: " + QByteArray::number(route.body.size()) + "\r\n\r\n";
            // The head claims the full length but only half is sent, e.g. 5 of 10 bytes; the
            // socket is never marked answered, so a client close counts.
            s->write(head + route.body.left(route.body.size() / 2));
            break;
        }
        case Route::Kind::Endless: {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
            // One chunk in chunked framing, its size in hex: a 26-byte chunk starts "1a\r\n". No
            // closing zero-size chunk is ever sent.
            const QByteArray piece = QByteArray::number(route.body.size(), 16) + "\r\n" + route.body + "\r\n";
            // Parented to the socket, so the timer goes when the socket is deleted.
            auto *timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [this, s, piece, timer] {
                QMutexLocker lk(&mutex);
                // Stops once the shared total reaches 1 GiB or the client is gone; the lock also
                // guards streamed.
                if (streamed >= (1LL << 30) || s->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                // Only as fast as the client takes it.
                if (s->bytesToWrite() < 256 * 1024) {
                    s->write(piece);
                    streamed += piece.size();
                }
            });
            // Interval 0: the timer fires on every pass of the server thread's loop.
            timer->start(0);
            break;
        }
        case Route::Kind::Trickle: {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                     QByteArray::number(route.body.size()) + "\r\n\r\n");
            auto *timer = new QTimer(s);
            // Shared so every run of the lambda advances the same position.
            auto next = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, s, [this, s, route, timer, next] {
                if (*next >= route.body.size() || s->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                // One byte per tick; after the last one the socket is marked answered, so a later
                // close is not counted as a stop.
                s->write(route.body.mid((*next)++, 1));
                if (*next >= route.body.size())
                    s->setProperty(kAnswered, true);
                QMutexLocker lk(&mutex);
                ++streamed;
            });
            // The first byte goes out only after one interval.
            timer->start(route.delayMs);
            break;
        }
        case Route::Kind::Overlong:
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                     QByteArray::number(route.claimed) + "\r\nConnection: close\r\n\r\n" + route.body);
            // Marked before the close, so the short body's disconnect is not counted as the client
            // stopping.
            s->setProperty(kAnswered, true);
            s->disconnectFromHost();
            break;
        case Route::Kind::Gated: {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                              QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n";
            // Set by release(): later requests of the path get the whole answer at once.
            if (route.released) {
                s->write(head + route.body);
                s->setProperty(kAnswered, true);
                s->disconnectFromHost();
                break;
            }
            // Clamped to the body size; a negative value stays negative. Body 100, before 30: head
            // plus 30 bytes now, 70 held. Before 500: all 100 now, empty rest held. Before -1:
            // nothing now, head and body held.
            const qsizetype before = std::min<qsizetype>(route.claimed, route.body.size());
            if (before >= 0) {
                s->write(head + route.body.left(before));
                head.clear();
            }
            // QPointer lets release() skip a socket already deleted after its client left.
            held.insert(path, {QPointer<QTcpSocket>(s), head + route.body.mid(std::max<qsizetype>(before, 0))});
            break;
        }
        }
    }

    // Without a size the client can only find the end by the close.
    static void write(QTcpSocket *s, int status, const QByteArray &type, const QByteArray &body, bool sized)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
        head += "Content-Type: " + type + "\r\n";
        if (sized)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        s->write(head);
        s->write(body);
        // Marked before disconnectFromHost, which may emit disconnected at once when nothing is
        // left to write.
        s->setProperty(kAnswered, true);
        s->disconnectFromHost();
    }
};

HttpTestServer::HttpTestServer() : d_(std::make_unique<Impl>())
{
    // Impl is moved before the thread starts, and listen runs there through callAndWait, so port_
    // is set before the constructor returns.
    d_->moveToThread(&d_->thread);
    d_->thread.start();
    qv::callAndWait(d_.get(), [this] { port_ = d_->listen(); });
}

HttpTestServer::~HttpTestServer()
{
    // Sockets and the listener belong to the server thread: free them there.
    Impl *d = d_.get();
    // Deletes the listener, sockets and timers on their own thread, then leaves Impl with no
    // thread before its loop stops.
    qv::callAndWait(d, [d] {
        const auto kids = d->children();
        qDeleteAll(kids);
        d->moveToThread(nullptr);
    });
    // The thread must be stopped before d_ is freed, as the QThread is a member of Impl.
    d->thread.quit();
    d->thread.wait();
}

QString HttpTestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

// Like every add call, replaces any route already registered at path.
void HttpTestServer::addFixture(const QByteArray &path, const QByteArray &body, int status,
                                const QByteArray &contentType)
{
    Route r;
    r.body = body;
    r.status = status;
    r.contentType = contentType;
    d_->add(path, r);
}

void HttpTestServer::addEcho(const QByteArray &path)
{
    Route r;
    r.kind = Route::Kind::Echo;
    d_->add(path, r);
}

void HttpTestServer::addUnsized(const QByteArray &path, const QByteArray &body)
{
    Route r;
    r.kind = Route::Kind::Unsized;
    r.body = body;
    d_->add(path, r);
}

void HttpTestServer::addStalled(const QByteArray &path, const QByteArray &body)
{
    Route r;
    r.kind = Route::Kind::Stalled;
    r.body = body;
    d_->add(path, r);
}

void HttpTestServer::addEndless(const QByteArray &path, const QByteArray &chunk)
{
    Route r;
    r.kind = Route::Kind::Endless;
    r.body = chunk;
    d_->add(path, r);
}

void HttpTestServer::addTrickle(const QByteArray &path, const QByteArray &body, int intervalMs)
{
    Route r;
    r.kind = Route::Kind::Trickle;
    r.body = body;
    r.delayMs = intervalMs;
    d_->add(path, r);
}

void HttpTestServer::addOverlong(const QByteArray &path, const QByteArray &body, qint64 claimed)
{
    Route r;
    r.kind = Route::Kind::Overlong;
    r.body = body;
    r.claimed = claimed;
    d_->add(path, r);
}

// before travels in claimed.
void HttpTestServer::addGated(const QByteArray &path, const QByteArray &body, qsizetype before)
{
    Route r;
    r.kind = Route::Kind::Gated;
    r.body = body;
    r.claimed = before;
    d_->add(path, r);
}

void HttpTestServer::release(const QByteArray &path)
{
    Impl *d = d_.get();
    // Runs on the server thread, the only one touching held. The flag is set first, so a request
    // arriving after the flush is answered whole.
    qv::callAndWait(d, [d, path] {
        {
            QMutexLocker lk(&d->mutex);
            auto route = d->routes.find(path);
            if (route != d->routes.end())
                route->released = true;
        }
        for (const auto &[socket, rest] : d->held.values(path)) {
            // A socket deleted or already closed gets nothing, but its entry is still dropped with
            // the rest.
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(rest);
                socket->setProperty(kAnswered, true);
                socket->disconnectFromHost();
            }
        }
        d->held.remove(path);
    });
}

qint64 HttpTestServer::bytesStreamed() const
{
    QMutexLocker lk(&d_->mutex);
    // Read under the lock, as the server thread adds to it.
    return d_->streamed;
}

int HttpTestServer::closedByClient(const QByteArray &path) const
{
    QMutexLocker lk(&d_->mutex);
    // 0 for a path never closed early.
    return d_->closedByClient.value(path);
}

QList<HttpTestServer::Request> HttpTestServer::requests() const
{
    // Copied one by one, not shared: Qt changes a list in place once its share
    // count reads 1, unordered, so the server thread could append in place to
    // a log this thread was still reading through a share it let go of.
    QMutexLocker lk(&d_->mutex);
    return QList<Request>(d_->log.cbegin(), d_->log.cend());
}

} // namespace qvtest
