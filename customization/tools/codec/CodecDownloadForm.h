#pragma once
// The codec advice window: where hymn audio and video get their codecs on
// this system, and a button that opens a Windows codec pack's page in the
// desktop's browser. A picture "CodecDownload.png" is shown below when one is
// found; without one the window is no taller than its text. Not a base
// window: it remembers no geometry.
#include <QImage>
#include <QWidget>

class QFrame;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace qv {

class MainWindowPort;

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
    // port: the main window's (the page opens outside the program).
    explicit TCodecDownload(MainWindowPort &port, QWidget *parent = nullptr);
    ~TCodecDownload() override;

    // Loads the picture once (looked for in the current folder, then beside the program).
    void FormActivate();
    // Opens the chosen pack's download page in the desktop's browser.
    void Button1Click();
    QString DownloadAddress() const;

    static constexpr const char *kPictureName = "CodecDownload.png";
    static constexpr int kWidth = 614;
    static constexpr int kHeight = 588;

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

private:
    void fitToPicture();

    MainWindowPort &port_;
};

extern TCodecDownload *CodecDownload;

} // namespace qv
