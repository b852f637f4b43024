#include "platform/net/WebClient.h"

#include "platform/core/HandOff.h"
#include "platform/core/InputTargets.h"
#include "platform/core/Threads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace qv {

namespace {

constexpr qint64 kReadBufferBytes = 1024 * 1024;
// How often a running call looks at the quitting flag.
constexpr int kQuitPollMs = 100;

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

// The user's input that comes while a call waits on the main thread is held
// and delivered afterwards, in the order it came, once the caller is back in
// the event loop: a click must not start a second thing on top of the first,
// and no key typed meanwhile is lost. Input aimed at a control that is off
// when it comes (the caller turns its buttons off for the call and on again
// after it) is dropped, with the release that belongs to it. Held input for
// a window that a modal window blocks waits until that window takes input
// again; new input goes on meanwhile, so the modal window can be answered.
// A window's close is no input here: it goes through at once, so closing a
// window or the program ends the wait. A loop run on top of the wait (a
// message box a timer opened) takes its input as usual, and what a call made
// from there held goes to it when that call ends. Main thread only.
class InputHold : public QObject
{
public:
    // Holds input for as long as a call's loop runs on this thread.
    class Wait
    {
    public:
        Wait() : hold_(instance())
        {
            if (hold_)
                hold_->begin(QThread::currentThread()->loopLevel() + 1);
        }
        ~Wait()
        {
            if (hold_)
                hold_->end();
        }
        Wait(const Wait &) = delete;
        Wait &operator=(const Wait &) = delete;

    private:
        QPointer<InputHold> hold_;
    };

    ~InputHold() override { setInstalled(false); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const Kind kind = kindOf(event->type());
        if (kind == Kind::Other) {
            // A modal window went: what waited for its window goes on.
            if (event->type() == QEvent::WindowUnblocked && parked_) {
                parked_ = false;
                scheduleDelivery();
            }
            return false;
        }
        const bool waitingNow = waiting();
        if (kind == Kind::Refused) {
            if (waitingNow)
                event->ignore();
            return waitingNow;
        }
        if (waitingNow && dropped(receiver, *event))
            return true;
        // After the wait new input queues behind what is held, until that is
        // delivered; not behind input that waits for a blocked window.
        qsizetype depth = levels_.size();
        if (!waitingNow) {
            if (delivering_ || parked_ || !hasDeliverable())
                return false;
            ++depth;
        }
        held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()), depth});
        return true;
    }

