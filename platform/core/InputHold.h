#pragma once
// The user's input while a call waits on the main thread. The window layer
// holds what is given meanwhile and hands it over as the wait ends, before
// the call returns; it is routed then, one event at a time, as a busy
// program's queue would be. The caller only says when a wait begins and
// ends, and what besides Escape ends it. Main thread only.

#include <QKeyCombination>
#include <QList>
#include <QPointer>

#include <functional>

class QObject;

namespace qv {

// What, given during a wait, ends its call at once.
struct InputHoldEnds {
    // A click on one of these controls (or on what lies inside one); the
    // click itself acts as the wait ends.
    QList<QPointer<QObject>> controls;
    // A key typed in the waiting window, when this says yes; the key is
    // then the caller's to act on, and is not handed on.
    std::function<bool(QKeyCombination)> key;
};

class InputHold
{
public:
    virtual ~InputHold() = default;
    // A call begins to wait in a loop one deeper than the current one.
    // window is the window that waits (null: the active one); cancel ends
    // the call at once, when Escape is typed there, that window closes, or
    // ends says so.
    virtual void waitBegan(QObject *window, std::function<void()> cancel, const InputHoldEnds &ends) = 0;
    // The innermost wait is over: what was given during it is handed over
    // now, in the order it came.
    virtual void waitEnded() = 0;
};

// Set once by the window layer; without it input is not held.
void setInputHold(InputHold *hold);
InputHold *inputHold();

// A wait, for as long as the call's loop runs; nothing on another thread.
class InputHoldWait
{
public:
    InputHoldWait(QObject *window, std::function<void()> cancel, const InputHoldEnds &ends = {});
    ~InputHoldWait();
    InputHoldWait(const InputHoldWait &) = delete;
    InputHoldWait &operator=(const InputHoldWait &) = delete;

private:
    InputHold *hold_ = nullptr;
};

} // namespace qv
