#pragma once
// Keeps a player's video surface inside the widget it is attached to, filling
// it; shared by the Qt player and the fake so both place it alike.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qv {

class VideoSurfaceSlot final : public QObject
{
public:
    explicit VideoSurfaceSlot(std::function<QWidget *()> make) : make_(std::move(make)) {}
    ~VideoSurfaceSlot() override;

    // Moves the surface (made on first use) into host and returns it;
    // nullptr deletes it. A surface keeps whether it is shown when it moves.
    QWidget *attach(QWidget *host);
    QWidget *surface() const { return surface_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<QWidget *()> make_;
    QPointer<QWidget> surface_;
    QPointer<QWidget> host_;
};

} // namespace qv
