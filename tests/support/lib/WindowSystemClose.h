#pragma once
// A window closed the way the window system closes it (the title bar's close
// button): the request joins Qt's window-system queue, which a local event
// loop that holds back user input does not serve. QWidget::close() and
// QWindow::close() deliver at once and so hide what the user meets. Keys
// typed the same way join that queue too and reach the window before any
// widget. Qt exports the delivering calls only to platform plugins; they are
// declared here, for the tests alone, as Qt's library defines them.
#include <QEvent>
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
};

namespace qvtest {

// Queues the close of w's window; the event loop delivers it later.
inline void closeAsWindowSystem(QWidget *w)
{
    if (w && w->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(w->windowHandle());
}

// Queues text typed into w's window, a press and a release a character
// (letters and digits); the window hands them to its focus widget.
inline void typeAsWindowSystem(QWidget *w, const QString &text)
{
    QWindow *window = w ? w->window()->windowHandle() : nullptr;
    if (!window)
        return;
    for (const QChar ch : text)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, ch.toUpper().unicode(), Qt::NoModifier, QString(ch), false, 1);
}

// Delivers the close of w's window now, as the event loop would deliver it
// between two events: no other event of the program comes in between.
inline void closeAsWindowSystemNow(QWidget *w)
{
    if (w && w->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w->windowHandle());
}

} // namespace qvtest
