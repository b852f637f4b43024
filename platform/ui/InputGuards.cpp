/*
 * Provides two guards. WheelOnlyWhenFocused gives every combo and spin box under a root one shared
 * filter that refuses wheel events while the box lacks focus. ElidedLabel paints its text cut to a
 * line count and elided to its width. It works out the shown lines afresh on each paint and hover
 * hint, so they follow the current width and text.
 */
#include "platform/ui/InputGuards.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace qv {

namespace {

// Lets a wheel event over an unfocused box go on to the box's parents.
class WheelFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && !w->hasFocus()) {
                event->ignore();
                return true; // not to the box; the application passes it to the parent
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void guard(QWidget *box, QObject *filter)
{
    // StrongFocus leaves out wheel focus, so turning the wheel over a box no longer focuses it.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(filter);
}

} // namespace

void WheelOnlyWhenFocused(QWidget *root)
{
    if (!root)
        return;
    // The filter is found by name among root's direct children, so repeat calls on the same root
    // share one filter.
    auto *filter = root->findChild<WheelFilter *>(QStringLiteral("qv_wheel_filter"), Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new WheelFilter(root);
        filter->setObjectName(QStringLiteral("qv_wheel_filter"));
    }
    if (qobject_cast<QComboBox *>(root) || qobject_cast<QAbstractSpinBox *>(root))
        guard(root, filter);
    for (QComboBox *c : root->findChildren<QComboBox *>())
        guard(c, filter);
    for (QAbstractSpinBox *s : root->findChildren<QAbstractSpinBox *>())
        guard(s, filter);
}

ElidedLabel::ElidedLabel(QWidget *parent, int maxLines) : ElidedLabel(QString(), parent, maxLines) {}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent, int maxLines) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setMaxLines(maxLines);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setMaxLines(int lines)
{
    maxLines_ = std::max(1, lines);
    updateGeometry();
    update();
}

QStringList ElidedLabel::shownLines() const
{
    const QStringList all = text().split(QLatin1Char('\n'));
    const QFontMetrics fm(font());
    const int width = std::max(0, contentsRect().width() - 2 * margin());
    QStringList out;
    for (int i = 0; i < all.size() && i < maxLines_; ++i) {
        QString line = all[i];
        // Example: with maxLines 2 and the text "a\nb\nc", the label shows "a" and "b …", each
        // then elided to the width.
        if (i == maxLines_ - 1 && all.size() > maxLines_)
            line += QStringLiteral(" \u2026"); // more lines were cut
        out << fm.elidedText(line, Qt::ElideRight, width);
    }
    return out;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // The height fits the text's lines, capped at maxLines. The width asks for about twelve
    // average characters, and minimumSizeHint for four, so the label never widens its window.
    const int lines = std::min<int>(maxLines_, int(text().count(QLatin1Char('\n'))) + 1);
    const QMargins m = contentsMargins();
    return {fm.averageCharWidth() * 12 + m.left() + m.right() + 2 * margin(),
            fm.lineSpacing() * lines + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize s = sizeHint();
    return {QFontMetrics(font()).averageCharWidth() * 4, s.height()};
}

bool ElidedLabel::event(QEvent *e)
{
    // A hover hint set by the caller takes precedence. Otherwise the whole text shows only when
    // the shown lines differ from it, as after eliding or cutting lines.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QStringList shown = shownLines();
        if (shown.join(QLatin1Char('\n')) != text())
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The margin comes off each side as in shownLines, and visualAlignment mirrors the alignment
    // for right-to-left layouts.
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&p, r, align, palette(), isEnabled(), shownLines().join(QLatin1Char('\n')), foregroundRole());
}

} // namespace qv
