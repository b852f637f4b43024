#pragma once
// A window closed the way the window system closes it (the title bar's close
// button): the request joins Qt's window-system queue, which a local event
// loop that holds back user input does not serve. QWidget::close() and
// QWindow::close() deliver at once and so hide what the user meets. Keys
// typed the same way join that queue too and reach the window before any
// widget; so do clicks, which the event loop then takes at once, as it takes
// what the window system queued (a call's wait holds them there). Qt exports
// the delivering calls only to platform plugins; they are declared here, for
// the tests alone, as Qt's library defines them.
#include <QEvent>
#include <QEventLoop>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <QWindow>

class QWindowSystemInterface
{
public:
    struct SynchronousDelivery {};
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow *window);
    template <typename Delivery>
    static bool handleKeyEvent(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                               const QString &text, bool autorepeat, ushort count);
    template <typename Delivery>
    static bool handleMouseEvent(QWindow *window, ulong timestamp, const QPointF &local, const QPointF &global,
                                 Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                 Qt::KeyboardModifiers mods, Qt::MouseEventSource source);
    static bool flushWindowSystemEvents(QEventLoop::ProcessEventsFlags flags);
    static int windowSystemEventsQueued();
};

namespace qvtest {

// A left-button press or release at `at` in w (its middle when null) as the
// window system hands it to w's window, taken by the event loop at once;
// afterMs after the one before (a press within the double-click time of the
// last is a double-click).
inline void mouseAsWindowSystem(QWidget *w, QEvent::Type type, int afterMs, const QPoint *at = nullptr)
{
    static ulong stamp = 1000000000;
    QWindow *window = w ? w->window()->windowHandle() : nullptr;
    if (!window)
        return;
    stamp += ulong(afterMs);
    const QPointF local = w->mapTo(w->window(), at ? *at : w->rect().center());
    const Qt::MouseButtons down = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, stamp, local, window->mapToGlobal(local), down, Qt::LeftButton, type, Qt::NoModifier,
        Qt::MouseEventNotSynthesized);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
}

// A click on w as the window system hands it over, long after the last.
inline void clickAsWindowSystem(QWidget *w)
{
    mouseAsWindowSystem(w, QEvent::MouseButtonPress, 10000);
    mouseAsWindowSystem(w, QEvent::MouseButtonRelease, 10);
}

// Queues the close of w's window; the event loop delivers it later.
inline void closeAsWindowSystem(QWidget *w)
{
    if (w && w->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(w->windowHandle());
}

// Text typed into w's window, a press and a release a character (letters
// and digits), taken by the event loop at once; the window hands them to
// its focus widget.
inline void typeAsWindowSystem(QWidget *w, const QString &text)
{
    QWindow *window = w ? w->window()->windowHandle() : nullptr;
    if (!window)
        return;
    for (const QChar ch : text)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, ch.toUpper().unicode(), Qt::NoModifier, QString(ch), false, 1);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
}

// Delivers the close of w's window now, as the event loop would deliver it
// between two events: no other event of the program comes in between.
inline void closeAsWindowSystemNow(QWidget *w)
{
    if (w && w->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w->windowHandle());
}

} // namespace qvtest
