/*
 * Tests the media-player interface in two ways. A typed suite runs the same checks against the
 * fake and the Qt-backed player: volume clamping, idling with no file, and how the video surface
 * is parented to, sized by and moved between host widgets. Plain tests then drive the fake through
 * open, load, play, seek, end and failure, and check that the factory hands out fakes while a
 * FakeMediaPlayers object lives. PlayerLog records each signal a player emits, so a test can
 * compare whole sequences afterwards.
 */
#include "platform/media/MediaPlayer.h"
#include "platform/media/FakeMediaPlayer.h"
#include "platform/media/QtMediaPlayer.h"
#include "tests/support/lib/MediaFiles.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using namespace qv;

namespace {

// Records what a player signals, in order.
struct PlayerLog {
    // Each lambda captures this, so the log must live as long as the player can emit the signals
    // it is connected to.
    explicit PlayerLog(IMediaPlayer &p)
    {
        QObject::connect(&p, &IMediaPlayer::stateChanged, &p, [this](IMediaPlayer::State s) { states.append(s); });
        QObject::connect(&p, &IMediaPlayer::durationChanged, &p, [this](qint64 d) { durations.append(d); });
        QObject::connect(&p, &IMediaPlayer::positionChanged, &p, [this](qint64 t) { positions.append(t); });
        QObject::connect(&p, &IMediaPlayer::errorOccurred, &p, [this](const QString &m) { errors.append(m); });
    }
    QList<IMediaPlayer::State> states;
    QList<qint64> durations, positions;
    QStringList errors;
};

// What both players promise without loading a file.
template <typename Player>
class MediaPlayerContract : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip check exists only in the Qt instantiation, since only that player needs real
        // media; skipping in SetUp keeps the test body from running.
        if constexpr (std::is_same_v<Player, QtMediaPlayer>)
            if (const QString why = qvtest::realMediaUnavailable(); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
    }
    // The player is built with the fixture, before SetUp, so a Qt player is constructed even when
    // its test is then skipped.
    Player player;
};

using PlayerKinds = ::testing::Types<FakeMediaPlayer, QtMediaPlayer>;
TYPED_TEST_SUITE(MediaPlayerContract, PlayerKinds);

} // namespace

TYPED_TEST(MediaPlayerContract, VolumeIsClampedToZeroToOne)
{
    struct Case {
        double set, expected;
    };
    // NaN must come out as 0.0, not as either bound; a failing case prints the value that was set.
    const Case cases[] = {{0.5, 0.5}, {0.0, 0.0}, {1.0, 1.0}, {-0.2, 0.0}, {1.7, 1.0}, {std::nan(""), 0.0}};
    for (const Case &c : cases) {
        this->player.setVolume(c.set);
        EXPECT_DOUBLE_EQ(this->player.volume(), c.expected) << c.set;
    }
}

TYPED_TEST(MediaPlayerContract, NothingLoadedNothingPlays)
{
    IMediaPlayer &p = this->player;
    // The log is connected before play and pause, so its empty state list shows that neither call
    // emitted stateChanged with no file open.
    PlayerLog log(p);
    p.play();
    p.pause();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(p.file(), QString());
    EXPECT_EQ(p.duration(), 0);
    EXPECT_EQ(p.position(), 0);
    EXPECT_TRUE(log.states.isEmpty());
    EXPECT_TRUE(log.errors.isEmpty());
}

TYPED_TEST(MediaPlayerContract, VideoSurfaceFillsItsHostAndMovesBetweenHosts)
{
    IMediaPlayer &p = this->player;
    // Hosts inside a shown window get their resize events at once.
    QWidget window;
    // Both hosts are children of window, whose destructor deletes them.
    QWidget &tab = *new QWidget(&window), &full = *new QWidget(&window);
    tab.resize(300, 200);
    full.resize(640, 480);
    window.show();

    // QPointer turns null when the surface is deleted, which the checks after detaching rely on.
    QPointer<QWidget> surface = p.attachVideo(&tab);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->parentWidget(), &tab);
    EXPECT_EQ(surface->geometry(), tab.rect());
    EXPECT_TRUE(surface->isVisible());
    tab.resize(350, 220);
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 350, 220));

    // The same surface moves; one the caller hid stays hidden.
    surface->hide();
    // Reattaching returns the same widget rather than a new one, and a surface the caller hid
    // stays hidden.
    EXPECT_EQ(p.attachVideo(&full), surface.data());
    EXPECT_EQ(surface->parentWidget(), &full);
    EXPECT_EQ(surface->geometry(), full.rect());
    EXPECT_TRUE(surface->isHidden());
    surface->show();
    EXPECT_EQ(p.attachVideo(&tab), surface.data());
    EXPECT_TRUE(surface->isVisible());
    // The old host's size no longer moves it.
    full.resize(100, 100);
    // The surface keeps tab's 350x220 even though full was resized.
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 350, 220));

    // Attaching to no host deletes the surface and leaves tab with no children.
    EXPECT_EQ(p.attachVideo(nullptr), nullptr);
    EXPECT_FALSE(surface);
    EXPECT_TRUE(tab.children().isEmpty());
}

