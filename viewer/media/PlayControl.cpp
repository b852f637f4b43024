/*
 * Runs one media player for a window. request names a file and its kind. playStep then chooses
 * between pausing, resuming, starting at once or asking first, and start opens the file in the
 * player or shows a picture in the picture view. Whether the window moves onto the primary
 * display, or hides and parks there while the video starts, follows the answer on the question
 * panel or the one remembered in Configuration. Player signals keep the position bar, the
 * Play/Pause text and error messages current, and tick updates the time and passes the player to
 * the shared play-time recorder, which records each start once.
 */
#include "viewer/media/PlayControl.h"

#include "book/hymn/HymnData.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/media/MediaPlayer.h"
#include "viewer/main/TimerRules.h"
#include "viewer/main/ViewerClock.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/media/VideoStartPanel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace qv::media {

// ---- the play-time recorder ----

PlayTimeRecorder &PlayTimeRecorder::shared()
{
    // A function-local static, so every PlayControl shares this one recorder.
    static PlayTimeRecorder recorder;
    return recorder;
}

QString PlayTimeRecorder::PlayListPath()
{
    return IO::Combine(HomePath, QLatin1String(hymn::kPlayListFile));
}

void PlayTimeRecorder::start(const QObject *player, qint64 size)
{
    player_ = player;
    size_ = size;
}

void PlayTimeRecorder::forget(const QObject *player)
{
    if (player_ == player)
        player_ = nullptr;
}

void PlayTimeRecorder::tick(IMediaPlayer *player)
{
    // Only the player that made the latest start is recorded; a start by another player replaces
    // it.
    if (!pendingFor(player))
        return;
    const std::optional<int> secs = PlayedSeconds(player->duration());
    if (!secs)
        return; // the duration is not known yet: the next tick tries again
    // Cleared before the name checks, so a start with no name or no home folder is dropped rather
    // than retried.
    player_ = nullptr;
    const QString name = QFileInfo(player->file()).fileName();
    if (name.isEmpty() || HomePath.isEmpty())
        return;
    hymn::PlayTimeTable::shared().recordPlayed(PlayListPath(), hymn::PlayEntry{name, size_, *secs});
}

// ---- one player and its controls ----

PlayControl::PlayControl(QWidget *window, QWidget *area, const PlayControls &controls, QObject *parent)
    : QObject(parent), window_(window), c_(controls), player_(makeMediaPlayer()), area_(area)
{
    Picture = new PictureView(area);
    rVideoStart = new VideoStartPanel(area);
    // The volume starts at 90 of 25..100; the blocker keeps valueChanged from reaching any
    // listener during set-up.
    c_.tbVolume->setRange(25, 100);
    {
        const QSignalBlocker quiet(c_.tbVolume);
        c_.tbVolume->setValue(90);
    }
    // Empty until durationChanged reports a length.
    c_.tbPosition->setRange(0, 0);
    connect(rVideoStart->btVideoStart, &QPushButton::clicked, this, [this] { btVideoStartClick(); });
    // sliderMoved comes only from the user's drag, so the player seeks then and not when
    // syncPosition sets the value.
    connect(c_.tbPosition, &QSlider::sliderMoved, this, [this](int ms) { player_->setPosition(ms); });
    connect(player_.get(), &IMediaPlayer::errorOccurred, this, [this](const QString &m) { mediaFailed(m); });
    connect(player_.get(), &IMediaPlayer::durationChanged, this, [this] { syncPosition(); });
    connect(player_.get(), &IMediaPlayer::positionChanged, this, [this] { syncPosition(); });
    connect(player_.get(), &IMediaPlayer::stateChanged, this,
            [this](IMediaPlayer::State s) { setPlayText(s == IMediaPlayer::State::Playing); });
}

PlayControl::~PlayControl()
{
    // No pending start is left for a player that is going away, and the video output is detached
    // before the player is freed.
    PlayTimeRecorder::shared().forget(player_.get());
    player_->attachVideo(nullptr);
}

bool PlayControl::isPlaying() const
{
    return player_->state() == IMediaPlayer::State::Playing;
}

void PlayControl::request(const QString &path, MediaKind kind)
{
    tagString_ = path;
    kind_ = kind;
}

void PlayControl::placeIn(QWidget *area)
{
    area_ = area;
    rVideoStart->placeIn(area);
    Picture->placeIn(area);
    // Audio gets no video surface; start attaches one later if a video is played.
    if (kind_ != MediaKind::Audio)
        surface_ = player_->attachVideo(area);
}

