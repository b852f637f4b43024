// Help: the help buttons open the help book "Help (English).quorvel" (loaded
// first when it is not open) at their topic.
#include "book/file/Book.h"
#include "book/writer/BookWriter.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/BaseSearchForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/HelpBook.h"
#include "viewer/open/OpenTab.h"
#include "viewer/port/ViewerPort.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Two parts with topics at the second level, each with its pages.
QString helpSource(const QString &name)
{
    // The %1 argument fills @name, which the tests compare against. Both parts hold one
    // second-level topic in their first branch with a page [1]. Only the Simple Search page holds
    // "Type the words you look for", and the Advanced Search page holds "Advanced searches"; a
    // later test relies on these texts to tell the two pages apart.
    return QStringLiteral("@name %1\n@abbrev HLP\n@tiers Parts; Topics\n"
                          "= Searching | abbr=S\n"
                          "== Simple Search | abbr=1\n"
                          "[1] <p>Type the words you look for and press Enter.\n"
                          "== Advanced Search | abbr=2\n"
                          "[1] <p>Advanced searches join several words.\n"
                          "= Settings | abbr=C\n"
                          "== Customization | abbr=1\n"
                          "[1] <p>The settings window holds every option.\n")
        .arg(name);
}

// Each test gets its own viewer of 1300 by 820 with fake services and scoped folders, and a
// SimpleSearch window made through the startup window table.
class HelpTest : public ::testing::Test
{
protected:
    // The SearchWindows peer is attached before CreateWindows registers the factory. That factory
    // assigns the global SimpleSearch, which the tests then click on. HomePath is created last, so
    // writeBook can write into it.
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1300, 820);
        open = new OpenTab(viewer.get());
        port = std::make_unique<ViewerPort>(viewer.get());
        viewer->attach<SearchWindows>(&SearchWindowsPeer());
        CreateWindows(
            {{QStringLiteral("SimpleSearch"), [this] { return SimpleSearch = TBase::Make<TSimpleSearch>(*port); }}});
        qvtest::showViewer(*viewer);
        ViewerTestAccess::startup(*viewer).initcalled = true;
        QDir().mkpath(HomePath);
    }
    void TearDown() override
    {
        // SimpleSearch is a global, so it is deleted and nulled here. Otherwise the next test
        // would see a dangling window. SearchTabCounter goes back to 1 for the same reason.
        delete SimpleSearch;
        SimpleSearch = nullptr;
        ForgetStartupWindows();
        SearchTabCounter = 1;
        qvtest::dropViewer(viewer);
    }
    static void writeBook(const QString &fileName, const QString &name)
    {
        // ASSERT_TRUE inside a void helper only leaves the helper. A failed write therefore
        // surfaces again as a failed wait in the test.
        ASSERT_TRUE(qvtest::writeFile(IO::Combine(HomePath, fileName),
                                      WriteBookBytes(qvtest::compileSource(helpSource(name)))));
        // The file maps are rebuilt after each write. The last test relies on this when it removes
        // the help file and expects HelpBook::Path() to be empty.
        IO::InitMaps();
    }
    // Null while no HelpDuty peer is attached, or when the attached peer is not a HelpBook.
    HelpBook *help() const { return dynamic_cast<HelpBook *>(viewer->peer<HelpDuty>()); }
    // True only when a help peer exists, it is not loading, and no book is still opening. Tests
    // wait on this, so their checks run after both the help request and the book load have
    // finished.
    bool idle() const { return help() && !help()->loading() && ViewerTestAccess::loading(*viewer).OpeningBooks == 0; }
    QList<TAppPanel *> panels(PanelType kind) const
    {
        QList<TAppPanel *> out;
        // Left, right and bottom controls are walked in that order. Tabs without a TAppPanel tag,
        // or of another kind, are skipped.
        for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()); p && p->PanelKind == kind)
                    out << p;
        return out;
    }
    // The top-level item with the text (the book's title comes first).
    static QTreeWidgetItem *part(QTreeWidget *tv, const char *text)
    {
        // Only top-level items are searched, by exact text in column 0. The first match wins, and
        // null means no such part.
        for (int i = 0; i < tv->topLevelItemCount(); ++i)
            if (tv->topLevelItem(i)->text(0) == QLatin1String(text))
                return tv->topLevelItem(i);
        return nullptr;
    }
    Book *helpBook() const
    {
        // A book is matched by the end of its source file name. So the book from HELPERS
        // Guide.quorvel in the last-but-one test never counts as help.
        for (Book *b : viewer->Books())
            if (b->SourceFile.endsWith(HelpBookName))
                return b;
        return nullptr;
    }

    // Members are destroyed in reverse order. The scoped folders are built before, and outlive,
    // the fake services; the viewer itself is dropped earlier, in TearDown.
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
    std::unique_ptr<ViewerPort> port;
    OpenTab *open = nullptr;
};

