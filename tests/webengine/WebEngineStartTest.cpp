// Where the installed web engine cannot start (it would end the program),
// web tabs get the light viewer instead.
#include "tests/webengine/EngineTabFixture.h"

using namespace qv;

// Each case builds WebEngineStartFacts by hand and asks WebEngineStartProblem, so no engine is
// started.
TEST(WebEngineStart, ProblemsThatWouldEndTheProgram)
{
    const QString lib = QStringLiteral("/lib/QtWebEngineProcess"), app = QStringLiteral("/app/QtWebEngineProcess");
    struct Case {
        const char *name;
        bool root;
        const char *disable, *flags, *helper;
        QStringList files;
        const char *problem; // start of the reason, empty when it starts
    } const cases[] = {
        {"user, helper in the library", false, "", "", "", {lib}, ""},
        {"user, helper beside the program", false, "", "", "", {app}, ""},
        {"no helper anywhere", false, "", "", "", {}, "the web engine's helper process is missing"},
        {"named helper missing",
         false,
         "",
         "",
         "/none/QtWebEngineProcess",
         {lib},
         "the web engine's helper process is missing"},
        {"named helper there", false, "", "", "/opt/QtWebEngineProcess", {"/opt/QtWebEngineProcess"}, ""},
        {"root, sandboxed", true, "", "", "", {lib}, "the web engine does not run as root"},
        {"root, sandbox off", true, "1", "", "", {lib}, ""},
        {"root, sandbox flag 0", true, "0", "", "", {lib}, "the web engine does not run as root"},
        {"root, no-sandbox flag", true, "", "--foo --no-sandbox", "", {lib}, ""},
    };
    for (const Case &c : cases) {
        WebEngineStartFacts f;
        f.runsAsRoot = c.root;
        f.disableSandbox = c.disable;
        f.chromiumFlags = c.flags;
        f.helperPath = c.helper;
        // Every case offers the same two helper places; a case decides which of them exist only
        // through its files.
        f.helperPlaces = {lib, app};
        const QStringList files = c.files;
        // The lambda captures its own copy of the case's list, so isFile answers from that list
        // and never from the disk.
        f.isFile = [files](const QString &p) { return files.contains(p); };
        const QString problem = WebEngineStartProblem(f);
        // A nonempty expected reason is checked only as a prefix, so details may follow it. An
        // empty one requires an empty QString.
        if (*c.problem)
            EXPECT_TRUE(problem.startsWith(QLatin1String(c.problem))) << c.name << ": " << problem.toStdString();
        else
            EXPECT_EQ(problem, QString()) << c.name;
    }
    // This process: the engine's own files are installed where it looks.
    WebEngineStartFacts here = CurrentWebEngineStartFacts();
    // Forced off so the result does not depend on who runs the test; only this process's helper
    // lookup is checked.
    here.runsAsRoot = false;
    EXPECT_EQ(WebEngineStartProblem(here), QString());
}

namespace {

// Points the helper path at a file that does not exist, then starts the engine the normal way.
class EngineStartFallbackTest : public qvtest::EngineTabFixture
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << qvtest::kEngineNeedsDisplay;
        // The value and whether the variable was set are kept apart, so TearDown restores unset,
        // empty and valued states exactly.
        saved_ = qgetenv("QTWEBENGINEPROCESS_PATH");
        had_ = qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH");
        // The engine would abort the process looking for this helper.
        qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        startEngine();
    }
    void TearDown() override
    {
        // The fixture is torn down first, while the bad path is still in place, and the variable
        // is restored afterwards.
        EngineTabFixture::TearDown();
        if (had_)
            qputenv("QTWEBENGINEPROCESS_PATH", saved_);
        else
            qunsetenv("QTWEBENGINEPROCESS_PATH");
    }
    QByteArray saved_;
    bool had_ = false;
};

} // namespace

// startEngine installed the engine, yet the tab must not use it, and the page text must still
// appear.
TEST_F(EngineStartFallbackTest, AnEngineThatCannotStartLeavesTheLightViewerShowingThePage)
{
    WebBrowserHost *b = openLink(QStringLiteral("/page.html"));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->view()->isEngine());
    const QString text = textOnceItHas(b->view(), QStringLiteral("Grace"));
    EXPECT_TRUE(text.contains(QLatin1String("Grace and peace be multiplied."))) << text.toStdString();
}