QRectF PlayControl::videoArea() const
{
    // The question panel fills the area it was placed in, so its parent's global rectangle is the
    // video's.
    QWidget *area = rVideoStart->parentWidget();
    return QRectF(area->mapToGlobal(QPoint(0, 0)), area->size());
}

void PlayControl::playStep(bool tf)
{
    // Updates stay off for the whole step; Resume turns them back on at every return, and each
    // nested playStep does the same on its way out.
    window_->setUpdatesEnabled(false);
    struct Resume {
        QWidget *w;
        ~Resume() { w->setUpdatesEnabled(true); }
    } resume{window_};
    beforeStep();
    if (isPlaying()) {
        player_->pause();
        setPlayText(false);
        return;
    }
    // A file that has played to its end starts over from 0.
    if (player_->duration() > 0 && player_->position() >= player_->duration())
        player_->setPosition(0);
    // A picture counts as loaded when the picture view shows it, and anything else when the player
    // holds it; a loaded file resumes without the question.
    const bool loaded = kind_ == MediaKind::Picture ? Picture->picture() == tagString_ : player_->file() == tagString_;
    const DisplayLayout screens = services().displays().layout();
    if (StartsAtOnce(kind_, loaded, screens, videoArea(), tf)) {
        start();
        return;
    }
    // StartsAtOnce has already returned true when the primary index names no display, so a value
    // is present here.
    const DisplayRect primary = *DisplayAt(screens, screens.primary);
    // Without settings, the question is asked with "stay" preselected.
    const AskVideoOptions ask = Configuration ? Configuration->AskVideos : avoAskStay;
    switch (ask) {
    case avoAskMove:
    case avoAskStay:
        if (surface_)
            surface_->hide();
        // Play stays disabled until Start Video, through start(), enables it again.
        c_.btnPlay->setEnabled(false);
        rVideoStart->ask(ask == avoAskMove);
        break;
    case avoRemMove:
        window_->setGeometry(MoveOntoDisplay(window_->geometry(), primary));
        // tf is true, so the nested step starts at once.
        playStep(true);
        break;
    case avoRemStay: {
        const QRect was = window_->geometry();
        window_->hide();
        window_->setGeometry(StartArea(primary));
        // Updates come back before the events run, so the parked window can draw before the video
        // starts.
        window_->setUpdatesEnabled(true);
        ProcMsgs();
        playStep(true);
        ProcMsgs();
        // The window returns to its old place once the video has started.
        window_->setGeometry(was);
        window_->show();
        if (surface_ && kind_ == MediaKind::Video)
            surface_->show();
        rVideoStart->hide();
        ProcMsgs();
        break;
    }
    }
}

void PlayControl::start()
{
    rVideoStart->hide();
    c_.btnPlay->setEnabled(true);
    const QString name = QFileInfo(tagString_).fileName();
    // The label shows the number that FileNumber takes from the file name.
    c_.lbHymn->setText(QString::number(FileNumber(name)));
    if (kind_ == MediaKind::Picture) {
        // The player shows no stills: pictures go to the picture view.
        if (!player_->file().isEmpty())
            player_->open(QString());
        const QString error = Picture->showPicture(tagString_);
        if (!error.isEmpty()) {
            services().messages().information(window_, QStringLiteral("Information"),
                                              QStringLiteral("Unable to show the picture '") + name +
                                                  QStringLiteral("': ") + error);
        } else if (surface_) {
            surface_->hide();
        }
        return;
    }
    Picture->clearPicture();
    // The surface is made only when a video first needs one.
    if (kind_ == MediaKind::Video && !surface_)
        surface_ = player_->attachVideo(area_);
    if (surface_)
        surface_->setVisible(kind_ == MediaKind::Video);
    // Only a different file is reopened, so a paused file keeps its position.
    if (player_->file() != tagString_)
        player_->open(tagString_);
    player_->setVolume(VolumeOfBar(c_.tbVolume->value()));
    // The other window's player pauses before this one plays.
    pauseOther();
    // Starts a pending record with the file's size; tick records it once the duration is known.
    PlayTimeRecorder::shared().start(player_.get(), IO::GetSize(tagString_));
    player_->play();
    setPlayText(true);
    c_.CurTime->setText(PlayStartText(player_->position(), player_->duration()));
}

