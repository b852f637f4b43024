// The play window paired with the main window's media play, with fake
// players: videos and pictures sent to it, its buttons, its volume bar in
// step with the main window's, its timer recording the play time, its
// narrow layout, and a screenshot of it playing.
#include "customization/hymn/QuorvPlay.h"

#include "book/hymn/HymnData.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/media/FakeMediaPlayer.h"
#include "tests/support/lib/FakeMainWindowPort.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/MediaTestKit.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/media/VideoStartPanel.h"
#include "viewer/port/ViewerPort.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

using namespace qv;

namespace {

class PlayWindowTest : public qvtest::MediaWindowTest
{
protected:
    void SetUp() override
    {
        MediaWindowTest::SetUp();
        port = std::make_unique<ViewerPort>(viewer.get());
        play = TBase::Make<TScriptPlay>(*port);
        ScriptPlay = play;
        windowPlayer = players.last();
        play->pairWithMain();
        Configuration->PlayDisplay = pdExternal;
        qvtest::showViewer(*viewer);
        put("012 Holy.mp3", 1000);
        put("034 Grace.mp4", 2500);
        put("034.jpg", 0);
    }
    void TearDown() override
    {
        delete play;
        MediaWindowTest::TearDown();
    }
    template <class T>
    T *control(const char *name) const
    {
        return qvtest::control<T>(play, name);
    }

    std::unique_ptr<ViewerPort> port;
    TScriptPlay *play = nullptr;
    QPointer<FakeMediaPlayer> windowPlayer;
};

} // namespace

// A video link goes to the play window, which shows with the file's name as
// caption and plays; its timer records the play time once; its Stop keeps
// the position, Close hides it and a paused file stays loaded.
TEST_F(PlayWindowTest, VideosPlayInThePlayWindowAndAreRecordedOnce)
{
    media->OpenReq(link("034 Grace.mp4"), links::OpenType::otLogic);
    EXPECT_TRUE(play->isVisible());
    EXPECT_EQ(play->windowTitle(), QStringLiteral("034 Grace"));
    EXPECT_EQ(windowPlayer->state(), IMediaPlayer::State::Playing);
    EXPECT_TRUE(mainPlayer->calls.isEmpty());
    EXPECT_EQ(control<QLabel>("lbHymn")->text(), QStringLiteral("34"));
    EXPECT_EQ(control<QPushButton>("btnPlay")->text(), QStringLiteral("Pause"));
    ASSERT_NE(windowPlayer->videoSurface(), nullptr);
    EXPECT_EQ(windowPlayer->videoSurface()->parentWidget(), control<QWidget>("Panel1"));

    windowPlayer->finishLoading(12 * 60 * 1000 + 5000);
    windowPlayer->playTo(65 * 1000);
    play->Timer1Timer();
    play->Timer1Timer();
    EXPECT_EQ(control<QLabel>("CurTime")->text(), QStringLiteral("1:05/12:05"));
    EXPECT_EQ(playList(), QStringLiteral("034 Grace.mp4\t2500\t725\n"));

    click(control<QPushButton>("btnStop"));
    EXPECT_EQ(windowPlayer->state(), IMediaPlayer::State::Paused);
    EXPECT_EQ(windowPlayer->position(), 65 * 1000);
    click(control<QPushButton>("btnClose"));
    EXPECT_FALSE(play->isVisible());
    EXPECT_EQ(windowPlayer->file(), file("034 Grace.mp4")); // paused: stays loaded

    // Played again: resumed, and the same name and size add nothing.
    media->OpenReq(link("034 Grace.mp4"), links::OpenType::otLogic);
    play->Timer1Timer();
    EXPECT_EQ(windowPlayer->calls.count(QStringLiteral("open ") + file("034 Grace.mp4")), 1);
    EXPECT_EQ(playList(), QStringLiteral("034 Grace.mp4\t2500\t725\n"));

    // Closing while it plays unloads the file.
    click(control<QPushButton>("btnClose"));
    EXPECT_TRUE(windowPlayer->file().isEmpty());
}

// Audio still plays in the main window; starting it pauses the play window,
// and the play window's timer never records the main window's file.
TEST_F(PlayWindowTest, EachWindowRecordsOnlyTheFileItStarted)
{
    media->OpenReq(link("034 Grace.mp4"), links::OpenType::otLogic);
    windowPlayer->finishLoading(1000); // not known enough to record yet
    play->Timer1Timer();
    media->OpenReq(link("012 Holy.mp3"), links::OpenType::otLogic);
    EXPECT_NE(windowPlayer->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(mainPlayer->state(), IMediaPlayer::State::Playing);
    windowPlayer->finishLoading(30000); // the paused video's duration arrives
    play->Timer1Timer();
    EXPECT_EQ(playList(), QString());
    mainPlayer->finishLoading(4000);
    viewer->Timer1Timer();
    EXPECT_EQ(playList(), QStringLiteral("012 Holy.mp3\t1000\t4\n"));
}

TEST_F(PlayWindowTest, PicturesShowInThePlayWindow)
{
    media->OpenReq(link("034.jpg"), links::OpenType::otLogic);
    EXPECT_TRUE(play->isVisible());
    auto *picture = control<media::PictureView>("PictureView");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_FALSE(windowPlayer->calls.join(u'|').contains(QStringLiteral("034.jpg")));
}

// The volume bars of both windows move together; the play window's at 81
// gives 0.9 and 81 on the main window's bar.
TEST_F(PlayWindowTest, VolumeBarsMoveTogether)
{
    media->OpenReq(link("034 Grace.mp4"), links::OpenType::otLogic);
    auto *bar = control<QSlider>("tbVolume");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 25);
    bar->setValue(81);
    EXPECT_DOUBLE_EQ(windowPlayer->volume(), 0.9);
    EXPECT_EQ(Configuration->NewVolume, 81);
    EXPECT_EQ(media->volumeBar()->value(), 81);
    media->volumeBar()->setValue(64);
    EXPECT_EQ(bar->value(), 64);
    EXPECT_DOUBLE_EQ(windowPlayer->volume(), 0.8);
    EXPECT_EQ(Configuration->NewVolume, 64);
}

