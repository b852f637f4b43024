/*
 * Tests TabControl, which keeps a QTabBar strip and a QStackedWidget of pages in step with its own
 * list of TabItems. The helpers reach the strip and stack through findChild, and the tests check
 * the rules the control keeps. Hiding keeps an item's place and index, and index -1 selects
 * nothing. Removing the current item picks the nearest visible one before it, moved items take
 * their children with them, names are unique identifiers, and begin/endUpdate nest.
 */
#include "platform/ui/TabControl.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

using qv::TabControl;
using qv::TabItem;

namespace {

QTabBar *barOf(TabControl &tc)
{
    return tc.findChild<QTabBar *>();
}

QWidget *shownPage(TabControl &tc)
{
    // Dereferences findChild's result, so the control must own a QStackedWidget.
    return tc.findChild<QStackedWidget *>()->currentWidget();
}

// Items named "A", "B", ...; `hidden` lists the letters to hide.
std::unique_ptr<TabControl> makeControl(const QString &letters, const QString &hidden = QString())
{
    auto tc = std::make_unique<TabControl>();
    for (QChar c : letters) {
        // addItem takes the tab text; the name is set separately so findItem and currentName can
        // look items up by letter.
        TabItem *it = tc->addItem(QString(c));
        it->setName(QString(c));
        it->setItemVisible(!hidden.contains(c));
    }
    return tc;
}

QString currentName(const TabControl &tc)
{
    // "-" stands for no current item, so the case table below can compare plain strings.
    return tc.currentItem() ? tc.currentItem()->name() : QStringLiteral("-");
}

} // namespace

TEST(TabControl, HiddenItemsKeepTheirPlaceAndIndex)
{
    auto tc = makeControl(QStringLiteral("ABC"));
    TabItem *b = tc->item(1);
    b->setItemVisible(false);
    EXPECT_EQ(tc->count(), 3);
    EXPECT_EQ(tc->indexOf(b), 1);
    EXPECT_EQ(tc->item(2)->name(), QStringLiteral("C"));
    // The strip keeps a tab for the hidden item, so strip indexes and control indexes stay equal
    // and tab 2 still reads C.
    EXPECT_FALSE(barOf(*tc)->isTabVisible(1));
    EXPECT_TRUE(barOf(*tc)->isTabVisible(2));
    EXPECT_EQ(barOf(*tc)->tabText(2), QStringLiteral("C"));

    b->setItemVisible(true);
    EXPECT_EQ(tc->indexOf(b), 1);
    EXPECT_TRUE(barOf(*tc)->isTabVisible(1));
}

