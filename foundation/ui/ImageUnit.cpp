/*
 * Draws six small pictures with QPainter on a 24-unit design grid scaled to the side asked for,
 * and TData stores each one as a QIcon holding a pixmap for every scale in Scales. Pictures are
 * looked up by index or by name through Names. Picture returns one stored scale, or a chosen side
 * recoloured in an ink colour for the single-colour pictures. The destructor clears the global
 * Data pointer when it points at this object.
 */
#include "foundation/ui/ImageUnit.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qv {

TData *Data = nullptr;

namespace {
// The coloured pictures keep a 3:1 contrast on the light and the dark
// styles' grounds alike (and the close cross on its disc).
const QColor kInk(0x4a, 0x4f, 0x57);
const QColor kKept(0x2a, 0x7d, 0xe1);
const QColor kHot(0xc0, 0x65, 0x0c);
const QColor kDanger(0xe8, 0x4a, 0x40);

// A bookmark ribbon in a 24 by 24 design grid.
QPainterPath ribbon()
{
    QPainterPath p;
    p.moveTo(6, 3);
    p.lineTo(18, 3);
    p.lineTo(18, 21);
    p.lineTo(12, 16);
    p.lineTo(6, 21);
    p.closeSubpath();
    return p;
}

void drawCross(QPainter &g, const QColor &c, qreal width)
{
    g.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(7, 7), QPointF(17, 17));
    g.drawLine(QPointF(17, 7), QPointF(7, 17));
}
} // namespace

QStringList TData::Names()
{
    return {QStringLiteral("Keep_no"),    QStringLiteral("Keep_yes"),   QStringLiteral("Keep_press"),
            QStringLiteral("Exit_Image"), QStringLiteral("Exit_press"), QStringLiteral("Menu_Image")};
}

QList<qreal> TData::Scales()
{
    return {1, 1.5, 2, 4, 8, 16};
}

QImage TData::Draw(int index, int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the image: at side 24 one unit is one pixel, and at side 16 one
    // unit is two thirds of a pixel.
    g.scale(side / 24.0, side / 24.0);
    switch (index) {
    case KeepNo:
        g.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(Qt::NoBrush);
        g.drawPath(ribbon());
        break;
    case KeepYes:
        g.setPen(QPen(kKept.darker(120), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(kKept);
        g.drawPath(ribbon());
        break;
    case KeepPress:
        g.setPen(QPen(kHot.darker(120), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(kHot);
        g.drawPath(ribbon());
        break;
    case ExitImage:
        drawCross(g, kInk, 2.2);
        break;
    case ExitPress:
        g.setPen(Qt::NoPen);
        g.setBrush(kDanger);
        g.drawEllipse(QPointF(12, 12), 10, 10);
        drawCross(g, Qt::white, 2.4);
        break;
    case MenuImage:
        g.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        for (qreal y : {7.0, 12.0, 17.0})
            g.drawLine(QPointF(5, y), QPointF(19, y));
        break;
    // An unknown index gives the transparent image that was filled above.
    default:
        break;
    }
    g.end();
    return img;
}

TData::TData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Data"));
    const int n = int(Names().size());
    for (int i = 0; i < n; ++i) {
        QIcon icon;
        for (qreal s : Scales()) {
            // Sides come out as 16, 24, 32, 64, 128 and 256 pixels for the six scales.
            QPixmap pm = QPixmap::fromImage(Draw(i, int(std::lround(kBaseSide * s))));
            icon.addPixmap(pm);
        }
        images_ << icon;
    }
}

TData::~TData()
{
    if (Data == this)
        Data = nullptr;
}

QIcon TData::Images(int index) const
{
    // IndexOf gives -1 for an unknown name, so Image also ends up here with a null icon.
    return index >= 0 && index < images_.size() ? images_[index] : QIcon();
}

int TData::IndexOf(const QString &name) const
{
    return int(Names().indexOf(name));
}

QIcon TData::Image(const QString &name) const
{
    return Images(IndexOf(name));
}

QPixmap TData::Picture(int index, qreal scale) const
{
    // The scale has to match a listed value exactly: 1.5 gives a 24-pixel pixmap, while 1.25 gives
    // a null pixmap.
    if (index < 0 || index >= images_.size() || !Scales().contains(scale))
        return {};
    const int side = int(std::lround(kBaseSide * scale));
    return images_[index].pixmap(QSize(side, side));
}

bool TData::Inked(int index)
{
    return index == KeepNo || index == ExitImage || index == MenuImage;
}

QPixmap TData::Picture(int index, int side, const QColor &ink) const
{
    QPixmap pm = Images(index).pixmap(QSize(side, side));
    // A null pixmap from an unknown index, and any picture drawn in its own colours, come back
    // unchanged.
    if (pm.isNull() || !Inked(index))
        return pm;
    QPainter g(&pm);
    // SourceIn keeps the pixmap's alpha and replaces its colour with ink, so antialiased edges
    // keep their partial coverage.
    g.setCompositionMode(QPainter::CompositionMode_SourceIn);
    g.fillRect(pm.rect(), ink);
    return pm;
}

} // namespace qv
