/*
 * Fetches web answers over HTTP or HTTPS while the caller blocks in a local event loop. getText,
 * getBytes, getToDevice and postForm each pass one request to run, which checks the address, then
 * waits under connect, response and total timers and a cancel poll, and collects bytes under a
 * size cap. The outcome is kept in error_ and status_. Text answers go through decodeWebText:
 * UTF-8 when it is valid, otherwise each high byte is folded to one ASCII character.
 */
#include "platform/net/WebClient.h"

#include "platform/core/HandOff.h"
#include "platform/core/InputHold.h"
#include "platform/core/Threads.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace qv {

namespace {

constexpr qint64 kReadBufferBytes = 1024 * 1024;
// How often a running call looks at the quitting flag.
constexpr int kQuitPollMs = 100;

// Each byte is replaced by one ASCII character from the cases below; any byte not listed becomes a
// space, so the result never holds a byte at or above 0x80.
char foldByte(unsigned char b)
{
    switch (b) {
    case 0x82:
    case 0xB8:
        return ',';
    case 0x91:
    case 0x92:
        return '\'';
    case 0x93:
    case 0x94:
        return '"';
    case 0x96:
    case 0x97:
        return '-';
    case 0xF1:
        return 'n';
    case 0xFD:
    case 0xFF:
        return 'y';
    default:
        break;
    }
    if (b >= 0xE0 && b <= 0xE5)
        return 'a';
    if (b >= 0xE8 && b <= 0xEB)
        return 'e';
    if (b >= 0xEC && b <= 0xEF)
        return 'i';
    if (b == 0xF0 || (b >= 0xF2 && b <= 0xF6))
        return 'o';
    if (b >= 0xF9 && b <= 0xFC)
        return 'u';
    return ' ';
}

QByteArray formEncode(const QString &s)
{
    // Spaces are left raw so they can become '+', while a literal '+' is percent-encoded: "a b+c"
    // gives "a+b%2Bc".
    QByteArray e = QUrl::toPercentEncoding(s, " ");
    e.replace(' ', '+');
    return e;
}

} // namespace

QByteArray foldWebBytes(const QByteArray &body)
{
    QByteArray out = body;
    for (char &c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            c = foldByte(b);
    }
    return out;
}

QString decodeWebText(const QByteArray &body, bool cutAtNul)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = dec.decode(body);
    // One bad sequence anywhere switches the whole body to the folded bytes: a body holding a lone
    // 0xE9 comes back with 'e' in that place.
    if (dec.hasError()) {
        text = QString::fromUtf8(foldWebBytes(body));
    } else if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    // getText cuts the text at the first NUL, while postForm keeps the whole text.
    if (cutAtNul) {
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
    }
    return text;
}

QByteArray encodeFormFields(const QStringList &fields)
{
    QByteArray out;
    for (const QString &f : fields) {
        // The field is split at the first '=' only, and a field without one is sent with an empty
        // value, so {"q=a b", "x"} gives "q=a+b&x=".
        const qsizetype eq = f.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? f : f.left(eq);
        const QString value = eq < 0 ? QString() : f.mid(eq + 1);
        if (!out.isEmpty())
            out += '&';
        out += formEncode(name) + '=' + formEncode(value);
    }
    return out;
}

bool WebClient::getText(const QString &url, QString &text)
{
    QByteArray body;
    if (!run(url, nullptr, body))
        return false;
    text = decodeWebText(body, true);
    return true;
}

bool WebClient::getBytes(const QString &url, QByteArray &bytes)
{
    QByteArray body;
    if (!run(url, nullptr, body))
        return false;
    bytes = body;
    return true;
}

// The answer is written to out as it arrives, so bytes written before a failure stay there.
bool WebClient::getToDevice(const QString &url, QIODevice &out)
{
    QByteArray none;
    return run(url, nullptr, none, &out);
}

bool WebClient::postForm(const QString &url, const QStringList &fields, QString &text)
{
    const QByteArray form = encodeFormFields(fields);
    QByteArray body;
    if (!run(url, &form, body))
        return false;
    text = decodeWebText(body, false);
    return true;
}