TEST(TabControl, IndexMinusOneWhileItemsExist)
{
    auto tc = makeControl(QStringLiteral("ABC"));
    tc->setIndex(2);
    // -1 is accepted with items present and clears the selection; the stack then shows none of the
    // items.
    tc->setIndex(-1);
    EXPECT_EQ(tc->index(), -1);
    EXPECT_EQ(tc->currentItem(), nullptr);
    EXPECT_EQ(tc->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(shownPage(*tc), tc->item(i));

    // Out-of-range indexes are ignored.
    tc->setIndex(3);
    // Both 3 and -2 lie outside -1..count-1, so the index stays at -1.
    tc->setIndex(-2);
    EXPECT_EQ(tc->index(), -1);

    // A selected item that is then hidden keeps the index but shows no page.
    tc->setIndex(1);
    EXPECT_EQ(shownPage(*tc), tc->item(1));
    // Hiding the current item leaves index() at 1 while the stack moves off its page.
    tc->item(1)->setItemVisible(false);
    EXPECT_EQ(tc->index(), 1);
    EXPECT_NE(shownPage(*tc), tc->item(1));
}

TEST(TabControl, FirstItemIsSelectedAndInsertBeforeCurrentKeepsIt)
{
    TabControl tc;
    EXPECT_EQ(tc.index(), -1);
    TabItem *a = tc.addItem(QStringLiteral("A"));
    EXPECT_EQ(tc.currentItem(), a);
    tc.addItem(QStringLiteral("B"));
    EXPECT_EQ(tc.currentItem(), a);

    auto *front = new TabItem;
    front->setText(QStringLiteral("F"));
    // Inserting in front of the current item shifts its index from 0 to 1; currentItem is still a
    // and the strip's current tab follows.
    tc.insertItem(0, front);
    EXPECT_EQ(tc.index(), 1);
    EXPECT_EQ(tc.currentItem(), a);
    EXPECT_EQ(barOf(tc)->currentIndex(), 1);
    EXPECT_EQ(barOf(tc)->tabText(0), QStringLiteral("F"));
}

TEST(TabControl, RemovingAnItemChoosesTheNearestVisibleBefore)
{
    struct Case {
        const char *letters;
        const char *hidden;
        int current;
        int removed;
        const char *expected; // name of the selected item, "-" for none
        int expectedIndex;
    };
    // Worked cases: for {"ABCD","B",2,2}, C is removed, B before it is hidden, so A at index 0 is
    // chosen. For {"ABC","",2,0}, removing A shifts the current C from index 2 to 1.
    const Case cases[] = {
        {"ABC", "", 1, 1, "A", 0},   {"ABC", "", 0, 0, "B", 0},    // none before: first visible
        {"ABC", "", 2, 0, "C", 1},                                 // removed before the current one
        {"ABC", "", 0, 2, "A", 0},                                 // removed after
        {"ABC", "A", 1, 1, "C", 1},                                // the one before is hidden
        {"ABCD", "B", 2, 2, "A", 0}, {"ABC", "AC", 1, 1, "-", -1}, // nothing visible left
        {"A", "", 0, 0, "-", -1},
    };
    for (const Case &c : cases) {
        auto tc = makeControl(QString::fromLatin1(c.letters), QString::fromLatin1(c.hidden));
        tc->setIndex(c.current);
        int signalled = 0;
        // Connected after setIndex so only the change caused by takeItem is counted.
        QObject::connect(tc.get(), &TabControl::indexChanged, [&](int) { ++signalled; });
        // takeItem hands over ownership; the unique_ptr deletes the item at the end of each pass,
        // after the checks that it has no control and no parent.
        std::unique_ptr<TabItem> taken(tc->takeItem(c.removed));
        ASSERT_TRUE(taken) << c.letters << c.removed;
        EXPECT_EQ(taken->tabControl(), nullptr);
        EXPECT_EQ(taken->parent(), nullptr);
        EXPECT_EQ(currentName(*tc), QString::fromLatin1(c.expected)) << c.letters << " current " << c.current;
        EXPECT_EQ(tc->index(), c.expectedIndex) << c.letters;
        EXPECT_EQ(barOf(*tc)->count(), tc->count());
        // One signal is expected even when the number stays 0, as in {"ABC","",0,0}, where B
        // replaces A at index 0.
        if (c.removed <= c.current) {
            EXPECT_EQ(signalled, 1) << c.letters;
        }
    }
}

TEST(TabControl, DeletingItemsAndTheControlIsSafe)
{
    auto tc = makeControl(QStringLiteral("ABC"));
    tc->setIndex(2);
    // Deleting an item directly must also drop its tab; the current C is gone, so B, the nearest
    // before it, becomes current.
    delete tc->item(2);
    EXPECT_EQ(tc->count(), 2);
    EXPECT_EQ(barOf(*tc)->count(), 2);
    EXPECT_EQ(currentName(*tc), QStringLiteral("B"));

    QPointer<TabItem> a = tc->item(0);
    tc.reset(); // items go with the control
    // QPointer turns null when its object is deleted, which shows the control deleted the items it
    // owned.
    EXPECT_TRUE(a.isNull());
}

TEST(TabControl, UserSelectionIsReportedAndFollowed)
{
    auto tc = makeControl(QStringLiteral("ABC"));
    int last = -9;
    QObject::connect(tc.get(), &TabControl::indexChanged, [&](int i) { last = i; });
    // Changing the strip directly stands in for a user click; the control must follow it, emit
    // indexChanged and switch the page.
    barOf(*tc)->setCurrentIndex(2); // as a click on the strip does
    EXPECT_EQ(tc->index(), 2);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(shownPage(*tc), tc->item(2));

    // Setting the index from code reports too, but only a change.
    last = -9;
    tc->setIndex(2);
    // The index was 2 already, so no signal comes and last keeps its -9 sentinel.
    EXPECT_EQ(last, -9);
    tc->setIndex(0);
    EXPECT_EQ(last, 0);
}

TEST(TabControl, MovingAnItemTakesItsContentTagAndState)
{
    auto left = makeControl(QStringLiteral("AB"));
    auto right = makeControl(QStringLiteral("XY"));
    TabItem *b = left->item(1);
    // The label is a child of b, so it must travel with it into the other control.
    auto *label = new QLabel(QStringLiteral("content"), b);
    QObject tag;
    b->setTagObject(&tag);
    b->setText(QStringLiteral("Bee && co"));
    left->setIndex(1);
    right->setIndex(0);

    // moveItem is static; b is appended at index 2 of the target, the source picks a new current
    // item, and the target keeps its selection at 0.
    TabControl::moveItem(b, right.get());
    EXPECT_EQ(left->count(), 1);
    EXPECT_EQ(left->currentItem(), left->item(0));
    ASSERT_EQ(right->count(), 3);
    EXPECT_EQ(right->item(2), b);
    EXPECT_EQ(b->tabControl(), right.get());
    EXPECT_EQ(label->parentWidget(), b);
    EXPECT_TRUE(right->isAncestorOf(label));
    EXPECT_EQ(b->tagObject(), &tag);
    // The "&&" must reach the strip unchanged.
    EXPECT_EQ(barOf(*right)->tabText(2), QStringLiteral("Bee && co"));
    EXPECT_EQ(right->index(), 0); // moving does not select it

    // Into the control it is in already: nothing happens.
    TabControl::moveItem(b, right.get());
    EXPECT_EQ(right->count(), 3);
    EXPECT_EQ(right->indexOf(b), 2);

    // A hidden item stays hidden in its new control.
    b->setItemVisible(false);
    TabControl::moveItem(b, left.get());
    EXPECT_FALSE(barOf(*left)->isTabVisible(left->indexOf(b)));
}

TEST(TabControl, NamesMustBeIdentifiersAndUniqueInTheControl)
{
    auto tc = makeControl(QStringLiteral("AB"));
    auto other = makeControl(QStringLiteral("C"));
    TabItem *a = tc->item(0);
    struct Case {
        QString name;
        bool accepted;
    };
    // Accepted names start with an ASCII letter or underscore and go on with letters, digits or
    // underscores; accented letters are refused, and the empty name is accepted. "B" clashes with
    // item 1. A refused name keeps the old one, which each pass resets to A first.
    const Case cases[] = {
        {QStringLiteral("TabItem_Gen1v1"), true}, {QStringLiteral("B"), false},
        {QStringLiteral("1abc"), false},          {QStringLiteral("a b"), false},
        {QStringLiteral("a-b"), false},           {QStringLiteral("_x2"), true},
        {QStringLiteral("\u00E9t\u00E9"), false}, {QString(), true},
    };
    for (const Case &c : cases) {
        a->setName(QStringLiteral("A"));
        EXPECT_EQ(a->setName(c.name), c.accepted) << c.name.toStdString();
        EXPECT_EQ(a->name(), c.accepted ? c.name : QStringLiteral("A")) << c.name.toStdString();
    }
    // The same name in another control is fine; its own name is too.
    EXPECT_TRUE(other->item(0)->setName(QStringLiteral("B")));
    // An item renamed to the name it already has does not clash with itself.
    EXPECT_TRUE(tc->item(1)->setName(QStringLiteral("B")));
    EXPECT_EQ(tc->findItem(QStringLiteral("B")), tc->item(1));
}

TEST(TabControl, StripPositionAndTabHeight)
{
    auto tc = makeControl(QStringLiteral("AB"));
    // Shown and sized so the layout gives real geometry to compare.
    tc->resize(400, 300);
    tc->show();
    QTabBar *bar = barOf(*tc);
    QWidget *stack = tc->findChild<QStackedWidget *>();

    EXPECT_LT(bar->geometry().top(), stack->geometry().top());
    EXPECT_GT(tc->tabHeight(), 0);

    tc->setTabPosition(TabControl::TabPosition::Bottom);
    tc->setTabHeight(44);
    // The resize and processEvents let the layout run again after the position and height change.
    tc->resize(401, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(bar->geometry().top(), stack->geometry().top());
    EXPECT_EQ(bar->shape(), QTabBar::RoundedSouth);
    EXPECT_GE(tc->tabHeight(), 44);

    tc->setTabPosition(TabControl::TabPosition::None);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(tc->tabHeight(), 0);
    // With the strip hidden, the stack takes the full 300 pixels.
    EXPECT_EQ(stack->geometry().height(), 300);
}

TEST(TabControl, BeginEndUpdateNest)
{
    auto tc = makeControl(QStringLiteral("AB"));
    // Two begins need two ends; after the first end the control still counts as updating.
    tc->beginUpdate();
    tc->beginUpdate();
    tc->item(0)->setItemVisible(false);
    tc->endUpdate();
    // The pages hold still; the strip keeps painting its tabs.
    auto *pages = tc->findChild<QStackedWidget *>();
    auto *strip = tc->findChild<QTabBar *>();
    ASSERT_TRUE(pages && strip);
    EXPECT_TRUE(tc->isUpdating());
    EXPECT_FALSE(pages->updatesEnabled());
    EXPECT_TRUE(strip->updatesEnabled());
    tc->endUpdate();
    EXPECT_FALSE(tc->isUpdating());
    EXPECT_TRUE(pages->updatesEnabled());
    // An extra end must not push the count below zero or start updating again.
    tc->endUpdate(); // unbalanced: ignored
    EXPECT_FALSE(tc->isUpdating());
}
