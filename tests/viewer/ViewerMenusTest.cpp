// The main window's menus on the real window: right clicks on links and
// words of reading tabs, lines chosen by their letter keys, the tab menu of
// a panel and of the fixed tabs, and an editable view's edit lines.
#include "ViewerMenusFixture.h"

#include "book/search/SearchWords.h"
#include "foundation/Configuration.h"
#include "viewer/menus/MenuLines.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>

using namespace qv;
using namespace qvtest;

namespace {

using ViewerMenusTest = MenusFixture;

// The point of a character of an item (offset into its text).
QPoint pointOfOffset(RichView *view, int item, int offset)
{
    RichPos at;
    at.item = item;
    at.offset = offset;
    QTextCursor c(view->document());
    c.setPosition(view->cursorOfPos(at));
    {
        const QTextCursor keep = view->textCursor();
        view->setTextCursor(c);
        view->ensureCursorVisible();
        view->setTextCursor(keep);
    }
    QApplication::processEvents();
    QTextCursor next = c;
    next.movePosition(QTextCursor::NextCharacter);
    const QRect a = view->cursorRect(c), b = view->cursorRect(next);
    return QPoint((a.left() + b.left()) / 2, a.center().y());
}

} // namespace

TEST_F(ViewerMenusTest, RightClickOnLinksOffersTheirLines)
{
    RichView *ch2 = openTab(QStringLiteral("33"));
    RichView *ch1 = openTab(QStringLiteral("17"));
    ASSERT_TRUE(ch1 && ch2);
    // Without the book open the words offer no concordance line.
    ViewerTestAccess::books(*viewer).clear();

    rightClick(ch2, itemWithText(ch2->richDocument(), QStringLiteral("web")));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->LineTexts(),
              QStringList({"I) Internal Open", "E) External Open", "B) Copy Text + Link", "T) Copy Text only",
                           "L) Copy Link as text", "---", "V) Select Line(s)/Verse + copy", "A) Select All + copy"}));
    EXPECT_EQ(menus->rightClick().view, ch2);
    QTest::keyClick(menu->Memo, Qt::Key_Escape);

    rightClick(ch1, itemWithText(ch1->richDocument(), QStringLiteral("next")));
    EXPECT_EQ(menu->LineTexts(), QStringList({"I) Internal Open", "T) Copy Text only", "---",
                                              "V) Select Line(s)/Verse + copy", "A) Select All + copy"}));
    // The menu shows where the mouse was.
    const QPoint at = ch1->viewport()->mapToGlobal(pointOf(ch1, itemWithText(ch1->richDocument(), "next")));
    EXPECT_LE((menu->pos() - at).manhattanLength(), 4);
}

TEST_F(ViewerMenusTest, LinkLinesChosenByLetterOpenTheLink)
{
    RichView *ch1 = openTab(QStringLiteral("17"));
    ASSERT_NE(ch1, nullptr);
    const int tabs = int(richPanels().size());

    // A book link, opened inside: its passage in a new tab.
    rightClick(ch1, itemWithText(ch1->richDocument(), QStringLiteral("next")));
    choose('i');
    EXPECT_FALSE(menu->isVisible());
    ASSERT_EQ(richPanels().size(), tabs + 1);
    RichView *ch2 = richPanels().last()->GetRichView();
    EXPECT_GE(itemWithText(ch2->richDocument(), QStringLiteral("web")), 0);

    // A web link opened outside goes to the shell even though the settings say inside.
    rightClick(ch2, itemWithText(ch2->richDocument(), QStringLiteral("web")));
    choose('e');
    EXPECT_EQ(fakes.shell.opened, QStringList{"https://a.test/page"});
    // An external web link opened inside becomes a web tab.
    rightClick(ch2, itemWithText(ch2->richDocument(), QStringLiteral("ext")));
    choose('i');
    bool web = false;
    for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
        for (int i = 0; i < tc->count(); ++i)
            if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
                web = web || p->PanelKind == ptWeb;
    EXPECT_TRUE(web);
    EXPECT_EQ(fakes.shell.opened.size(), 1);
}

