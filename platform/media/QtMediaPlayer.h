#pragma once
// The player over Qt Multimedia (QMediaPlayer with an audio output and a
// QVideoWidget surface). The engine is made on first use, so a window may
// hold a player without starting the media back-end.

#include "platform/media/MediaPlayer.h"
#include "platform/media/VideoSurfaceSlot.h"

#include <QElapsedTimer>

class QAudioOutput;
class QMediaPlayer;

namespace qv {

class QtMediaPlayer final : public IMediaPlayer
{
public:
    explicit QtMediaPlayer(QObject *parent = nullptr);
    ~QtMediaPlayer() override;

    void open(const QString &path) override;
    QString file() const override { return file_; }
    void play() override;
    void pause() override;
    void stop() override;
    State state() const override;
    qint64 duration() const override;
    qint64 position() const override;
    void setPosition(qint64 ms) override;
    double volume() const override { return volume_; }
    void setVolume(double volume) override;
    QWidget *attachVideo(QWidget *host) override;

private:
    QMediaPlayer *engine();
    void fail(const QString &message);
    void unload();
    void reload();
    // Lets the engine go; the next use makes a fresh one.
    void retire();

    QMediaPlayer *player_ = nullptr;
    QAudioOutput *audio_ = nullptr;
    VideoSurfaceSlot video_;
    QString file_;
    double volume_ = 1.0;
    // Counts opens, so a failure reported for an earlier file is dropped.
    quint64 opened_ = 0;
    bool failed_ = false;
    // Played to the end: the back end may stop with its last position
    // update short of the end.
    bool atEnd_ = false;
    // The back end has played (or paused) the file since it was loaded.
    bool started_ = false;
    // Since the engine last played or changed its play state: how long its
    // sound sink has been quiet.
    QElapsedTimer sounded_;
    // A place taken while stopped (-1: none): Qt's FFmpeg back end, stopped
    // at a file's end, may drop the seek, and the file is loaded afresh
    // before it plays again anyway.
    qint64 cue_ = -1;
};

} // namespace qv
