#include "book/contents/QXTreeViewItem.h"

namespace qv {

QXTreeViewItem::QXTreeViewItem(QXTreeViewItem *parent) : Parent(parent)
{
    if (parent)
        parent->Children.append(this);
}

void QXTreeViewItem::adopt(QXTreeViewItem *child)
{
    child->Parent = this;
    Children.append(child);
}

QXTreeViewItem::~QXTreeViewItem()
{
    if (Parent)
        Parent->Children.removeOne(this);
    // A book may nest its blocks very deep: free the subtree with a list of
    // its own, not the call stack.
    QList<QXTreeViewItem *> pending;
    pending.swap(Children);
    while (!pending.isEmpty()) {
        QXTreeViewItem *c = pending.takeLast();
        pending.append(c->Children);
        c->Children.clear();
        c->Parent = nullptr;
        delete c;
    }
}

} // namespace qv
