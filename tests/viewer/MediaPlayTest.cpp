// Media play in the main window with a fake player and fake displays: what a
// file link plays where, the Play bar and its buttons pressed as a person
// does, the play list, media errors, the volume and its storing by the
// timer, and the question before a video starts off the primary display.
#include "viewer/media/MediaPlay.h"
#include "book/file/Book.h"
#include "book/hymn/HymnData.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/Clock.h"
#include "platform/media/FakeMediaPlayer.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/MediaTestKit.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/media/VideoStartPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

using namespace qv;

namespace {

// The play window as the main window sees it.
struct FakePlayWindow : ExternalPlayWindow {
    bool isPlaying() const override { return playing; }
    void togglePlay() override
    {
        calls << QStringLiteral("toggle");
        playing = !playing;
    }
    void playFile(const QString &path, media::MediaKind kind) override
    {
        calls << QStringLiteral("play %1 %2").arg(QFileInfo(path).fileName()).arg(int(kind));
        playing = true;
    }
    void pausePlayer() override
    {
        calls << QStringLiteral("pause");
        playing = false;
    }
    void setVolumeBar(int value) override { volume = value; }
    bool isShowing() const override { return playing; }
    void closePlayer() override
    {
        calls << QStringLiteral("close");
        playing = false;
    }
    bool playing = false;
    int volume = -1;
    QStringList calls;
};

class MediaPlayTest : public qvtest::MediaWindowTest
{
protected:
    void SetUp() override
    {
        MediaWindowTest::SetUp();
        player = mainPlayer;
        media->setPlayWindow(&window);
        media->storeVideoChoice = [this](AskVideoOptions c) { stored << c; };
        Configuration->PlayDisplay = pdPlayTab;
        qvtest::showViewer(*viewer);
        put("012 Holy.mp3", 1000);
        put("012.mp4", 2000);
        put("012.webm", 3000);
        put("012.tif", 0);
    }
    template <class T>
    T *control(const char *name) const
    {
        return qvtest::control<T>(viewer.get(), name);
    }
    QPushButton *btnPlay() const { return control<QPushButton>("btnPlay"); }
    QWidget *bar() const { return control<QWidget>("ControlPlayLayout"); }
    void tick() { viewer->Timer1Timer(); }
    // Two displays side by side, the main window on the second one.
    void onSecondDisplay()
    {
        fakes.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}, DisplayRect{1920, 0, 1920, 1040}};
        fakes.displays.value.primary = 0;
        viewer->setGeometry(2100, 50, 1000, 700);
        qvtest::settle();
    }

    QPointer<FakeMediaPlayer> player;
    FakePlayWindow window;
    QList<AskVideoOptions> stored;
};

} // namespace

// Audio plays in the main window whatever the play display says; its play
// time is recorded once the duration is known, once per name and size.
TEST_F(MediaPlayTest, AudioPlaysInTheMainWindowAndIsRecordedOnce)
{
    Configuration->PlayDisplay = pdExternal;
    EXPECT_FALSE(media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic));
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(player->calls.first(), QStringLiteral("open ") + file("012 Holy.mp3"));
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(control<QLabel>("lbHymn")->text(), QStringLiteral("12"));
    EXPECT_FALSE(viewer->Layout().PlayTab->isItemVisible()); // audio needs no Play tab

    tick(); // duration not known yet
    player->finishLoading(1500);
    tick(); // below 2 s: not yet
    EXPECT_EQ(playList(), QString());
    player->finishLoading(3000);
    player->playTo(1000);
    tick();
    EXPECT_EQ(playList(), QStringLiteral("012 Holy.mp3\t1000\t3\n"));
    EXPECT_EQ(control<QLabel>("CurTime")->text(), QStringLiteral("0:01/0:03"));
    tick();

    // Pause and play again with the real button: resumed, not reloaded, and
    // the same name and size add no second line.
    click(btnPlay());
    EXPECT_EQ(player->state(), IMediaPlayer::State::Paused);
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    click(btnPlay());
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(player->calls.count(QStringLiteral("open ") + file("012 Holy.mp3")), 1);
    tick();
    EXPECT_EQ(playList(), QStringLiteral("012 Holy.mp3\t1000\t3\n"));
}

