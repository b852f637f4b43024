#pragma once
// One player with its controls, as the main window's Play bar and the play
// window both have it: the play step (play, pause, resume, the question
// before a video starts off the primary display and the remembered answers),
// stop, the volume bar, the position bar and time text, the play time
// recorded for each start, and media errors. What differs between the two
// windows is supplied by the subclass.
#include "foundation/Configuration.h"
#include "platform/ui/Services.h"
#include "viewer/media/MediaRules.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace qv {

class IMediaPlayer;

namespace media {

class PictureView;
class VideoStartPanel;

// Which player started the file whose play time is still to be recorded, and
// the file's size: one for both windows, so a start in one window is never
// recorded with the other window's file.
class PlayTimeRecorder
{
public:
    static PlayTimeRecorder &shared();
    void start(const QObject *player, qint64 size);
    void forget(const QObject *player);
    bool pendingFor(const QObject *player) const { return player && player_ == player; }
    // A timer tick of player: once its duration is 2 s or more, the file it
    // plays is recorded in the play list (once per start).
    void tick(IMediaPlayer *player);
    // "HYX_PlayList.txt" in the home folder.
    static QString PlayListPath();

private:
    QPointer<const QObject> player_;
    qint64 size_ = 0;
};

// The controls a PlayControl works (made by the window that holds them).
struct PlayControls {
    QPushButton *btnPlay = nullptr;
    QLabel *CurTime = nullptr;
    QLabel *lbHymn = nullptr;
    QSlider *tbVolume = nullptr;
    QSlider *tbPosition = nullptr;
};

class PlayControl : public QObject
{
    Q_OBJECT
public:
    // window: the window that is moved or hidden for a video start; area:
    // where the video, a picture and the question show.
    PlayControl(QWidget *window, QWidget *area, const PlayControls &controls, QObject *parent);
    ~PlayControl() override;

    IMediaPlayer *player() const { return player_.get(); }
    bool isPlaying() const;
    // The file asked for and its kind (set before the play step).
    void request(const QString &path, MediaKind kind);
    QString requested() const { return tagString_; }
    MediaKind kind() const { return kind_; }
    // Moves the video, picture and question into another area.
    void placeIn(QWidget *area);

    // Play or pause; tf starts even off the primary display.
    void playStep(bool tf);
    // "Start Video" on the question.
    void btVideoStartClick();
    // Stops; rewound to 0 when rewind is set (else the position is kept).
    void stop(bool rewind);
    // Stops, rewinds and unloads; hides the video, picture and question.
    void unload();
    // The volume bar moved: the player's volume and the settings model.
    void volumeChanged(int value);
    // The timer's tick: time text, Play/Pause, the play time record.
    void tick();

    VideoStartPanel *question() const { return rVideoStart; }
    PictureView *picture() const { return Picture; }
    QWidget *surface() const { return surface_; }

Q_SIGNALS:
    // The remembered start choice changed (the options are to be stored).
    void videoChoiceMade(AskVideoOptions choice);

protected:
    // The subclass's part.
    virtual void beforeStep() {}
    // The rectangle tested against the primary display (screen coordinates).
    virtual QRectF videoArea() const;
    // "Start Video" shrinks the window when it is wider (taller) than the
    // display less this allowance.
    virtual int startAllowance() const { return 0; }
    // The other window's player pauses when this one starts.
    virtual void pauseOther() {}
    // The message box parent.
    QWidget *window() const { return window_; }

private:
    void start();
    void mediaFailed(const QString &message);
    void setPlayText(bool playing);
    void syncPosition();

    QWidget *window_;
    PlayControls c_;
    std::unique_ptr<IMediaPlayer> player_;
    QString tagString_;
    MediaKind kind_ = MediaKind::Audio;
    QWidget *surface_ = nullptr;
    VideoStartPanel *rVideoStart = nullptr;
    PictureView *Picture = nullptr;
    QWidget *area_ = nullptr;
};

// Places the bar's volume label and bar, time and position bar for a bar
// width (the volume gives way below minRoom).
void LayOutPlayBar(int width, QWidget *lbVol, QWidget *tbVolume, QWidget *curTime, QWidget *tbPosition, int minRoom);

} // namespace media
} // namespace qv
