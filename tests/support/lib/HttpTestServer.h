#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of web requests. It runs on
// a thread of its own, so a test may block any thread on a request to it.
// Every answer closes its connection.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace qvtest {

class HttpTestServer
{
public:
    struct Request {
        QByteArray method;
        QByteArray path;                      // as sent, with any query
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    HttpTestServer(); // listens on a free port
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    bool isListening() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" + path
    QString url(const QString &path) const;

    // Serves body at path (any method) with the status and content type.
    void addFixture(const QByteArray &path, const QByteArray &body, int status = 200,
                    const QByteArray &contentType = "text/plain; charset=utf-8");
    // Answers with the request's body, content type text/plain.
    void addEcho(const QByteArray &path);
    // Serves body without a Content-Length; the closed connection ends it.
    void addUnsized(const QByteArray &path, const QByteArray &body);

    // Sends the head and the first half of body, then nothing more while the
    // connection stays open.
    void addStalled(const QByteArray &path, const QByteArray &body);

    // Sends a chunked answer of chunk after chunk, without end, until the
    // client goes away (or 1 GB is sent).
    void addEndless(const QByteArray &path, const QByteArray &chunk);
    // Sends the head (Content-Length: body's size), then one byte of body
    // every intervalMs.
    void addTrickle(const QByteArray &path, const QByteArray &body, int intervalMs);
    // Claims a Content-Length of claimed, sends body (shorter) and closes.
    void addOverlong(const QByteArray &path, const QByteArray &body, qint64 claimed);
    // Sends the head (Content-Length: body's size) and the first `before`
    // bytes of body (nothing at all, not even the head, when before < 0),
    // then holds the connection until release(path) sends the rest: an
    // answer that waits on the test, never on a clock.
    void addGated(const QByteArray &path, const QByteArray &body, qsizetype before);
    // Finishes every held answer of path; later requests of it are answered whole.
    void release(const QByteArray &path);
    // Body bytes written by the endless and trickling answers so far.
    qint64 bytesStreamed() const;
    // Connections for path that the client closed before their answer was
    // whole (held, stalled, endless or still trickling): requests it stopped.
    int closedByClient(const QByteArray &path) const;

    // Requests received so far, oldest first.
    QList<Request> requests() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
    quint16 port_ = 0;
};

} // namespace qvtest
