#pragma once
// While one of these lives, the leak checker of a sanitizer build ignores
// what is allocated. Only for what a system library keeps for good and the
// checker cannot name: Qt 6.4's video window never frees the backing store
// it makes on its first resize, and its stack ends in Qt's own libraries.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qvtest {

class LeakChecksPaused
{
public:
#if defined(__SANITIZE_ADDRESS__)
    LeakChecksPaused()
    {
        __lsan_disable();
    }
    ~LeakChecksPaused()
    {
        __lsan_enable();
    }
#else
    LeakChecksPaused() = default;
#endif
    LeakChecksPaused(const LeakChecksPaused &) = delete;
    LeakChecksPaused &operator=(const LeakChecksPaused &) = delete;
};

} // namespace qvtest
