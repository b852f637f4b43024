// The play road end to end: a hymnal written by the book writer with its
// licence and video-link files, opened from the Open tab, a hymn read from
// its contents tree, and its audio, video and picture links clicked in the
// rich view. Once with the fake player, once with the real media back-end on
// a generated 3-second WAV (headless: the back-end plays into a silent sink).
#include "book/file/Book.h"
#include "book/hymn/HymnData.h"
#include "book/render/ItemTagText.h"
#include "book/writer/BookWriter.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/media/FakeMediaPlayer.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/MediaFiles.h"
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
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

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
    auto *shown = viewer->findChild<media::PictureView *>(QStringLiteral("PictureView"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Play"));
    EXPECT_EQ(playList(), line); // neither the video (no duration yet) nor the picture
}

TEST_F(HymnPlayRoad, AThreeSecondWavPlaysOnTheRealBackEnd)
{
    if (const char *why = qvtest::realMediaSkippedHere())
        GTEST_SKIP() << why;
    if (!QMediaPlayer().isAvailable())
        GTEST_SKIP() << "Qt Multimedia has no media back-end on this machine (the GStreamer plugin of "
                        "libqt6multimedia6 and GStreamer's base plugins are needed)";
    start(false);
    RichView *view = readHymn();
    ASSERT_NE(view, nullptr);
    const int audio = linkTo(view, QStringLiteral("012 Holy.wav"));
    ASSERT_GE(audio, 0);
    ASSERT_TRUE(qvtest::clickRichItem(view, audio));
    ASSERT_TRUE(qvtest::waitFor([&] { return media->player()->duration() > 0 || !fakes.messages.shown.isEmpty(); },
                                20000));
    ASSERT_TRUE(fakes.messages.shown.isEmpty()) << fakes.messages.shown.first().text.toStdString();
    EXPECT_NEAR(double(media->player()->duration()), 3000.0, 100.0);
    EXPECT_EQ(btnPlay()->text(), QStringLiteral("Pause"));
    viewer->Timer1Timer();
    viewer->Timer1Timer();
    EXPECT_EQ(playList(), QStringLiteral("012 Holy.wav\t%1\t%2\n")
                              .arg(qvtest::silentWav(3000).size())
                              .arg(media->player()->duration() / 1000));
    media->btnCloseClick();
}