TEST_F(ViewerMenusTest, ConcordanceLineCountsTheWordAndOpensANewTabEachTime)
{
    RichView *ch1 = openTab(QStringLiteral("17"));
    ASSERT_NE(ch1, nullptr);
    const RichDocument &d = ch1->richDocument();
    int item = -1;
    for (int i = 0; i < d.count() && item < 0; ++i)
        if (d.itemText(i).contains(QStringLiteral("beginning")))
            item = i;
    ASSERT_GE(item, 0);
    const int offset = int(d.itemText(item).indexOf(QStringLiteral("beginning"))) + 3;
    QStringList words;
    ASSERT_EQ(GetRefs(book, QStringLiteral("beginning"), words).size(), 31);

    const int before = int(richPanels().size());
    for (int round = 1; round <= 2; ++round) {
        QTest::mouseClick(ch1->viewport(), Qt::RightButton, {}, pointOfOffset(ch1, item, offset));
        settle();
        ASSERT_TRUE(menu->LineTexts().contains(QStringLiteral("W) Concordance Entry KJV:beginning (31)")))
            << menu->LineTexts().join(" | ").toStdString();
        choose('w');
        EXPECT_EQ(richPanels().size(), before + round) << "a new concordance tab every time";
    }
    RichView *entry = richPanels().last()->GetRichView();
    EXPECT_GT(entry->richDocument().count(), 0);
}

TEST_F(ViewerMenusTest, TabMenuListsThePanelsLinesAndActivatesAChosenTab)
{
    RichView *first = openTab(QStringLiteral("17"));
    RichView *second = openTab(QStringLiteral("33"));
    ASSERT_TRUE(first && second);
    TAppPanel *a = richPanels()[0], *b = richPanels()[1];
    a->btLabel->setText(QStringLiteral("Psalms"));
    b->btLabel->setText(QStringLiteral("Psalms"));
    TabControl *tc = b->GetRichView() ? viewer->TabControlFor(ptRichView) : nullptr;
    ASSERT_NE(tc, nullptr);
    ASSERT_EQ(qobject_cast<TAppPanel *>(tc->currentItem()->tagObject()), b);
    second->moveCursor(QTextCursor::Start);

    QTest::mouseClick(b->btMenu, Qt::LeftButton);
    settle();
    ASSERT_TRUE(menu->isVisible());
    QStringList want{TabLineText(TabLine::Exit),         TabLineText(TabLine::Help),
                     TabLineText(TabLine::CloseTab),     TabLineText(TabLine::KeepTab),
                     TabLineText(TabLine::Search),       TabLineText(TabLine::ByReference),
                     TabLineText(TabLine::Customization)};
    if (tc != viewer->TabControlLeft())
        want << TabLineText(TabLine::OpenUtilities);
    if (viewer->Layout().PlayTab->isItemVisible())
        want << TabLineText(TabLine::PlayControls);
    want << TabLineText(TabLine::InspectFile) << TabLineText(TabLine::ExternalBrowser)
         << TabLineText(TabLine::CloseNonKeep);
    if (tc == viewer->TabControlLeft())
        want << "Open & Utilities";
    want << "Psalms"
         << "Psalms (2)";
    EXPECT_EQ(menu->LineTexts(), want);
    EXPECT_EQ(menu->Selected, int(want.size()) - 1) << "the active tab's line";
    EXPECT_EQ(menu->Memo->textCursor().selectedText(), QString("Psalms (2)"));

    // Up to the other tab, Enter: it becomes the active tab.
    QTest::keyClick(menu->Memo, Qt::Key_Up);
    QTest::keyClick(menu->Memo, Qt::Key_Return);
    settle();
    EXPECT_EQ(qobject_cast<TAppPanel *>(tc->currentItem()->tagObject()), a);

    // A tab destroyed while its line shows is skipped.
    QTest::mouseClick(a->btMenu, Qt::LeftButton);
    settle();
    QTest::keyClick(menu->Memo, Qt::Key_End); // the last line: the second Psalms
    QPointer<TabItem> gone;
    for (int i = 0; i < tc->count(); ++i)
        if (tc->item(i)->tagObject() == b)
            gone = tc->item(i);
    ASSERT_FALSE(gone.isNull());
    delete gone.data();
    QTest::keyClick(menu->Memo, Qt::Key_Return);
    settle();
    EXPECT_EQ(qobject_cast<TAppPanel *>(tc->currentItem()->tagObject()), a);
}

