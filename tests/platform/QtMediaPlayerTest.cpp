// The Qt Multimedia player on real files the tests write, playing into the
// test process's own null sound sink.
#include "platform/media/QtMediaPlayer.h"

#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/MediaFiles.h"
#include "tests/support/lib/PlayFollow.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/TempDir.h"

#include <QDir>
#include <QMediaPlayer>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

using namespace qv;
using qvtest::PlayFollow;
using qvtest::pumpUntil;
using qvtest::silentWav;

namespace {

class QtMediaPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (const QString why = qvtest::realMediaUnavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("one.wav")), silentWav(1000)));
    }

    // Waits for the duration to be known or a failure to be reported.
    void waitForLoad(QtMediaPlayer &p)
    {
        bool failed = false;
        const auto c = QObject::connect(&p, &IMediaPlayer::errorOccurred, &p, [&failed] { failed = true; });
        EXPECT_TRUE(pumpUntil([&] { return failed || p.duration() > 0; }));
        QObject::disconnect(c);
        EXPECT_FALSE(failed) << "the file did not load";
    }
    // Plays the loaded file's last tenth to its end: whatever the back end
    // still had to report of an earlier file has come by then.
    void playLastTenthToTheEnd(QtMediaPlayer &p)
    {
        p.setPosition(p.duration() * 9 / 10);
        p.play();
        EXPECT_EQ(p.state(), IMediaPlayer::State::Playing);
        EXPECT_TRUE(pumpUntil([&] { return p.state() == IMediaPlayer::State::Stopped; }));
    }

    qvtest::TempDir dir;
};

} // namespace

TEST_F(QtMediaPlayerTest, OpenedFileTellsItsDurationWithoutPlaying)
{
    QtMediaPlayer p;
    qint64 signalled = 0;
    QObject::connect(&p, &IMediaPlayer::durationChanged, &p, [&signalled](qint64 d) { signalled = d; });
    p.open(dir.file(QStringLiteral("one.wav")));
    waitForLoad(p);
    EXPECT_NEAR(double(p.duration()), 1000.0, 50.0);
    EXPECT_EQ(signalled, p.duration());
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(p.file(), dir.file(QStringLiteral("one.wav")));

    p.setPosition(5000);
    EXPECT_LE(p.position(), p.duration());
}

TEST_F(QtMediaPlayerTest, BadFilesReportOneErrorAndUnload)
{
    const QString dirPath = dir.file(QStringLiteral("folder.wav"));
    ASSERT_TRUE(QDir().mkpath(dirPath));
    QByteArray noise;
    for (int i = 0; i < 5000; ++i)
        noise.append(char(i * 151 % 251));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("noise.wav")), noise));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("cut.wav")), silentWav(1000).left(30)));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("empty.mp3")), QByteArray()));

    const QString cases[] = {dir.file(QStringLiteral("missing.wav")), dirPath, dir.file(QStringLiteral("noise.wav")),
                             dir.file(QStringLiteral("cut.wav")), dir.file(QStringLiteral("empty.mp3"))};
    QtMediaPlayer p;
    // Each report with the file open when it came.
    QString current;
    QList<std::pair<QString, QString>> errors;
    QObject::connect(&p, &IMediaPlayer::errorOccurred, &p, [&](const QString &m) { errors.append({current, m}); });
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        const qsizetype before = errors.size();
        current = path;
        p.open(path);
        p.play();
        EXPECT_EQ(errors.size(), before) << "reported from inside the call";
        ASSERT_TRUE(pumpUntil([&] { return errors.size() > before; }));
        EXPECT_FALSE(errors.last().second.isEmpty());
        EXPECT_EQ(p.file(), QString());
        EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    }

    // A good file loads after the bad ones and plays to its end.
    current = dir.file(QStringLiteral("one.wav"));
    p.open(current);
    waitForLoad(p);
    EXPECT_NEAR(double(p.duration()), 1000.0, 50.0);
    playLastTenthToTheEnd(p);
    // Back-ends report one fault several times; the player passed on one a file.
    QStringList reported;
    for (const auto &e : std::as_const(errors))
        reported << e.first;
    EXPECT_EQ(reported, QStringList(std::begin(cases), std::end(cases)));
    EXPECT_EQ(p.file(), current);
}

// The play bar follows what the player reports: after a file that fails to
// open, the last length and place it heard are 0, not the previous file's,
// whether the place was taken on the bar or is the end the file played to.
TEST_F(QtMediaPlayerTest, AFileThatFailsToOpenReportsLengthAndPlaceZero)
{
    for (const bool playedToTheEnd : {false, true}) {
        SCOPED_TRACE(playedToTheEnd ? "played to the end" : "a place taken");
        QtMediaPlayer p;
        qint64 length = -1, place = -1;
        QObject::connect(&p, &IMediaPlayer::durationChanged, &p, [&length](qint64 ms) { length = ms; });
        QObject::connect(&p, &IMediaPlayer::positionChanged, &p, [&place](qint64 ms) { place = ms; });
        bool failed = false;
        QObject::connect(&p, &IMediaPlayer::errorOccurred, &p, [&failed] { failed = true; });
        p.open(dir.file(QStringLiteral("one.wav")));
        waitForLoad(p);
        if (playedToTheEnd) {
            playLastTenthToTheEnd(p);
        } else {
            p.setPosition(600);
            ASSERT_TRUE(pumpUntil([&] { return place == 600; })) << "the place taken was not reported: " << place;
        }
        ASSERT_GT(length, 0);
        ASSERT_GT(place, 0);

        p.open(dir.file(QStringLiteral("missing.wav")));
        ASSERT_TRUE(pumpUntil([&] { return failed; }));
        EXPECT_EQ(length, 0);
        EXPECT_EQ(place, 0);
        EXPECT_EQ(p.duration(), 0);
        EXPECT_EQ(p.position(), 0);
    }
}

