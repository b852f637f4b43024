/*
 * Lazily mirrors a tree of QXTreeViewItem model nodes into tree widget items. items_ maps each
 * node to its item, and each item stores its node pointer and tag in data roles, so nodeOf and
 * tagOf can map back. Expanding, scrolling, resizing and showing all schedule one deferred
 * fillVisible, which creates the next level for the rows in view. A double click or Retrieve
 * collects the selection's tags through WalkTree and hands them to onRender, or expands selected
 * items at levels that may not be rendered. Selection changes set the book's tvselected and enable
 * Retrieve; ClearSelections undoes both.
 */
#include "viewer/ContentsTree.h"

#include "book/Book.h"
#include "book/ContentsSelection.h"
#include "book/QXTreeViewItem.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace qv {

namespace {

// kNodeRole holds the raw node pointer as a quintptr. It stays valid only while root_ owns the
// model, so items must be gone before the model is.
constexpr int kTagRole = Qt::UserRole;
constexpr int kNodeRole = Qt::UserRole + 1;

// Node texts keep "&" doubled; the tree shows one.
QString shownText(const QString &text)
{
    // For example, "R&&D" is shown as "R&D".
    QString s = text;
    s.replace(QLatin1String("&&"), QLatin1String("&"));
    return s;
}

// The concordance division is recognised only by its text, in either language. Selecting it or a
// direct child of it expands instead of rendering.
bool isConcordance(const QTreeWidgetItem *item)
{
    if (!item)
        return false;
    const QString t = item->text(0);
    return t == QLatin1String("Concordance") || t == QLatin1String("Concordancia");
}

} // namespace

ContentsTree::ContentsTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double click must reach OnTVDblClick instead of toggling expansion.
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    // Expanding only schedules the fill; the items are created later, from the event loop.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *) { scheduleFillVisible(); });
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ContentsTree::TVOnChange);
}

ContentsTree::~ContentsTree()
{
    items_.clear();
    clear(); // items first: they point into the model
}

void ContentsTree::setModelRoot(std::unique_ptr<QXTreeViewItem> root)
{
    // Old items go before the old model, which is released by the move below, because the items
    // point into it.
    items_.clear();
    clear();
    root_ = std::move(root);
    if (root_)
        root_->Mate = this;
}

QXTreeViewItem *ContentsTree::nodeOf(const QTreeWidgetItem *item)
{
    // Null for a null item; otherwise the pointer is read back from the kNodeRole data.
    return item ? reinterpret_cast<QXTreeViewItem *>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

qint32 ContentsTree::tagOf(const QTreeWidgetItem *item)
{
    // 0 for a null item or one without a tag; WalkTree treats 0 as an item to skip together with
    // its subtree.
    return item ? item->data(0, kTagRole).toInt() : 0;
}

void ContentsTree::FillTV(QXTreeViewItem *n, const QFont &font, int generations)
{
    if (!n)
        return;
    // The root has no Parent, so it never gets an item. Nodes already in items_ are skipped, so
    // repeated fills add no duplicates.
    if (n->Parent && !items_.contains(n)) {
        QTreeWidgetItem *item = nullptr;
        QTreeWidgetItem *parentItem = items_.value(n->Parent);
        if (parentItem)
            item = new QTreeWidgetItem(parentItem);
        else if (n->Parent == root_.get())
            item = new QTreeWidgetItem(this);
        else
            return; // the parent has no item yet: nothing to hang it on
        item->setText(0, shownText(n->Text));
        item->setData(0, kTagRole, n->Tag);
        item->setData(0, kNodeRole, QVariant::fromValue(quintptr(n)));
        QFont f = font;
        f.setBold(n->Bold);
        item->setFont(0, f);
        items_.insert(n, item);
    }
    // With generations -1 only n's own item is made. With 0, n and its first child are made. With
    // 1, all children are made, each with its first child. So FillTV(root, f, 1) gives every
    // top-level item plus one child, enough to show the expand arrows.
    if (generations >= 0) {
        for (QXTreeViewItem *c : n->Children) {
            FillTV(c, font, generations - 1);
            if (generations == 0)
                break;
        }
    }
}

void ContentsTree::scheduleFillVisible()
{
    // Coalesces a burst of scroll or resize events into one fill.
    if (fillQueued_)
        return;
    fillQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        fillQueued_ = false;
        fillVisible();
    });
}

void ContentsTree::fillVisible()
{
    const int bottom = viewport()->height();
    // itemBelow walks only through expanded rows. The walk stops at the first row whose top lies
    // past the viewport bottom.
    for (QTreeWidgetItem *it = itemAt(0, 0); it; it = itemBelow(it)) {
        if (visualItemRect(it).top() > bottom)
            break;
        if (QXTreeViewItem *n = nodeOf(it))
            FillTV(n, font_, 1);
    }
}

void ContentsTree::scrollContentsBy(int dx, int dy)
{
    QTreeWidget::scrollContentsBy(dx, dy);
    scheduleFillVisible();
}

