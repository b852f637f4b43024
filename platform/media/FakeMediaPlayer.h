#pragma once
// A player for tests: no sound, no media back-end. It records the calls it
// gets and lets the test play the back-end's part: the duration becoming
// known, the position moving, the end of the file, a failure.
// FakeMediaPlayers makes makeMediaPlayer() hand out fakes for one scope.

#include "platform/media/MediaPlayer.h"
#include "platform/media/VideoSurfaceSlot.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace qv {

class FakeMediaPlayer final : public IMediaPlayer
{
public:
    explicit FakeMediaPlayer(QObject *parent = nullptr) : IMediaPlayer(parent) {}

    void open(const QString &path) override
    {
        calls.append(QStringLiteral("open ") + path);
        file_ = path;
        reset();
    }
    QString file() const override { return file_; }
    void play() override
    {
        calls.append(QStringLiteral("play"));
        if (!file_.isEmpty())
            setState(State::Playing);
    }
    void pause() override
    {
        calls.append(QStringLiteral("pause"));
        if (!file_.isEmpty())
            setState(State::Paused);
    }
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        setState(State::Stopped);
        movePosition(0);
    }
    State state() const override { return state_; }
    qint64 duration() const override { return duration_; }
    qint64 position() const override { return position_; }
    void setPosition(qint64 ms) override
    {
        calls.append(QStringLiteral("setPosition %1").arg(ms));
        movePosition(std::clamp<qint64>(ms, 0, duration_ > 0 ? duration_ : std::max<qint64>(ms, 0)));
    }
    double volume() const override { return volume_; }
    void setVolume(double volume) override
    {
        calls.append(QStringLiteral("setVolume %1").arg(volume));
        volume_ = volume >= 0 ? std::min(volume, 1.0) : 0.0;
    }
    QWidget *attachVideo(QWidget *host) override
    {
        calls.append(host ? QStringLiteral("attachVideo") : QStringLiteral("detachVideo"));
        return video_.attach(host);
    }
    QWidget *videoSurface() const { return video_.surface(); }

    // The back-end's part, driven by the test.
    void finishLoading(qint64 durationMs)
    {
        if (durationMs != duration_) {
            duration_ = durationMs;
            Q_EMIT durationChanged(duration_);
        }
    }
    void playTo(qint64 ms) { movePosition(ms); }
    // As Qt Multimedia ends a file: stopped, the position left at the end.
    void reachEnd()
    {
        movePosition(duration_);
        setState(State::Stopped);
    }
    void fail(const QString &message)
    {
        file_.clear();
        reset();
        Q_EMIT errorOccurred(message);
    }

    // Each call as "open PATH", "play", "pause", "stop", "setPosition MS",
    // "setVolume V", "attachVideo", "detachVideo".
    QStringList calls;

private:
    void setState(State s)
    {
        if (s != state_) {
            state_ = s;
            Q_EMIT stateChanged(s);
        }
    }
    void movePosition(qint64 ms)
    {
        if (ms != position_) {
            position_ = ms;
            Q_EMIT positionChanged(ms);
        }
    }
    void reset()
    {
        setState(State::Stopped);
        movePosition(0);
        finishLoading(0);
    }

    VideoSurfaceSlot video_{[] { return new QWidget; }};
    QString file_;
    State state_ = State::Stopped;
    qint64 duration_ = 0, position_ = 0;
    double volume_ = 1.0;
};

// Installs itself as the player factory for its lifetime and keeps track of
// the players it made (a deleted one reads as null).
class FakeMediaPlayers final : public IMediaPlayerFactory
{
public:
    FakeMediaPlayers() { setMediaPlayerFactory(this); }
    ~FakeMediaPlayers() override { setMediaPlayerFactory(nullptr); }
    FakeMediaPlayers(const FakeMediaPlayers &) = delete;
    FakeMediaPlayers &operator=(const FakeMediaPlayers &) = delete;

    std::unique_ptr<IMediaPlayer> create() override
    {
        auto player = std::make_unique<FakeMediaPlayer>();
        made.append(player.get());
        return player;
    }
    FakeMediaPlayer *last() const { return made.isEmpty() ? nullptr : made.last().data(); }

    QList<QPointer<FakeMediaPlayer>> made;
};

} // namespace qv
