/*
 * Paints a picture button that picks its pixmap by state: pressed first, then hovered, then
 * normal. A null optional picture falls back to the normal one. Hover is tracked here through
 * enter and leave events, which also emit entered and left.
 */
#include "platform/ui/GlyphButton.h"

#include <QPainter>

namespace qv {

GlyphButton::GlyphButton(QWidget *parent) : QAbstractButton(parent)
{
    // With no focus policy, neither a click nor Tab gives this button the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void GlyphButton::setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &pressed)
{
    normal_ = normal;
    hover_ = hover;
    pressed_ = pressed;
    updateGeometry();
    update();
}

const QPixmap &GlyphButton::shownPicture() const
{
    if (isDown() && !pressed_.isNull())
        return pressed_;
    if (hovered_ && !hover_.isNull())
        return hover_;
    return normal_;
}

QSize GlyphButton::sizeHint() const
{
    if (normal_.isNull())
        return {16, 16};
    return normal_.deviceIndependentSize().toSize();
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    const QPixmap &pm = shownPicture();
    if (pm.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fit into the button keeping the picture's proportions, centred.
    const QSizeF src = pm.deviceIndependentSize();
    // Example: a 32x16 picture in a 20x20 button scales to 20x10 and is drawn at y 5.
    QSizeF dst = src.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - dst.width()) / 2.0, (height() - dst.height()) / 2.0), dst);
    p.drawPixmap(target, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
}

void GlyphButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
    Q_EMIT entered();
}

void GlyphButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
    Q_EMIT left();
}

} // namespace qv
