/*
 * Ends the process with _exit after flushing the standard streams. Sanitizer detection at compile
 * time picks the path: a thread-checked build returns rc to the caller instead, and a leak-checked
 * build runs a leak check before exiting.
 */
#include "platform/core/ProcessEnd.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QV_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_CHECKED 1
#endif
#endif

#ifdef QV_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace qv {

int EndProcess(int rc)
{
#ifdef QV_THREAD_CHECKED
    return rc;
#else
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    // A null argument flushes every open C output stream, not only stdout and stderr.
    std::fflush(nullptr);
#ifdef QV_LEAK_CHECKED
    // Stops the process with the leak checker's own code when it finds one.
    __lsan_do_leak_check();
#endif
    ::_exit(rc);
#endif
}

} // namespace qv
