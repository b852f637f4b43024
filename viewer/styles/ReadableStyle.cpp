#include "viewer/styles/ReadableStyle.h"

#include "platform/ui/Palettes.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace qv {

ReadableStyle::ReadableStyle(QStyle *base) : QProxyStyle(base) {}

namespace {

// The ring's line: the control's ink toward its ground, readable on the
// window and on the control's own ground; a focus keeps the highlight when
// that reads. A disabled control keeps its ring: its dimmed text says it.
QColor ringColor(const QStyleOption &o, bool focused)
{
    const QPalette &pal = o.palette;
    const QColor window = pal.color(QPalette::Window), base = pal.color(QPalette::Base);
    if (focused) {
        const QColor focus = pal.color(QPalette::Highlight);
        if (ContrastRatio(focus, window) >= kGlyphContrast && ContrastRatio(focus, base) >= kGlyphContrast)
            return focus;
    }
    return OutlineInk(pal.color(QPalette::Active, QPalette::WindowText), window, {window, base});
}

// A keyboard focus's frame: the highlight where it stands out, else the
// ring's line.
QColor focusColor(const QStyleOption &o)
{
    const QPalette &pal = o.palette;
    const QColor window = pal.color(QPalette::Window), focus = pal.color(QPalette::Highlight);
    // A one-pixel rounded frame is smoothed at its corners: some room above the least.
    if (ContrastRatio(focus, window) >= kGlyphContrast + 0.3)
        return focus;
    return OutlineInk(pal.color(QPalette::Active, QPalette::WindowText), window, {window}, kGlyphContrast + 0.3);
}

// A one-pixel rounded outline just inside rect.
void drawRing(QPainter *painter, const QRect &rect, const QColor &color, qreal radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);
    painter->setPen(QPen(color));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), radius, radius);
    painter->restore();
}

} // namespace

void ReadableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (button && !(option->state & State_Enabled) &&
        (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)) {
        // Fusion dims a disabled box's tick or dot below what reads; the box
        // keeps the enabled ones, its dimmed text says it is disabled.
        QStyleOptionButton o(*button);
        o.palette.setColor(QPalette::Disabled, QPalette::Text, o.palette.color(QPalette::Active, QPalette::Text));
        QProxyStyle::drawPrimitive(element, &o, painter, widget);
    } else {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    if (!option || !painter)
        return;
    const bool keyboardFocus = option->state & State_HasFocus && option->state & State_KeyboardFocusChange;
    // The same geometry as Fusion's own lines, so the new line covers them.
    switch (element) {
    case PE_IndicatorCheckBox:
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(QPen(ringColor(*option, keyboardFocus)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        break;
    case PE_IndicatorRadioButton: {
        const QRect r = option->rect;
        const qreal radius = (r.width() + (r.width() + 1) % 2) / 2.0 - 1;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(ringColor(*option, keyboardFocus)));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QPointF(r.center() + QPoint(1, 1)), radius, radius);
        painter->restore();
        break;
    }
    case PE_FrameLineEdit:
        // An empty input field shows only by its frame.
        drawRing(painter, option->rect, ringColor(*option, option->state & State_HasFocus), 2);
        break;
    case PE_FrameFocusRect:
        // Fusion's is the ground a shade darker, hardly seen on any ground;
        // like it, shown only while the keyboard moves the focus.
        if (!(option->state & State_KeyboardFocusChange))
            break;
        drawRing(painter, option->rect, focusColor(*option), 1);
        break;
    case PE_Frame:
        // Text areas and lists; a combo box's drop-down is framed as a menu.
        if (widget && widget->inherits("QComboBoxPrivateContainer"))
            break;
        painter->save();
        painter->setPen(QPen(ringColor(*option, false)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        break;
    default:
        break;
    }
}

void ReadableStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                       const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox && option && painter) {
        // Fusion frames a combo box in the window's colour a shade darker.
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        if (combo && combo->frame) {
            drawRing(painter, option->rect, ringColor(*option, option->state & State_HasFocus), 2);
        }
        return;
    }
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar || !painter || !(bar->subControls & SC_ScrollBarGroove))
        return;
    // Fusion's handle is the groove's colour a shade lighter: the groove and
    // the handle are drawn again, the handle the nearest colour toward the
    // text that stands out from the groove (a little more under the mouse).
    const QRect groove = subControlRect(control, bar, SC_ScrollBarGroove, widget);
    const QRect handle = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    if (groove.isEmpty())
        return;
    const QPalette &pal = bar->palette;
    const QColor window = pal.color(QPalette::Window), base = pal.color(QPalette::Base);
    const QColor trough = QColor::fromRgbF((window.redF() + base.redF()) / 2, (window.greenF() + base.greenF()) / 2,
                                           (window.blueF() + base.blueF()) / 2);
    const bool enabled = bar->state & State_Enabled;
    const bool active =
        enabled && bar->activeSubControls & SC_ScrollBarSlider && (bar->state & (State_MouseOver | State_Sunken));
    const QColor fill = QuietestInk(pal.color(QPalette::WindowText), trough, {trough},
                                    enabled ? (active ? kGlyphContrast + 1.5 : kGlyphContrast + 0.3) : 1.6);
    painter->save();
    painter->fillRect(groove, trough);
    if (bar->subControls & SC_ScrollBarSlider && !handle.isEmpty() && bar->maximum > bar->minimum) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        const QRect r =
            bar->orientation == Qt::Horizontal ? handle.adjusted(0, 2, 0, -2) : handle.adjusted(2, 0, -2, 0);
        painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    painter->restore();
}

} // namespace qv
