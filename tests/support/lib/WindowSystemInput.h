#pragma once
// Input beyond WindowSystemClose.h's, as the window system hands it to a
// window: keys that are no text (Escape, Enter) or have modifiers join Qt's
// window-system queue, as typed text does (typeAsWindowSystem), and the
// event loop takes them at once, to the window before any widget; a click
// lands on a given point of a widget.
#include "tests/support/lib/WindowSystemClose.h"

namespace qvtest {

// A press and a release of key in w's window.
inline void keyAsWindowSystem(QWidget *w, int key, const QString &text = QString(),
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow *window = w ? w->window()->windowHandle() : nullptr;
    if (!window)
        return;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, key,
                                                                                             modifiers, text, false, 1);
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::AllEvents);
}

// Escape, as the window system hands it over.
inline void escapeAsWindowSystem(QWidget *w)
{
    keyAsWindowSystem(w, Qt::Key_Escape, QStringLiteral("\x1b"));
}

// A click at `at` in w (a check box's indicator), as clickAsWindowSystem.
inline void clickAsWindowSystemAt(QWidget *w, const QPoint &at)
{
    mouseAsWindowSystem(w, QEvent::MouseButtonPress, 10000, &at);
    mouseAsWindowSystem(w, QEvent::MouseButtonRelease, 10, &at);
}

// A click on a check box's indicator.
inline void clickCheckAsWindowSystem(QWidget *box)
{
    if (box)
        clickAsWindowSystemAt(box, QPoint(6, box->height() / 2));
}

} // namespace qvtest
