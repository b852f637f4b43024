#include "platform/ui/BusyControls.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace qv {

namespace {

bool isOn(const QObject *o)
{
    if (const auto *w = qobject_cast<const QWidget *>(o))
        return w->isEnabled();
    if (const auto *a = qobject_cast<const QAction *>(o))
        return a->isEnabled();
    return false;
}

void setOn(QObject *o, bool on)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(on);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setEnabled(on);
}

bool holds(const QObject *control, const QWidget *w)
{
    const auto *cw = qobject_cast<const QWidget *>(control);
    return cw && w && (cw == w || cw->isAncestorOf(w));
}

} // namespace

BusyControls::BusyControls(const QList<QObject *> &controls)
{
    QWidget *focus = QApplication::focusWidget();
    for (QObject *c : controls) {
        if (!c || !isOn(c))
            continue;
        if (holds(c, focus) && !focus_) {
            // Qt would hand the focus on to the next control; no widget
            // takes it instead, so keys go to the window itself, where Space
            // or Enter starts nothing.
            focus_ = focus;
            window_ = focus->window();
            focus->clearFocus();
        }
        turnedOff_.append(c);
        setOn(c, false);
    }
}

BusyControls::~BusyControls()
{
    for (const QPointer<QObject> &c : turnedOff_)
        if (c)
            setOn(c, true);
    if (focus_ && window_ && !window_->focusWidget() && focus_->isEnabled())
        focus_->setFocus(Qt::OtherFocusReason);
}

} // namespace qv
