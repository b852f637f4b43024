/*
 * Keeps one lazily made surface inside its current host, resizing it to the host's rect whenever
 * an event filter on that host sees a resize.
 */
#include "platform/media/VideoSurfaceSlot.h"

#include <QEvent>

namespace qv {

VideoSurfaceSlot::~VideoSurfaceSlot()
{
    attach(nullptr);
}

QWidget *VideoSurfaceSlot::attach(QWidget *host)
{
    // Only the current host is filtered, so a moved surface no longer follows the old host's size.
    if (host_)
        host_->removeEventFilter(this);
    host_ = host;
    if (!host) {
        delete surface_.data();
        return nullptr;
    }
    if (!surface_)
        surface_ = make_();
    // setParent hides a widget; a moved surface keeps its own visibility.
    const bool hidden = surface_->isHidden() && surface_->parentWidget();
    surface_->setParent(host);
    surface_->setGeometry(host->rect());
    surface_->setVisible(!hidden);
    host->installEventFilter(this);
    return surface_;
}

bool VideoSurfaceSlot::eventFilter(QObject *watched, QEvent *event)
{
    // A surface that was reparented elsewhere is left alone.
    if (event->type() == QEvent::Resize && watched == host_ && surface_ && surface_->parentWidget() == host_)
        surface_->setGeometry(host_->rect());
    return QObject::eventFilter(watched, event);
}

} // namespace qv
