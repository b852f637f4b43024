// The play road end to end: a hymnal written by the book writer with its
// licence and video-link files, opened from the Open tab, a hymn read from
// its contents tree, and its audio, video and picture links clicked in the
// rich view. Once with the fake player, then with the real media back end on
// a generated 3-second WAV and a generated MP4 (playing into the test
// process's own null sound sink, at a sound card's pace).
#include "book/file/Book.h"
#include "book/hymn/HymnData.h"
#include "book/render/ItemTagText.h"
#include "book/writer/BookWriter.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/core/RichDocument.h"
#include "platform/media/FakeMediaPlayer.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/LeakChecksPaused.h"
#include "tests/support/lib/MediaFiles.h"
#include "tests/support/lib/PlayFollow.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/media/MediaPlay.h"
#include "viewer/media/VideoStartPanel.h"
#include "viewer/open/OpenTab.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <optional>

using namespace qv;

namespace {

const char kHymnal[] = "@name Road Hymns\n@abbrev RH\n@flags hymnal\n@tiers Hymns\n"
                       "= Holy, Holy <v=12> | abbr=12\n"
                       "| <v=12>Holy, holy, holy\n"
                       "| <Link:Listen=HYXAudio:012*>\n"
                       "| <Link:Watch=HYXVideo:012*>\n"
                       "| <Link:Picture=HYXTIF:012*>\n"
                       "= Grace <v=13> | abbr=13\n"
                       "| <v=13>Amazing grace\n";

class HymnPlayRoad : public ::testing::Test
{
protected:
    void start(bool fakePlayer)
    {
        if (fakePlayer)
            players.emplace();
        hymn::PlayTimeTable::shared().clear();
        // The panels' button pictures, made before the main window as the program does.
        if (!Data)
            pictures_.reset(Data = new TData);
        viewer = qvtest::makeViewer(fakes, 1200, 800);
        new OpenTab(viewer.get());
        media = new MediaPlay(viewer.get());
        media->pictureStopMs = 0;
        qvtest::showViewer(*viewer);
        QDir().mkpath(HomePath);
        ASSERT_TRUE(qvtest::writeFile(HomePath + QStringLiteral("/Road Hymns.quorvel"),
                                      WriteBookBytes(qvtest::compileSource(QString::fromUtf8(kHymnal)))));
        ASSERT_TRUE(qvtest::writeFile(IO::Combine(HomePath, QLatin1String(hymn::kLicenseFile)),
                                      "12,OL:Y,Author:Reginald Heber\n13,PD:Y\n"));
        ASSERT_TRUE(qvtest::writeFile(IO::Combine(HomePath, QLatin1String(hymn::kLinksFile)),
                                      "Choir: 1 -- 1\n12;Holy;vid1;125;2024-05-07 09:30;Choir\n"));
        for (const char *kind : {"audio", "video", "pictures"})
            QDir().mkpath(media_.file(QString::fromLatin1(kind)));
        ASSERT_TRUE(qvtest::writeFile(media_.file(QStringLiteral("audio/012 Holy.wav")), qvtest::silentWav(3000)));
        ASSERT_TRUE(qvtest::writeFile(media_.file(QStringLiteral("video/012 Holy.mp4")), QByteArray(4000, 'v')));
        QImage picture(80, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        ASSERT_TRUE(picture.save(media_.file(QStringLiteral("pictures/012 Holy.tif"))));
        viewer->Paths()->setPlainText(QStringLiteral("HYXAudio:%1\nHYXVideo:%2\nHYXTIF:%3")
                                          .arg(media_.file(QStringLiteral("audio")),
                                               media_.file(QStringLiteral("video")),
                                               media_.file(QStringLiteral("pictures"))));
        IO::InitMaps();
    }
    void TearDown() override
    {
        if (viewer)
            qvtest::dropViewer(viewer);
        if (pictures_)
            Data = nullptr;
        pictures_.reset();
        hymn::PlayTimeTable::shared().clear();
    }

    // Opens the hymnal from the Open tab and reads hymn 12 from its tree.
    RichView *readHymn()
    {
        auto *open = OpenTab::of(viewer.get());
        ViewerTestAccess::startup(*viewer).initcalled = true;
        open->UpdateBooks();
        for (QCheckBox *cb : open->bookBoxes())
            cb->setChecked(cb->text().contains(QStringLiteral("Road Hymns")));
        viewer->btOpen()->click();
        EXPECT_TRUE(qvtest::waitFor([&] { return viewer->Books().size() == 1; })) << "the hymnal did not load";
        if (viewer->Books().size() != 1)
            return nullptr;
        Book *book = viewer->Books().first();
        EXPECT_NE(book->mp, nullptr); // the book's own player, made with its panel
        auto *tv = qobject_cast<QTreeWidget *>(book->TreeView);
        // The hymn's three link lines, selected in its tree, read with Retrieve.
        qvtest::settle();
        for (QTreeWidgetItemIterator it(tv); *it; ++it)
            (*it)->setExpanded(true);
        qvtest::settle();
        int selected = 0;
        for (QTreeWidgetItemIterator it(tv); *it; ++it) {
            const QString text = (*it)->text(0);
            const bool link = text.startsWith(QStringLiteral("Listen:")) || text.startsWith(QStringLiteral("Watch:")) ||
                              text.startsWith(QStringLiteral("Picture:"));
            (*it)->setSelected(link);
            selected += link;
        }
        EXPECT_EQ(selected, 3);
        auto *panel = qobject_cast<TAppPanel *>(qobject_cast<TabItem *>(book->HostTab)->tagObject());
        if (!panel || !panel->btRetrieveRV)
            return nullptr;
        QTest::mouseClick(panel->btRetrieveRV, Qt::LeftButton);
        qvtest::settle();
        for (TabControl *tc : {viewer->TabControlRight(), viewer->TabControlBottom(), viewer->TabControlLeft()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
                    if (p->PanelKind == ptRichView && p->GetRichView())
                        return p->GetRichView();
        ADD_FAILURE() << "no reading tab";
        return nullptr;
    }
    // The link item whose target names file.
    static int linkTo(RichView *view, const QString &file)
    {
        const RichDocument &d = view->richDocument();
        for (int i = 0; i < d.count(); ++i)
            if (itemtag::Link(d.itemTag(i)).contains(file))
                return i;
        return -1;
    }
    QString playList() const { return qvtest::readText(IO::Combine(HomePath, QLatin1String(hymn::kPlayListFile))); }
    QPushButton *btnPlay() const { return viewer->findChild<QPushButton *>(QStringLiteral("btnPlay")); }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::optional<FakeMediaPlayers> players;
    qvtest::TempDir media_;
    std::unique_ptr<TData> pictures_;
    std::unique_ptr<TViewer> viewer;
    MediaPlay *media = nullptr;
};

} // namespace

TEST_F(HymnPlayRoad, AudioVideoAndPictureLinksOfAHymn)
{
    start(true);
    FakeMediaPlayer *player = players->made.first();
    RichView *view = readHymn();
    ASSERT_NE(view, nullptr);
    const int audio = linkTo(view, QStringLiteral("012 Holy.wav"));
    const int video = linkTo(view, QStringLiteral("012 Holy.mp4"));
    const int picture = linkTo(view, QStringLiteral("012 Holy.tif"));
    ASSERT_GE(audio, 0) << view->toPlainTextExport(QStringLiteral("\n")).toStdString();
    ASSERT_GE(video, 0);
    ASSERT_GE(picture, 0);

    ASSERT_TRUE(qvtest::clickRichItem(view, audio));
    EXPECT_EQ(player->state(), IMediaPlayer::State::Playing);
    EXPECT_EQ(player->file(), media_.file(QStringLiteral("audio/012 Holy.wav")));
    EXPECT_EQ(viewer->findChild<QLabel *>(QStringLiteral("lbHymn"))->text(), QStringLiteral("12"));
    player->finishLoading(3000);
    viewer->Timer1Timer();
    const QString line = QStringLiteral("012 Holy.wav\t%1\t3\n").arg(qvtest::silentWav(3000).size());
    EXPECT_EQ(playList(), line);

    Configuration->PlayDisplay = pdPlayTab;
    ASSERT_TRUE(qvtest::clickRichItem(view, video));
    EXPECT_EQ(player->file(), media_.file(QStringLiteral("video/012 Holy.mp4")));
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), viewer->Layout().PlayTab);

