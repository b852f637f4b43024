#pragma once
// The play window: plays hymn videos and pictures in a window of their own
// when the settings send them there (audio always plays in the main window).
// Same controls as the main window's Play bar, its volume bar kept in step
// with the main window's, and a one-second timer that shows the time and
// records the play time of a started file. It reaches the main window's
// player only through the main window's port.
#include "foundation/ui/TBaseForm.h"
#include "viewer/media/MediaPlay.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace qv {

class MainWindowPort;

class TScriptPlay : public TBase, public ExternalPlayWindow
{
    Q_OBJECT
public:
    explicit TScriptPlay(MainWindowPort &port, QWidget *parent = nullptr);
    ~TScriptPlay() override;

    void FormCreate() override;
    void FormClose(bool &accept) override;
    void FormResize() override;

    void btnPlayClick() { control_->playStep(false); }
    void btnStopClick() { control_->stop(false); }
    void btnCloseClick();
    void tbVolumeChange(int value);
    void Timer1Timer();
    // A "file://" request played here (always false).
    bool OpenReq(const QString &request);

    bool isPlaying() const override;
    void togglePlay() override { btnPlayClick(); }
    void playFile(const QString &path, media::MediaKind kind) override;
    void pausePlayer() override;
    void setVolumeBar(int value) override;
    void showVolume(int value) override;
    bool isShowing() const override { return isVisible(); }
    void closePlayer() override { btnCloseClick(); }

    media::PlayControl *control() const { return control_; }
    IMediaPlayer *player() const { return control_->player(); }
    // Pairs the window with the main window's player (at start-up).
    void pairWithMain();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    media::PlayControl *control_ = nullptr;
    MainWindowPort &port_;
    bool closing_ = false;

    QWidget *MainLayout = nullptr;
    QWidget *Panel1 = nullptr; // the picture
    QWidget *ControlPlayLayout = nullptr;
    QWidget *Panel2 = nullptr;
    QPushButton *btnPlay = nullptr, *btnStop = nullptr, *btnClose = nullptr;
    QLabel *lbVol = nullptr, *CurTime = nullptr, *lbHymn = nullptr;
    QSlider *tbVolume = nullptr, *tbPosition = nullptr;
    QTimer *Timer1 = nullptr;
};

extern TScriptPlay *ScriptPlay;

} // namespace qv
