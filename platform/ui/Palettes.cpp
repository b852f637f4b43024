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
    // The light style's blue, darkened until a focus frame in it stands out
    // from the band (with room for a ring's smoothed edge).
    QColor accent(0x2f, 0x6b, 0xc4);
    for (int i = 0; i < 20 && ContrastRatio(accent, background) < kGlyphContrast + 0.5; ++i)
        accent = accent.darker(110);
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
        pal.setColor(group, QPalette::Highlight, accent);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    SetDisabledColors(pal);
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

namespace {
// The first mix from ground toward ink, from `from` on in steps, that reads on every ground.
QColor firstReading(const QColor &ink, const QColor &ground, std::initializer_list<QColor> grounds, double least,
                    double from, int steps)
{
    for (int step = 0; step <= steps; ++step) {
        const QColor c = mixed(ground, ink, from + (1 - from) * step / steps);
        if (std::all_of(grounds.begin(), grounds.end(), [&](const QColor &g) { return ContrastRatio(c, g) >= least; }))
            return c;
    }
    return ink;
}
} // namespace

QColor OutlineInk(const QColor &ink, const QColor &ground, std::initializer_list<QColor> grounds, double least)
{
    return firstReading(ink, ground, grounds, least, 0.5, 10);
}

QColor QuietestInk(const QColor &ink, const QColor &ground, std::initializer_list<QColor> grounds, double least)
{
    return firstReading(ink, ground, grounds, least, 0, 50);
}

void SetDisabledColors(QPalette &pal)
{
    const auto active = [&pal](QPalette::ColorRole role) { return pal.color(QPalette::Active, role); };
    const QColor window = active(QPalette::Window);
    // A disabled button lies flat: its face is the window's colour.
    const QColor face = window, field = active(QPalette::Base);
    pal.setColor(QPalette::Disabled, QPalette::Window, window);
    pal.setColor(QPalette::Disabled, QPalette::Button, face);
    pal.setColor(QPalette::Disabled, QPalette::Base, field);
    pal.setColor(QPalette::Disabled, QPalette::WindowText,
                 QuietestInk(active(QPalette::WindowText), window, {window}, kDisabledTextContrast));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText,
                 QuietestInk(active(QPalette::ButtonText), face, {face, face.lighter(140)}, kDisabledTextContrast));
    pal.setColor(QPalette::Disabled, QPalette::Text,
                 QuietestInk(active(QPalette::Text), field, {field}, kDisabledTextContrast));
    pal.setColor(QPalette::Disabled, QPalette::PlaceholderText,
                 QuietestInk(active(QPalette::PlaceholderText), field, {field}, kDisabledTextContrast));
}

} // namespace qv
