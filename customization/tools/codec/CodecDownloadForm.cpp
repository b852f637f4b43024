#include "customization/tools/codec/CodecDownloadForm.h"
#include "platform/ui/Palettes.h"

#include "customization/tools/codec/CodecSites.h"
#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv {

TCodecDownload *CodecDownload = nullptr;

namespace {

const char *const kCodecAdvice[] = {
    "  Quorvellanthine usually needs external codecs in order to play audio & video files (.mp3 | .wav | .mp4 | "
    ".mov | .mkv | .avi), and suggests either K-Lite Codec Basic or Shark007Codecs.",
    "  The K-Lite Codec Pack Basic from Codec Guide is sufficient.  Below is an annotated image of the Codec Guide "
    "web page.  Once downloaded, run it to install.",
    "  An alternative codec pack is Shark007. Their download link is at bottom of their page, install instructions "
    "are embedded in the download .zip file.",
};

// A picture file is outside input: decode it with a bound on its size.
constexpr int kPictureAllocationLimitMB = 64;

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
    const QSize fit = image_.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((width() - fit.width()) / 2, 0), fit), image_);
}

TCodecDownload::TCodecDownload(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CodecDownload"));
    setWindowTitle(QStringLiteral("CodecDownload"));
    setMinimumSize(300, 200);
    resize(614, 588);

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
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 7 + 12);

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
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TCodecDownload::FormActivate()
{
    if (init)
        return;
    const QString name = QString::fromLatin1(kPictureName);
    QString folder = Environment::current().currentFolder();
    QStringList found;
    if (!IO::FileExists(IO::Combine(folder, name), &found)) {
        folder = ProgramPath.isEmpty() ? IO::GetPathName(Environment::current().programFile()) : ProgramPath;
        if (!IO::FileExists(IO::Combine(folder, name), &found))
            return;
    }
    const QImage picture = readPicture(found.first());
    if (picture.isNull())
        return;
    Image1->setImage(picture);
    init = true;
}

QString TCodecDownload::DownloadAddress() const
{
    return CodecPageAddress(rbShark->isChecked(), HomeIni.get());
}

void TCodecDownload::Button1Click()
{
    if (Viewer)
        BookHostOf(*Viewer).OpenURL(DownloadAddress(), links::OpenType::otExternal);
}

} // namespace qv
