#include "platform/ui/InputGuards.h"

#include "platform/core/InputTargets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QWindow>

#include <set>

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

// The widget that shows window, a window of the widget layer.
QWidget *widgetOfWindow(const QWindow *window)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

class WidgetInputTargets final : public InputTargets
{
public:
    bool dropWhileWaiting(QObject *receiver, const QEvent &event) override
    {
        switch (event.type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            return droppedButtons_.erase(static_cast<const QMouseEvent &>(event).button()) > 0;
        case QEvent::KeyRelease:
            return droppedKeys_.erase(static_cast<const QKeyEvent &>(event).key()) > 0;
        // Moves and the rest of a gesture follow what began it; they start nothing.
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return false;
        default:
            break;
        }
        if (!aimedAtControlOff(receiver, event))
            return false;
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            droppedButtons_.insert(static_cast<const QMouseEvent &>(event).button());
            break;
        case QEvent::KeyPress:
            droppedKeys_.insert(static_cast<const QKeyEvent &>(event).key());
            break;
        default:
            break;
        }
        return true;
    }

    void holdEnded() override
    {
        droppedButtons_.clear();
        droppedKeys_.clear();
    }

    bool blocked(QObject *receiver) const override
    {
        QWidget *w = receiver->isWindowType() ? widgetOfWindow(static_cast<QWindow *>(receiver))
                                              : qobject_cast<QWidget *>(receiver);
        QWidget *modal = QApplication::activeModalWidget();
        if (!w || !modal)
            return false;
        // A window the modal one owns is not blocked by it.
        for (QWidget *p = w->window(); p; p = p->parentWidget())
            if (p == modal)
                return false;
        return true;
    }

private:
    static bool aimedAtControlOff(QObject *receiver, const QEvent &event)
    {
        const QObject *target = receiver;
        if (receiver->isWindowType()) {
            // As the window would hand it on now.
            QWidget *top = widgetOfWindow(static_cast<QWindow *>(receiver));
            if (!top)
                return false;
            target = aimInWindow(top, event);
        }
        const QVariant enabled = target->property("enabled");
        return enabled.isValid() && !enabled.toBool();
    }

    static const QObject *aimInWindow(QWidget *top, const QEvent &event)
    {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress: {
            if (QWidget *grabber = QWidget::mouseGrabber())
                return grabber;
            QPoint at;
            if (event.type() == QEvent::ContextMenu)
                at = static_cast<const QContextMenuEvent &>(event).pos();
            else
                at = static_cast<const QSinglePointEvent &>(event).position().toPoint();
            QWidget *under = top->childAt(at);
            return under ? under : top;
        }
        case QEvent::KeyPress:
        case QEvent::InputMethod: {
            if (QWidget *grabber = QWidget::keyboardGrabber())
                return grabber;
            QWidget *focus = top->focusWidget();
            return focus ? focus : top;
        }
        default:
            return top;
        }
    }

    std::set<int> droppedButtons_; // presses dropped whose release is still to come
    std::set<int> droppedKeys_;
};

void guard(QWidget *box, QObject *filter)
{
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(filter);
}

} // namespace

void InstallInputTargets()
{
    static WidgetInputTargets targets;
    setInputTargets(&targets);
}

void WheelOnlyWhenFocused(QWidget *root)
{
    if (!root)
        return;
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
        if (i == maxLines_ - 1 && all.size() > maxLines_)
            line += QStringLiteral(" \u2026"); // more lines were cut
        out << fm.elidedText(line, Qt::ElideRight, width);
    }
    return out;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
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
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&p, r, align, palette(), isEnabled(), shownLines().join(QLatin1Char('\n')), foregroundRole());
}

} // namespace qv