// A good file opened straight after one that fails stays loaded: the
// earlier file's failure, still queued, is dropped.
TEST_F(QtMediaPlayerTest, AGoodFileRightAfterABadOneStaysLoaded)
{
    QByteArray noise;
    for (int i = 0; i < 5000; ++i)
        noise.append(char(i * 151 % 251));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("noise.wav")), noise));
    const QString bad[] = {dir.file(QStringLiteral("missing.wav")), dir.file(QStringLiteral("noise.wav")), dir.path()};
    QtMediaPlayer p;
    QStringList errors;
    QObject::connect(&p, &IMediaPlayer::errorOccurred, &p, [&errors](const QString &m) { errors.append(m); });
    for (const QString &path : bad) {
        SCOPED_TRACE(path.toStdString());
        p.open(path);
        p.open(dir.file(QStringLiteral("one.wav")));
        waitForLoad(p);
        playLastTenthToTheEnd(p);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        EXPECT_EQ(p.file(), dir.file(QStringLiteral("one.wav")));
        EXPECT_NEAR(double(p.duration()), 1000.0, 50.0);
        errors.clear();
    }
}

TEST_F(QtMediaPlayerTest, PlaysToTheEndAndStopsThere)
{
    QtMediaPlayer p;
    p.setVolume(0.25);
    // The host goes while the file plays; the player carries on without video.
    auto *host = new QWidget;
    QPointer<QWidget> surface = p.attachVideo(host);

    QList<IMediaPlayer::State> states;
    QObject::connect(&p, &IMediaPlayer::stateChanged, &p, [&states](IMediaPlayer::State s) { states.append(s); });
    p.open(dir.file(QStringLiteral("one.wav")));
    waitForLoad(p);
    p.play();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Playing);
    delete host;
    EXPECT_FALSE(surface);
    ASSERT_TRUE(pumpUntil([&] { return p.state() == IMediaPlayer::State::Stopped; }));
    EXPECT_EQ(states.first(), IMediaPlayer::State::Playing);
    EXPECT_EQ(states.last(), IMediaPlayer::State::Stopped);
    // The position stays at the end, so the caller knows to rewind.
    EXPECT_GE(p.position(), p.duration() - 50);
    EXPECT_DOUBLE_EQ(p.volume(), 0.25);

    p.play();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Playing);
    p.stop();
    EXPECT_EQ(p.state(), IMediaPlayer::State::Stopped);
    EXPECT_EQ(p.position(), 0);
}

// Qt's FFmpeg back end started again on a file it has played to its end or
// stopped may end at once or part way, its decoding threads racing the
// rewind (one start in four beside eight busy processes). Each such start
// loads the file afresh, so the race never comes, and each plays through.
TEST_F(QtMediaPlayerTest, PlaysThroughAgainAfterItsEndAndAfterAStop)
{
    QtMediaPlayer p;
    p.open(dir.file(QStringLiteral("one.wav")));
    waitForLoad(p);
    // A reload is a fresh engine: the one let go is no longer the player's.
    QMediaPlayer *engine = p.findChild<QMediaPlayer *>();
    ASSERT_NE(engine, nullptr);
    int reloads = 0;
    auto loadsNow = [&] {
        if (QMediaPlayer *now = p.findChild<QMediaPlayer *>(); now != engine) {
            engine = now;
            ++reloads;
        }
        return reloads;
    };
    auto expectThrough = [&p](PlayFollow &play) {
        ASSERT_TRUE(play.waitForEnd());
        EXPECT_TRUE(play.playedThrough()) << "ended as it started";
        EXPECT_GE(p.position(), p.duration() - 50);
    };

    PlayFollow first(p);
    p.play();
    expectThrough(first);
    EXPECT_EQ(loadsNow(), 0) << "a file just loaded plays as it is";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PlayFollow afterEnd(p);
        p.play();
        EXPECT_EQ(loadsNow(), 3 * round + 1);
        expectThrough(afterEnd);

        PlayFollow part(p);
        p.play();
        EXPECT_EQ(loadsNow(), 3 * round + 2);
        ASSERT_TRUE(part.waitForPosition(1));
        EXPECT_FALSE(part.ended) << "ended as it started";
        p.stop();
        EXPECT_EQ(p.position(), 0);
        PlayFollow afterStop(p);
        p.play();
        EXPECT_EQ(loadsNow(), 3 * round + 3);
        expectThrough(afterStop);
    }
    // A place taken on the bar after a Stop is where it starts again.
    p.stop();
    p.setPosition(600);
    p.play();
    EXPECT_EQ(loadsNow(), 7);
    EXPECT_GE(p.position(), 600);
    p.stop();
}
