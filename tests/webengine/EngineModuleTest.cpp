// The engine is a module of its own: a web tab that does not ask for it
// leaves it unmapped, and a run that did not choose it at start keeps the
// light viewer instead of starting it without its shared contexts.
#include "tests/webengine/EngineTabFixture.h"

#include <QCoreApplication>

using namespace qv;

namespace {

// As the program does when its settings choose the engine: asked for before
// the application object exists.
const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

class EngineModuleTest : public qvtest::EngineTabFixture
{
protected:
    void SetUp() override
    {
        if (const char *why = whyNoEngine())
            GTEST_SKIP() << why;
        // Each test runs in a process of its own under ctest; run together,
        // an earlier test may have loaded the engine already.
        if (WebEngineLoaded())
            GTEST_SKIP() << "the engine was loaded by an earlier test of this process";
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        InstallWebEngine();
    }
};

} // namespace

TEST_F(EngineModuleTest, ALightWebTabLeavesTheEngineUnmapped)
{
    (void)kSharedContexts;
    start(false);
    WebBrowserHost *b = openLink(QStringLiteral("/page.html"));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->view()->isEngine());
    EXPECT_TRUE(textOnceItHas(b->view(), QStringLiteral("Grace")).contains(QLatin1String("Grace and peace")));
    EXPECT_FALSE(WebEngineLoaded());
}

TEST_F(EngineModuleTest, TheFirstEngineTabLoadsTheEngine)
{
    start(true);
    EXPECT_FALSE(WebEngineLoaded());
    WebBrowserHost *b = openLink(QStringLiteral("/page.html"));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->view()->isEngine());
    EXPECT_TRUE(WebEngineLoaded());
    EXPECT_TRUE(textOnceItHas(b->view(), QStringLiteral("Grace")).contains(QLatin1String("Grace and peace")));
}

TEST_F(EngineModuleTest, EngineChosenDuringARunWaitsForTheNextStart)
{
    // A run that started without the shared contexts: the engine would end
    // the program, so the page shows in the light viewer.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    start(true);
    WebBrowserHost *b = openLink(QStringLiteral("/page.html"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->view()->isEngine());
    EXPECT_FALSE(WebEngineLoaded());
    EXPECT_TRUE(textOnceItHas(b->view(), QStringLiteral("Grace")).contains(QLatin1String("Grace and peace")));
}
