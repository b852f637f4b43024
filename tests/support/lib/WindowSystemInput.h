#pragma once
// Input beyond WindowSystemClose.h's, as the window system hands it to a
// window: keys that are no text (Escape, Enter) join Qt's window-system
// queue, as typed text does (typeAsWindowSystem), and reach the window
// before any widget; a click lands on a given point of a widget.
#include "tests/support/lib/WindowSystemClose.h"

namespace qvtest {

// Queues a press and a release of key in w's window.
inline void keyAsWindowSystem(QWidget *w, int key, const QString &text = QString())
{
    QWindow *window = w ? w->window()->windowHandle() : nullptr;
    if (!window)
        return;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, type, key, Qt::NoModifier, text, false, 1);
}

// Escape, as the window system hands it over.
inline void escapeAsWindowSystem(QWidget *w)
{
    keyAsWindowSystem(w, Qt::Key_Escape, QStringLiteral("\x1b"));
}

// A click at `at` in w (a check box's indicator), as clickAsWindowSystem.
inline void clickAsWindowSystemAt(QWidget *w, const QPoint &at)
{
    static int stamp = 2000000000;
    QWindow *window = w ? w->window()->windowHandle() : nullptr;
    if (!window)
        return;
    const QPointF local = w->mapTo(w->window(), at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        stamp += type == QEvent::MouseButtonPress ? 10000 : 10;
        const Qt::MouseButtons down = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), down, Qt::LeftButton, type, Qt::NoModifier,
                            stamp);
    }
}

// A click on a check box's indicator.
inline void clickCheckAsWindowSystem(QWidget *box)
{
    if (box)
        clickAsWindowSystemAt(box, QPoint(6, box->height() / 2));
}

} // namespace qvtest
