/*
 * Shows a window of fixed codec advice, two radio choices and a button that opens the chosen
 * site's page through the main window's port, with a picture beneath when a picture file is found.
 * The constructor builds the band of text and controls and the picture widget below it. The first
 * show, and each activation after it until a picture has loaded, runs FormActivate, which searches
 * for the picture and then sizes the window to suit whether one was found. The global
 * CodecDownload names the open window, and the destructor clears it only when it still names this
 * one.
 */
#include "customization/tools/codec/CodecDownloadForm.h"
#include "platform/ui/Palettes.h"

#include "customization/tools/codec/CodecSites.h"
#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "viewer/port/MainWindowPort.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

TCodecDownload *CodecDownload = nullptr;

namespace {

// The program plays media through Qt Multimedia's FFmpeg back end: its codecs
// are FFmpeg's libraries, which the system's packages bring.
const char *const kCodecAdvice[] = {
    "  Quorvellanthine plays audio & video files (.mp3 | .wav | .mp4 | .mov | .mkv | .avi) through Qt "
    "Multimedia's FFmpeg back end: the codecs come from FFmpeg's libraries (libavcodec, libavformat, libswscale, "
    "libswresample), not from a codec pack.",
    "  On Debian and the systems built on it, the FFmpeg plugin comes with the package libqt6multimedia6, and "
    "libavcodec-extra adds the codecs the plain libavcodec leaves out. A file that still does not play can be "
    "checked with ffprobe (package ffmpeg). To install them:",
    "        sudo apt install libqt6multimedia6 libavcodec-extra",
    "  K-Lite and Shark007 are codec packs for Windows: the button opens the chosen pack's download page, for a "
    "Windows computer that is to play the same files.",
};

// A picture file is outside input: decode it with a bound on its size.
constexpr int kPictureAllocationLimitMB = 64;

// Returns a null QImage when the file cannot be read or when decoding would need more than the
// limit, which QImageReader takes in megabytes; callers test isNull rather than an error.
QImage readPicture(const QString &file)
{
    QImageReader reader(file);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    return reader.read();
}

} // namespace

CodecPicture::CodecPicture(QWidget *parent) : QWidget(parent) {}

void CodecPicture::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void CodecPicture::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales to the largest size that fits while keeping the ratio, centred across and placed at
    // the top: a 400x200 picture in an 800x200 widget is drawn 400x200 at x = 200, and in a
    // 600x500 widget it is drawn 600x300 at x = 0.
    const QSize fit = image_.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((width() - fit.width()) / 2, 0), fit), image_);
}

TCodecDownload::TCodecDownload(MainWindowPort &port, QWidget *parent) : QWidget(parent, Qt::Window), port_(port)
{
    setObjectName(QStringLiteral("CodecDownload"));
    setWindowTitle(QStringLiteral("CodecDownload"));
    setMinimumSize(300, 200);
    resize(kWidth, kHeight);

    Rectangle1 = new QFrame(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    SetLightBand(Rectangle1, QColor(0xDE, 0xB8, 0x87)); // burlywood, readable in any style

    Memo1 = new QTextEdit(Rectangle1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    QStringList paragraphs;
    for (const char *p : kCodecAdvice)
        paragraphs << QString::fromUtf8(p);
    Memo1->setPlainText(paragraphs.join(QLatin1Char('\n')));
    // Ten text lines plus 12 pixels; the fixed height keeps the band's size so the picture below
    // gets the rest.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 10 + 12);

    rbKLite = new QRadioButton(QStringLiteral("K-Lite"), Rectangle1);
    rbKLite->setObjectName(QStringLiteral("rbKLite"));
    rbKLite->setChecked(true);
    rbShark = new QRadioButton(QStringLiteral("Shark007"), Rectangle1);
    rbShark->setObjectName(QStringLiteral("rbShark"));
    Button1 = new QPushButton(QStringLiteral("Open &Download page"), Rectangle1);
    Button1->setObjectName(QStringLiteral("Button1"));

    auto *choices = new QHBoxLayout;
    choices->addWidget(rbKLite);
    choices->addWidget(rbShark);
    choices->addStretch();
    choices->addWidget(Button1);
    auto *bandLayout = new QVBoxLayout(Rectangle1);
    bandLayout->addWidget(Memo1);
    bandLayout->addLayout(choices);

    Image1 = new CodecPicture(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(Rectangle1);
    // Stretch factor 1 gives all extra height to the picture, since the band's text has a fixed
    // height.
    all->addWidget(Image1, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TCodecDownload::~TCodecDownload()
{
    if (CodecDownload == this)
        CodecDownload = nullptr;
}

void TCodecDownload::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TCodecDownload::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Each activation retries the search until a picture has loaded; after that FormActivate
    // returns at once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TCodecDownload::FormActivate()
{
    // init is set only on a successful load, so a missing or unreadable picture is looked for
    // again at every activation, and fitToPicture runs each time.
    if (init)
        return;
    const QString name = QString::fromLatin1(kPictureName);
    QString folder = Environment::current().currentFolder();
    QStringList found;
    if (!IO::FileExists(IO::Combine(folder, name), &found)) {
        // When the current folder lacks the picture, look in ProgramPath, or in the program file's
        // folder when ProgramPath is empty; found is filled by IO::FileExists and its first entry
        // is read.
        folder = ProgramPath.isEmpty() ? IO::GetPathName(Environment::current().programFile()) : ProgramPath;
        IO::FileExists(IO::Combine(folder, name), &found);
    }
    const QImage picture = found.isEmpty() ? QImage() : readPicture(found.first());
    if (!picture.isNull()) {
        Image1->setImage(picture);
        init = true;
    }
    fitToPicture();
}

void TCodecDownload::fitToPicture()
{
    // With a picture the window is made at least kHeight tall, and any larger height the user
    // chose is kept.
    if (init) {
        Image1->show();
        resize(width(), std::max(height(), kHeight));
    } else if (!Image1->isHidden()) {
        // Without a picture the window is the band alone, once: a size the
        // user gives it later stays.
        Image1->hide();
        resize(width(), Rectangle1->sizeHint().height());
    }
}

QString TCodecDownload::DownloadAddress() const
{
    return CodecPageAddress(rbShark->isChecked(), HomeIni.get());
}

void TCodecDownload::Button1Click()
{
    // The address is built at each click from the radio choice and the settings, so a changed
    // setting takes effect without reopening the window.
    port_.openExternally(DownloadAddress());
}

} // namespace qv
