#pragma once
// The media player seam: what the windows that play hymn audio, videos and
// pictures (and the play-time scan) need from a player. The program gets the
// Qt Multimedia player (QtMediaPlayer.h), tests a fake (FakeMediaPlayer.h);
// makeMediaPlayer() hands out the one in use. Main thread only.

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace qv {

class IMediaPlayer : public QObject
{
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    Q_ENUM(State)

    using QObject::QObject;

    // Loads a local file in place of the one loaded (stopped, at 0); an empty
    // path unloads. Loading goes on in the background: the duration follows
    // through durationChanged, a failure through errorOccurred.
    virtual void open(const QString &path) = 0;
    // The path last opened, as given; empty when nothing is loaded or the
    // file failed.
    virtual QString file() const = 0;

    // Nothing happens while no file is loaded.
    virtual void play() = 0;
    // Keeps the position.
    virtual void pause() = 0;
    // Rewinds to 0.
    virtual void stop() = 0;
    virtual State state() const = 0;

    // Milliseconds; 0 while the duration is not known yet.
    virtual qint64 duration() const = 0;
    virtual qint64 position() const = 0;
    // Kept within 0 and the duration once that is known.
    virtual void setPosition(qint64 ms) = 0;

    // Linear, 0 to 1 (values outside are clamped).
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;

    // Shows the video inside host, filling it, and returns the video surface;
    // a later call moves the same surface to another host. The caller may show
    // or hide the surface but neither deletes nor reparents it: the player
    // owns it, and nullptr removes it. A file plays without a surface too (its
    // sound only). A surface whose host is destroyed goes with it.
    virtual QWidget *attachVideo(QWidget *host) = 0;

Q_SIGNALS:
    void stateChanged(qv::IMediaPlayer::State state);
    void durationChanged(qint64 ms);
    void positionChanged(qint64 ms);
    // One per opened file at most, never from inside a call to the player:
    // the file could not be loaded or played. The file is unloaded by then.
    void errorOccurred(const QString &message);
};

class IMediaPlayerFactory
{
public:
    virtual ~IMediaPlayerFactory() = default;
    virtual std::unique_ptr<IMediaPlayer> create() = 0;
};

// A new player from the factory in use: Qt Multimedia's unless one is set.
std::unique_ptr<IMediaPlayer> makeMediaPlayer();
// The factory is not owned; nullptr returns to Qt Multimedia's.
void setMediaPlayerFactory(IMediaPlayerFactory *factory);

} // namespace qv
