// The tool and play windows as the start-up stages make them: each reaches
// the main window the stages made, through its port.
#include "tests/app/StartupFixture.h"

#include "customization/hymn/QuorvPlay.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/VideoDownload.h"
#include "customization/tools/codec/CodecDownloadForm.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/media/MediaPlay.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qv;

namespace {

class ToolWindowsWiringTest : public qvtest::StartupFixture
{};

TEST_F(ToolWindowsWiringTest, EachWindowReachesTheMainWindowOfItsStart)
{
    RunStartup(ProgramStages({}, {}), [] { return 0; });
    ASSERT_TRUE(Viewer && VideoDL && DirectoryPicker && CodecDownload && ScriptPlay);
    qvtest::settle();

    // The video window's "+" opens the picker the main window holds.
    VideoDL->show();
    QTest::mouseClick(VideoDL->btVideo, Qt::LeftButton);
    EXPECT_TRUE(DirectoryPicker->isVisible());
    EXPECT_EQ(DirectoryPicker->TagObject.data(), VideoDL->edParent);
    DirectoryPicker->closePicker();

    // The codec window's page goes to the desktop's browser.
    CodecDownload->show();
    QTest::mouseClick(CodecDownload->Button1, Qt::LeftButton);
    EXPECT_EQ(fakes.shell.opened.size(), 1);

    // The play window is paired with the main window's player.
    MediaPlay *media = MediaPlay::of(Viewer);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->playWindow(), ScriptPlay);
}

} // namespace
