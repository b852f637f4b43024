#pragma once
// Media play in the main window: file links of hymnals (audio, video,
// pictures) played on the Play tab or over the whole main view, or handed to
// the play window; the play control bar (Play/Pause, Stop, Close, volume,
// position, time) and the main window's timer duty for it.
#include "book/render/LinkRules.h"
#include "platform/ui/Services.h"
#include "viewer/main/ViewerDuty.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/media/PlayControl.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace qv {

class TViewer;

// The play window as media play drives it (it lives above the main window).
class ExternalPlayWindow
{
public:
    virtual ~ExternalPlayWindow() = default;
    virtual bool isPlaying() const = 0;
    // Its Play button: pauses what it plays.
    virtual void togglePlay() = 0;
    // Shows the window with the file and starts it.
    virtual void playFile(const QString &path, media::MediaKind kind) = 0;
    // Pauses its player (another one starts).
    virtual void pausePlayer() = 0;
    // Its volume bar follows the main window's.
    virtual void setVolumeBar(int value) = 0;
    // A stored volume shown on its bar without running the bar's handler.
    virtual void showVolume(int value) { Q_UNUSED(value); }
    virtual bool isShowing() const = 0;
    // Its Close button: stops, clears and hides.
    virtual void closePlayer() = 0;
};

class MediaPlay : public ViewerDuty<MediaPlay>, public MediaPlayDuty
{
    Q_OBJECT
public:
    explicit MediaPlay(TViewer *viewer);
    ~MediaPlay() override;

    // A file link ("file://" and a path). True only when the shell was asked.
    bool OpenReq(const QString &request, links::OpenType open);
    // The Play button: play or pause.
    void btnPlayClick() { playStep(false); }
    // tf: start even off the primary display (the window has been moved).
    void playStep(bool tf);
    void btnStopClick();
    void btnCloseClick();
    void tbVolumeChange(int value);
    // The displays' work areas and the primary one.
    static DisplayLayout DisplayInfo();

    void stopPlayers() override;
    void showPlayTime() override;
    void closeMisplacedVideo() override;

    media::PlayControl *control() const { return control_; }
    IMediaPlayer *player() const { return control_->player(); }
    bool isPlaying() const { return control_->isPlaying(); }
    // The main window's volume bar (the play window mirrors it).
    QSlider *volumeBar() const { return tbVolume_; }
    void setPlayWindow(ExternalPlayWindow *window) { playWindow_ = window; }
    ExternalPlayWindow *playWindow() const { return playWindow_; }
    // Stores a remembered start choice (the customization window's options).
    std::function<void(AskVideoOptions)> storeVideoChoice;

    // Tests: how long a picture shows before play stops (ms).
    int pictureStopMs = 250;

private:
    void buildControls();
    void showControlBar();
    void layoutBar();

    media::PlayControl *control_ = nullptr;
    ExternalPlayWindow *playWindow_ = nullptr;

    QWidget *ControlPlayLayout = nullptr;
    QWidget *Panel2 = nullptr;
    QPushButton *btnPlay = nullptr, *btnStop = nullptr, *btnClose = nullptr;
    QLabel *lbVol = nullptr, *CurTime = nullptr, *lbHymn = nullptr;
    QSlider *tbVolume_ = nullptr, *tbPosition = nullptr;
    QWidget *PlayLayout = nullptr; // the Play tab's video area
    QWidget *VideoRect = nullptr;  // the full-window video area
};

} // namespace qv
