// Web tabs with the full web engine.
#include "tests/support/lib/NoServer.h"
#include "tests/webengine/EngineTabFixture.h"

#include <QDir>

using namespace qv;

namespace {

// Skips with whyNoEngine's reason (no display, or a sanitizer build) before anything of the engine
// is installed.
class EngineWebTabTest : public qvtest::EngineTabFixture
{
protected:
    void SetUp() override
    {
        if (const char *why = whyNoEngine())
            GTEST_SKIP() << why;
        startEngine();
    }
};

TEST_F(EngineWebTabTest, TheEngineShowsThePageRunsItsScriptAndOpensEachLinkInItsTab)
{
    WebBrowserHost *b = openLink(QStringLiteral("/page.html"));
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->view()->isEngine());
    // Waiting for "SCRIPT RAN" rather than the static text ties the check to what the page's
    // script produces.
    const QString text = textOnceItHas(b->view(), QStringLiteral("SCRIPT RAN"));
    EXPECT_TRUE(text.contains(QLatin1String("Grace and peace be multiplied."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("SCRIPT RAN"))) << text.toStdString();

    // A person sees it: the shot of the window with the tab.
    const QByteArray shots = qgetenv("QV_SHOTS_DIR");
    // The shot is taken only when QV_SHOTS_DIR is set. mkpath creates the whole directory chain,
    // and a failed save is not checked.
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        viewer->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/web-tab-engine.png"));
    }

    WebBrowserHost *second = openLink(QStringLiteral("/second.html"));
    ASSERT_TRUE(second);
    // The second link must get a browser of its own.
    EXPECT_NE(second, b);
    EXPECT_TRUE(textOnceItHas(second->view(), QStringLiteral("second")).contains(QLatin1String("The second page.")));
}

TEST_F(EngineWebTabTest, APageThatCannotLoadShowsTheFailure)
{
    // The open reports failure, yet a single web panel is still made, and its view reports the
    // failed load.
    EXPECT_FALSE(
        BookHostOf(*viewer).OpenURL(qvtest::noServerUrl(QStringLiteral("/none.html")), links::OpenType::otInternal));
    const QList<TAppPanel *> panels = webPanels();
    ASSERT_EQ(panels.size(), 1);
    WebView *view = panels.first()->GetBrowser()->view();
    bool finished = false, ok = true;
    QObject::connect(view, &WebView::loadFinished, view, [&](bool success) {
        finished = true;
        ok = success;
    });
    // A hang ends after 120 s with finished still false, which fails the test.
    const QDeadlineTimer guard(120000); // only against a hang
    while (!finished && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ok);
}

} // namespace
