// The search and reference windows as start-up makes them: each run's
// windows reach that run's main window through the port app/ hands them.
#include "tests/app/StartedProgram.h"
#include "tests/app/StartupFixture.h"

#include "platform/ui/RichView.h"
#include "search/AdvSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/port/MainWindowPort.h"

#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

class SearchDoorTest : public qvtest::StartupFixture
{};

TEST_F(SearchDoorTest, EachStartUpsWindowsReachItsOwnMainWindow)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_TRUE(Viewer && SimpleSearch && AdvancedSearch && ByReference);
        EXPECT_TRUE(SimpleSearch->port().exists());
        EXPECT_NE(Viewer->peer<SearchWindows>(), nullptr);
        // The reference input was given this main window's style and handlers.
        StyledWindows *styled = Viewer->peer<StyledWindows>();
        ASSERT_NE(styled, nullptr);
        EXPECT_TRUE(styled->styledViews().contains(ByReference->Memo1));
        // The switch button tells this main window which window its Search shows.
        ASSERT_FALSE(Viewer->SearchAdvanced());
        QTest::mouseClick(SimpleSearch->btOther, Qt::LeftButton);
        qvtest::settle();
        EXPECT_TRUE(Viewer->SearchAdvanced());
        QTest::mouseClick(AdvancedSearch->btOther, Qt::LeftButton);
        qvtest::settle();
        EXPECT_FALSE(Viewer->SearchAdvanced());

        qvtest::endStartedProgram();
    }
}

} // namespace