bool WebClient::run(const QString &address, const QByteArray *postBody, QByteArray &body, QIODevice *sink)
{
    // Both are reset on each call, so they describe only the latest request.
    error_.clear();
    status_ = 0;
    if (isQuitting()) {
        error_ = QStringLiteral("Cancelled");
        return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only valid http or https addresses with a host pass; anything else fails before a request is
    // made.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        error_ = QStringLiteral("Unsupported address");
        return false;
    }

    QNetworkAccessManager nam;
    // Redirects are followed, up to 10, except one from https to http.
    nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest req(url);
    req.setMaximumRedirectsAllowed(10);
    if (opts_.transferTimeoutMs > 0)
        req.setTransferTimeout(opts_.transferTimeoutMs);
    for (const auto &h : opts_.headers)
        req.setRawHeader(h.first, h.second);
    if (postBody)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    QNetworkReply *reply = postBody ? nam.post(req, *postBody) : nam.get(req);
    // The reply holds no more than this before it is read, so the size
    // cap is checked as the bytes arrive, not after they piled up.
    reply->setReadBufferSize(kReadBufferBytes);
    QEventLoop loop;
    QTimer connectTimer;
    QTimer responseTimer;
    QTimer totalTimer;
    QTimer quitPoll;
    connectTimer.setSingleShot(true);
    responseTimer.setSingleShot(true);
    totalTimer.setSingleShot(true);
    QByteArray data;
    qint64 taken = 0;
    QString failure;

    // The first reason sticks; aborting a running reply makes it finish, which ends the loop.
    auto fail = [&](const QString &why) {
        if (failure.isEmpty())
            failure = why;
        connectTimer.stop();
        responseTimer.stop();
        totalTimer.stop();
        quitPoll.stop();
        if (reply->isRunning())
            reply->abort();
    };
    // Takes what has arrived: into the sink when there is one, else into data.
    auto take = [&] {
        // taken counts every byte read, so with a cap of 1000 and chunks of 600 and 500 the call
        // fails on the second chunk, which is then neither stored nor written.
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !failure.isEmpty())
            return;
        taken += chunk.size();
        if (taken > opts_.maxBytes) {
            fail(QStringLiteral("Answer too large"));
            return;
        }
        if (!sink)
            data += chunk;
        else if (sink->write(chunk) != chunk.size())
            fail(QStringLiteral("Cannot write the answer: ") + sink->errorString());
    };
    // Once the request is out, the connect timer no longer applies; the response timer is started
    // only once.
    auto sent = [&] {
        connectTimer.stop();
        if (opts_.responseTimeoutMs > 0 && !responseTimer.isActive())
            responseTimer.start(opts_.responseTimeoutMs);
    };
    // The first headers or bytes end both waiting timers; only the total timer keeps running.
    auto answered = [&] {
        connectTimer.stop();
        responseTimer.stop();
    };

    // Qt's network thread may be the last to let go of a connection to the
    // reply: each is marked as handed over.
    const auto onReply = [&](auto signal, auto slot) {
        QObject::connect(reply, signal, &loop, handOver(std::move(slot)));
    };
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] { fail(QStringLiteral("Connection timed out")); });
    QObject::connect(&responseTimer, &QTimer::timeout, &loop, [&] { fail(QStringLiteral("Response timed out")); });
    onReply(&QNetworkReply::requestSent, sent);
    onReply(&QNetworkReply::metaDataChanged, [&] {
        answered();
        // A stated length over the cap fails before any of the body is read.
        const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid() && len.toLongLong() > opts_.maxBytes)
            fail(QStringLiteral("Answer too large"));
    });
    onReply(&QNetworkReply::readyRead, [&] {
        answered();
        take();
    });
    onReply(&QNetworkReply::downloadProgress, [&](qint64 received, qint64 total) {
        if (received > opts_.maxBytes)
            fail(QStringLiteral("Answer too large"));
        else if (opts_.progress && failure.isEmpty() && !opts_.progress(received, total))
            fail(QStringLiteral("Cancelled"));
    });
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] { fail(QStringLiteral("Timed out")); });
    // Every kQuitPollMs, the program's quitting and the caller's stop callback are checked.
    QObject::connect(&quitPoll, &QTimer::timeout, &loop, [&] {
        if (isQuitting() || (opts_.stop && opts_.stop()))
            fail(QStringLiteral("Cancelled"));
    });
    // Only finished quits the loop; each failure reaches it through the abort in fail.
    onReply(&QNetworkReply::finished, [&loop] { loop.quit(); });
    if (opts_.connectTimeoutMs > 0)
        connectTimer.start(opts_.connectTimeoutMs);
    if (opts_.totalTimeoutMs > 0)
        totalTimer.start(opts_.totalTimeoutMs);
    quitPoll.start(kQuitPollMs);

    // A reply that has already finished needs no loop.
    if (!reply->isFinished()) {
        // The user's input waits for the answer, but Escape in the waiting
        // window (or what the caller names) ends the call at once; what was
        // given is handed over as the wait ends, before the caller goes on.
        InputHoldWait hold(
            opts_.window, [&] { fail(QStringLiteral("Cancelled")); }, opts_.ends);
        loop.exec();
    }
    // The program quitting ends every local loop of the main thread at once.
    if (!reply->isFinished())
        fail(QStringLiteral("Cancelled"));
    connectTimer.stop();
    responseTimer.stop();
    totalTimer.stop();
    quitPoll.stop();

    // Bytes still buffered after the last readyRead are collected here.
    if (failure.isEmpty())
        take();
    // This is 0 when no HTTP status came back, as with a failed connection.
    status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked in this order: a cancel or timeout error of the reply, then a status outside 200 to
    // 299 (404 gives "HTTP 404"), then any other reply error, then no status at all.
    if (failure.isEmpty()) {
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            failure = QStringLiteral("Timed out");
        else if (status_ != 0 && (status_ < 200 || status_ > 299))
            failure = QStringLiteral("HTTP %1").arg(status_);
        else if (reply->error() != QNetworkReply::NoError)
            failure = reply->errorString();
        else if (status_ == 0)
            failure = QStringLiteral("No HTTP answer");
    }
    // The reply is deleted here, before the manager that made it goes out of scope.
    delete reply;
    if (!failure.isEmpty()) {
        error_ = failure;
        return false;
    }
    // body is set only on success; on failure it keeps what it held.
    body = std::move(data);
    return true;
}

} // namespace qv
