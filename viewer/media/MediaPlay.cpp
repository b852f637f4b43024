/*
 * Builds the Play bar's buttons and labels on the layout's panel, a Play tab area and a
 * full-window video area, around one play control. OpenReq resolves a file link, pauses whatever
 * else plays, and then either starts this control in the host the configured display picks or
 * hands the file to the play window. The timer tick, the stop at shut-down and the settings' video
 * check all go through the same control. The constructor builds the controls before it attaches
 * itself and takes the book host's open hook, so every call arriving through them finds control_
 * set.
 */
#include "viewer/media/MediaPlay.h"

#include "foundation/Configuration.h"
#include "foundation/QXIO.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/media/VideoStartPanel.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QUrl>

namespace qv {

namespace {

// Every bar item sits at y 4 with height 28; only x and width vary.
QPushButton *barButton(QWidget *parent, const char *name, const QString &text, int x, int width)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 4, width, 28);
    return b;
}

QLabel *barLabel(QWidget *parent, const char *name, const QString &text, int x, int width)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, 4, width, 28);
    return l;
}

// The main window's side of the player: the Play bar shows with the first
// play step, the full-window area is the one tested against the primary
// display there, and the play window's player pauses when this one starts.
class MainPlayControl final : public media::PlayControl
{
public:
    MainPlayControl(MediaPlay &duty, TViewer *v, QWidget *area, const media::PlayControls &c)
        : PlayControl(v, area, c, &duty), duty_(duty), viewer_(v)
    {}
    std::function<void()> showBar;

protected:
    // showBar is assigned after construction, so an unset one is skipped.
    void beforeStep() override
    {
        if (showBar)
            showBar();
    }
    QRectF videoArea() const override
    {
        // In full-window mode the tested area is the main view's global rectangle, the area the
        // video will cover.
        if (Configuration && Configuration->PlayDisplay == pdFullWin) {
            QWidget *area = viewer_->MainViewLayout();
            return QRectF(area->mapToGlobal(QPoint(0, 0)), area->size());
        }
        return PlayControl::videoArea();
    }
    void pauseOther() override
    {
        // The play window is paused only while it plays, so the two players never run together.
        if (ExternalPlayWindow *w = duty_.playWindow(); w && w->isPlaying())
            w->pausePlayer();
    }

private:
    MediaPlay &duty_;
    TViewer *viewer_;
};

// Lays the bar out again whenever it is resized.
class BarResize final : public QObject
{
public:
    BarResize(QObject *parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            f_();
        // Returning false lets the resize still reach the panel itself.
        return false;
    }

private:
    std::function<void()> f_;
};

} // namespace

MediaPlay::MediaPlay(TViewer *viewer) : ViewerDuty(viewer)
{
    setObjectName(QStringLiteral("MediaPlay"));
    buildControls();
    viewer->attach<MediaPlayDuty>(this);
    // Links the book host opens come here; OpenReq's result is dropped.
    BookHostOf(*viewer).hooks().openReq = [this](const QString &target, links::OpenType open) {
        OpenReq(target, open);
    };
}

MediaPlay::~MediaPlay()
{
    // The duty detaches only while it is still the attached one, so a later duty's attachment is
    // left in place.
    if (viewer()->peer<MediaPlayDuty>() == this)
        viewer()->attach<MediaPlayDuty>(nullptr);
}

