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

class EngineTabFixture : public WebTabFixture
{
protected:
    static bool haveDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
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
