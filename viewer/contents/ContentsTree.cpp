/*
 * Mirrors a book's contents model (a tree of QXTreeViewItem nodes) into a QTreeWidget lazily and
 * turns the user's selection into tags to render. FillTV creates widget items and records each in
 * items_, keyed by node, so later fills skip nodes that already have one. Expansion, scrolling,
 * showing and resizing all queue one fillVisible on the event loop, which fills the next level
 * under every item in view. A double click or Enter runs OnTVDblClick: it either expands items
 * that stand for whole divisions or collects tags with WalkTree, clears the selection and hands
 * the tags to onRender. The book's tvselected flag latches the first selection change, so the
 * Retrieve button is enabled once until ClearSelections resets it.
 */
#include "viewer/contents/ContentsTree.h"

#include "book/contents/ContentsModel.h"
#include "book/contents/ContentsSelection.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace qv {

namespace {

// Each widget item carries its node's tag under this role and the node's address, as a quintptr,
// under the next one.
constexpr int kTagRole = Qt::UserRole;
constexpr int kNodeRole = Qt::UserRole + 1;

// Node texts keep "&" doubled; the tree shows one.
QString shownText(const QString &text)
{
    // Example: "Faith && Works" is shown as "Faith & Works".
    QString s = text;
    s.replace(QLatin1String("&&"), QLatin1String("&"));
    return s;
}

// Compares the item's shown text with the two fixed titles; a null item, such as a top-level
// item's parent, is not a match.
bool isConcordance(const QTreeWidgetItem *item)
{
    if (!item)
        return false;
    const QString t = item->text(0);
    return t == QLatin1String("Concordance") || t == QLatin1String("Concordancia");
}

} // namespace

// Parented to the view, so it is destroyed with it, and of() finds it among the view's direct
// children. Expanding on double click is off because a double click renders the selection instead.
// The view's filter sees key presses, and the viewport's sees mouse double clicks; show and resize
// events on either one queue a fill.
ContentsTree::ContentsTree(QTreeWidget *view) : QObject(view), view_(view)
{
    setObjectName(QStringLiteral("ContentsTree"));
    view_->setHeaderHidden(true);
    view_->setColumnCount(1);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setExpandsOnDoubleClick(false);
    connect(view_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *) { scheduleFillVisible(); });
    connect(view_, &QTreeWidget::itemSelectionChanged, this, &ContentsTree::TVOnChange);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { scheduleFillVisible(); });
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
}

ContentsTree::~ContentsTree() = default;

ContentsTree *ContentsTree::of(const QTreeWidget *view)
{
    return view ? view->findChild<ContentsTree *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ContentsTree::setModelRoot(std::unique_ptr<QXTreeViewItem> root)
{
    // items_ is cleared together with the view, because clear() deletes the widget items it points
    // to. Clearing rootSource_ makes modelRoot() answer the owned root again; bookSource_ is kept.
    items_.clear();
    view_->clear();
    root_ = std::move(root);
    rootSource_ = nullptr;
    if (root_)
        root_->Mate = view_;
}

// Once set, these getters take precedence over root_ and book_ in modelRoot() and book().
void ContentsTree::setSources(std::function<QXTreeViewItem *()> root, std::function<Book *()> book)
{
    rootSource_ = std::move(root);
    bookSource_ = std::move(book);
    if (QXTreeViewItem *r = modelRoot())
        r->Mate = view_;
}

QXTreeViewItem *ContentsTree::modelRoot() const
{
    return rootSource_ ? rootSource_() : root_.get();
}

Book *ContentsTree::book() const
{
    return bookSource_ ? bookSource_() : book_;
}

QXTreeViewItem *ContentsTree::nodeOf(const QTreeWidgetItem *item)
{
    // Reads back the address stored by FillTV; an item without it gives 0, which is null.
    return item ? reinterpret_cast<QXTreeViewItem *>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

qint32 ContentsTree::tagOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kTagRole).toInt() : 0;
}

// Worked example: with generations 1, n gets its own item if missing, then each child is filled
// with 0. Each child gets its item and only its first child. That first child is what gives the
// child an expand arrow before its other children exist. With -1 only n's own item is made.
void ContentsTree::FillTV(QXTreeViewItem *n, const QFont &font, int generations)
{
    if (!n || !modelRoot())
        return; // the model is gone (the tab is being destroyed)
    // The root node has no Parent, so it never gets an item; its children become top-level items.
    if (n->Parent && !items_.contains(n)) {
        QTreeWidgetItem *item = nullptr;
        QTreeWidgetItem *parentItem = items_.value(n->Parent);
        if (parentItem)
            item = new QTreeWidgetItem(parentItem);
        else if (n->Parent == modelRoot())
            item = new QTreeWidgetItem(view_);
        else
            return; // the parent has no item yet: nothing to hang it on
        bool bold = false;
        // ContentsNodeText also reports through bold whether the entry is drawn bold.
        item->setText(0, shownText(ContentsNodeText(book(), *n, &bold)));
        item->setData(0, kTagRole, n->Tag);
        item->setData(0, kNodeRole, QVariant::fromValue(quintptr(n)));
        QFont f = font;
        f.setBold(bold);
        item->setFont(0, f);
        items_.insert(n, item);
    }
    if (generations >= 0) {
        for (QXTreeViewItem *c : n->Children) {
            FillTV(c, font, generations - 1);
            if (generations == 0)
                break;
        }
    }
}