TEST_F(ViewerMenusTest, TabMenuLinesCarryOutTheirCommands)
{
    RichView *view = openTab(QStringLiteral("17"));
    ASSERT_NE(view, nullptr);
    TAppPanel *p = richPanels().first();
    // A selection on a link: Copy Selection and Follow Link are offered.
    view->selectItem([&] {
        RichPos at;
        at.item = itemWithText(view->richDocument(), QStringLiteral("next"));
        return at;
    }());
    QTest::mouseClick(p->btMenu, Qt::LeftButton);
    settle();
    EXPECT_TRUE(menu->LineTexts().contains(TabLineText(TabLine::CopySelection)));
    EXPECT_TRUE(menu->LineTexts().contains(TabLineText(TabLine::FollowLink)));
    // Follow Link ("F" is its only letter) opens chapter 2.
    const int tabs = int(richPanels().size());
    choose('f');
    EXPECT_EQ(richPanels().size(), tabs + 1);

    // The Open tab's menu: the browser toggle names the other browser.
    Configuration->ExtBrowserOverride = false;
    QWidget *utilityMenu = viewer->UtilityBar()->menuButton();
    QTest::mouseClick(utilityMenu, Qt::LeftButton);
    settle();
    EXPECT_FALSE(menu->LineTexts().contains(TabLineText(TabLine::CloseTab)));
    EXPECT_EQ(menu->LineTexts().value(menu->Selected), QStringLiteral("Open & Utilities"));
    QTest::keyClick(menu->Memo, Qt::Key_Home);
    choose('e'); // "  Exit" is line 0, so E moves on to External Browser
    EXPECT_TRUE(Configuration->ExtBrowserOverride);
    QTest::mouseClick(utilityMenu, Qt::LeftButton);
    settle();
    EXPECT_TRUE(menu->LineTexts().contains(TabLineText(TabLine::InternalBrowser)));
    QTest::keyClick(menu->Memo, Qt::Key_Escape);

    // Close non-Keep Tabs from a reading tab's menu closes that control's tabs.
    QTest::mouseClick(richPanels().first()->btMenu, Qt::LeftButton);
    settle();
    const int closeLine = int(menu->LineTexts().indexOf(TabLineText(TabLine::CloseNonKeep)));
    ASSERT_GE(closeLine, 0);
    QTest::keyClick(menu->Memo, Qt::Key_Home);
    while (menu->CaretLine() != closeLine)
        QTest::keyClick(menu->Memo, Qt::Key_Down);
    QTest::keyClick(menu->Memo, Qt::Key_Return);
    settle();
    EXPECT_TRUE(richPanels().isEmpty());
}

TEST_F(ViewerMenusTest, RightClicksReachTheMenuOnlyFromTheWindowsItServes)
{
    RichView *served = nullptr;
    const std::unique_ptr<QWidget> window = editableWindow(served);
    rightClick(served, 1);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    settle();

    // Another window with the same kind of view: its right clicks are its own.
    QWidget other;
    other.resize(400, 300);
    auto *view = new RichView(&other);
    view->setGeometry(0, 0, 400, 300);
    RichDocument d;
    d.addText(QStringLiteral("Genesis 1:1"), 0, 0);
    view->setRichDocument(d);
    other.show();
    settle();
    rightClick(view, 0);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_NE(menus->rightClick().view.data(), view);
}

