#pragma once
// A small picture button: a normal picture, and optional pictures while the
// pointer is over it and while it is pressed.

#include <QAbstractButton>
#include <QPixmap>

namespace qv {

class GlyphButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GlyphButton(QWidget *parent = nullptr);

    void setPictures(const QPixmap &normal, const QPixmap &hover = QPixmap(), const QPixmap &pressed = QPixmap());
    void setPicture(const QPixmap &normal) { setPictures(normal, hover_, pressed_); }
    QPixmap picture() const { return normal_; }

    bool isHovered() const { return hovered_; }
    // The picture drawn in the current state.
    const QPixmap &shownPicture() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap normal_, hover_, pressed_;
    bool hovered_ = false;
};

} // namespace qv
