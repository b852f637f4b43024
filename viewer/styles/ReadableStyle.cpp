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
// that reads.
QColor ringColor(const QStyleOption &o, bool focused)
{
    const QPalette &pal = o.palette;
    const QColor window = pal.color(QPalette::Window), base = pal.color(QPalette::Base);
    if (focused) {
        const QColor focus = pal.color(QPalette::Highlight);
        if (ContrastRatio(focus, window) >= kGlyphContrast && ContrastRatio(focus, base) >= kGlyphContrast)
            return focus;
    }
    return OutlineInk(pal.color(QPalette::WindowText), window, {window, base});
}

} // namespace

void ReadableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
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
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(QPen(ringColor(*option, option->state & State_HasFocus)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(option->rect.adjusted(0, 0, -1, -1), 2, 2);
        painter->restore();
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

} // namespace qv
