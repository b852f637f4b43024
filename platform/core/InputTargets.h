#pragma once
// Where the user's input is aimed, as the window layer knows it. The web
// client holds the input that comes while a call waits on the main thread
// and asks this about it: input aimed at a control that is off when it comes
// does nothing, and held input waits while a modal window blocks the window
// it is for. Main thread only.

class QEvent;
class QObject;

namespace qv {

class InputTargets
{
public:
    virtual ~InputTargets() = default;
    // Whether event, coming now to receiver while a call waits, is dropped:
    // it is aimed at a control that is off (a disabled widget under the
    // pointer or with the focus, a disabled command), or it is the release
    // of a press or key dropped so.
    virtual bool dropWhileWaiting(QObject *receiver, const QEvent &event) = 0;
    // No call waits and nothing is held any more: the releases still to
    // come are no longer watched for.
    virtual void holdEnded() = 0;
    // Whether the window receiver belongs to takes no input now because a
    // modal window blocks it.
    virtual bool blocked(QObject *receiver) const = 0;
};

// Set once by the window layer; without it no input is dropped and none
// waits for a window.
void setInputTargets(InputTargets *targets);
InputTargets *inputTargets();

} // namespace qv
