#pragma once
// The codec advice window: why hymn audio and video may need codecs, a
// picture of a codec pack's download page, and a button that opens the chosen
// pack's page in the desktop's browser. Not a base window: it remembers no
// geometry.
#include <QImage>
#include <QWidget>

class QFrame;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace qv {

// A picture drawn as large as the widget allows, keeping its proportions.
class CodecPicture : public QWidget
{
public:
    explicit CodecPicture(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

class TCodecDownload : public QWidget
{
    Q_OBJECT
public:
    explicit TCodecDownload(QWidget *parent = nullptr);
    ~TCodecDownload() override;

    // Loads the picture once (looked for in the current folder, then beside the program).
    void FormActivate();
    // Opens the chosen pack's download page in the desktop's browser.
    void Button1Click();
    QString DownloadAddress() const;

    static constexpr const char *kPictureName = "CodecDownload.png";

    QFrame *Rectangle1 = nullptr;
    QTextEdit *Memo1 = nullptr;
    QRadioButton *rbKLite = nullptr;
    QRadioButton *rbShark = nullptr;
    QPushButton *Button1 = nullptr;
    CodecPicture *Image1 = nullptr;
    bool init = false; // the picture has been loaded

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
};

extern TCodecDownload *CodecDownload;

} // namespace qv
