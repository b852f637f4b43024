#pragma once
// A window closed the way the window system closes it (the title bar's close
// button): the request joins Qt's window-system queue, which a local event
// loop that holds back user input does not serve. QWidget::close() and
// QWindow::close() deliver at once and so hide what the user meets. Qt
// exports the delivering calls only to platform plugins; they are declared
// here, for the tests alone, as Qt's library defines them.
#include <QWidget>
#include <QWindow>

class QWindowSystemInterface
{
public:
    struct SynchronousDelivery {};
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow *window);
};

namespace qvtest {

// Queues the close of w's window; the event loop delivers it later.
inline void closeAsWindowSystem(QWidget *w)
{
    if (w && w->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(w->windowHandle());
}

// Delivers the close of w's window now, as the event loop would deliver it
// between two events: no other event of the program comes in between.
inline void closeAsWindowSystemNow(QWidget *w)
{
    if (w && w->windowHandle())
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(w->windowHandle());
}

} // namespace qvtest