void MediaPlay::buildControls()
{
    TViewer *v = viewer();
    const TViewer::LayoutParts parts = v->Layout();
    ControlPlayLayout = parts.ControlPlayLayout;
    Panel2 = parts.Panel2;
    tbVolume_ = parts.tbVolume;
    tbPosition = parts.tbPosition;
    btnPlay = barButton(Panel2, "btnPlay", QStringLiteral("Play"), 2, 64);
    btnStop = barButton(Panel2, "btnStop", QStringLiteral("Stop"), 68, 56);
    btnClose = barButton(Panel2, "btnClose", QStringLiteral("Close"), 126, 56);
    lbHymn = barLabel(Panel2, "lbHymn", QString(), 186, 36);
    lbVol = barLabel(Panel2, "lbVol", QStringLiteral("Vol"), 224, 26);
    // These starting geometries hold until the first resize, when layoutBar lays the bar out
    // again.
    tbVolume_->setGeometry(252, 8, 100, 20);
    CurTime = barLabel(Panel2, "CurTime", QStringLiteral("00:00/00:00"), 356, 110);
    tbPosition->setGeometry(470, 8, 200, 20);
    tbVolume_->show();
    tbPosition->show();
    // The filter is parented to this duty and watches Panel2's resizes.
    Panel2->installEventFilter(new BarResize(this, [this] { layoutBar(); }));

    // The Play tab shows with the first video or picture (or the Play command).
    parts.PlayTab->setItemVisible(false);
    PlayLayout = new QWidget(parts.PlayTab);
    PlayLayout->setObjectName(QStringLiteral("PlayLayout"));
    // A trailing spacer is swapped for the video area with stretch 1, so the area fills the tab.
    // The count check leaves a tab with a single item alone.
    if (auto *box = qobject_cast<QBoxLayout *>(parts.PlayTab ? parts.PlayTab->layout() : nullptr)) {
        // In place of the stretch below the tab's bar.
        if (box->count() > 1 && box->itemAt(box->count() - 1)->spacerItem())
            delete box->takeAt(box->count() - 1);
        box->addWidget(PlayLayout, 1);
    }
    VideoRect = new QWidget(parts.MainViewLayout);
    VideoRect->setObjectName(QStringLiteral("VideoRect"));
    VideoRect->setStyleSheet(QStringLiteral("background: black;"));
    if (QLayout *l = parts.MainViewLayout->layout())
        l->addWidget(VideoRect);
    VideoRect->hide();

    // The control starts hosted in the Play tab area; placeIn moves it to the chosen host.
    auto *main = new MainPlayControl(*this, v, PlayLayout, {btnPlay, CurTime, lbHymn, tbVolume_, tbPosition});
    main->showBar = [this] { showControlBar(); };
    control_ = main;
    // With no storeVideoChoice set, the choice is dropped.
    connect(control_, &media::PlayControl::videoChoiceMade, this, [this](AskVideoOptions choice) {
        if (storeVideoChoice)
            storeVideoChoice(choice);
    });
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(tbVolume_, &QSlider::valueChanged, this, [this](int value) { tbVolumeChange(value); });
    // The Play tab's close button is optional.
    if (parts.PlayClose)
        connect(parts.PlayClose, &PanelButton::clicked, this, [this] { btnCloseClick(); });
}

void MediaPlay::layoutBar()
{
    media::LayOutPlayBar(Panel2->width(), lbVol, tbVolume_, CurTime, tbPosition, 120);
}

DisplayLayout MediaPlay::DisplayInfo()
{
    return services().displays().layout();
}

bool MediaPlay::OpenReq(const QString &request, links::OpenType open)
{
    if (open == links::OpenType::otExternal) {
        QUrl url;
        // The external case is the only one that can return true, and only when the address
        // converts and the shell open succeeds.
        return links::ExternalFileAddress(request, &url) && services().shell().open(url.toString());
    }
    if (!request.startsWith(QLatin1String("file://")))
        return false;
    QString path = request.mid(7);
    QStringList found;
    // The first path found must be a regular file; otherwise the user is told and nothing plays.
    if (!IO::FileExists(path, &found) || found.isEmpty() || !QFileInfo(found.first()).isFile()) {
        services().messages().information(viewer(), QStringLiteral("Information"),
                                          QStringLiteral("Unable to find the file '") + path + QStringLiteral("'."));
        return false;
    }
    path = found.first();
    const media::MediaKind kind = media::KindOfFile(path);
    // btnPlayClick toggles, so a playing control is paused here before the new file starts.
    if (isPlaying())
        btnPlayClick();
    if (playWindow_ && playWindow_->isPlaying())
        playWindow_->togglePlay();
    const PlayDisplayOptions display = Configuration ? Configuration->PlayDisplay : pdPlayTab;
    // Audio always plays here. Video and pictures go to the play window only when the display is
    // external and a play window is set.
    if (kind == media::MediaKind::Audio || display != pdExternal || !playWindow_) {
        control_->request(path, kind);
        if (kind != media::MediaKind::Audio) {
            const TViewer::LayoutParts parts = viewer()->Layout();
            QWidget *host = PlayLayout;
            // Full window hides the tab area and shows the black video area; otherwise the Play
            // tab is shown and made current.
            if (display == pdFullWin) {
                parts.TabCtrlRect->hide();
                VideoRect->show();
                host = VideoRect;
            } else {
                parts.PlayTab->setItemVisible(true);
                viewer()->TabControlLeft()->setCurrentItem(parts.PlayTab);
            }
            control_->placeIn(host);
        }
        playStep(false);
    } else {
        playWindow_->playFile(path, kind);
    }
    // A picture is shown, events are processed, and the main thread then waits pictureStopMs
    // (negative counts as 0) before stopping.
    if (kind == media::MediaKind::Picture) {
        ProcMsgs();
        QThread::msleep(ulong(qMax(0, pictureStopMs)));
        btnStopClick();
    }
    // Every in-window path returns false.
    return false;
}