void PlayControl::btVideoStartClick()
{
    const AskVideoOptions choice =
        VideoChoice(rVideoStart->rbVideoStart1->isChecked(), rVideoStart->cbRemember->isChecked());
    // The answer is stored and emitted even when Remember Choice is clear, as one of the ask
    // values.
    if (Configuration)
        Configuration->AskVideos = choice;
    Q_EMIT videoChoiceMade(choice);
    const QRect was = window_->geometry();
    // The label is shown and repainted, and the events run, so "Loading Video" is on screen before
    // the start blocks.
    rVideoStart->lbLoading->show();
    rVideoStart->lbLoading->repaint();
    ProcMsgs();
    const DisplayLayout screens = services().displays().layout();
    const std::optional<DisplayRect> primary = DisplayAt(screens, screens.primary);
    const bool stay = rVideoStart->rbVideoStart2->isChecked();
    // Without a primary display the window is neither hidden nor moved, but the video still
    // starts.
    if (primary) {
        if (stay)
            window_->hide();
        window_->setGeometry(CentreOnDisplay(window_->geometry(), *primary, startAllowance()));
    }
    ProcMsgs();
    playStep(true);
    ProcMsgs();
    // "Stay" puts the window back; "move" leaves it centred on the primary display.
    if (stay) {
        window_->setGeometry(was);
        window_->show();
    }
}

void PlayControl::stop(bool rewind)
{
    setPlayText(false);
    // A pause keeps the position, so the next Play resumes from there.
    if (!rewind) {
        player_->pause();
        return;
    }
    player_->stop();
    player_->setPosition(0);
    // The bar is reset with its signals blocked, so no listener sees the change.
    const QSignalBlocker quiet(c_.tbPosition);
    c_.tbPosition->setValue(c_.tbPosition->minimum());
}

void PlayControl::unload()
{
    if (isPlaying())
        player_->stop();
    player_->setPosition(0);
    // With the file gone, the next playStep finds nothing loaded and opens the file again.
    player_->open(QString());
    PlayTimeRecorder::shared().forget(player_.get());
    {
        const QSignalBlocker quiet(c_.tbPosition);
        c_.tbPosition->setValue(c_.tbPosition->minimum());
    }
    if (surface_)
        surface_->hide();
    Picture->clearPicture();
    rVideoStart->hide();
    c_.btnPlay->setEnabled(true);
    setPlayText(false);
}

void PlayControl::volumeChanged(int value)
{
    player_->setVolume(VolumeOfBar(value));
    if (Configuration) {
        Configuration->NewVolume = value;
        // The settings model gets the bar value and a time two seconds from now.
        Configuration->RecordVolume = GetNow().addSecs(2);
    }
}

void PlayControl::tick()
{
    c_.CurTime->setText(PlayTimeText(player_->position(), player_->duration()));
    setPlayText(isPlaying());
    PlayTimeRecorder::shared().tick(player_.get());
}

void PlayControl::mediaFailed(const QString &message)
{
    // A failed start is not recorded.
    PlayTimeRecorder::shared().forget(player_.get());
    c_.btnPlay->setEnabled(true);
    setPlayText(false);
    // The player has unloaded the file: the bar and the time start over.
    syncPosition();
    c_.CurTime->setText(PlayTimeText(0, 0));
    services().messages().information(window_, QStringLiteral("Information"),
                                      QStringLiteral("Unable to play '") + QFileInfo(tagString_).fileName() +
                                          QStringLiteral("': ") + message);
}

void PlayControl::setPlayText(bool playing)
{
    c_.btnPlay->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

void PlayControl::syncPosition()
{
    const QSignalBlocker quiet(c_.tbPosition);
    // Durations above INT_MAX are clamped, because the slider holds an int.
    c_.tbPosition->setRange(0, int(qMin<qint64>(player_->duration(), INT_MAX)));
    // While the user drags, the thumb stays where the user puts it.
    if (!c_.tbPosition->isSliderDown())
        c_.tbPosition->setValue(int(qMin<qint64>(player_->position(), INT_MAX)));
}

void LayOutPlayBar(int width, QWidget *lbVol, QWidget *tbVolume, QWidget *curTime, QWidget *tbPosition, int minRoom)
{
    // Example: with the PlayBar figures, the position bar goes to x 325 with width 67; a negative
    // width is clamped to 0 below.
    const PlayBarPlaces places = PlayBar({width, lbVol->x(), lbVol->width(), tbVolume->x(), curTime->width()}, minRoom);
    lbVol->setVisible(places.volumeShown);
    tbVolume->setVisible(places.volumeShown);
    if (places.volumeShown)
        tbVolume->resize(places.tbVolumeWidth, tbVolume->height());
    curTime->move(places.curTimeX, curTime->y());
    tbPosition->setGeometry(places.tbPositionX, tbPosition->y(), qMax(0, places.tbPositionWidth), tbPosition->height());
}

} // namespace qv::media
