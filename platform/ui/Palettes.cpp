#include "platform/ui/Palettes.h"

#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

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
