#include "platform/ui/Palettes.h"

#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// With a style sheet in force a child does not take its parent's palette:
// every widget of the band gets it, those added later too.
class BandPalette final : public QObject
{
public:
    BandPalette(QWidget *band, const QPalette &pal) : QObject(band), pal_(pal) {}
    // Sets the palette on w and its descendants and keeps watching them.
    void apply(QWidget *w)
    {
        take(w);
        for (QWidget *child : w->findChildren<QWidget *>())
            take(child);
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::ChildPolished:
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
                apply(child);
            break;
        case QEvent::Polish:
        case QEvent::StyleChange:
            // A style (sheet) change polishes the widget again and may hand it
            // the application's palette.
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->palette() != pal_)
                w->setPalette(pal_);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void take(QWidget *w)
    {
        if (w->palette() != pal_)
            w->setPalette(pal_);
        w->removeEventFilter(this);
        w->installEventFilter(this);
    }
    QPalette pal_;
};

} // namespace

void SetLightBand(QWidget *w, const QColor &background)
{
    if (!w)
        return;
    QPalette pal = w->palette();
    const QColor text(0x1b, 0x1b, 0x1b);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::AlternateBase, QColor(0xf4, 0xf4, 0xf4));
        pal.setColor(group, QPalette::Button, QColor(0xf0, 0xf0, 0xf0));
        pal.setColor(group, QPalette::Light, Qt::white);
        pal.setColor(group, QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
        pal.setColor(group, QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
        pal.setColor(group, QPalette::Dark, QColor(0x80, 0x80, 0x80));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(group, role, text);
        pal.setColor(group, QPalette::PlaceholderText, QColor(0x70, 0x70, 0x70));
        pal.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xee));
        pal.setColor(group, QPalette::LinkVisited, QColor(0x55, 0x1a, 0x8b));
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, background);
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0xf0, 0xf0, 0xf0));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(0x78, 0x78, 0x78));
    // A band set again drops its earlier keeper (not a Q_OBJECT: found by type, not by meta-object).
    for (QObject *child : w->children())
        if (auto *old = dynamic_cast<BandPalette *>(child)) {
            w->removeEventFilter(old);
            delete old;
            break;
        }
    auto *keeper = new BandPalette(w, pal);
    keeper->apply(w);
    w->setAutoFillBackground(true);
}

} // namespace qv

namespace qv {

namespace {
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
QColor mixed(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}
} // namespace

double RelativeLuminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableInk(const QColor &wanted, const QColor &ground, double least)
{
    if (ContrastRatio(wanted, ground) >= least)
        return wanted;
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(black, ground) >= ContrastRatio(white, ground) ? black : white;
}

QColor OutlineInk(const QColor &ink, const QColor &ground, std::initializer_list<QColor> grounds, double least)
{
    for (int step = 0; step <= 10; ++step) {
        const QColor c = mixed(ground, ink, 0.5 + step * 0.05);
        if (std::all_of(grounds.begin(), grounds.end(), [&](const QColor &g) { return ContrastRatio(c, g) >= least; }))
            return c;
    }
    return ink;
}

} // namespace qv
