/*
 * Builds the video-start question and the picture view, two child widgets that each fill a host
 * area. moveInto reparents a widget, moves its event filter from the old host to the new one and
 * sizes it to the host, and each eventFilter keeps it that size on every resize of the host.
 * PictureView keeps the full image it read and scales a copy down to the view whenever it is
 * placed, shown or resized.
 */
#include "viewer/media/VideoStartPanel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>

namespace qv::media {

namespace {
void moveInto(QWidget *w, QWidget *host, QObject *filter)
{
    if (w->parentWidget() != host) {
        // setParent hides a widget, so its visibility is saved and restored.
        const bool shown = !w->isHidden();
        // The old host no longer needs to report its resizes.
        if (w->parentWidget())
            w->parentWidget()->removeEventFilter(filter);
        w->setParent(host);
        w->setVisible(shown);
    }
    host->installEventFilter(filter);
    w->setGeometry(host->rect());
}
} // namespace

VideoStartPanel::VideoStartPanel(QWidget *host) : QWidget(host)
{
    setObjectName(QStringLiteral("rVideoStart"));
    setAutoFillBackground(true);
    auto *q = new QVBoxLayout(this);
    auto *question =
        new QLabel(QStringLiteral("Quorvellanthine can't start video when not on the primary monitor."), this);
    question->setWordWrap(true);
    lbLoading = new QLabel(QStringLiteral("Loading Video"), this);
    lbLoading->setObjectName(QStringLiteral("lbLoading"));
    lbLoading->hide();
    // "&&" shows a single ampersand, since "&" marks a shortcut.
    rbVideoStart1 = new QRadioButton(QStringLiteral("Move to primary monitor, stay && start"), this);
    rbVideoStart1->setObjectName(QStringLiteral("rbVideoStart1"));
    rbVideoStart2 =
        new QRadioButton(QStringLiteral("Hide Play panel briefly, start video, redisplay Play panel"), this);
    rbVideoStart2->setObjectName(QStringLiteral("rbVideoStart2"));
    // "Stay" is checked until ask sets the choice.
    rbVideoStart2->setChecked(true);
    cbRemember = new QCheckBox(QStringLiteral("Remember Choice"), this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    btVideoStart = new QPushButton(QStringLiteral("Start Video"), this);
    btVideoStart->setObjectName(QStringLiteral("btVideoStart"));
    // As the default button, it is pressed by Enter and starts the video.
    btVideoStart->setDefault(true);
    // The stretches above and below centre the column vertically.
    q->addStretch();
    for (QWidget *w : {static_cast<QWidget *>(question), static_cast<QWidget *>(lbLoading),
                       static_cast<QWidget *>(rbVideoStart1), static_cast<QWidget *>(rbVideoStart2),
                       static_cast<QWidget *>(cbRemember), static_cast<QWidget *>(btVideoStart)})
        q->addWidget(w, 0, Qt::AlignHCenter);
    q->addStretch();
    hide();
    placeIn(host);
}

void VideoStartPanel::placeIn(QWidget *host)
{
    moveInto(this, host, this);
}

void VideoStartPanel::ask(bool moveFirst)
{
    // Every ask starts from the same state, whatever the last answer left behind.
    lbLoading->hide();
    rbVideoStart1->setChecked(moveFirst);
    rbVideoStart2->setChecked(!moveFirst);
    cbRemember->setChecked(false);
    show();
    // Raised over the video surface and the picture view, which share the host.
    raise();
}

bool VideoStartPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returning false lets the host handle its own resize as well.
    return false;
}

PictureView::PictureView(QWidget *host) : QLabel(host)
{
    setObjectName(QStringLiteral("PictureView"));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: black;"));
    hide();
    placeIn(host);
}

void PictureView::placeIn(QWidget *host)
{
    moveInto(this, host, this);
    fit();
}

QString PictureView::showPicture(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the image, so rotated photos appear upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        // A failed read clears any earlier picture, so the view shows nothing stale.
        clearPicture();
        const QString why = reader.errorString();
        // An empty return means success, so a failure always returns some text.
        return why.isEmpty() ? QStringLiteral("unreadable picture") : why;
    }
    picture_ = path;
    image_ = std::move(image);
    fit();
    show();
    raise();
    return {};
}

void PictureView::clearPicture()
{
    // Emptied so that PlayControl no longer sees the picture as loaded.
    picture_.clear();
    image_ = QImage();
    clear();
    hide();
}

void PictureView::fit()
{
    if (image_.isNull())
        return;
    // Only shrinks: a 4000x3000 image in an 800x700 view gets room 800x700 and scales to 800x600,
    // while a smaller image keeps its size.
    const QSize room = size().boundedTo(image_.size());
    // An empty view, one not yet laid out, shows the image unscaled.
    setPixmap(QPixmap::fromImage(room.isEmpty() || room == image_.size()
                                     ? image_
                                     : image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool PictureView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        fit();
    }
    return false;
}

} // namespace qv::media