    ASSERT_TRUE(qvtest::clickRichItem(view, picture));
    auto *shown = media->control()->picture();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    EXPECT_EQ(playList(), line); // neither the video (no duration yet) nor the picture
}

namespace {

// A play followed from its start: it moved and ended at the end of the file.
void expectPlayedThrough(qvtest::PlayFollow &play, IMediaPlayer *p)
{
    ASSERT_TRUE(play.waitForEnd()) << "still playing at " << p->position();
    EXPECT_TRUE(play.playedThrough()) << "ended as it started";
    EXPECT_GE(p->position(), p->duration() - 100) << "did not reach the end";
}

} // namespace

// The main window plays a 3-second WAV to its end: the first time, again
// after another program was started (a shell open forks the process), after
// a file that cannot be played, and after Stop. Each play is followed from
// before the click that starts it, so a start and an end that come together
// are both seen.
TEST_F(HymnPlayRoad, AThreeSecondWavPlaysOnTheRealBackEnd)
{
    if (const QString why = qvtest::realMediaUnavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    start(false);
    RichView *view = readHymn();
    ASSERT_NE(view, nullptr);
    const int audio = linkTo(view, QStringLiteral("012 Holy.wav"));
    ASSERT_GE(audio, 0);
    IMediaPlayer *player = media->player();
    {
        qvtest::PlayFollow play(*player);
        ASSERT_TRUE(qvtest::clickRichItem(view, audio));
        ASSERT_TRUE(qvtest::waitFor([&] { return player->duration() > 0 || !fakes.messages.shown.isEmpty(); }));
        ASSERT_TRUE(fakes.messages.shown.isEmpty()) << fakes.messages.shown.first().text.toStdString();
        EXPECT_NEAR(double(player->duration()), 3000.0, 100.0);
        EXPECT_EQ(btnPlay()->text(), QStringLiteral("Pause"));
        viewer->Timer1Timer();
        viewer->Timer1Timer();
        EXPECT_EQ(playList(), QStringLiteral("012 Holy.wav\t%1\t%2\n")
                                  .arg(qvtest::silentWav(3000).size())
                                  .arg(player->duration() / 1000));
        expectPlayedThrough(play, player);
    }

    // Another program starts, as the shell's browser does (started: it has
    // been forked and has run its program); the hymn, clicked again, plays
    // from its start.
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("true"), {}));
    {
        qvtest::PlayFollow play(*player);
        ASSERT_TRUE(qvtest::clickRichItem(view, audio));
        ASSERT_TRUE(play.waitForPosition(300)) << "still at " << player->position();
        EXPECT_TRUE(play.started);
        EXPECT_FALSE(play.ended) << "stopped at " << player->position();
    }
    // Stop rewinds; the bar goes back to its start.
    auto *stop = viewer->findChild<QPushButton *>(QStringLiteral("btnStop"));
    QSlider *bar = viewer->Layout().tbPosition;
    QTest::mouseClick(stop, Qt::LeftButton);
    qvtest::settle();
    EXPECT_EQ(player->state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));

    // A file the back end cannot play: its name and why, once; controls reset.
    const QString noise = media_.file(QStringLiteral("audio/013 Noise.wav"));
    ASSERT_TRUE(qvtest::writeFile(noise, QByteArray(6000, '\x5a')));
    media->OpenReq(QStringLiteral("file://") + noise, links::OpenType::otInternal);
    ASSERT_TRUE(qvtest::waitFor([&] { return !fakes.messages.shown.isEmpty(); }));
    ASSERT_EQ(fakes.messages.shown.size(), 1); // and still one after the next file's whole play, below
    EXPECT_TRUE(fakes.messages.shown.first().text.startsWith(QStringLiteral("Unable to play '013 Noise.wav': ")))
        << fakes.messages.shown.first().text.toStdString();
    EXPECT_GT(fakes.messages.shown.first().text.size(), QStringLiteral("Unable to play '013 Noise.wav': ").size());
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    EXPECT_TRUE(btnPlay()->isEnabled());
    EXPECT_EQ(bar->value(), bar->minimum());

    // The good file again, then Play on the bar after a Stop: a whole play.
    {
        qvtest::PlayFollow play(*player);
        ASSERT_TRUE(qvtest::clickRichItem(view, audio));
        ASSERT_TRUE(qvtest::waitFor([&] { return play.started; }));
    }
    QTest::mouseClick(stop, Qt::LeftButton);
    qvtest::settle();
    {
        qvtest::PlayFollow play(*player);
        QTest::mouseClick(btnPlay(), Qt::LeftButton);
        expectPlayedThrough(play, player);
    }
    EXPECT_EQ(fakes.messages.shown.size(), 1);
    media->btnCloseClick();
}