// Many scroll or expand signals in one event-loop turn queue a single fill. The flag is reset
// before filling, so a fill that itself scrolls or expands can queue the next one.
void ContentsTree::scheduleFillVisible()
{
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
    if (!modelRoot())
        return;
    // Walks the items in view from the top of the viewport down through itemBelow, which visits
    // only items that are shown. It stops at the first item whose top lies below the viewport.
    const int bottom = view_->viewport()->height();
    for (QTreeWidgetItem *it = view_->itemAt(0, 0); it; it = view_->itemBelow(it)) {
        if (view_->visualItemRect(it).top() > bottom)
            break;
        if (QXTreeViewItem *n = nodeOf(it))
            FillTV(n, font_, 1);
    }
}

bool ContentsTree::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
        scheduleFillVisible();
        break;
    // Deferred by a zero timer, so the view has already selected the clicked item when
    // OnTVDblClick reads the selection.
    case QEvent::MouseButtonDblClick:
        // After the view's own handling of the click.
        if (watched == view_->viewport() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            QTimer::singleShot(0, this, [this] { OnTVDblClick(); });
        break;
    case QEvent::KeyPress:
        // Enter on the selected entry reads it, as a double click does.
        if (watched == view_) {
            auto *ke = static_cast<QKeyEvent *>(event);
            // The keypad's flag is ignored so that the keypad Enter counts. Returning true keeps
            // the key from the view.
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
                (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                OnTVDblClick();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The current item if it is selected, else the first item that selectedItems() lists, or null when
// nothing is selected.
QTreeWidgetItem *ContentsTree::selectedItem() const
{
    QTreeWidgetItem *cur = view_->currentItem();
    if (cur && cur->isSelected())
        return cur;
    const QList<QTreeWidgetItem *> sel = view_->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

void ContentsTree::OnTVDblClick()
{
    QTreeWidgetItem *item = selectedItem();
    if (!item)
        return;
    QList<qint32> tags;
    QList<QTreeWidgetItem *> errs;
    // A concordance entry, or an entry under one, is only expanded, never rendered.
    if (isConcordance(item) || isConcordance(item->parent())) {
        errs.append(item);
    } else {
        // Any selected item that already has grandchildren made is deselected with its whole
        // subtree and collected in errs. The loop below then expands those items instead of
        // rendering.
        for (int i = 0; i < view_->topLevelItemCount(); ++i)
            DeselectGrandparents(errs, view_->topLevelItem(i), false);
    }
    if (errs.isEmpty()) {
        for (int i = 0; i < view_->topLevelItemCount(); ++i)
            WalkTree(view_->topLevelItem(i), tags, false);
        // An empty tag list leaves the selection and the Retrieve button as they are.
        if (!tags.isEmpty()) {
            ClearSelections();
            if (onRender)
                onRender(tags);
        }
    } else {
        for (QTreeWidgetItem *e : errs)
            e->setExpanded(true);
    }
}

// With clear set, only deselects the whole subtree. Otherwise, for each child c of tvi, g is tvi's
// parent. Because g is deselected on its first match, it is added to errs only once.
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

// Returns the number of tags this call added. A tag of 0 stops the walk at that item and its
// subtree.
int ContentsTree::WalkTree(QTreeWidgetItem *t, QList<qint32> &tags, bool includekids)
{
    const qint32 tag = tagOf(t);
    if (tag == 0)
        return 0;
    const qsizetype s = tags.size();
    const bool selected = t->isSelected();
    const bool hasKids = t->childCount() > 0;
    // A selected leaf also brings in the tags of its parents, as the book reckons them.
    if (selected && !includekids && !hasKids)
        InclParents(t, tags);
    if (selected || includekids)
        tags.append(tag);
    if (hasKids && !includekids) {
        for (int i = 0; i < t->childCount(); ++i)
            WalkTree(t->child(i), tags, false);
    }
    // Exactly one new tag means the item's own tag was added and nothing under it was selected.
    // The whole subtree of created items is then taken. Example: a selected chapter with no
    // selected verse adds every made verse, but with one verse selected only that verse is added,
    // after the chapter's parents and the chapter.
    if ((selected || includekids) && tags.size() - s == 1 && hasKids) {
        for (int i = 0; i < t->childCount(); ++i)
            WalkTree(t->child(i), tags, true);
    }
    return int(tags.size() - s);
}

// Without a book, no parent tags are added.
void ContentsTree::InclParents(QTreeWidgetItem *t, QList<qint32> &tags)
{
    if (const Book *b = book())
        qv::InclParents(*b, tagOf(t), tags);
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
        // Without the blocker, TVOnChange would set tvselected again and re-enable Retrieve. The
        // scope ends before the flag is reset below.
        const QSignalBlocker block(view_); // clearing is not a user's change
        for (int i = 0; i < view_->topLevelItemCount(); ++i)
            DeselectTree(view_->topLevelItem(i));
    }
    if (Book *b = book())
        b->tvselected = false;
    if (onRetrieveEnabled)
        onRetrieveEnabled(false);
}

// Runs on any selection change, deselecting included. Only the first change after a clear enables
// Retrieve.
void ContentsTree::TVOnChange()
{
    Book *b = book();
    if (b && !b->tvselected) {
        b->tvselected = true;
        if (onRetrieveEnabled)
            onRetrieveEnabled(true);
    }
}

} // namespace qv