TEST_F(HelpTest, TwoRequestsDuringTheLoadGiveOneBookAndOneTab)
{
    writeBook(HelpBookName, QStringLiteral("Help (English)"));
    QPushButton *btHelp = ViewerTestAccess::utility(*viewer).btHelp;
    // The F1 press comes right after the click, with no wait between them. The second request
    // therefore arrives while the first load is still running, and still only one book and one
    // tree tab may result.
    QTest::mouseClick(btHelp, Qt::LeftButton);
    QTest::keyClick(viewer.get(), Qt::Key_F1); // before the first load has ended
    ASSERT_TRUE(qvtest::waitFor([&] { return idle() && helpBook(); }));
    qvtest::settle();
    EXPECT_EQ(viewer->Books().size(), 1);
    EXPECT_EQ(panels(ptTreeView).size(), 1);

    // Its tab in front, every part expanded, nothing opened without a topic.
    auto *host = qobject_cast<TabItem *>(helpBook()->HostTab);
    ASSERT_TRUE(host);
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), host);
    auto *tv = qobject_cast<QTreeWidget *>(helpBook()->TreeView);
    ASSERT_TRUE(tv && part(tv, "Searching") && part(tv, "Settings"));
    EXPECT_TRUE(part(tv, "Searching")->isExpanded());
    EXPECT_TRUE(part(tv, "Settings")->isExpanded());
    EXPECT_FALSE(part(tv, "Searching")->child(0)->isExpanded()); // the last level of branches stays closed
    EXPECT_TRUE(panels(ptRichView).isEmpty());

    // Once open, help loads nothing more.
    viewer->TabControlLeft()->setCurrentItem(viewer->UtilityTab());
    QTest::mouseClick(btHelp, Qt::LeftButton);
    qvtest::settle();
    EXPECT_EQ(viewer->Books().size(), 1);
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), host);
}

