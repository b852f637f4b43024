// Stored options and the players: when "Video Display" no longer sends video
// to where a player shows it (the Play tab, the full window, the play
// window), storing the options closes that player. Driven through the
// customization window's combo box and Save, with fake players.
#include "tests/customization/ProgramFixture.h"

#include "platform/media/FakeMediaPlayer.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/media/MediaPlay.h"
#include "viewer/media/VideoStartPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::Program;

namespace {

struct ShownPlayWindow : ExternalPlayWindow {
    bool isPlaying() const override { return playing; }
    void togglePlay() override { playing = !playing; }
    void playFile(const QString &, media::MediaKind) override { playing = shown = true; }
    void pausePlayer() override { playing = false; }
    void setVolumeBar(int) override {}
    bool isShowing() const override { return shown; }
    void closePlayer() override
    {
        ++closed;
        playing = shown = false;
    }
    bool playing = false, shown = false;
    int closed = 0;
};

class VideoDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.start();
        media = new MediaPlay(program.viewer);
        media->setPlayWindow(&window);
        ASSERT_TRUE(qvtest::writeFile(video(), QByteArray(2000, 'v')));
        IO::InitMaps();
    }
    void TearDown() override
    {
        media->setPlayWindow(nullptr);
        program.quit();
    }
    QString video() const { return dir.file(QStringLiteral("012 Holy.mp4")); }
    void play() { media->OpenReq(QStringLiteral("file://") + video(), links::OpenType::otLogic); }
    // Chooses the entry with real keys and saves.
    void storeVideoDisplay(const char *entry)
    {
        Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
        ASSERT_TRUE(program.custom->isVisible());
        Program::chooseByKeys(program.custom->cbVideoPlay, QString::fromLatin1(entry));
        ASSERT_EQ(program.custom->cbVideoPlay->currentText(), QString::fromLatin1(entry));
        Program::click(program.custom->btSave);
        QApplication::processEvents();
    }
    IMediaPlayer *player() const { return media->player(); }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    FakeMediaPlayers players;
    Program program{fakes};
    qvtest::TempDir dir;
    MediaPlay *media = nullptr;
    ShownPlayWindow window;
};

} // namespace

TEST_F(VideoDisplayTest, StoringAnotherVideoDisplayClosesThePlayerShowingVideo)
{
    const TViewer::LayoutParts parts = program.viewer->Layout();
    storeVideoDisplay("Play Controls Tab");
    play();
    ASSERT_TRUE(parts.PlayTab->isItemVisible());
    ASSERT_EQ(player()->file(), video());

    // Stored again unchanged: the video keeps playing.
    storeVideoDisplay("Play Controls Tab");
    EXPECT_TRUE(parts.PlayTab->isItemVisible());
    EXPECT_EQ(player()->state(), IMediaPlayer::State::Playing);

    // Full window from now on: the Play tab's player closes.
    storeVideoDisplay("Full Window");
    EXPECT_FALSE(parts.PlayTab->isItemVisible());
    EXPECT_TRUE(player()->file().isEmpty());
    EXPECT_FALSE(program.viewer->findChild<QWidget *>(QStringLiteral("ControlPlayLayout"))->isVisible());

    play();
    auto *videoRect = program.viewer->findChild<QWidget *>(QStringLiteral("VideoRect"));
    ASSERT_TRUE(videoRect->isVisible());
    storeVideoDisplay("External Window");
    EXPECT_FALSE(videoRect->isVisible());
    EXPECT_TRUE(parts.TabCtrlRect->isVisible());
    EXPECT_TRUE(player()->file().isEmpty());

    // The play window closes when video goes back to the main window.
    play();
    ASSERT_TRUE(window.isShowing());
    storeVideoDisplay("External Window");
    EXPECT_EQ(window.closed, 0);
    storeVideoDisplay("Play Controls Tab");
    EXPECT_EQ(window.closed, 1);
    EXPECT_FALSE(window.isShowing());
}

// "Remember Choice" stores the start choice at once; a write that fails is
// told as Save tells it, and the choice goes with the next options stored.
TEST_F(VideoDisplayTest, ARememberedStartChoiceThatCannotBeStoredIsReported)
{
    // As the program's stages wire the main window's player to the settings.
    media->storeVideoChoice = [custom = program.custom](AskVideoOptions choice) {
        custom->StoreVideoChoice(int(choice));
    };
    Configuration->AskVideos = avoAskMove;
    // The main window on the second of two displays: a new video asks first.
    fakes.displays.value.displays = {DisplayRect{0, 0, 1600, 1000}, DisplayRect{1600, 0, 1600, 1000}};
    program.viewer->setGeometry(1800, 50, 1000, 700);
    QApplication::processEvents();
    // The per-user folder is gone and a file stands in its place: nothing can be written there.
    const QString userFolder = UserPath;
    ASSERT_TRUE(QDir(userFolder).removeRecursively());
    QFile blocker(userFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    play();
    auto *question = program.viewer->findChild<media::VideoStartPanel *>(QStringLiteral("rVideoStart"));
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->isVisible());
    Program::clickCheck(question->cbRemember);
    Program::click(question->btVideoStart);
    ASSERT_TRUE(DisplayMemo->isVisible());
    EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().startsWith(QStringLiteral("The settings were not saved.\nError: ")))
        << DisplayMemo->Memo1->toPlainText().toStdString();
    // The choice holds for this run and shows in the customization window.
    EXPECT_EQ(Configuration->AskVideos, avoRemMove);
    EXPECT_EQ(program.custom->cbVideoOpt->currentText(), QStringLiteral("Move to primary, start"));

    // Once the folder is back, the next Save stores it.
    QFile::remove(userFolder);
    ASSERT_TRUE(QDir().mkpath(userFolder));
    DisplayMemo->hide();
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    Program::click(program.custom->btSave);
    const auto options = Program::storedRecord(false, QStringLiteral("Options"));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->attr.value(QStringLiteral("VideoOpt")), QStringLiteral("Move to primary, start"));
    EXPECT_FALSE(DisplayMemo->isVisible());
}
