#pragma once
// The controls that start a job are off while it runs, so each click starts
// one round. A control that had the focus keeps it in the user's eyes: the
// focus waits on its window meanwhile (where a key does nothing) instead of
// moving on to the next control, and comes back at the end.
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
    QPointer<QWidget> parked_; // the window that holds it meanwhile
};

} // namespace qv
