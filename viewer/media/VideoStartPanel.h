#pragma once
// The question shown before a video starts off the primary display, and the
// picture view; both fill the area they are placed in. The main window's
// Play tab (or full-window area) and the play window each have one.
#include <QLabel>
#include <QString>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace qv::media {

class VideoStartPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VideoStartPanel(QWidget *host);
    // Moves the panel into host, filling it.
    void placeIn(QWidget *host);
    // Asks: the surface hidden by the caller, "Loading Video" hidden, the
    // first (move) or second (stay) choice checked, "Remember Choice" clear.
    void ask(bool moveFirst);

    QLabel *lbLoading = nullptr;
    QRadioButton *rbVideoStart1 = nullptr, *rbVideoStart2 = nullptr;
    QCheckBox *cbRemember = nullptr;
    QPushButton *btVideoStart = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A still picture, scaled down to fit, on black.
class PictureView : public QLabel
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *host);
    void placeIn(QWidget *host);
    // Shows the picture; the reader's error text when it cannot be read.
    QString showPicture(const QString &path);
    QString picture() const { return picture_; }
    void clearPicture();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();
    QString picture_;
    QImage image_;
};

} // namespace qv::media
