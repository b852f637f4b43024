#pragma once
#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QStringList>

namespace qv {

// The image module: the pictures the main window's tab buttons show. Each
// picture is drawn at every scale the program may need, on a transparent ground.
class TData : public QObject
{
    Q_OBJECT
public:
    enum ImageIndex { KeepNo = 0, KeepYes = 1, KeepPress = 2, ExitImage = 3, ExitPress = 4, MenuImage = 5 };

    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    // "Keep_no", "Keep_yes", "Keep_press", "Exit_Image", "Exit_press", "Menu_Image".
    static QStringList Names();
    // Scales provided for every picture, and the side in pixels at scale 1.
    static QList<qreal> Scales();
    static constexpr int kBaseSide = 16;

    int Count() const { return int(images_.size()); }
    // The picture with all its scales; a null icon for an unknown index.
    QIcon Images(int index) const;
    QIcon Image(const QString &name) const;
    int IndexOf(const QString &name) const;
    // One scale of one picture; a null pixmap when either is unknown.
    QPixmap Picture(int index, qreal scale) const;
    // Pictures drawn in one ink (keep not pressed, close, menu): the window
    // shows them in its text colour, so they read on its ground in any style.
    static bool Inked(int index);
    // The picture at side pixels; an inked one in ink.
    QPixmap Picture(int index, int side, const QColor &ink) const;

    // Draws one picture at a side length in pixels (used to build the list).
    static QImage Draw(int index, int side);

private:
    QList<QIcon> images_;
};

// The one instance, made first at start-up.
extern TData *Data;

} // namespace qv
