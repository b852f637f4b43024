// The contents tree: lazy creation of items, and what a double click (or the
// Retrieve button) collects from the selection.
#include "viewer/contents/ContentsTree.h"
#include "book/contents/QXTreeViewItem.h"
#include "tests/book/BookTestUtil.h"

#include <QApplication>
#include <QTreeWidgetItemIterator>

using namespace qv;

namespace {

// The Intro chapter is flagged as a heading; verses are numbered across the whole book: Gen 1 has
// 0 and 1, Gen 2 has 2, Exo 1 has 3, Intro has 4.
const char *kTreeSource = "@name Tree Book\n@abbrev TB\n@concordance on\n"
                          "= Old & New | abbr=ON\n"
                          "== Gen | abbr=Gen\n"
                          "=== Gen 1 | abbr=1\n[1] In the beginning\n[2] And the earth\n"
                          "=== Gen 2 | abbr=2\n[1] Thus the heavens\n"
                          "== Exo | abbr=Exo\n"
                          "=== Exo 1 | abbr=1\n[1] Now these\n"
                          "= Notes | abbr=N\n"
                          "== Intro | abbr=I flags=heading\n[1] heading verse\n";

// Block indexes in source order.
enum { bOldNew, bGen, bGen1, bGen2, bExo, bExo1, bNotes, bIntro };

// Loads the compiled book, hands its contents to the tree and records every render and every
// Retrieve enable change for the tests.
class ContentsTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(QLatin1String(kTreeSource))), QString());
        // Starts true; the tests expect a render to clear it and the first selection change to set
        // it again.
        book.tvselected = true;
        tree->setBook(&book);
        // The contents move to the tree, so book.contents is not used afterwards.
        tree->setModelRoot(std::move(book.contents));
        tree->onRender = [this](const QList<qint32> &tags) { rendered.append(tags); };
        tree->onRetrieveEnabled = [this](bool on) { retrieve.append(on); };
        view.resize(400, 600);
        // The first fill creates only the top level and the first child of each item.
        tree->FillTV(tree->modelRoot(), QFont(), 1);
    }

    // Finds an item by its exact text at any depth and expects exactly one; with none, value(0)
    // returns null and the failure lists the whole tree.
    QTreeWidgetItem *item(const char *text)
    {
        const auto found = view.findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text << " in " << dump().toStdString();
        return found.value(0);
    }
    // Lists every item's text in tree order, joined with "|".
    QString dump()
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(&view); *it; ++it)
            out << (*it)->text(0);
        return out.join(u'|');
    }
    // Shows the tree and lets it create what came into view.
    void settle()
    {
        view.show();
        // Several passes let showing and layout finish before fillVisible looks at what is in
        // view.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        tree->fillVisible();
    }
    void expand(const char *text)
    {
        item(text)->setExpanded(true);
        settle();
    }
    // Tags combining an index with its kind: block for chapters and divisions, verse for verses.
    static qint32 B(int b) { return MakeTag(b, ttBook); }
    static qint32 V(int v) { return MakeTag(v, ttVerse); }

    Book book;
    QTreeWidget view;
    // Declared after view, so view is already constructed when the tree is created with it.
    ContentsTree *tree = new ContentsTree(&view);
    QList<QList<qint32>> rendered;
    QList<bool> retrieve;
};

} // namespace

TEST_F(ContentsTreeTest, AfterLoadEachTopLevelItemHasOnlyItsFirstChild)
{
    // Title, the two divisions and the concordance.
    ASSERT_EQ(view.topLevelItemCount(), 4); // title, two divisions, concordance
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("Tree Book"));
    EXPECT_EQ(view.topLevelItem(0)->childCount(), 0);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.topLevelItem(i)->childCount(), 1);
        EXPECT_EQ(view.topLevelItem(i)->child(0)->childCount(), 0);
    }
    // The node keeps "&" doubled; the item shows one.
    EXPECT_EQ(view.topLevelItem(1)->text(0), QStringLiteral("Old & New"));
    EXPECT_EQ(ContentsTree::nodeOf(view.topLevelItem(1))->Text, QStringLiteral("Old && New"));
    EXPECT_EQ(ContentsTree::tagOf(view.topLevelItem(1)), B(bOldNew));
    // The title item is bold.
    EXPECT_TRUE(view.topLevelItem(0)->font(0).bold());
}

TEST_F(ContentsTreeTest, ShowingAndExpandingCreateTheNextLevel)
{
    settle();
    // Top-level items in view got all their children and the first child of each.
    QTreeWidgetItem *oldNew = view.topLevelItem(1);
    ASSERT_EQ(oldNew->childCount(), 2);
    EXPECT_EQ(oldNew->child(0)->childCount(), 1); // Gen 1 only
    EXPECT_EQ(oldNew->child(0)->child(0)->childCount(), 0);
    EXPECT_EQ(oldNew->child(1)->childCount(), 1); // Exo 1
    expand("Old & New");
    EXPECT_EQ(item("Gen")->childCount(), 2);
    EXPECT_EQ(item("Gen 1")->childCount(), 1);
    expand("Gen");
    expand("Gen 1");
    EXPECT_EQ(item("Gen 1")->childCount(), 2);
    // Filling again creates nothing twice.
    tree->FillTV(tree->modelRoot(), QFont(), 1);
    tree->fillVisible();
    EXPECT_EQ(item("Gen")->childCount(), 2);
    EXPECT_EQ(item("Gen 1")->childCount(), 2);
}

