#pragma once
// A window closed the way the window system closes it (the title bar's close
// button): the request joins Qt's window-system queue, which a local event
// loop that holds back user input does not serve. QWidget::close() and
// QWindow::close() deliver at once and so hide what the user meets. Qt
// exports the queueing call only to platform plugins; it is declared here,
// for the tests alone, as Qt's library defines it.
#include <QWidget>
#include <QWindow>

class QWindowSystemInterface
{
public:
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

} // namespace qvtest
