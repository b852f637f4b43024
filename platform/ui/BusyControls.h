#pragma once
// The controls that start a job are off while it runs, so each click starts
// one round. A control that had the focus keeps it in the user's eyes: no
// widget of its window has the focus meanwhile (a key goes to the window,
// where it does nothing) instead of it moving on to the next control, and it
// comes back at the end.
#include <QList>
#include <QPointer>

class QObject;
class QWidget;

namespace qv {

class BusyControls
{
public:
    // Each control a QWidget or a QAction; those that are on go off.
    explicit BusyControls(const QList<QObject *> &controls);
    // Turns back on what it turned off; the focus goes back to the control
    // that had it, unless the user put it elsewhere meanwhile.
    ~BusyControls();
    BusyControls(const BusyControls &) = delete;
    BusyControls &operator=(const BusyControls &) = delete;

private:
    QList<QPointer<QObject>> turnedOff_;
    QPointer<QWidget> focus_;  // had the focus before
    QPointer<QWidget> window_; // its window
};

} // namespace qv