TYPED_TEST(MediaPlayerContract, SurfaceGoesWithItsHostAndANewOneIsMade)
{
    IMediaPlayer &p = this->player;
    auto *host = new QWidget;
    QPointer<QWidget> first = p.attachVideo(host);
    ASSERT_TRUE(first);
    // Deleting the host takes its child surface with it, so the next attach must build a fresh
    // surface.
    delete host;
    EXPECT_FALSE(first);

    QWidget other;
    other.resize(120, 90);
    QWidget *second = p.attachVideo(&other);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parentWidget(), &other);
    EXPECT_EQ(second->geometry(), other.rect());
}

TEST(FakeMediaPlayer, PlaysAFileAsTheTestDrivesIt)
{
    FakeMediaPlayer p;
    PlayerLog log(p);
    p.open(QStringLiteral("/hymns/012.mp3"));
    EXPECT_EQ(p.file(), QStringLiteral("/hymns/012.mp3"));
    EXPECT_EQ(p.duration(), 0);

    p.play();
    // play before loading already logs Playing; finishLoading then reports a duration of 154000
    // ms, logged once.
    p.finishLoading(154000);
    p.playTo(61000);
    p.pause();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Paused);
    EXPECT_EQ(p.position(), 61000); // pause keeps the place

    // Seeks are clamped to the range 0 to duration, so 999999 becomes 154000 and -5 becomes 0,
    // while calls records the raw arguments.
    p.setPosition(999999);
    EXPECT_EQ(p.position(), 154000);
    p.setPosition(-5);
    EXPECT_EQ(p.position(), 0);

    p.play();
    // reachEnd stops at the duration; the stop after it resets the position to 0 without logging a
    // second Stopped.
    p.reachEnd();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(p.position(), p.duration());
    p.stop();
    EXPECT_EQ(p.position(), 0);

    using S = IMediaPlayer::State;
    EXPECT_EQ(log.states, (QList<S>{S::Playing, S::Paused, S::Playing, S::Stopped}));
    EXPECT_EQ(log.durations, QList<qint64>{154000});
    // Positions come from playTo, the two seeks, reachEnd and stop in turn; calls holds only
    // interface methods, not test drivers such as finishLoading or playTo.
    EXPECT_EQ(log.positions, (QList<qint64>{61000, 154000, 0, 154000, 0}));
    EXPECT_EQ(p.calls, (QStringList{QStringLiteral("open /hymns/012.mp3"), QStringLiteral("play"),
                                    QStringLiteral("pause"), QStringLiteral("setPosition 999999"),
                                    QStringLiteral("setPosition -5"), QStringLiteral("play"), QStringLiteral("stop")}));
}

TEST(FakeMediaPlayer, OpeningAnotherFileStartsItStoppedAtZero)
{
    FakeMediaPlayer p;
    p.open(QStringLiteral("/v/a.mp4"));
    p.finishLoading(5000);
    p.play();
    p.playTo(2500);

    // The log starts after the first file is playing, so it sees only what opening b emits: one
    // Stopped and a duration of 0.
    PlayerLog log(p);
    p.open(QStringLiteral("/v/b.mp4"));
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(p.position(), 0);
    EXPECT_EQ(p.duration(), 0);
    EXPECT_EQ(log.states, QList<IMediaPlayer::State>{IMediaPlayer::State::Stopped});
    EXPECT_EQ(log.durations, QList<qint64>{0});

    // An empty path unloads the player, so play leaves it Stopped.
    p.open(QString());
    EXPECT_EQ(p.file(), QString());
    p.play();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
}

TEST(FakeMediaPlayer, AFailureUnloadsTheFileAndSaysWhy)
{
    FakeMediaPlayer p;
    p.open(QStringLiteral("/v/broken.avi"));
    p.play();
    // Connected after play, the log sees only what fail emits: the message once.
    PlayerLog log(p);
    p.fail(QStringLiteral("Could not determine type of stream."));
    EXPECT_EQ(log.errors, QStringList{QStringLiteral("Could not determine type of stream.")});
    EXPECT_EQ(p.file(), QString());
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    p.play();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
}

TEST(MediaPlayerFactory, FakesReplaceTheQtPlayerForAScope)
{
    {
        // While fakes lives, the factory returns players that fakes records; made[1] reads null
        // after b is destroyed, and once the scope ends the factory gives a QtMediaPlayer again.
        FakeMediaPlayers fakes;
        std::unique_ptr<IMediaPlayer> a = makeMediaPlayer();
        std::unique_ptr<IMediaPlayer> b = makeMediaPlayer();
        ASSERT_EQ(fakes.made.size(), 2);
        EXPECT_EQ(fakes.made[0].data(), a.get());
        EXPECT_EQ(fakes.last(), b.get());
        b->open(QStringLiteral("/a.wav"));
        EXPECT_EQ(fakes.last()->calls, QStringList{QStringLiteral("open /a.wav")});
        b.reset();
        EXPECT_EQ(fakes.made[1].data(), nullptr);
    }
    std::unique_ptr<IMediaPlayer> real = makeMediaPlayer();
    EXPECT_NE(dynamic_cast<QtMediaPlayer *>(real.get()), nullptr);
}
