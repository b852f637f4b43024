/*
 * A tab strip with pages. TabItem is a page widget that knows its control; TabControl keeps items_
 * in step with a QTabBar's tabs and a QStackedWidget's pages, and index_ names the selected item.
 * Every bar change the control makes itself runs with syncing_ set and bar signals blocked, so
 * only user actions reach applyIndex from the bar. A hidden item keeps its tab slot, but the empty
 * page is shown instead of it. An item leaves its control through detach when destroyed, and the
 * control's destructor cuts that link first.
 */
#include "platform/ui/TabControl.h"

#include <QBoxLayout>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>

namespace qv {

// ---- TabItem ----

TabItem::TabItem(QWidget *parent) : QWidget(parent) {}

TabItem::~TabItem()
{
    // true tells detach the widget is being destroyed, so it must not be hidden or reparented.
    if (control_)
        control_->detach(this, true);
}

bool TabItem::setName(const QString &name)
{
    // An empty name is always accepted and clears the object name. A non-empty one must be an
    // identifier, "page_2" but not "2page", and no other item of the same control may hold it.
    if (!name.isEmpty()) {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(name).hasMatch())
            return false;
        if (control_) {
            const TabItem *other = control_->findItem(name);
            if (other && other != this)
                return false;
        }
    }
    setObjectName(name);
    return true;
}

void TabItem::setText(const QString &text)
{
    text_ = text;
    if (control_)
        control_->itemTextChanged(this);
}

void TabItem::setItemVisible(bool visible)
{
    // An unchanged visibility returns early, so the bar and the view are not synced again.
    if (itemVisible_ == visible)
        return;
    itemVisible_ = visible;
    if (control_)
        control_->itemVisibilityChanged(this);
}

int TabItem::index() const
{
    return control_ ? control_->indexOf(this) : -1;
}

// ---- TabControl ----

TabControl::TabControl(QWidget *parent)
    : QWidget(parent), bar_(new QTabBar(this)), stack_(new QStackedWidget(this)), empty_(new QWidget),
      layout_(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(bar_);
    layout_->addWidget(stack_, 1);
    bar_->setDrawBase(true);
    bar_->setExpanding(false);
    bar_->setUsesScrollButtons(true);
    bar_->setElideMode(Qt::ElideNone);
    stack_->addWidget(empty_);
    // i < 0 comes when the bar loses its last tab, and is ignored.
    connect(bar_, &QTabBar::currentChanged, this, [this](int i) {
        if (!syncing_ && i >= 0)
            applyIndex(i, true);
    });
    // Selects a clicked tab that is already the bar's current one while index_ is elsewhere, for
    // example because the selected item is hidden, a case currentChanged never reports.
    connect(bar_, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0 && i != index_)
            applyIndex(i, true);
    });
}

TabControl::~TabControl()
{
    // Items are destroyed with the stack; they must not call back.
    for (TabItem *it : std::as_const(items_))
        it->control_ = nullptr;
    items_.clear();
}

TabItem *TabControl::item(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

int TabControl::indexOf(const TabItem *item) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i] == item)
            return i;
    return -1;
}

TabItem *TabControl::findItem(const QString &name) const
{
    for (TabItem *it : items_)
        if (it->objectName() == name)
            return it;
    return nullptr;
}

TabItem *TabControl::addItem(const QString &text)
{
    // Created without a parent; adding it to the stack in insertItem reparents it.
    auto *it = new TabItem;
    it->text_ = text;
    insertItem(-1, it);
    return it;
}

void TabControl::insertItem(int index, TabItem *item)
{
    if (!item)
        return;
    // An item still in a control, this one included, is taken out first, hidden and unparented.
    if (item->control_)
        item->control_->detach(item, false);
    // An out-of-range index such as -1 or count()+3 appends the item.
    const int pos = (index < 0 || index > count()) ? count() : index;
    const bool wasEmpty = items_.isEmpty();

    items_.insert(pos, item);
    item->control_ = this;
    stack_->addWidget(item);
    syncing_ = true;
    bar_->blockSignals(true);
    bar_->insertTab(pos, item->text_);
    bar_->setTabVisible(pos, item->itemVisible_);
    bar_->blockSignals(false);
    syncing_ = false;

    // Inserting at or before the selection shifts it: with index_ 2 and pos 1, index_ becomes 3
    // and still names the same item. An index_ of -1 never shifts.
    if (index_ >= pos)
        applyIndex(index_ + 1, true);
    else if (wasEmpty && item->itemVisible_)
        applyIndex(0, true);
    else
        syncView();
}

TabItem *TabControl::takeItem(int index)
{
    TabItem *it = item(index);
    if (it)
        detach(it, false);
    return it;
}

void TabControl::moveItem(TabItem *item, TabControl *to)
{
    if (!item || !to || item->control_ == to)
        return;
    to->insertItem(-1, item);
}

