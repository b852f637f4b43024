#pragma once
// Defaults the sanitizer runtimes read at start-up, so the test programs of a
// sanitizer build run the same under ctest, by hand or in a debugger. Options
// set in the environment (TSAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still win.

#if defined(__SANITIZE_THREAD__)
// What the thread checker cannot see into, with the reason for each entry.
extern "C" const char *__tsan_default_options()
{
    return "suppressions=" QV_SOURCE_DIR "/cmake/tsan.supp";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// A stack with each report of undefined behaviour.
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Leaks inside system libraries we don't build (the sound server's client).
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" QV_SOURCE_DIR "/cmake/lsan.supp";
}
#endif
