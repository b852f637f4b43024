#include "platform/media/QtMediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

IMediaPlayer::State stateOf(QMediaPlayer::PlaybackState s)
{
    switch (s) {
    case QMediaPlayer::PlayingState:
        return IMediaPlayer::State::Playing;
    case QMediaPlayer::PausedState:
        return IMediaPlayer::State::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return IMediaPlayer::State::Stopped;
}

// Qt 6.4's PulseAudio sink starts a drain each time its stream runs dry, as
// it does at a file's end, and is called back when that drain ends even if
// the sink has been freed meanwhile: an engine freed as its file ends (the
// hymn played again or closed right then, or the program closed) could crash
// the program. So an engine that has sounded is stopped at once when it is
// let go and freed once it has been silent for a while, its drain long over.
constexpr qint64 kEngineGraceMs = 3000;

// Never destroyed: the let-go engines still in their grace when the program
// ends are left to the system, none freed as the application object goes
// (freed then, a sink would go while the sound server's thread still works).
QObject *keeper()
{
    static auto *holder = new QObject;
    return holder;
}

// silentMs: how long the engine has made no sound; -1: it never sounded.
void letGo(QMediaPlayer *engine, QAudioOutput *audio, qint64 silentMs)
{
    engine->setVideoOutput(nullptr);
    if (engine->playbackState() != QMediaPlayer::StoppedState)
        engine->stop();
    // Its audio output goes with it: taken away, it would free the sink now.
    audio->setParent(engine);
    engine->setParent(keeper());
    if (silentMs < 0) {
        engine->deleteLater();
        return;
    }
    QTimer::singleShot(int(std::max<qint64>(kEngineGraceMs - silentMs, 0)), engine, &QObject::deleteLater);
}

} // namespace

QtMediaPlayer::QtMediaPlayer(QObject *parent)
    : IMediaPlayer(parent), video_([this]() -> QWidget * {
          auto *surface = new QVideoWidget;
          if (player_)
              player_->setVideoOutput(surface);
          return surface;
      })
{}

QtMediaPlayer::~QtMediaPlayer()
{
    retire();
}

void QtMediaPlayer::retire()
{
    if (!player_)
        return;
    player_->disconnect(this);
    // Stopping a playing or paused engine is the last its sink hears.
    const qint64 silentMs = !started_                                                ? -1
                            : player_->playbackState() != QMediaPlayer::StoppedState ? 0
                                                                                     : sounded_.elapsed();
    letGo(std::exchange(player_, nullptr), std::exchange(audio_, nullptr), silentMs);
}

QMediaPlayer *QtMediaPlayer::engine()
{
    if (player_)
        return player_;
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    audio_->setVolume(float(volume_));
    // Without a sound device Qt's FFmpeg back end fails on the first play:
    // such a machine plays the picture only.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        player_->setAudioOutput(audio_);
    if (video_.surface())
        player_->setVideoOutput(video_.surface());
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        sounded_.start();
        Q_EMIT stateChanged(stateOf(s));
    });
    connect(player_, &QMediaPlayer::durationChanged, this, &IMediaPlayer::durationChanged);
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (!atEnd_)
            Q_EMIT positionChanged(ms);
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia || atEnd_)
            return;
        sounded_.start();
        atEnd_ = true;
        Q_EMIT positionChanged(player_->duration());
    });
    // A back-end may report one fault several times, and from inside setSource.
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        fail(text.isEmpty() ? QStringLiteral("The file cannot be played.") : text);
    });
    return player_;
}

void QtMediaPlayer::fail(const QString &message)
{
    if (failed_)
        return;
    failed_ = true;
    const quint64 opened = opened_;
    QMetaObject::invokeMethod(
        this,
        [this, opened, message] {
            if (opened != opened_)
                return;
            unload();
            Q_EMIT errorOccurred(message);
        },
        Qt::QueuedConnection);
}

void QtMediaPlayer::unload()
{
    atEnd_ = false;
    cue_ = -1;
    file_.clear();
    if (!player_) {
        started_ = false;
        return;
    }
    player_->stop();
    const bool hadLength = player_->duration() != 0, hadPosition = player_->position() != 0;
    retire();
    started_ = false;
    // What an emptied engine would tell.
    if (hadPosition)
        Q_EMIT positionChanged(0);
    if (hadLength)
        Q_EMIT durationChanged(0);
}

void QtMediaPlayer::reload()
{
    // The same file comes back at once: its going is no news.
    const QUrl source = player_->source();
    atEnd_ = false;
    retire();
    started_ = false;
    engine()->setSource(source);
}

void QtMediaPlayer::open(const QString &path)
{
    ++opened_;
    // What the old file reports while it goes is not the new file's fault.
    failed_ = true;
    unload();
    failed_ = false;
    if (path.isEmpty())
        return;
    // Checked here: a missing file would otherwise leave the back-end's
    // pipeline half set up before it reports.
    if (!QFileInfo(path).isFile()) {
        fail(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    file_ = path;
    engine()->setSource(QUrl::fromLocalFile(path));
}

void QtMediaPlayer::play()
{
    if (file_.isEmpty())
        return;
    QMediaPlayer *p = engine();
    // Qt's FFmpeg back end started again on a file it has played to its end
    // or stopped may end at once or part way, its decoding threads racing
    // the rewind (often on a busy machine): such a file is loaded afresh.
    if (started_ && p->playbackState() == QMediaPlayer::StoppedState) {
        // From the start again after the end; from a place taken while stopped,
        // which the back end may have let go of.
        const qint64 from = atEnd_ ? 0 : cue_ >= 0 ? cue_ : p->position();
        reload();
        p = engine();
        if (from > 0)
            p->setPosition(from);
    }
    cue_ = -1;
    started_ = true;
    sounded_.start();
    p->play();
}

void QtMediaPlayer::pause()
{
    if (file_.isEmpty())
        return;
    started_ = true; // a pause starts the decoding too
    sounded_.start();
    engine()->pause();
}

void QtMediaPlayer::stop()
{
    atEnd_ = false;
    cue_ = -1;
    if (player_)
        player_->stop();
}

IMediaPlayer::State QtMediaPlayer::state() const
{
    return player_ ? stateOf(player_->playbackState()) : State::Stopped;
}

qint64 QtMediaPlayer::duration() const
{
    return player_ ? player_->duration() : 0;
}

qint64 QtMediaPlayer::position() const
{
    if (atEnd_ && player_)
        return player_->duration();
    return player_ ? player_->position() : 0;
}

void QtMediaPlayer::setPosition(qint64 ms)
{
    if (!player_)
        return;
    atEnd_ = false;
    const qint64 d = player_->duration();
    const qint64 to = std::clamp<qint64>(ms, 0, d > 0 ? d : std::max<qint64>(ms, 0));
    player_->setPosition(to);
    cue_ = player_->playbackState() == QMediaPlayer::StoppedState ? to : -1;
}

void QtMediaPlayer::setVolume(double volume)
{
    volume_ = volume >= 0 ? std::min(volume, 1.0) : 0.0; // NaN gives 0 too
    if (audio_)
        audio_->setVolume(float(volume_));
}

QWidget *QtMediaPlayer::attachVideo(QWidget *host)
{
    if (!host && player_)
        player_->setVideoOutput(nullptr);
    return video_.attach(host);
}

} // namespace qv