// A file that ended starts again from the beginning.
TEST_F(MediaPlayTest, AnEndedFileRewindsOnPlay)
{
    media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic);
    player->finishLoading(3000);
    player->reachEnd();
    tick();
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    click(btnPlay());
    EXPECT_TRUE(player->calls.contains(QStringLiteral("setPosition 0")));
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
}

TEST_F(MediaPlayTest, WhereVideosAndPicturesShow)
{
    const TViewer::LayoutParts parts = viewer->Layout();
    // Play tab: shown and active; a picture shows in the picture view, the
    // player is not asked to load it, and play is stopped.
    media->OpenReq(link("012.tif"), links::OpenType::otLogic);
    EXPECT_TRUE(parts.PlayTab->isItemVisible());
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), parts.PlayTab);
    auto *picture = control<media::PictureView>("PictureView");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_FALSE(player->calls.join(u'|').contains(QStringLiteral("012.tif")));
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));

    // A video on the Play tab replaces the picture.
    media->OpenReq(link("012.mp4"), links::OpenType::otLogic);
    EXPECT_FALSE(picture->isVisible());
    ASSERT_NE(player->videoSurface(), nullptr);
    EXPECT_TRUE(player->videoSurface()->isVisible());
    EXPECT_EQ(player->videoSurface()->parentWidget(), control<QWidget>("PlayLayout"));
    click(control<QPushButton>("btnClose"));
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_FALSE(parts.PlayTab->isItemVisible());
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), viewer->UtilityTab());
    EXPECT_TRUE(player->file().isEmpty());

    // Full window: the tab area gives way to the video until Close.
    Configuration->PlayDisplay = pdFullWin;
    media->OpenReq(link("012.mp4"), links::OpenType::otLogic);
    EXPECT_FALSE(parts.TabCtrlRect->isVisible());
    EXPECT_TRUE(control<QWidget>("VideoRect")->isVisible());
    EXPECT_EQ(player->videoSurface()->parentWidget(), control<QWidget>("VideoRect"));
    click(control<QPushButton>("btnClose"));
    EXPECT_TRUE(parts.TabCtrlRect->isVisible());
    EXPECT_FALSE(control<QWidget>("VideoRect")->isVisible());

    // The play window: videos (an unknown extension is a video) and pictures.
    Configuration->PlayDisplay = pdExternal;
    media->OpenReq(link("012.webm"), links::OpenType::otLogic);
    media->OpenReq(link("012.tif"), links::OpenType::otLogic);
    EXPECT_EQ(window.calls, (QStringList{"play 012.webm 2", "toggle", "play 012.tif 3"}));
}

// The panel buttons of the fixed tabs show their pictures at a size that can
// be seen and clicked; the Play tab's close button closes it.
TEST_F(MediaPlayTest, PanelButtonsShowTheirPictures)
{
    // The program makes the button pictures before the main window.
    ASSERT_EQ(Data, nullptr);
    const qvtest::ScopedPictures pictures;
    viewer->resize(viewer->width() + 20, viewer->height());
    qvtest::settle();
    const TViewer::LayoutParts parts = viewer->Layout();
    media->OpenReq(link("012.tif"), links::OpenType::otLogic);
    ASSERT_EQ(viewer->TabControlLeft()->currentItem(), parts.PlayTab);
    const struct {
        const char *name;
        TabItem *tab;
    } buttons[] = {{"PlayMenu", parts.PlayTab}, {"PlayClose", parts.PlayTab}, {"UtilityMenu", viewer->UtilityTab()}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name);
        viewer->TabControlLeft()->setCurrentItem(b.tab);
        qvtest::settle();
        auto *button = control<PanelButton>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_GE(button->width(), 12);
        EXPECT_GE(button->height(), 12);
        PanelGlyph *glyph = button->glyph();
        ASSERT_NE(glyph, nullptr) << "a bare button shows nothing";
        EXPECT_TRUE(glyph->isVisible());
        EXPECT_EQ(glyph->geometry(), button->rect());
        // Something is drawn: the picture has pixels that are not see-through.
        const QImage picture = glyph->pixmap().toImage();
        ASSERT_FALSE(picture.isNull());
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; ++y)
            for (int x = 0; x < picture.width() && !drawn; ++x)
                drawn = qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_TRUE(drawn);
    }
    viewer->TabControlLeft()->setCurrentItem(parts.PlayTab);
    qvtest::settle();
    click(control<PanelButton>("PlayClose"));
    EXPECT_FALSE(parts.PlayTab->isItemVisible());
    EXPECT_FALSE(bar()->isVisible());
}