TEST_F(ViewerMenusTest, EditableViewOffersEditLinesAndCarriesThemOut)
{
    RichView *view = nullptr;
    const std::unique_ptr<QWidget> window = editableWindow(view);
    QApplication::clipboard()->setText(QStringLiteral("Psalm 23"));
    RichPos first;
    first.item = 0;
    view->selectItem(first);

    rightClick(view, 1);
    EXPECT_EQ(menu->LineTexts(), QStringList({"C) Copy", "C) Cut", "P) Paste", "D) Delete", "---",
                                              "V) Select Line(s)/Verse + copy", "A) Select All + copy"}));
    choose('d');
    EXPECT_EQ(view->richDocument().itemText(0), QStringLiteral("John 3:16"));

    rightClick(view, 0);
    EXPECT_EQ(menu->LineTexts().mid(menu->LineTexts().size() - 2), QStringList({"---", "U) Undo  Ctrl-Z"}));
    choose('u');
    EXPECT_EQ(view->richDocument().itemText(0), QStringLiteral("Genesis 1:1"));

    // Paste goes where the mouse was.
    view->moveCursor(QTextCursor::End);
    const int john = itemWithText(view->richDocument(), QStringLiteral("John 3:16"));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pointOfOffset(view, john, 0));
    settle();
    choose('p');
    EXPECT_TRUE(view->selectedRichText().isEmpty());
    QString all;
    for (const RichItem &it : view->richDocument().items())
        all += it.text + QLatin1Char('|');
    EXPECT_TRUE(all.contains(QStringLiteral("Psalm 23"))) << all.toStdString();
    EXPECT_LT(all.indexOf(QStringLiteral("Psalm 23")), all.indexOf(QStringLiteral("John"))) << all.toStdString();
}

// A click on a separator closes the menu with that line chosen; the next
// menu, over a new selection and a link, opens with no highlight left over
// from it, also once the menu window's timer has run.
TEST_F(ViewerMenusTest, AMenuOpensWithNoHighlightLeftFromTheLastOne)
{
    RichView *ch2 = openTab(QStringLiteral("33"));
    ASSERT_NE(ch2, nullptr);
    const RichDocument &d = ch2->richDocument();
    const int second = itemWithText(d, QStringLiteral("Second"), 0, ItemMatch::Starting);
    const int third = itemWithText(d, QStringLiteral("Third"), 0, ItemMatch::Starting);
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);

    QTest::mouseDClick(ch2->viewport(), Qt::LeftButton, {}, pointOfOffset(ch2, second, 2));
    ASSERT_TRUE(ch2->textCursor().hasSelection());
    QTest::mouseClick(ch2->viewport(), Qt::RightButton, {}, pointOfOffset(ch2, second, 2));
    settle();
    ASSERT_TRUE(menu->isVisible());
    const int separator = int(menu->LineTexts().indexOf(QStringLiteral("---")));
    ASSERT_GE(separator, 0) << menu->LineTexts().join(" | ").toStdString();
    const QRect line = menu->Memo->cursorRect(QTextCursor(menu->Memo->document()->findBlockByNumber(separator)));
    QTest::mouseClick(menu->Memo->viewport(), Qt::LeftButton, {}, line.center() + QPoint(6, 0));
    settle();
    ASSERT_FALSE(menu->isVisible());

    QTest::mouseDClick(ch2->viewport(), Qt::LeftButton, {}, pointOfOffset(ch2, third, 2));
    ASSERT_TRUE(ch2->textCursor().hasSelection());
    rightClick(ch2, itemWithText(d, QStringLiteral("web")));
    ASSERT_TRUE(menu->isVisible());
    QSignalSpy ticks(menu->Timer1, &QTimer::timeout);
    QApplication::setActiveWindow(menu.get());
    if (!menu->Timer1->isActive())
        GTEST_SKIP() << "the menu window was not activated on this platform";
    // The timer's tick puts back whatever highlight it holds.
    ASSERT_TRUE(ticks.wait(60000));
    EXPECT_FALSE(menu->Memo->textCursor().hasSelection())
        << "highlighted: '" << menu->Memo->textCursor().selectedText().toStdString() << "' of "
        << menu->LineTexts().join(" | ").toStdString();
}