TEST_F(ContentsTreeTest, DoubleClickCollectsTheSelection)
{
    settle();
    expand("Old & New");
    expand("Gen");
    expand("Gen 1");
    expand("Notes");
    expand("Intro");
    struct Case {
        const char *name;
        QStringList select;
        QList<qint32> tags;
    };
    // Each render starts with the block tag, then its verse tags in order.
    const Case cases[] = {
        {"a chapter whose verses are shown: the chapter and its verses", {"Gen 1"}, {B(bGen1), V(0), V(1)}},
        {"a chapter with only its first verse shown", {"Gen 2"}, {B(bGen2), V(2)}},
        {"two verses: their chapter once, then the verses",
         {"1 In the beginning", "2 And the earth"},
         {B(bGen1), V(0), V(1)}},
        {"a verse under a heading: the heading's enclosing division", {"1 heading verse"}, {B(bNotes), V(4)}},
        {"a chapter and one of its verses: no expansion to the others", {"Gen 1", "2 And the earth"}, {B(bGen1), V(1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rendered.clear();
        retrieve.clear();
        view.clearSelection();
        for (const QString &t : c.select)
            item(t.toUtf8().constData())->setSelected(true);
        // Sets the current item without touching the selection, as a click would.
        view.setCurrentItem(item(c.select.first().toUtf8().constData()), 0, QItemSelectionModel::NoUpdate);
        tree->OnTVDblClick();
        ASSERT_EQ(rendered.size(), 1);
        EXPECT_EQ(rendered.first(), c.tags);
        // After a render the selection is cleared, the book is marked unselected and Retrieve is
        // disabled.
        EXPECT_TRUE(view.selectedItems().isEmpty());
        EXPECT_FALSE(book.tvselected);
        EXPECT_EQ(retrieve.last(), false);
    }
}

TEST_F(ContentsTreeTest, DivisionWithGrandchildrenExpandsInsteadOfRendering)
{
    // After settle, "Old & New" holds chapters under its books, so a double click must expand it
    // instead of rendering.
    settle(); // "Old & New" now has grandchildren (Gen 1, Exo 1)
    QTreeWidgetItem *oldNew = item("Old & New");
    ASSERT_FALSE(oldNew->isExpanded());
    oldNew->setSelected(true);
    tree->OnTVDblClick();
    EXPECT_TRUE(rendered.isEmpty());
    EXPECT_TRUE(oldNew->isExpanded());
    EXPECT_FALSE(oldNew->isSelected());

    // A chapter selected inside it is deselected along with it.
    item("Gen 1")->setSelected(true);
    item("Old & New")->setSelected(true);
    // Collapsed again so the second double click expands it once more, clearing Gen 1's selection
    // with it.
    oldNew->setExpanded(false);
    tree->OnTVDblClick();
    EXPECT_TRUE(rendered.isEmpty());
    EXPECT_FALSE(item("Gen 1")->isSelected());
}

TEST_F(ContentsTreeTest, ConcordanceOnlyExpands)
{
    settle();
    QTreeWidgetItem *conc = item("Concordance");
    // Both the concordance and its first letter only expand, never render.
    for (QTreeWidgetItem *it : {conc, conc->child(0)}) {
        view.clearSelection();
        it->setSelected(true);
        view.setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
        tree->OnTVDblClick();
        EXPECT_TRUE(rendered.isEmpty());
        EXPECT_TRUE(it->isExpanded());
    }
}

TEST_F(ContentsTreeTest, NothingSelectedDoesNothingAndTheFirstChangeEnablesRetrieve)
{
    // With nothing selected the double click renders nothing.
    tree->OnTVDblClick();
    EXPECT_TRUE(rendered.isEmpty());

    book.tvselected = false;
    item("Old & New")->setSelected(true);
    item("Notes")->setSelected(true);
    // Two selection changes, yet only one enable call, from the first.
    EXPECT_EQ(retrieve, QList<bool>({true})); // once, by the first change
    EXPECT_TRUE(book.tvselected);
}

// Verse and word entries get their texts only when they come into view.
TEST_F(ContentsTreeTest, ItemsComingIntoViewShowTheirVerseAndWordTexts)
{
    settle();
    expand("Old & New");
    expand("Gen");
    expand("Gen 1");
    QTreeWidgetItem *gen1 = item("Gen 1");
    ASSERT_EQ(gen1->childCount(), 2);
    EXPECT_EQ(gen1->child(0)->text(0), QStringLiteral("1 In the beginning"));
    EXPECT_EQ(gen1->child(1)->text(0), QStringLiteral("2 And the earth"));
    expand("Concordance");
    QTreeWidgetItem *letterT = item("T");
    view.expandItem(letterT);
    // Filling the letter's node creates its words now.
    tree->FillTV(ContentsTree::nodeOf(letterT), QFont(), 1);
    QStringList words;
    for (int i = 0; i < letterT->childCount(); ++i)
        words << letterT->child(i)->text(0);
    // Each word shows its text, two spaces and its count ("the" occurs 3 times across the verses),
    // sorted without case.
    EXPECT_EQ(words, (QStringList{"the  3", "these  1", "Thus  1"}));
}