// Stop in the main window: the player stops at 0, the bar goes to its start,
// and Play starts from the beginning.
TEST_F(MediaPlayTest, StopRewindsThePlayerAndTheBar)
{
    media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic);
    player->finishLoading(3000);
    player->playTo(1800);
    tick();
    auto *position = control<QSlider>("tbPosition");
    ASSERT_EQ(position->value(), 1800);
    click(control<QPushButton>("btnStop"));
    EXPECT_EQ(player->state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(position->value(), position->minimum());
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    click(btnPlay());
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(player->position(), 0);
}

TEST_F(MediaPlayTest, MissingFilesAndMediaErrorsAreShown)
{
    EXPECT_FALSE(media->OpenReq(QStringLiteral("http://127.0.0.1/x.mp3"), links::OpenType::otLogic));
    EXPECT_TRUE(fakes.messages.shown.isEmpty());
    media->OpenReq(link("gone.mp3"), links::OpenType::otLogic);
    ASSERT_EQ(fakes.messages.shown.size(), 1);
    EXPECT_TRUE(fakes.messages.shown.last().text.contains(QStringLiteral("gone.mp3")));
    EXPECT_TRUE(player->calls.isEmpty());

    media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic);
    player->fail(QStringLiteral("no decoder for this file"));
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    EXPECT_TRUE(btnPlay()->isEnabled());
    ASSERT_EQ(fakes.messages.shown.size(), 2);
    EXPECT_TRUE(fakes.messages.shown.last().text.contains(QStringLiteral("no decoder for this file")));
    EXPECT_TRUE(fakes.messages.shown.last().text.contains(QStringLiteral("012 Holy.mp3")));
    player->finishLoading(5000); // whatever the back-end says later, nothing is recorded
    tick();
    EXPECT_EQ(playList(), QString());
}

// Opened externally, a file link goes to the desktop (as a checked file address).
TEST_F(MediaPlayTest, ExternalOpenGoesToTheDesktop)
{
    EXPECT_TRUE(media->OpenReq(link("012.mp4"), links::OpenType::otExternal));
    ASSERT_EQ(fakes.shell.opened.size(), 1);
    EXPECT_TRUE(fakes.shell.opened.first().startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(player->calls.isEmpty());
    EXPECT_FALSE(media->OpenReq(link("gone.mp4"), links::OpenType::otExternal));
}

// Starting a file pauses whatever the play window plays; opening one pauses both.
TEST_F(MediaPlayTest, OnlyOnePlayerPlaysAtATime)
{
    window.playing = true;
    media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic);
    EXPECT_EQ(window.calls, QStringList{"toggle"});
    window.playing = true;
    click(btnPlay()); // pause
    click(btnPlay()); // play again: the play window pauses
    EXPECT_EQ(window.calls.last(), QStringLiteral("pause"));
    media->stopPlayers();
    EXPECT_EQ(player->state(), IMediaPlayer::State::Stopped);
}