void ContentsTree::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    scheduleFillVisible();
}

void ContentsTree::showEvent(QShowEvent *event)
{
    QTreeWidget::showEvent(event);
    scheduleFillVisible();
}

void ContentsTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // The base handler runs first, so the selection already includes the clicked row.
    if (event->button() == Qt::LeftButton)
        OnTVDblClick();
}

QTreeWidgetItem *ContentsTree::selectedItem() const
{
    // The current item wins when it is selected; otherwise the first selected item is used, or
    // null.
    QTreeWidgetItem *cur = currentItem();
    if (cur && cur->isSelected())
        return cur;
    const QList<QTreeWidgetItem *> sel = selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

void ContentsTree::OnTVDblClick()
{
    QTreeWidgetItem *item = selectedItem();
    if (!item)
        return;
    QList<qint32> tags;
    QList<QTreeWidgetItem *> errs;
    if (isConcordance(item) || isConcordance(item->parent())) {
        errs.append(item);
    } else {
        // Any selected item that has grandchildren is unselected together with its whole subtree
        // and collected in errs.
        for (int i = 0; i < topLevelItemCount(); ++i)
            DeselectGrandparents(errs, topLevelItem(i), false);
    }
    if (errs.isEmpty()) {
        for (int i = 0; i < topLevelItemCount(); ++i)
            WalkTree(topLevelItem(i), tags, false);
        // With no tags, the selection stays and nothing renders.
        if (!tags.isEmpty()) {
            ClearSelections();
            if (onRender)
                onRender(tags);
        }
    } else {
        // The rejected items are expanded so that the user can choose at a lower level.
        for (QTreeWidgetItem *e : errs)
            e->setExpanded(true);
    }
}

// For each child c, g is tvi's parent, so g is a grandparent of c. With clear set, the whole
// subtree is only unselected. A g that is already unselected is not appended again. Only items
// created so far take part.
void ContentsTree::DeselectGrandparents(QList<QTreeWidgetItem *> &errs, QTreeWidgetItem *tvi, bool clear)
{
    for (int i = 0; i < tvi->childCount(); ++i) {
        QTreeWidgetItem *c = tvi->child(i);
        if (clear) {
            c->setSelected(false);
            DeselectGrandparents(errs, c, true);
            continue;
        }
        QTreeWidgetItem *p = c->parent();
        QTreeWidgetItem *g = p ? p->parent() : nullptr;
        if (g && g->isSelected()) {
            errs.append(g);
            g->setSelected(false);
            if (g->childCount() > 0)
                DeselectGrandparents(errs, g, true);
        }
        if (c->childCount() > 0)
            DeselectGrandparents(errs, c, false);
    }
}

// Returns how many tags this subtree added. A selected leaf first adds its parents' tags. If a
// selected item added only its own tag, meaning no selected descendant, its whole created subtree
// is added. For example, a chapter with unselected verses gives chapter, verse, verse; if one
// verse is also selected, the count exceeds 1 and only that verse's path is added.
int ContentsTree::WalkTree(QTreeWidgetItem *t, QList<qint32> &tags, bool includekids)
{
    const qint32 tag = tagOf(t);
    if (tag == 0)
        return 0;
    const qsizetype s = tags.size();
    const bool selected = t->isSelected();
    const bool hasKids = t->childCount() > 0;
    if (selected && !includekids && !hasKids)
        InclParents(t, tags);
    if (selected || includekids)
        tags.append(tag);
    if (hasKids && !includekids) {
        for (int i = 0; i < t->childCount(); ++i)
            WalkTree(t->child(i), tags, false);
    }
    if ((selected || includekids) && tags.size() - s == 1 && hasKids) {
        for (int i = 0; i < t->childCount(); ++i)
            WalkTree(t->child(i), tags, true);
    }
    return int(tags.size() - s);
}

void ContentsTree::InclParents(QTreeWidgetItem *t, QList<qint32> &tags)
{
    // Without a book, no parent tags are added.
    if (book_)
        qv::InclParents(*book_, tagOf(t), tags);
}

void ContentsTree::DeselectTree(QTreeWidgetItem *item)
{
    if (item->isSelected())
        item->setSelected(false);
    for (int i = 0; i < item->childCount(); ++i)
        DeselectTree(item->child(i));
}

void ContentsTree::ClearSelections()
{
    {
        const QSignalBlocker block(this); // clearing is not a user's change
        for (int i = 0; i < topLevelItemCount(); ++i)
            DeselectTree(topLevelItem(i));
    }
    // Reset so that the next selection change enables Retrieve again.
    if (book_)
        book_->tvselected = false;
    if (onRetrieveEnabled)
        onRetrieveEnabled(false);
}

void ContentsTree::TVOnChange()
{
    // Fires only on the first change after a clear; later changes find tvselected already set.
    if (book_ && !book_->tvselected) {
        book_->tvselected = true;
        if (onRetrieveEnabled)
            onRetrieveEnabled(true);
    }
}

} // namespace qv