void MediaPlay::showControlBar()
{
    // An already shown bar keeps its place.
    if (!ControlPlayLayout->isHidden())
        return;
    // With the panels' bars at the top the play controls go to the bottom edge.
    if (auto *outer = qobject_cast<QBoxLayout *>(viewer()->layout())) {
        // With ControlTop set, or with no configuration, the bar is removed and reinserted at the
        // end of the outer layout; otherwise it goes first.
        const bool atBottom = Configuration ? Configuration->ControlTop : true;
        outer->removeWidget(ControlPlayLayout);
        outer->insertWidget(atBottom ? outer->count() : 0, ControlPlayLayout);
    }
    ControlPlayLayout->show();
}

void MediaPlay::playStep(bool tf)
{
    control_->playStep(tf);
}

void MediaPlay::btnStopClick()
{
    control_->stop(true);
}

void MediaPlay::btnCloseClick()
{
    // The player is unloaded first. Updates stay off while areas hide and show, so the window
    // repaints once.
    control_->unload();
    TViewer *v = viewer();
    v->setUpdatesEnabled(false);
    ControlPlayLayout->hide();
    const TViewer::LayoutParts parts = v->Layout();
    if (!VideoRect->isHidden()) {
        VideoRect->hide();
        parts.TabCtrlRect->show();
    }
    if (parts.PlayTab->isItemVisible()) {
        // A current Play tab hands the selection to the utility tab before it hides.
        if (v->TabControlLeft()->currentItem() == parts.PlayTab)
            v->TabControlLeft()->setCurrentItem(v->UtilityTab());
        parts.PlayTab->setItemVisible(false);
    }
    v->setUpdatesEnabled(true);
}

void MediaPlay::tbVolumeChange(int value)
{
    control_->volumeChanged(value);
    // The play window's bar mirrors the main window's value.
    if (playWindow_)
        playWindow_->setVolumeBar(value);
}

void MediaPlay::stopPlayers()
{
    // The own player stops, while the play window's is only paused.
    if (isPlaying())
        control_->player()->stop();
    if (playWindow_ && playWindow_->isPlaying())
        playWindow_->pausePlayer();
}

void MediaPlay::closeMisplacedVideo()
{
    const PlayDisplayOptions display = Configuration ? Configuration->PlayDisplay : pdPlayTab;
    const TViewer::LayoutParts parts = viewer()->Layout();
    // Video showing where the display setting no longer sends it is closed, not moved. Example: a
    // Play-tab video after switching to full window is closed.
    if ((parts.PlayTab->isItemVisible() && display != pdPlayTab) || (!VideoRect->isHidden() && display != pdFullWin))
        btnCloseClick();
    // The play window closes once the display is no longer external.
    if (playWindow_ && playWindow_->isShowing() && display != pdExternal)
        playWindow_->closePlayer();
}

void MediaPlay::showPlayTime()
{
    // The tick runs only while the bar shows.
    if (ControlPlayLayout && !ControlPlayLayout->isHidden())
        control_->tick();
}

} // namespace qv
