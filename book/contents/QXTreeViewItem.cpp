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
    while (!Children.isEmpty()) {
        QXTreeViewItem *c = Children.takeLast();
        c->Parent = nullptr;
        delete c;
    }
}

} // namespace qv
