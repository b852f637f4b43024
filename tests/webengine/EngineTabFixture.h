#pragma once
// Web tabs with the full web engine. The engine needs a real display: these
// tests run on a virtual one (QT_QPA_PLATFORM=xcb under xvfb-run) and skip
// elsewhere.
#include "platform/webengine/WebEngineView.h"
#include "tests/viewer/WebTabCases.h"

#include <QGuiApplication>

#include <unistd.h>

namespace qvtest {

inline constexpr const char *kEngineNeedsDisplay =
    "the web engine needs a display: run under xvfb-run with QT_QPA_PLATFORM=xcb";

// Chromium is not built with the sanitizers: under the thread checker its own
// threads fill the log with hand-offs it cannot see, and under the address
// checker its own allocations trip it (new/delete size mismatches inside it).
inline const char *engineSkippedHere()
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return "the web engine is not built with the sanitizers";
#else
    return nullptr;
#endif
}

class EngineTabFixture : public WebTabFixture
{
protected:
    static bool haveDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    // Why the engine cannot run in this process, or null when it can.
    static const char *whyNoEngine() { return haveDisplay() ? engineSkippedHere() : kEngineNeedsDisplay; }
    // The engine as the web tabs' browser, then the main window.
    void startEngine()
    {
        // Chromium refuses its sandbox to root.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qv::InstallWebEngine();
        start(true);
    }
    void TearDown() override
    {
        if (viewer)
            WebTabFixture::TearDown();
        qv::setWebEngineFactory(nullptr);
    }
};

} // namespace qvtest