// Narrowed until little room is left, the volume label and bar give way and
// the position bar starts 3 after the time.
TEST_F(PlayWindowTest, ANarrowWindowHidesTheVolume)
{
    play->show();
    play->resize(629, 480);
    qvtest::settle();
    EXPECT_TRUE(control<QSlider>("tbVolume")->isVisible());
    play->resize(420, 300);
    qvtest::settle();
    auto *time = control<QLabel>("CurTime");
    auto *position = control<QSlider>("tbPosition");
    EXPECT_FALSE(control<QSlider>("tbVolume")->isVisible());
    EXPECT_FALSE(control<QLabel>("lbVol")->isVisible());
    EXPECT_EQ(time->x(), control<QLabel>("lbVol")->x());
    EXPECT_EQ(position->x(), time->x() + time->width() + 3);
    EXPECT_EQ(position->x() + position->width(), play->width() - 8);
}

// A play window 700 wide on the second display, a 600-wide primary: "Start
// Video" with the second choice and "Remember Choice" stores avoRemStay and
// starts, then puts the window back where it was.
TEST_F(PlayWindowTest, StartVideoFromTheQuestion)
{
    QList<AskVideoOptions> stored;
    media->storeVideoChoice = [&](AskVideoOptions c) { stored << c; };
    fakes.displays.value.displays = {DisplayRect{0, 0, 600, 500}, DisplayRect{600, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;
    Configuration->AskVideos = avoAskStay;
    play->show();
    play->setGeometry(900, 100, 700, 400);
    qvtest::settle();
    media->OpenReq(link("034 Grace.mp4"), links::OpenType::otLogic);
    auto *question = control<media::VideoStartPanel>("rVideoStart");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->rbVideoStart2->isChecked());
    EXPECT_FALSE(control<QPushButton>("btnPlay")->isEnabled());
    click(question->cbRemember);
    click(question->btVideoStart);
    EXPECT_EQ(stored, QList<AskVideoOptions>{avoRemStay});
    EXPECT_EQ(windowPlayer->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(play->geometry(), QRect(900, 100, 700, 400));
    EXPECT_TRUE(play->isVisible());
}

// A play window that goes is forgotten by the main window: the next video
// plays there, and nothing reaches the window that went.
TEST_F(PlayWindowTest, AWindowThatGoesIsForgotten)
{
    delete play;
    play = nullptr;
    EXPECT_EQ(media->playWindow(), nullptr);
    media->OpenReq(link("034 Grace.mp4"), links::OpenType::otLogic);
    EXPECT_EQ(mainPlayer->file(), file("034 Grace.mp4"));
    media->volumeBar()->setValue(70);
}

// The play window with a fake main window: a file it starts stops the main
// window's player, its volume bar's moves reach the main window's, and it
// is unpaired when it goes.
TEST(PlayWindowAlone, WhatItAsksOfTheMainWindow)
{
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    fakes.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}};
    fakes.displays.value.primary = 0;
    FakeMediaPlayers players;
    qvtest::MediaFolder media;
    ASSERT_TRUE(qvtest::writeFile(media.file("034 Grace.mp4"), QByteArray(2500, 'm')));
    qvtest::FakeMainWindowPort port;
    std::unique_ptr<TScriptPlay> play(TBase::Make<TScriptPlay>(port));
    play->pairWithMain();
    EXPECT_EQ(port.playWindow, play.get());

    play->playFile(media.file("034 Grace.mp4"), media::MediaKind::Video);
    EXPECT_EQ(players.last()->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(port.mainPlayerStops, 1);
    play->setVolumeBar(60);
    EXPECT_EQ(port.mainVolumes, QList<int>{60});

    play.reset();
    EXPECT_EQ(port.playWindow, nullptr);
}

// Under Xvfb: the play window showing a picture with its control bar.
TEST_F(PlayWindowTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QV_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set QV_SHOTS_DIR to take screenshots";
    QImage picture(560, 380, QImage::Format_RGB32);
    picture.fill(QColor(40, 70, 120));
    ASSERT_TRUE(picture.save(file("045 Morning.jpg")));
    media->OpenReq(link("045 Morning.jpg"), links::OpenType::otLogic);
    play->resize(629, 480);
    qvtest::settle();
    QDir().mkpath(dir);
    EXPECT_TRUE(play->grab().save(dir + QStringLiteral("/play-window.png")));
}
