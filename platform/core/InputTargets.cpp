/*
 * Keeps the one InputTargets pointer that setInputTargets installs, null until then.
 */
#include "platform/core/InputTargets.h"

namespace qv {

namespace {
InputTargets *gTargets = nullptr;
}

void setInputTargets(InputTargets *targets)
{
    gTargets = targets;
}

InputTargets *inputTargets()
{
    return gTargets;
}

} // namespace qv