// Moving the volume bar: the volume, the other window's bar, and the timer
// stores the value once 2 s after the last move (nothing when it is back
// at the stored value).
TEST_F(MediaPlayTest, VolumeFollowsTheBarAndIsStoredOnceItRests)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    setCurrentClock(&clock);
    ResetNow();
    ASSERT_NE(UserIni, nullptr);
    QSlider *bar = media->volumeBar();
    EXPECT_EQ(bar->minimum(), 25);
    EXPECT_EQ(bar->value(), 90);
    Configuration->LastVolume = 90;

    bar->setValue(64);
    EXPECT_DOUBLE_EQ(player->volume(), 0.8);
    EXPECT_EQ(window.volume, 64);
    EXPECT_EQ(Configuration->NewVolume, 64);
    EXPECT_EQ(Configuration->RecordVolume, clock.now().addSecs(2));
    clock.advanceMs(1000);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right); // 65
    EXPECT_EQ(Configuration->NewVolume, 65);
    clock.advanceMs(1900);
    tick();
    EXPECT_FALSE(UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString())
                     .contains(QStringLiteral("Volume")));
    clock.advanceMs(200);
    tick();
    EXPECT_TRUE(UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString())
                    .contains(QStringLiteral("Volume=65")));
    EXPECT_EQ(Configuration->LastVolume, 65);
    EXPECT_GT(Configuration->RecordVolume, clock.now().addDays(300)); // not again until the next move

    // Back at the stored value: nothing to write.
    UserIni->WriteString(QStringLiteral("Options"), QStringLiteral("Options"), QStringLiteral("marker"));
    bar->setValue(65);
    bar->setValue(65);
    clock.advanceMs(5000);
    tick();
    EXPECT_EQ(UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString()),
              QStringLiteral("marker"));
}

// A new video with the window on the second display: the question, then
// "Start Video" with "Remember Choice" moves the window onto the primary
// display, stores the choice and starts. A paused video resumes there
// without asking.
TEST_F(MediaPlayTest, AVideoOffThePrimaryDisplayAsksFirst)
{
    Configuration->AskVideos = avoAskMove;
    onSecondDisplay();
    media->OpenReq(link("012.mp4"), links::OpenType::otLogic);
    auto *question = control<media::VideoStartPanel>("rVideoStart");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->rbVideoStart1->isChecked());
    EXPECT_FALSE(question->cbRemember->isChecked());
    EXPECT_FALSE(question->lbLoading->isVisible());
    EXPECT_FALSE(btnPlay()->isEnabled());
    EXPECT_FALSE(player->calls.join(u'|').contains(QStringLiteral("open")));

    click(question->cbRemember);
    click(question->btVideoStart);
    EXPECT_EQ(Configuration->AskVideos, avoRemMove);
    EXPECT_EQ(stored, QList<AskVideoOptions>{avoRemMove});
    EXPECT_EQ(viewer->geometry().left(), (1920 - 1000) / 2);
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_FALSE(question->isVisible());
    EXPECT_TRUE(btnPlay()->isEnabled());

    click(btnPlay()); // pause
    viewer->setGeometry(2100, 50, 1000, 700);
    qvtest::settle();
    click(btnPlay());
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(viewer->geometry().left(), 2100);
}

// Remembered answers act without asking: "move" brings the window over,
// "stay" starts on the primary display and puts the window back.
TEST_F(MediaPlayTest, RememberedVideoChoicesActWithoutAsking)
{
    Configuration->AskVideos = avoRemMove;
    onSecondDisplay();
    media->OpenReq(link("012.mp4"), links::OpenType::otLogic);
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(viewer->geometry().left(), 460);
    EXPECT_FALSE(control<QWidget>("rVideoStart")->isVisible());

    click(control<QPushButton>("btnClose"));
    Configuration->AskVideos = avoRemStay;
    onSecondDisplay();
    media->OpenReq(link("012.mp4"), links::OpenType::otLogic);
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(viewer->geometry(), QRect(2100, 50, 1000, 700));
    EXPECT_TRUE(viewer->isVisible());
}

// Under Xvfb: the main window with the Play bar while a hymn plays.
TEST_F(MediaPlayTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QV_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set QV_SHOTS_DIR to take screenshots";
    media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic);
    player->finishLoading(185000);
    player->playTo(65000);
    tick();
    qvtest::settle();
    QDir().mkpath(dir);
    EXPECT_TRUE(viewer->grab().save(dir + QStringLiteral("/play-bar.png")));
}
