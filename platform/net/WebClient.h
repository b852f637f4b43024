#pragma once
// Blocking HTTP(S) requests for the program's web operations. Each call uses
// objects of its own, so calls from several threads do not meet. On the main
// thread the wait runs a local event loop that paints and serves timers and
// sockets, holds the user's clicks and keys back (the window layer hands
// them over as the wait ends, before the call returns, and they are routed
// then, as a busy program's queue would be), and lets a window's close
// through, so closing the program ends the wait; on a worker it simply
// waits. Once the program is quitting, or its caller's stop says so, every
// call still running fails within a tenth of a second ("Cancelled"), so
// shut-down never waits for a slow server.

#include "platform/core/InputHold.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class QObject;

namespace qv {

struct WebOptions {
    int connectTimeoutMs = 15000;  // until the request is on its way
    int responseTimeoutMs = 60000; // from sending the request to the answer's head
    int transferTimeoutMs = 60000; // longest pause while the body arrives
    int totalTimeoutMs = 300000;   // the whole call, however slowly the bytes come
    qint64 maxBytes = 256LL * 1024 * 1024;
    QList<QPair<QByteArray, QByteArray>> headers; // extra request headers
    // Called on the calling thread as the body arrives (total: -1 when
    // unknown); returning false stops the request, which then fails.
    std::function<bool(qint64 received, qint64 total)> progress;
    // Asked on the calling thread every tenth of a second while the call
    // runs, whether or not bytes come; true stops the request, which then
    // fails ("Cancelled").
    std::function<bool()> stop;
    // The window that waits for a call made on the main thread: Escape typed
    // there, or its close, ends the call at once ("Cancelled"). Without it,
    // the window that was active when the call began.
    QObject *window = nullptr;
    // What else, given in the wait, ends the call at once (a tab's close).
    InputHoldEnds ends;
};

class WebClient
{
public:
    explicit WebClient(WebOptions options = {}) : opts_(std::move(options)) {}

    // GET; the body decoded as text (see decodeWebText, cut at the first
    // NUL). On failure false, and text is left as it was.
    bool getText(const QString &url, QString &text);
    // GET; the body's bytes exactly. On failure false, bytes unchanged.
    bool getBytes(const QString &url, QByteArray &bytes);
    // GET; the body written to out as it arrives, so no more than a read
    // buffer is held in memory. On failure false, and out holds whatever
    // arrived before (the caller discards it).
    bool getToDevice(const QString &url, QIODevice &out);
    // POST of form fields, each "name=value" (split at the first "="), as
    // application/x-www-form-urlencoded UTF-8; the answer decoded as text
    // (no cut at NUL). On failure false, text unchanged.
    bool postForm(const QString &url, const QStringList &fields, QString &text);

    // Why the last call failed (empty after success), and the last HTTP
    // status seen (0 when none).
    QString lastError() const { return error_; }
    int lastStatus() const { return status_; }

    const WebOptions &options() const { return opts_; }
    WebOptions &options() { return opts_; }

private:
    bool run(const QString &url, const QByteArray *postBody, QByteArray &body, QIODevice *sink = nullptr);

    WebOptions opts_;
    QString error_;
    int status_ = 0;
};

// Decodes an answer: UTF-8 with a leading U+FEFF dropped; a body that is not
// valid UTF-8 is folded first (foldWebBytes). With cutAtNul the text ends
// before its first NUL.
QString decodeWebText(const QByteArray &body, bool cutAtNul);

// Folds bytes 0x80..0xFF (Windows-1252 punctuation and lower-case accented
// letters) to ASCII; every other high byte becomes a blank.
QByteArray foldWebBytes(const QByteArray &body);

// "a=b c", "x=&=" -> "a=b+c&x=%26%3D".
QByteArray encodeFormFields(const QStringList &fields);

} // namespace qv