// A generated MP4 (H.264 and AAC) plays in the Play tab with its picture,
// to its end, and its play time is recorded once.
TEST_F(HymnPlayRoad, AnMp4PlaysInThePlayTabWithItsPicture)
{
    if (const QString why = qvtest::realMediaUnavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    start(false);
    const QString mp4 = media_.file(QStringLiteral("video/012 Holy.mp4"));
    const QString error = qvtest::writeVideoMp4(mp4, 2500, 320, 240);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    RichView *view = readHymn();
    ASSERT_NE(view, nullptr);
    const int video = linkTo(view, QStringLiteral("012 Holy.mp4"));
    ASSERT_GE(video, 0);
    // From the first picture on, Qt's video window holds a backing store it never frees.
    [[maybe_unused]] const qvtest::LeakChecksPaused qtVideoWindow;
    qvtest::PlayFollow play(*media->player());
    ASSERT_TRUE(qvtest::clickRichItem(view, video));
    ASSERT_TRUE(qvtest::waitFor([&] { return media->player()->duration() > 0 || !fakes.messages.shown.isEmpty(); }));
    ASSERT_TRUE(fakes.messages.shown.isEmpty()) << fakes.messages.shown.first().text.toStdString();
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), viewer->Layout().PlayTab);
    auto *surface = qobject_cast<QVideoWidget *>(media->control()->surface());
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isVisible());
    EXPECT_GT(surface->width(), 100);
    // Pictures of the file's size reach the surface while it plays, and move
    // on (a busy machine may drop some).
    QSet<qint64> frames; // their times in the file
    QObject::connect(surface->videoSink(), &QVideoSink::videoFrameChanged, surface, [&frames](const QVideoFrame &f) {
        if (f.isValid() && f.size() == QSize(320, 240))
            frames.insert(f.startTime());
    });
    viewer->Timer1Timer();
    viewer->Timer1Timer();
    if (const QString shots = qEnvironmentVariable("QV_SHOTS_DIR"); !shots.isEmpty()) {
        play.waitForPosition(1000);
        viewer->Timer1Timer(); // the time text, as the running timer keeps it
        // The video draws in a window of its own: the screen shows it.
        const QPixmap shot = viewer->screen()->grabWindow(0, viewer->x(), viewer->y(), viewer->frameGeometry().width(),
                                                          viewer->frameGeometry().height());
        EXPECT_TRUE(shot.save(shots + QStringLiteral("/h2-play-mp4.png")));
    }
    expectPlayedThrough(play, media->player());
    EXPECT_GE(frames.size(), 2) << "the picture did not move";
    viewer->Timer1Timer();
    EXPECT_EQ(
        playList(),
        QStringLiteral("012 Holy.mp4\t%1\t%2\n").arg(QFileInfo(mp4).size()).arg(media->player()->duration() / 1000));
    media->btnCloseClick();
}