void TabControl::detach(TabItem *item, bool destroying)
{
    const int i = indexOf(item);
    if (i < 0)
        return;
    items_.removeAt(i);
    syncing_ = true;
    bar_->blockSignals(true);
    bar_->removeTab(i);
    bar_->blockSignals(false);
    syncing_ = false;
    stack_->removeWidget(item);
    item->control_ = nullptr;
    if (!destroying) {
        item->hide();
        item->setParent(nullptr);
    }

    // Removing an item before the selection lowers index_ by one, so the same item stays selected.
    if (index_ > i) {
        applyIndex(index_ - 1, true);
    } else if (index_ == i) {
        // The nearest visible tab before it, else the first visible one.
        int next = -1;
        // For example, with A B C D, C selected and B hidden, removing C searches back past B and
        // selects A. When no visible item is left, next stays -1 and nothing is selected.
        for (int j = i - 1; j >= 0 && next < 0; --j)
            if (items_[j]->itemVisible_)
                next = j;
        for (int j = 0; j < items_.size() && next < 0; ++j)
            if (items_[j]->itemVisible_)
                next = j;
        // Makes changed true even when next equals i, since the item at i is now another one.
        index_ = -2; // forces the change to be reported
        applyIndex(next, true);
    } else {
        syncView();
    }
}

void TabControl::setIndex(int index)
{
    // -1 is allowed and selects nothing; other out-of-range values are ignored.
    if (index < -1 || index >= count())
        return;
    applyIndex(index, true);
}

void TabControl::applyIndex(int index, bool notify)
{
    const bool changed = index != index_;
    index_ = index;
    syncView();
    // Only a change of the number itself emits indexChanged.
    if (changed && notify)
        Q_EMIT indexChanged(index_);
}

void TabControl::syncView()
{
    TabItem *cur = item(index_);
    syncing_ = true;
    bar_->blockSignals(true);
    // A hidden or missing current item leaves the bar's current tab where it was, and the stack
    // shows empty_.
    if (cur && cur->itemVisible_)
        bar_->setCurrentIndex(index_);
    bar_->blockSignals(false);
    syncing_ = false;
    stack_->setCurrentWidget(cur && cur->itemVisible_ ? static_cast<QWidget *>(cur) : empty_);
}

void TabControl::itemTextChanged(TabItem *item)
{
    const int i = indexOf(item);
    if (i >= 0)
        bar_->setTabText(i, item->text_);
}

void TabControl::itemVisibilityChanged(TabItem *item)
{
    const int i = indexOf(item);
    if (i < 0)
        return;
    syncing_ = true;
    bar_->blockSignals(true);
    bar_->setTabVisible(i, item->itemVisible_);
    bar_->blockSignals(false);
    syncing_ = false;
    syncView();
}

void TabControl::setTabPosition(TabPosition position)
{
    position_ = position;
    relayout();
}

void TabControl::relayout()
{
    switch (position_) {
    case TabPosition::Top:
        layout_->setDirection(QBoxLayout::TopToBottom);
        bar_->setShape(QTabBar::RoundedNorth);
        bar_->show();
        break;
    case TabPosition::Bottom:
        layout_->setDirection(QBoxLayout::BottomToTop);
        bar_->setShape(QTabBar::RoundedSouth);
        bar_->show();
        break;
    // None only hides the bar, so the direction and shape stay as they were.
    case TabPosition::None:
        bar_->hide();
        break;
    }
}

void TabControl::setTabHeight(int pixels)
{
    tabHeight_ = std::max(0, pixels);
    // 0 or less clears the style sheet and leaves the height to the style.
    bar_->setStyleSheet(tabHeight_ > 0 ? QStringLiteral("QTabBar::tab { height: %1px; }").arg(tabHeight_) : QString());
}

void TabControl::setTabFont(const QFont &font)
{
    bar_->setFont(font);
}

QFont TabControl::tabFont() const
{
    return bar_->font();
}

int TabControl::tabHeight() const
{
    if (position_ == TabPosition::None)
        return 0;
    // With tabs, the bar's own size hint decides; the set height or the font-based estimate is
    // used only while there are no tabs.
    if (!items_.isEmpty())
        return bar_->sizeHint().height();
    if (tabHeight_ > 0)
        return tabHeight_;
    return fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, bar_);
}

void TabControl::beginUpdate()
{
    // Only the pages hold still: the strip keeps painting, so a window shown
    // during a long hold still has its tabs.
    if (updating_++ == 0)
        stack_->setUpdatesEnabled(false);
}

void TabControl::endUpdate()
{
    // An endUpdate with no matching beginUpdate is ignored.
    if (updating_ == 0)
        return;
    if (--updating_ == 0) {
        // The view is synced before painting resumes, so the stack shows the right page straight
        // away.
        syncView();
        stack_->setUpdatesEnabled(true);
        update();
    }
}

} // namespace qv
