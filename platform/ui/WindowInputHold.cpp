#include "platform/core/InputHold.h"
#include "platform/core/Threads.h"
#include "platform/ui/InputGuards.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
// The one class Qt lets mark an event as the window system's, as its test
// library does: a held event is handed over as it came, so a click still
// gives the focus.
class QSpontaneKeyEvent
{
public:
    static inline void setSpontaneous(QEvent *ev) { ev->setSpontaneous(); }
};
QT_END_NAMESPACE

namespace qv {

namespace {

// The widget that shows window, a window of the widget layer.
QWidget *widgetOfWindow(const QWindow *window)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

// The top-level widget that input for receiver is for.
QWidget *windowOf(QObject *receiver)
{
    if (!receiver)
        return nullptr;
    if (receiver->isWindowType())
        return widgetOfWindow(static_cast<QWindow *>(receiver));
    if (auto *w = qobject_cast<QWidget *>(receiver))
        return w->window();
    return nullptr;
}

enum class Kind { Other, Held, Refused };

bool isMouse(QEvent::Type type)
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
        return true;
    default:
        return false;
    }
}

Kind kindOf(QEvent::Type type)
{
    if (isMouse(type))
        return Kind::Held;
    switch (type) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // ShortcutOverride only asks the focus widget whether a key is its own;
    // the answer routes the key, held as the shortcut or as a key press.
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
        return Kind::Held;
    // A drag is answered while it hovers and has no later; touch, tablet
    // and gesture input keep state in Qt that a later copy would not meet.
    // None of them acts while a call waits.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::NativeGesture:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return Kind::Refused;
    default:
        return Kind::Other;
    }
}

using MakeEvent = std::function<std::unique_ptr<QEvent>()>;

// A copy that owns all it carries. Qt 6.4's mouse and wheel events share
// their point with the pointing device, which every later event writes
// over (a held press would move to where the next click was): they are
// kept as plain values and made afresh as they are handed over.
MakeEvent copyOf(const QEvent &event)
{
    if (isMouse(event.type())) {
        const auto &m = static_cast<const QMouseEvent &>(event);
        const QEvent::Type type = m.type();
        const QPointF local = m.position(), scene = m.scenePosition(), global = m.globalPosition();
        const Qt::MouseButton button = m.button();
        const Qt::MouseButtons buttons = m.buttons();
        const Qt::KeyboardModifiers modifiers = m.modifiers();
        const Qt::MouseEventSource source = m.source();
        const QPointingDevice *device = m.pointingDevice();
        const quint64 stamp = m.timestamp();
        return [=]() -> std::unique_ptr<QEvent> {
            auto e = std::make_unique<QMouseEvent>(type, local, scene, global, button, buttons, modifiers, source,
                                                   device ? device : QPointingDevice::primaryPointingDevice());
            e->setTimestamp(stamp);
            return e;
        };
    }
    if (event.type() == QEvent::Wheel) {
        const auto &w = static_cast<const QWheelEvent &>(event);
        const QPointF local = w.position(), global = w.globalPosition();
        const QPoint pixels = w.pixelDelta(), angle = w.angleDelta();
        const Qt::MouseButtons buttons = w.buttons();
        const Qt::KeyboardModifiers modifiers = w.modifiers();
        const Qt::ScrollPhase phase = w.phase();
        const bool inverted = w.inverted();
        const Qt::MouseEventSource source = w.source();
        const QPointingDevice *device = w.pointingDevice();
        const quint64 stamp = w.timestamp();
        return [=]() -> std::unique_ptr<QEvent> {
            auto e = std::make_unique<QWheelEvent>(local, global, pixels, angle, buttons, modifiers, phase, inverted,
                                                   source, device ? device : QPointingDevice::primaryPointingDevice());
            e->setTimestamp(stamp);
            return e;
        };
    }
    // Keys, shortcuts, input-method and context-menu events own their data.
    std::shared_ptr<QEvent> copy(event.clone());
    return [copy]() -> std::unique_ptr<QEvent> { return std::unique_ptr<QEvent>(copy->clone()); };
}

