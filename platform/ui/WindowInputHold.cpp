#include "platform/core/InputHold.h"
#include "platform/core/Threads.h"
#include "platform/ui/InputGuards.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

namespace {

using WSI = QWindowSystemInterfacePrivate;
using Held = std::unique_ptr<WSI::WindowSystemEvent>;

// The widget that shows window, a window of the widget layer.
QWidget *widgetOfWindow(const QWindow *window)
{
    if (!window)
        return nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

template <class T>
Held copyAs(const WSI::WindowSystemEvent &e)
{
    return std::make_unique<T>(static_cast<const T &>(e));
}

// A copy of a window-system event that is the user's input, or null for
// any other (a window's close, a repaint, a screen's change), which is
// never held. Qt deletes the event it hands over once it is processed.
Held copyOfInput(const WSI::WindowSystemEvent &e)
{
    switch (e.type) {
    case WSI::Mouse:
        return copyAs<WSI::MouseEvent>(e);
    case WSI::Wheel:
        return copyAs<WSI::WheelEvent>(e);
    case WSI::Key:
        return copyAs<WSI::KeyEvent>(e);
    case WSI::Enter:
        return copyAs<WSI::EnterEvent>(e);
    case WSI::Leave:
        return copyAs<WSI::LeaveEvent>(e);
    case WSI::Touch:
        return copyAs<WSI::TouchEvent>(e);
    case WSI::Tablet:
        return copyAs<WSI::TabletEvent>(e);
    case WSI::TabletEnterProximity:
        return copyAs<WSI::TabletEnterProximityEvent>(e);
    case WSI::TabletLeaveProximity:
        return copyAs<WSI::TabletLeaveProximityEvent>(e);
    case WSI::ContextMenu:
        return copyAs<WSI::ContextMenuEvent>(e);
    case WSI::PlatformPanel:
        return copyAs<WSI::PlatformPanelEvent>(e);
#ifndef QT_NO_GESTURES
    case WSI::Gesture:
        return copyAs<WSI::GestureEvent>(e);
#endif
    default:
        return nullptr;
    }
}

const WSI::KeyEvent *keyPress(const WSI::WindowSystemEvent &e)
{
    if (e.type != WSI::Key)
        return nullptr;
    const auto &key = static_cast<const WSI::KeyEvent &>(e);
    return key.keyType == QEvent::KeyPress ? &key : nullptr;
}

const WSI::MouseEvent *leftButton(const WSI::WindowSystemEvent &e, QEvent::Type type)
{
    if (e.type != WSI::Mouse)
        return nullptr;
    const auto &mouse = static_cast<const WSI::MouseEvent &>(e);
    return mouse.buttonType == type && mouse.button == Qt::LeftButton ? &mouse : nullptr;
}

// The window a key goes to: its own, else the one with the focus.
QWidget *windowOfKey(const WSI::KeyEvent &key)
{
    return widgetOfWindow(key.window ? key.window.data() : QGuiApplication::focusWindow());
}

QKeyCombination combinationOf(const WSI::KeyEvent &key)
{
    return QKeyCombination(key.modifiers & ~Qt::KeypadModifier, Qt::Key(key.key));
}

// Whether key is the shortcut of a command that is off in top (a button or
// an action): it means nothing then, and Qt, finding no shortcut on, would
// type it into the field with the focus. (A label's shortcut stays on when
// its field is off, so Qt takes the key itself.)
bool startsCommandThatIsOff(const QWidget *top, const WSI::KeyEvent &key)
{
    const int code = key.key;
    if (!top || code == 0 || code == Qt::Key_unknown || code == Qt::Key_Shift || code == Qt::Key_Control ||
        code == Qt::Key_Alt || code == Qt::Key_Meta || code == Qt::Key_AltGr)
        return false;
    const QKeySequence pressed(combinationOf(key));
    const auto matches = [&pressed](const QKeySequence &s) {
        return !s.isEmpty() && s.matches(pressed) == QKeySequence::ExactMatch;
    };
    for (const QAbstractButton *b : top->findChildren<QAbstractButton *>())
        if (!b->isEnabled() && matches(b->shortcut()))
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

// Input given while a call waits on the main thread is held where the
// window system hands it to the program, before Qt resolves shortcuts,
// double-clicks or the widget it is for. As the wait ends it goes back to
// the front of the window system's queue, as it came, and Qt routes it
// then, one event at a time, as a busy program's queue: what an earlier
// event opens (a message box, a menu, another call's wait) takes the later
// ones by Qt's own rules. Escape in the window that waits, that window's
// close, and what the caller names end the call at once; the input itself
// still acts as the wait ends. A loop run on top of a wait (a box a timer
// opened) takes its own input meanwhile.
class WindowInputHold final : public QObject, public InputHold, public QWindowSystemEventHandler
{
public:
    ~WindowInputHold() override
    {
        setInstalled(false);
        if (inputHold() == this)
            setInputHold(nullptr);
    }

    void waitBegan(QObject *window, std::function<void()> cancel, const InputHoldEnds &ends) override
    {
        auto wait = std::make_unique<Wait>();
        wait->loopLevel = QThread::currentThread()->loopLevel() + 1;
        auto *w = qobject_cast<QWidget *>(window);
        wait->window = w ? w->window() : QApplication::activeWindow();
        wait->cancel = std::move(cancel);
        wait->ends = ends;
        if (wait->window)
            wait->window->installEventFilter(this);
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
        if (wait->window &&
            std::none_of(waits_.begin(), waits_.end(), [&wait](const auto &w) { return w->window == wait->window; }))
            wait->window->removeEventFilter(this);
        if (waits_.empty())
            setInstalled(false);
        if (wait->held.empty() || isQuitting())
            return;
        leaveOutCommandsThatAreOff(wait->held);
        handBack(wait->held);
        QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
    }

    bool sendEvent(WSI::WindowSystemEvent *event) override
    {
        Wait *wait = holdingNow();
        if (!wait) {
            // A loop on top of the wait takes its own input; a release that
            // goes to it leaves the press the wait holds without one.
            if (!waits_.empty())
                dropPressReleasedOutside(*waits_.back(), *event);
            return QWindowSystemEventHandler::sendEvent(event);
        }
        Held copy = copyOfInput(*event);
        if (!copy)
            return QWindowSystemEventHandler::sendEvent(event);
        if (event->type == WSI::Key && wait->takenKey != 0) {
            const auto &key = static_cast<const WSI::KeyEvent &>(*event);
            if (key.keyType == QEvent::KeyRelease && key.key == wait->takenKey) {
                wait->takenKey = 0;
                return true;
            }
        }
        wait->held.push_back(std::move(copy));
        endsTheCall(*wait, *event);
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window that waits is closed (not minimized): its call ends.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            for (const auto &wait : waits_)
                if (watched == wait->window.data())
                    cancel(*wait);
        return false;
    }

private:
    struct Wait {
        int loopLevel = 0;
        QPointer<QWidget> window;
        std::function<void()> cancel;
        InputHoldEnds ends;
        std::deque<Held> held;
        QPointer<QWidget> pressedOnEnd; // a control that ends the call, its press held
        int takenKey = 0;               // a key that ended the call, its release still to come
    };

    // The innermost wait, while its own loop runs (not one on top of it).
    Wait *holdingNow() const
    {
        if (waits_.empty() || QThread::currentThread()->loopLevel() > waits_.back()->loopLevel)
            return nullptr;
        return waits_.back().get();
    }

    // The control of ends under a click in window at local, if any.
    static QWidget *endingControlAt(const Wait &wait, QWindow *window, const QPointF &local)
    {
        QWidget *top = widgetOfWindow(window);
        if (!top)
            return nullptr;
        QWidget *at = top->childAt(local.toPoint());
        if (!at)
            at = top;
        for (const QPointer<QObject> &control : wait.ends.controls) {
            auto *w = qobject_cast<QWidget *>(control.data());
            if (w && w->isVisible() && (w == at || w->isAncestorOf(at)))
                return w;
        }
        return nullptr;
    }

    // Escape in the waiting window, a key or a click the caller named; event
    // is the last one held.
    void endsTheCall(Wait &wait, const WSI::WindowSystemEvent &event)
    {
        if (const WSI::KeyEvent *key = keyPress(event)) {
            QWidget *top = windowOfKey(*key);
            if (!top || top != wait.window)
                return;
            const QKeyCombination combination = combinationOf(*key);
            if (wait.ends.key && wait.ends.key(combination)) {
                // The caller acts on it.
                wait.takenKey = key->key;
                wait.held.pop_back();
                cancel(wait);
            } else if (combination == QKeyCombination(Qt::Key_Escape)) {
                cancel(wait);
            }
            return;
        }
        if (const WSI::MouseEvent *press = leftButton(event, QEvent::MouseButtonPress)) {
            wait.pressedOnEnd = endingControlAt(wait, press->window, press->localPos);
            return;
        }
        if (const WSI::MouseEvent *release = leftButton(event, QEvent::MouseButtonRelease)) {
            QWidget *pressed = wait.pressedOnEnd;
            wait.pressedOnEnd = nullptr;
            if (pressed && endingControlAt(wait, release->window, release->localPos) == pressed)
                cancel(wait);
        }
    }

    // A press (of a button or a key) the wait holds whose release went to a
    // loop on top of it: handed over, it would stay down.
    static void dropPressReleasedOutside(Wait &wait, const WSI::WindowSystemEvent &event)
    {
        const auto isRelease = [&event](const WSI::WindowSystemEvent &e, bool press) {
            if (e.type != event.type)
                return false;
            if (e.type == WSI::Mouse) {
                const auto &m = static_cast<const WSI::MouseEvent &>(e);
                return m.buttonType == (press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease) &&
                       m.button == static_cast<const WSI::MouseEvent &>(event).button;
            }
            if (e.type == WSI::Key) {
                const auto &k = static_cast<const WSI::KeyEvent &>(e);
                return k.keyType == (press ? QEvent::KeyPress : QEvent::KeyRelease) &&
                       k.key == static_cast<const WSI::KeyEvent &>(event).key;
            }
            return false;
        };
        if (!isRelease(event, false))
            return;
        for (auto it = wait.held.rbegin(); it != wait.held.rend(); ++it) {
            if (isRelease(**it, false))
                return; // the last press held was released in the wait
            if (isRelease(**it, true)) {
                wait.held.erase(std::next(it).base());
                return;
            }
        }
    }

    // A key that starts a command that is off as the wait ends, with its
    // release, is left out: Qt would type it.
    static void leaveOutCommandsThatAreOff(std::deque<Held> &held)
    {
        std::deque<Held> kept;
        std::vector<std::pair<QPointer<QWindow>, int>> dropRelease;
        for (Held &e : held) {
            if (e->type == WSI::Key) {
                const auto &key = static_cast<const WSI::KeyEvent &>(*e);
                const std::pair<QPointer<QWindow>, int> which{key.window, key.key};
                if (key.keyType == QEvent::KeyPress && startsCommandThatIsOff(windowOfKey(key), key)) {
                    dropRelease.push_back(which);
                    continue;
                }
                const auto drop = std::find(dropRelease.begin(), dropRelease.end(), which);
                if (key.keyType == QEvent::KeyRelease && drop != dropRelease.end()) {
                    dropRelease.erase(drop);
                    continue;
                }
            }
            kept.push_back(std::move(e));
        }
        held = std::move(kept);
    }

    // To the front of the window system's queue, in the order given.
    static void handBack(std::deque<Held> &held)
    {
        while (!held.empty()) {
            WSI::windowSystemEventQueue.prepend(held.back().release());
            held.pop_back();
        }
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
    }

    static void cancel(Wait &wait)
    {
        if (!wait.cancel)
            return;
        const std::function<void()> end = std::move(wait.cancel);
        wait.cancel = nullptr;
        end();
    }

    void setInstalled(bool on)
    {
        if (on == installed_)
            return;
        installed_ = on;
        if (on)
            WSI::installWindowSystemEventHandler(this);
        else
            WSI::removeWindowSystemEventhandler(this);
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