TEST_F(HelpTest, AWindowsHelpButtonOpensItsTopicFromTheSecondLevel)
{
    writeBook(HelpBookName, QStringLiteral("Help (English)"));
    QTest::mouseClick(ViewerTestAccess::utility(*viewer).btSearch, Qt::LeftButton);
    qvtest::settle();
    ASSERT_TRUE(SimpleSearch->isVisible());
    QTest::mouseClick(SimpleSearch->btHelp, Qt::LeftButton);
    // The page opens only after the book has loaded, so the wait also requires a reading tab to
    // exist.
    ASSERT_TRUE(qvtest::waitFor([&] { return idle() && helpBook() && !panels(ptRichView).isEmpty(); }));
    qvtest::settle();

    const QList<TAppPanel *> pages = panels(ptRichView);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages.first()->GetRichView()->toPlainTextExport(QStringLiteral("\n"));
    EXPECT_TRUE(text.contains(QLatin1String("Type the words you look for"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Advanced searches"))) << text.toStdString();
    EXPECT_TRUE(SimpleSearch->isVisible()); // the asking window comes back
}

TEST_F(HelpTest, TopicsAreItemsWithChildrenInTheFirstThreeLevels)
{
    writeBook(HelpBookName, QStringLiteral("Help (English)"));
    QTest::mouseClick(ViewerTestAccess::utility(*viewer).btHelp, Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([&] { return idle() && helpBook(); }));
    auto *tv = qobject_cast<QTreeWidget *>(helpBook()->TreeView);
    ASSERT_TRUE(tv);
    ASSERT_TRUE(part(tv, "Searching") && part(tv, "Settings"));
    // Simple Search must have a page beneath it, so the leaf case checks a real page item.
    QTreeWidgetItem *simple = part(tv, "Searching")->child(0);
    ASSERT_TRUE(simple && simple->childCount() > 0);
    const QString leaf = simple->child(0)->text(0);
    const struct {
        QString topic;
        QTreeWidgetItem *found;
    } cases[] = {
        {QStringLiteral("Searching"), part(tv, "Searching")},
        {QStringLiteral("simple search"), simple}, // case does not matter
        {QStringLiteral("Customization"), part(tv, "Settings")->child(0)},
        {QStringLiteral("Help (English)"), nullptr}, // the title has no children
        {leaf, nullptr},                             // a page is never a topic
        {QStringLiteral("Simple"), nullptr},
        {QString(), nullptr},
    };
    // FindTopic matches whole item text without regard to case, and only on items with children
    // below the title. A partial name, an empty string, the title and a page all give null.
    for (const auto &c : cases)
        EXPECT_EQ(HelpBook::FindTopic(tv, c.topic), c.found) << c.topic.toStdString();
}

TEST_F(HelpTest, OnlyTheBookNamedAsTheHelpBookCountsAsOpenHelp)
{
    // This book's file name shares letters with "Help" but is not the help book's name. Once it is
    // open, the help button must still load the real help book as a second book.
    writeBook(QStringLiteral("HELPERS Guide.quorvel"), QStringLiteral("Helpers Guide"));
    // Open the other book from the Open tab first.
    open->UpdateBooks();
    // Only the Helpers box is checked, so the Open button loads just that book.
    for (QCheckBox *cb : open->bookBoxes())
        cb->setChecked(cb->text().contains(QLatin1String("Helpers"), Qt::CaseInsensitive));
    QTest::mouseClick(viewer->btOpen(), Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([&] { return viewer->Books().size() == 1 && idle(); }));

    // No help book anywhere: the button does nothing.
    QFile::remove(IO::Combine(HomePath, HelpBookName));
    IO::InitMaps();
    ASSERT_TRUE(HelpBook::Path().isEmpty());
    QTest::mouseClick(ViewerTestAccess::utility(*viewer).btHelp, Qt::LeftButton);
    qvtest::settle();
    EXPECT_EQ(viewer->Books().size(), 1);
    EXPECT_TRUE(panels(ptRichView).isEmpty());

    writeBook(HelpBookName, QStringLiteral("Help (English)"));
    QTest::mouseClick(ViewerTestAccess::utility(*viewer).btHelp, Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([&] { return idle() && helpBook(); }));
    EXPECT_EQ(viewer->Books().size(), 2);
}

TEST_F(HelpTest, HelpWaitsForAHelpBookThatReopensAsAKeptTab)
{
    writeBook(HelpBookName, QStringLiteral("Help (English)"));
    IniString entry(QStringLiteral("Book"));
    entry.value << IO::Combine(HomePath, HelpBookName);
    // The stored entry, under key 1 of OpenPanels, names the help book's file. It is written to
    // the settings file before Customize restores kept tabs.
    UserIni->WriteString(QStringLiteral("OpenPanels"), QStringLiteral("1"), entry.ToString());
    UserIni->UpdateFile();
    auto *kept = new KeptTabs(viewer.get());
    kept->Customize();
    // The help tab is reserved at once by Customize, before the kept book has loaded.
    ASSERT_TRUE(viewer->HelpTab());
    // Pressed while the kept help book still loads into its reserved tab: no second load.
    QTest::mouseClick(ViewerTestAccess::utility(*viewer).btHelp, Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([&] { return idle() && helpBook(); }));
    qvtest::settle();
    EXPECT_EQ(viewer->Books().size(), 1);
    EXPECT_EQ(panels(ptTreeView).size(), 1);
    EXPECT_EQ(helpBook()->HostTab, viewer->HelpTab());
    auto *p = qobject_cast<TAppPanel *>(viewer->HelpTab()->tagObject());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->KeepPressed);

    // Later presses find it through its reserved tab and bring it forward.
    viewer->TabControlLeft()->setCurrentItem(viewer->UtilityTab());
    // No wait follows F1. The tab switch happens within the key press itself, and no new load
    // starts.
    QTest::keyClick(viewer.get(), Qt::Key_F1);
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), viewer->HelpTab());
    EXPECT_EQ(viewer->Books().size(), 1);
}

} // namespace