// Whether key is the shortcut of a command that is off in the window of
// receiver (a button, a label's field, an action): it meant nothing then,
// and Qt would type it into the field with the focus.
bool startsCommandThatIsOff(QObject *receiver, const QKeyEvent &key)
{
    QWidget *top = windowOf(receiver);
    const int code = key.key();
    if (!top || code == 0 || code == Qt::Key_unknown || code == Qt::Key_Shift || code == Qt::Key_Control ||
        code == Qt::Key_Alt || code == Qt::Key_Meta || code == Qt::Key_AltGr)
        return false;
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(code)));
    const auto matches = [&pressed](const QKeySequence &s) {
        return !s.isEmpty() && s.matches(pressed) == QKeySequence::ExactMatch;
    };
    for (const QAbstractButton *b : top->findChildren<QAbstractButton *>())
        if (!b->isEnabled() && matches(b->shortcut()))
            return true;
    for (const QLabel *l : top->findChildren<QLabel *>())
        if (l->buddy() && !l->buddy()->isEnabled() && matches(QKeySequence::mnemonic(l->text())))
            return true;
    QList<QAction *> actions = top->actions();
    actions += top->findChildren<QAction *>();
    for (const QAction *a : std::as_const(actions))
        if (!a->isEnabled())
            for (const QKeySequence &s : a->shortcuts())
                if (matches(s))
                    return true;
    return false;
}

// Input given while a call waits on the main thread is held, as it was
// given, and handed over as the wait ends, before the call returns: the
// caller has not gone on yet, so it meets every window as it was when it
// was given (a button that was off is still off, the focus where it was)
// and Qt routes it whole. Escape in the window that waits, and that
// window's close, end the call at once. A loop run on top of a wait (a
// message box a timer opened) takes its own input, but the rest of a press
// or key held for the wait follows it into the wait's hold.
class WindowInputHold final : public QObject, public InputHold
{
public:
    ~WindowInputHold() override
    {
        if (inputHold() == this)
            setInputHold(nullptr);
    }

    void waitBegan(QObject *window, std::function<void()> cancel) override
    {
        auto wait = std::make_unique<Wait>();
        wait->loopLevel = QThread::currentThread()->loopLevel() + 1;
        auto *w = qobject_cast<QWidget *>(window);
        wait->window = w ? w->window() : QApplication::activeWindow();
        wait->cancel = std::move(cancel);
        waits_.push_back(std::move(wait));
        setInstalled(true);
    }

    void waitEnded() override
    {
        if (waits_.empty())
            return;
        std::unique_ptr<Wait> wait = std::move(waits_.back());
        waits_.pop_back();
        wait->cancel = nullptr;
        if (waits_.empty())
            setInstalled(false);
        deliver(*wait);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Hide && !event->spontaneous()) {
            // A window that waits is closed (not minimized): its call ends.
            for (const auto &wait : waits_)
                if (receiver == wait->window.data())
                    cancel(*wait);
            return false;
        }
        const Kind kind = kindOf(type);
        if (kind == Kind::Other)
            return false;
        Wait *wait = holderOf(receiver, *event);
        if (!wait)
            return false;
        if (kind == Kind::Refused) {
            event->ignore();
            return true;
        }
        if (type == QEvent::KeyPress && wait == waitingNow()) {
            const auto &key = static_cast<const QKeyEvent &>(*event);
            if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier && windowOf(receiver) == wait->window)
                cancel(*wait);
        }
        follow(*wait, receiver, *event);
        wait->held.push_back({QPointer<QObject>(receiver), copyOf(*event), event->spontaneous(), type, codeOf(*event)});
        return true;
    }

