/*
 * Builds and lays out the control bar of a fixed tab. The constructor names the bar, fixes its
 * height and puts it first in the tab's column layout, making a margin-free column when the tab
 * has no layout at all. It then creates the plain-text caption, the menu button and, only when a
 * close name is given, the close button, each with a child glyph, and lays them out once. Every
 * resize lays the parts out again and emits laidOut afterwards.
 */
#include "viewer/panels/FixedTabBar.h"

#include "foundation/ui/ImageUnit.h"

#include <QBoxLayout>
#include <QVBoxLayout>

namespace qv {

namespace {

// The glyph is made a direct child of the button so that PanelButton::glyph finds it; layOut later
// sets its geometry and picture.
PanelButton *barButton(QWidget *bar, const char *name)
{
    auto *b = new PanelButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    // A bare panel button draws nothing: its picture shows it.
    auto *glyph = new PanelGlyph(b);
    glyph->setObjectName(b->objectName() + QStringLiteral("Glyph"));
    return b;
}

} // namespace

FixedTabBar::FixedTabBar(QWidget *tab, const Spec &spec) : QWidget(tab), maxButtonSide_(spec.maxButtonSide)
{
    setObjectName(QString::fromLatin1(spec.name));
    setFixedHeight(spec.height);
    auto *column = qobject_cast<QBoxLayout *>(tab->layout());
    // A tab whose layout is not a box layout is left alone, and the bar is then not inserted into
    // any layout.
    if (!column && !tab->layout()) {
        column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 0, 0, 0);
    }
    if (column)
        column->insertWidget(0, this);
    label_ = new QLabel(this);
    label_->setObjectName(QString::fromLatin1(spec.labelName));
    label_->setTextFormat(Qt::PlainText);
    label_->setText(spec.caption);
    menu_ = barButton(this, spec.menuName);
    if (spec.closeName)
        close_ = barButton(this, spec.closeName);
    layOut();
}

void FixedTabBar::layOut()
{
    const int h = height();
    // Worked: a 24-pixel bar gives side 20; with maxButtonSide 18 it gives qMax(16, qMin(20, 18))
    // = 18. The side is never below 16, even in a shorter bar.
    int side = qMax(16, h - 4);
    if (maxButtonSide_ > 0)
        side = qMax(16, qMin(h - 4, maxButtonSide_));
    // From the right end: close, then menu; centred in the bar's height, as the caption is.
    const int top = (h - side) / 2;
    int right = width() - 2;
    // close_ is placed first, at the right end, so the menu button sits just left of it; with no
    // close button the menu takes the end.
    for (PanelButton *b : {close_, menu_}) {
        if (!b)
            continue;
        b->setGeometry(right - side, top, side, side);
        right -= side + 2;
        if (PanelGlyph *g = b->glyph()) {
            g->setGeometry(b->rect());
            g->setImageIndex(b == menu_ ? TData::MenuImage : TData::ExitImage);
        }
    }
    label_->move(4, (h - label_->sizeHint().height()) / 2);
    label_->resize(label_->sizeHint());
    Q_EMIT laidOut();
}

void FixedTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

} // namespace qv
