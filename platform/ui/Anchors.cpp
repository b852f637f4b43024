/*
 * Keeps anchored widgets in place. setAnchors attaches one AnchorKeeper child per widget. The
 * keeper records the widget's geometry and its parent's size as a base, and on each parent resize
 * it computes the geometry from that base with anchoredGeometry, not from the last result. A move
 * or resize of the widget that the keeper did not make becomes the new base.
 */
#include "platform/ui/Anchors.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace qv {

namespace {

void axis(int pos, int len, int startParent, int parentNow, bool nearEdge, bool farEdge, int &outPos, int &outLen)
{
    // Example: the parent's width goes from 400 to 500, so delta is 100. With only the far edge
    // anchored, x 300 becomes 400; with neither edge, x moves by 50; with both, the width grows by
    // 100.
    const int delta = parentNow - startParent;
    outPos = pos;
    outLen = len;
    if (nearEdge && farEdge)
        outLen = len + delta;
    else if (farEdge)
        outPos = pos + delta;
    else if (!nearEdge)
        outPos = pos + delta / 2;
    if (outLen < 0)
        outLen = 0;
}

// Watches the parent's resizes and the widget's own moves.
class AnchorKeeper : public QObject
{
public:
    AnchorKeeper(QWidget *w, Anchors a) : QObject(w), w_(w), anchors_(a)
    {
        rebase();
        if (w->parentWidget())
            w->parentWidget()->installEventFilter(this);
        w->installEventFilter(this);
    }

    void setAnchors(Anchors a)
    {
        anchors_ = a;
        rebase();
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (!w_)
            return false;
        if (obj == w_->parentWidget() && ev->type() == QEvent::Resize) {
            // applying_ stops the Move and Resize events that reach the widget while this
            // setGeometry runs from rebasing on the computed place.
            applying_ = true;
            w_->setGeometry(anchoredGeometry(start_, startParent_, w_->parentWidget()->size(), anchors_));
            applying_ = false;
        } else if (obj == w_ && !applying_ && (ev->type() == QEvent::Move || ev->type() == QEvent::Resize)) {
            rebase();
        }
        return false;
    }

private:
    void rebase()
    {
        start_ = w_->geometry();
        startParent_ = w_->parentWidget() ? w_->parentWidget()->size() : QSize();
    }

    QPointer<QWidget> w_;
    Anchors anchors_;
    QRect start_;
    QSize startParent_;
    bool applying_ = false;
};

} // namespace

QRect anchoredGeometry(const QRect &start, const QSize &startParent, const QSize &parentNow, Anchors anchors)
{
    int x, w, y, h;
    axis(start.x(), start.width(), startParent.width(), parentNow.width(), anchors.testFlag(Anchor::Left),
         anchors.testFlag(Anchor::Right), x, w);
    axis(start.y(), start.height(), startParent.height(), parentNow.height(), anchors.testFlag(Anchor::Top),
         anchors.testFlag(Anchor::Bottom), y, h);
    return {x, y, w, h};
}

void setAnchors(QWidget *w, Anchors anchors)
{
    if (!w)
        return;
    for (QObject *c : w->children()) {
        // An existing keeper is found by type, so a second call replaces the anchors and rebases
        // instead of adding another filter.
        if (auto *k = dynamic_cast<AnchorKeeper *>(c)) {
            k->setAnchors(anchors);
            return;
        }
    }
    new AnchorKeeper(w, anchors);
}

} // namespace qv