private:
    struct Given {
        QPointer<QObject> receiver;
        MakeEvent make;
        bool spontaneous;
        QEvent::Type type;
        int code; // the button of a mouse event, the key of a key event
    };
    struct Wait {
        int loopLevel = 0;
        QPointer<QWidget> window;
        std::function<void()> cancel;
        std::deque<Given> held;
        // Presses and keys held whose release is still to come.
        std::set<std::pair<const QObject *, int>> buttonsDown, keysDown;
    };

    // The innermost wait, while its own loop runs (not one on top of it).
    Wait *waitingNow() const
    {
        if (waits_.empty() || QThread::currentThread()->loopLevel() > waits_.back()->loopLevel)
            return nullptr;
        return waits_.back().get();
    }

    Wait *holderOf(QObject *receiver, const QEvent &event) const
    {
        if (Wait *wait = waitingNow())
            return wait;
        for (auto it = waits_.rbegin(); it != waits_.rend(); ++it)
            if (continues(**it, receiver, event))
                return it->get();
        return nullptr;
    }

    // A release, or a move with a button down, of a press the wait holds.
    static bool continues(const Wait &wait, const QObject *receiver, const QEvent &event)
    {
        switch (event.type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            return wait.buttonsDown.count({receiver, static_cast<const QMouseEvent &>(event).button()}) > 0;
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
            return std::any_of(wait.buttonsDown.begin(), wait.buttonsDown.end(),
                               [receiver](const auto &down) { return down.first == receiver; });
        case QEvent::KeyRelease:
            return wait.keysDown.count({receiver, static_cast<const QKeyEvent &>(event).key()}) > 0;
        default:
            return false;
        }
    }

    static void follow(Wait &wait, const QObject *receiver, const QEvent &event)
    {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            wait.buttonsDown.insert({receiver, static_cast<const QMouseEvent &>(event).button()});
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            wait.buttonsDown.erase({receiver, static_cast<const QMouseEvent &>(event).button()});
            break;
        case QEvent::KeyPress:
            wait.keysDown.insert({receiver, static_cast<const QKeyEvent &>(event).key()});
            break;
        case QEvent::KeyRelease:
            wait.keysDown.erase({receiver, static_cast<const QKeyEvent &>(event).key()});
            break;
        default:
            break;
        }
    }

    static int codeOf(const QEvent &event)
    {
        if (isMouse(event.type()))
            return static_cast<const QMouseEvent &>(event).button();
        if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease)
            return static_cast<const QKeyEvent &>(event).key();
        return 0;
    }

    static bool isPress(QEvent::Type type)
    {
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
               type == QEvent::NonClientAreaMouseButtonPress || type == QEvent::NonClientAreaMouseButtonDblClick;
    }

    static bool isRelease(QEvent::Type type)
    {
        return type == QEvent::MouseButtonRelease || type == QEvent::NonClientAreaMouseButtonRelease;
    }

    // The release of a press (or of a key) that is still to be handed over.
    static std::deque<Given>::iterator releaseOf(Wait &wait, const Given &press)
    {
        return std::find_if(wait.held.begin(), wait.held.end(), [&press](const Given &g) {
            const bool release = press.type == QEvent::KeyPress ? g.type == QEvent::KeyRelease : isRelease(g.type);
            return release && g.receiver == press.receiver && g.code == press.code;
        });
    }

    static void cancel(Wait &wait)
    {
        if (!wait.cancel)
            return;
        const std::function<void()> end = std::move(wait.cancel);
        wait.cancel = nullptr;
        end();
    }

    // In the order it came. A handler may open a window of its own (a
    // message box): the rest waits until it returns, and Qt's own routing
    // then keeps anything from a window a modal one blocks.
    static void deliver(Wait &wait)
    {
        while (!wait.held.empty() && !isQuitting()) {
            Given given = std::move(wait.held.front());
            wait.held.pop_front();
            if (!given.receiver)
                continue;
            // A press whose release never came to the hold (Qt keeps it from
            // a window a modal one blocked) would leave its button down.
            if (isPress(given.type) && releaseOf(wait, given) == wait.held.end())
                continue;
            std::unique_ptr<QEvent> event = given.make();
            if (given.type == QEvent::KeyPress &&
                startsCommandThatIsOff(given.receiver, static_cast<const QKeyEvent &>(*event))) {
                if (const auto release = releaseOf(wait, given); release != wait.held.end())
                    wait.held.erase(release);
                continue;
            }
            if (given.spontaneous)
                QSpontaneKeyEvent::setSpontaneous(event.get());
            QCoreApplication::instance()->notify(given.receiver, event.get());
        }
    }

    void setInstalled(bool on)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (on == installed_ || !app)
            return;
        installed_ = on;
        if (on)
            app->installEventFilter(this);
        else
            app->removeEventFilter(this);
    }

    std::vector<std::unique_ptr<Wait>> waits_; // innermost last
    bool installed_ = false;
};

} // namespace

void InstallInputHold()
{
    static QPointer<WindowInputHold> hold;
    if (!hold && QCoreApplication::instance())
        hold = new WindowInputHold();
    if (hold)
        hold->setParent(QCoreApplication::instance());
    setInputHold(hold);
}

} // namespace qv
