/*
 * Builds the play window for hymn videos and pictures and wires it to a media::PlayControl
 * subclass. That control is handed the play button, the time and hymn labels, both sliders and the
 * picture panel. The window's buttons, volume slider and one-second timer forward to that control.
 * Calls through the main window's port stop the main player when this one starts, mirror the
 * volume both ways and store the viewer's video choice. closing_ marks a close already under way,
 * so Close, FormClose and hideEvent can run the close steps from one another without calling close
 * again.
 */
#include "customization/hymn/QuorvPlay.h"

#include "foundation/QXIO.h"
#include "platform/media/MediaPlayer.h"
#include "viewer/media/VideoStartPanel.h"
#include "viewer/port/MainWindowPort.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

namespace qv {

// The program's play window when one exists; the destructor resets it when it names that window.
TScriptPlay *ScriptPlay = nullptr;

namespace {

// The play window's side of the player: the main window's player pauses
// when this one starts, and "Start Video" shrinks the window to the display
// less 20 once it is wider than that.
class WindowPlayControl final : public media::PlayControl
{
public:
    WindowPlayControl(TScriptPlay *w, QWidget *area, const media::PlayControls &c, std::function<void()> pause)
        : PlayControl(w, area, c, w), pauseMain_(std::move(pause))
    {}

protected:
    int startAllowance() const override { return 20; }
    // Runs the callback the window passed in, which stops the main window's player through the
    // port.
    void pauseOther() override { pauseMain_(); }

private:
    std::function<void()> pauseMain_;
};

} // namespace

TScriptPlay::TScriptPlay(MainWindowPort &port, QWidget *parent) : TBase(parent), port_(port)
{
    setObjectName(QStringLiteral("ScriptPlay"));
    // A placeholder; playFile replaces it with the played file's base name.
    setWindowTitle(QStringLiteral("Form3"));
    resize(629, 480);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    MainLayout = new QWidget(this);
    MainLayout->setObjectName(QStringLiteral("MainLayout"));
    outer->addWidget(MainLayout);
    auto *main = new QVBoxLayout(MainLayout);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    Panel1 = new QWidget(MainLayout);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The selector names only Panel1, so its children keep their own look; WA_StyledBackground is
    // what lets a plain QWidget paint a style-sheet background.
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: black; }"));
    Panel1->setAttribute(Qt::WA_StyledBackground);
    main->addWidget(Panel1, 1);
    ControlPlayLayout = new QWidget(MainLayout);
    ControlPlayLayout->setObjectName(QStringLiteral("ControlPlayLayout"));
    // The bar keeps a fixed 36-pixel height, and Panel1 takes all remaining height through its
    // stretch of 1.
    ControlPlayLayout->setFixedHeight(36);
    main->addWidget(ControlPlayLayout);
    Panel2 = new QWidget(ControlPlayLayout);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    (new QVBoxLayout(ControlPlayLayout))->setContentsMargins(0, 0, 0, 0);
    ControlPlayLayout->layout()->addWidget(Panel2);
    // Buttons and labels sit at fixed x positions in Panel2 without a layout, each 28 high at y 4;
    // FormResize later re-places the volume and time widgets by the window's width.
    auto button = [this](const char *name, const QString &text, int x, int width) {
        auto *b = new QPushButton(text, Panel2);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 4, width, 28);
        return b;
    };
    auto label = [this](const char *name, const QString &text, int x, int width) {
        auto *l = new QLabel(text, Panel2);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, 4, width, 28);
        return l;
    };
    btnPlay = button("btnPlay", QStringLiteral("Play"), 2, 64);
    btnStop = button("btnStop", QStringLiteral("Stop"), 68, 56);
    btnClose = button("btnClose", QStringLiteral("Close"), 126, 56);
    lbHymn = label("lbHymn", QStringLiteral("000"), 186, 36);
    lbVol = label("lbVol", QStringLiteral("Vol"), 224, 26);
    tbVolume = new QSlider(Qt::Horizontal, Panel2);
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    tbVolume->setGeometry(252, 8, 100, 20);
    CurTime = label("CurTime", QStringLiteral("0:00/0:00"), 356, 110);
    tbPosition = new QSlider(Qt::Horizontal, Panel2);
    tbPosition->setObjectName(QStringLiteral("tbPosition"));
    tbPosition->setGeometry(470, 8, 150, 20);

    // The pause callback given here is what pauseOther runs when this window's player starts.
    control_ = new WindowPlayControl(this, Panel1, {btnPlay, CurTime, lbHymn, tbVolume, tbPosition},
                                     [this] { port_.stopMainPlayer(); });
    // The choice made in the control's video-start prompt is kept through the port.
    connect(control_, &media::PlayControl::videoChoiceMade, this,
            [this](AskVideoOptions choice) { port_.storeVideoChoice(choice); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(tbVolume, &QSlider::valueChanged, this, [this](int value) { tbVolumeChange(value); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Started at construction and never stopped here, so the control ticks every second whether or
    // not anything plays.
    Timer1->start();
}

TScriptPlay::~TScriptPlay()
{
    // Undoes pairWithMain, so the port is released from this window before it goes away.
    port_.unpairPlayWindow(this);
    if (ScriptPlay == this)
        ScriptPlay = nullptr;
}

void TScriptPlay::pairWithMain()
{
    port_.pairPlayWindow(this);
}

void TScriptPlay::FormCreate()
{
    TBase::FormCreate();
    // A floor of 25 on the slider; QSlider clamps any lower value set later, including one
    // mirrored from the main window.
    tbVolume->setMinimum(25);
    FormResize();
}

void TScriptPlay::FormResize()
{
    TBase::FormResize();
    // Returns early while Panel2 is not built yet.
    if (!Panel2)
        return;
    media::LayOutPlayBar(width(), lbVol, tbVolume, CurTime, tbPosition, 100);
}

bool TScriptPlay::isPlaying() const
{
    return control_->isPlaying();
}

void TScriptPlay::playFile(const QString &path, media::MediaKind kind)
{
    show();
    raise();
    activateWindow();
    setWindowTitle(QFileInfo(path).completeBaseName());
    // The file is requested and the control placed in Panel1 before btnPlayClick starts it.
    control_->request(path, kind);
    control_->placeIn(Panel1);
    btnPlayClick();
}

void TScriptPlay::pausePlayer()
{
    // Acts only while playing, so pausing an idle window does nothing.
    if (control_->isPlaying())
        control_->stop(false);
}

void TScriptPlay::setVolumeBar(int value)
{
    tbVolume->setValue(value); // its handler mirrors back; equal values end the exchange
}

void TScriptPlay::showVolume(int value)
{
    // Signals are blocked, so showing the main window's volume does not run tbVolumeChange and
    // send the value straight back.
    const QSignalBlocker quiet(tbVolume);
    tbVolume->setValue(value);
}

void TScriptPlay::tbVolumeChange(int value)
{
    // A user's change goes both to this player and to the main window's volume, which is the
    // exchange setVolumeBar relies on to end once the values match.
    control_->volumeChanged(value);
    port_.setMainVolume(value);
}

void TScriptPlay::Timer1Timer()
{
    control_->tick();
}

void TScriptPlay::btnCloseClick()
{
    // A paused file stays loaded, so a later Play resumes it.
    if (control_->isPlaying())
        control_->unload();
    // surface() may be null; only an existing surface is hidden.
    if (QWidget *s = control_->surface())
        s->hide();
    control_->picture()->clearPicture();
    btnPlay->setText(QStringLiteral("Play"));
    // When called from FormClose or hideEvent, closing_ is set, so close is not started again from
    // inside a close.
    if (!closing_)
        close();
}

void TScriptPlay::FormClose(bool &accept)
{
    TBase::FormClose(accept);
    // Only an accepted close runs the close steps, and a close already under way is not entered
    // again.
    if (!accept || closing_)
        return;
    closing_ = true;
    btnCloseClick();
    closing_ = false;
}

void TScriptPlay::hideEvent(QHideEvent *event)
{
    TBase::hideEvent(event);
    if (closing_)
        return;
    // Any hide also unloads a playing file and clears the picture, as the Close button does.
    closing_ = true;
    btnCloseClick();
    closing_ = false;
}

bool TScriptPlay::OpenReq(const QString &request)
{
    if (!request.startsWith(QLatin1String("file://")))
        return false;
    QStringList found;
    // A missing file, or an existing one with no location found, leaves the request unhandled.
    if (!IO::FileExists(request.mid(7), &found) || found.isEmpty())
        return false;
    // A playing file is stopped before the new request replaces it.
    if (control_->isPlaying())
        control_->stop(false);
    control_->request(found.first(), media::KindOfFile(found.first()));
    control_->placeIn(Panel1);
    btnPlayClick();
    return false;
}

} // namespace qv