private:
    enum class Kind { Other, Held, Refused };
    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        qsizetype depth; // how many calls waited when it came (one more when it queued behind)
    };

    explicit InputHold(QObject *parent) : QObject(parent) {}

    static InputHold *instance()
    {
        static QPointer<InputHold> hold;
        if (!hold && QCoreApplication::instance())
            hold = new InputHold(QCoreApplication::instance());
        return hold;
    }

    static Kind kindOf(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // ShortcutOverride is only the question whether a key is a widget's
        // own or a shortcut: answered now, it routes the key itself, which
        // is held as a key press or as the shortcut.
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            return Kind::Held;
        // A drag is answered while it hovers and has no later; gestures
        // cannot be copied. Both are refused while a call waits.
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Gesture:
        case QEvent::GestureOverride:
            return Kind::Refused;
        default:
            return Kind::Other;
        }
    }

    // Input aimed at a control that is off, and the release of a press or
    // key dropped so: neither is held.
    static bool dropped(QObject *receiver, const QEvent &event)
    {
        InputTargets *targets = inputTargets();
        return targets && targets->dropWhileWaiting(receiver, event);
    }

    static bool blocked(QObject *receiver)
    {
        const InputTargets *targets = inputTargets();
        return targets && targets->blocked(receiver);
    }

    void begin(int level)
    {
        levels_.append(level);
        setInstalled(true);
    }

    // In the loop of a waiting call (the innermost), not one run on top of it.
    bool waiting() const { return !levels_.isEmpty() && QThread::currentThread()->loopLevel() <= levels_.last(); }

    // Held by a call that has ended, for the loop its caller is back in: a
    // call made on top of another that still waits delivers its own input.
    bool deliverable(const HeldEvent &h) const { return h.depth > levels_.size(); }
    bool hasDeliverable() const
    {
        return std::any_of(held_.begin(), held_.end(), [this](const HeldEvent &h) { return deliverable(h); });
    }

    void end()
    {
        levels_.removeLast();
        if (levels_.isEmpty() && held_.empty())
            setInstalled(false);
        else if (!delivering_ && hasDeliverable())
            scheduleDelivery();
        // A call made while held input is delivered: that delivery goes on when it returns.
    }

    void scheduleDelivery()
    {
        if (scheduled_)
            return;
        scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { deliverNext(); }, Qt::QueuedConnection);
    }

    // One held event per turn of the event loop, so a window it opens (a
    // message box) is there for the next.
    void deliverNext()
    {
        scheduled_ = false;
        if (waiting() || delivering_)
            return;
        if (isQuitting())
            held_.clear();
        // Input for a window under a modal one waits, in its order; the
        // rest (the modal window's own) goes on.
        parked_ = false;
        const auto at = std::find_if(held_.begin(), held_.end(), [this](const HeldEvent &h) {
            return deliverable(h) && !(h.receiver && blocked(h.receiver));
        });
        if (at == held_.end() && hasDeliverable()) {
            parked_ = true;
            return;
        }
        if (at != held_.end()) {
            HeldEvent next = std::move(*at);
            held_.erase(at);
            if (next.receiver) {
                delivering_ = true;
                struct Done {
                    bool &flag;
                    ~Done() { flag = false; }
                } done{delivering_};
                // As it came: notify keeps the event's spontaneous mark,
                // which sendEvent would clear (a click then gives focus).
                QCoreApplication::instance()->notify(next.receiver, next.event.get());
            }
        }
        if (levels_.isEmpty() && held_.empty())
            setInstalled(false);
        else if (!waiting() && hasDeliverable())
            scheduleDelivery();
    }

    void setInstalled(bool on)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (on == installed_ || !app)
            return;
        installed_ = on;
        if (on) {
            app->installEventFilter(this);
        } else {
            app->removeEventFilter(this);
            parked_ = false;
            if (InputTargets *targets = inputTargets())
                targets->holdEnded();
        }
    }

    std::deque<HeldEvent> held_;
    QList<int> levels_; // the loop level of each waiting call, innermost last
    bool delivering_ = false;
    bool parked_ = false; // the next held event waits for its window to be unblocked
    bool scheduled_ = false;
    bool installed_ = false;
};

QByteArray formEncode(const QString &s)
{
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
    if (dec.hasError()) {
        text = QString::fromUtf8(foldWebBytes(body));
    } else if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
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
    error_.clear();
    status_ = 0;
    if (isQuitting()) {
        error_ = QStringLiteral("Cancelled");
        return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        error_ = QStringLiteral("Unsupported address");
        return false;
    }

    QNetworkAccessManager nam;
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
    auto sent = [&] {
        connectTimer.stop();
        if (opts_.responseTimeoutMs > 0 && !responseTimer.isActive())
            responseTimer.start(opts_.responseTimeoutMs);
    };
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
    QObject::connect(&quitPoll, &QTimer::timeout, &loop, [&] {
        if (isQuitting() || (opts_.stop && opts_.stop()))
            fail(QStringLiteral("Cancelled"));
    });
    onReply(&QNetworkReply::finished, [&loop] { loop.quit(); });
    if (opts_.connectTimeoutMs > 0)
        connectTimer.start(opts_.connectTimeoutMs);
    if (opts_.totalTimeoutMs > 0)
        totalTimer.start(opts_.totalTimeoutMs);
    quitPoll.start(kQuitPollMs);

    if (!reply->isFinished()) {
        std::optional<InputHold::Wait> hold;
        if (isMainThread())
            hold.emplace();
        loop.exec();
    }
    // The program quitting ends every local loop of the main thread at once.
    if (!reply->isFinished())
        fail(QStringLiteral("Cancelled"));
    connectTimer.stop();
    responseTimer.stop();
    totalTimer.stop();
    quitPoll.stop();

    if (failure.isEmpty())
        take();
    status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
    delete reply;
    if (!failure.isEmpty()) {
        error_ = failure;
        return false;
    }
    body = std::move(data);
    return true;
}

} // namespace qv
