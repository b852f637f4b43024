// The windows the start-up stages make beside the main window: the Open
// tab's buttons show them, and they all hide as the main window closes.
#include "tests/app/StartupFixture.h"

#include "customization/settings/CustomizationForm.h"
#include "customization/tools/inspect/InspectFile.h"
#include "search/AdvSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/OpenCommand.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/warmup/ReadingWarmUp.h"

#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

// The fixture adds nothing to StartupFixture; it only gives these tests their own name.
class ProgramWindowsTest : public qvtest::StartupFixture
{};

TEST_F(ProgramWindowsTest, TheOpenTabsButtonsShowTheirWindowsAndClosingHidesThemAll)
{
    RunStartup(ProgramStages({}, {}), [] { return 0; });
    // This is an ASSERT because the loop below dereferences every one of these windows.
    ASSERT_TRUE(Viewer && SimpleSearch && AdvancedSearch && ByReference && Customization && InspectFileForm);
    qvtest::settle();

    // Each Open tab button is paired with the window it should show; Search is checked on its own
    // below because its target changes with the advanced setting.
    const struct {
        OpenCommand button;
        QWidget *window;
    } cases[] = {
        {OpenCommand::Search, SimpleSearch},
        {OpenCommand::ByRef, ByReference},
        {OpenCommand::Customization, Customization},
        {OpenCommand::InspectFile, InspectFileForm},
    };
    for (const auto &c : cases) {
        QPushButton *button = Viewer->OpenTabButton(c.button);
        ASSERT_NE(button, nullptr);
        // The class name in the message shows which window failed the check.
        EXPECT_FALSE(c.window->isVisible()) << c.window->metaObject()->className();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(c.window->isVisible()) << c.window->metaObject()->className();
    }
    // With the advanced window chosen, Search shows that one.
    Viewer->SetSearchAdvanced(true);
    QTest::mouseClick(Viewer->OpenTabButton(OpenCommand::Search), Qt::LeftButton);
    EXPECT_TRUE(AdvancedSearch->isVisible());

    // The main window's shutdown pump and sleep times are set to zero, so close() returns without
    // waiting on them.
    ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
    ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
    Viewer->close();
    qvtest::settle();
    // Closing the main window must hide every side window, including the advanced search window
    // checked after this loop.
    for (const auto &c : cases)
        EXPECT_FALSE(c.window->isVisible()) << c.window->metaObject()->className();
    EXPECT_FALSE(AdvancedSearch->isVisible());
}

// The started program warms its reading fonts once it has painted.
TEST_F(ProgramWindowsTest, TheProgramWarmsItsReadingFontsAfterItsFirstPaint)
{
    RunStartup(ProgramStages({}, {}), [] { return 0; });
    ASSERT_TRUE(Viewer);
    ASSERT_NE(ReadingWarmUp::of(Viewer), nullptr);
    // The check polls until the warm-up reports done or the wait times out; it only counts once
    // the program has painted.
    EXPECT_TRUE(qvtest::waitFor([] { return ReadingWarmUp::done(); }));
    ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
    ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
    Viewer->close();
    qvtest::settle();
}

} // namespace
