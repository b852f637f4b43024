/*
 * Keeps the process-wide InputHold and pairs waitBegan with waitEnded for the lifetime of an
 * InputHoldWait.
 */
#include "platform/core/InputHold.h"

#include "platform/core/Threads.h"

namespace qv {

namespace {
InputHold *gHold = nullptr;
}

void setInputHold(InputHold *hold)
{
    gHold = hold;
}

InputHold *inputHold()
{
    return gHold;
}

// Off the main thread hold_ stays null, so neither waitBegan nor waitEnded is called.
InputHoldWait::InputHoldWait(QObject *window, std::function<void()> cancel, const InputHoldEnds &ends)
    : hold_(isMainThread() ? gHold : nullptr)
{
    if (hold_)
        hold_->waitBegan(window, std::move(cancel), ends);
}

InputHoldWait::~InputHoldWait()
{
    if (hold_)
        hold_->waitEnded();
}

} // namespace qv
