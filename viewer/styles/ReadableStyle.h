#pragma once
// Our presentation styles draw on Fusion, whose check box and radio button
// rings are the window colour a shade darker: on a dark ground, or on a light
// one, the unticked box all but vanishes. This style draws them again in a
// line that stands out from both the window and the box's own ground; so are
// the frames of fields, combo boxes and the keyboard's focus, and a scroll
// bar's handle stands out from its groove.
#include <QProxyStyle>

namespace qv {

class ReadableStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes ownership of base.
    explicit ReadableStyle(QStyle *base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

} // namespace qv
