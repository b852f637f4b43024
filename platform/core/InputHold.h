#pragma once
// The user's input while a call waits on the main thread. The window layer
// holds what is given meanwhile and hands it over as the wait ends, before
// the call returns, so it meets the program as it was when it was given;
// the caller only says when a wait begins and ends. Main thread only.

#include <functional>

class QObject;

namespace qv {

class InputHold
{
public:
    virtual ~InputHold() = default;
    // A call begins to wait in a loop one deeper than the current one.
    // window is the window that waits (null: the active one); cancel ends
    // the call at once, when Escape is typed there or that window closes.
    virtual void waitBegan(QObject *window, std::function<void()> cancel) = 0;
    // The innermost wait is over: what was given during it is delivered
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
    InputHoldWait(QObject *window, std::function<void()> cancel);
    ~InputHoldWait();
    InputHoldWait(const InputHoldWait &) = delete;
    InputHoldWait &operator=(const InputHoldWait &) = delete;

private:
    InputHold *hold_ = nullptr;
};

} // namespace qv
