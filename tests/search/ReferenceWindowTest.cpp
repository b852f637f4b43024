// The reference window in the running program: references typed into its
// input and retrieved into tabs of the main window (a tab per item, one
// combined tab, the parallel table, the not-found list), link lines, the
// history, Escape and the style its input follows.
#include "tests/search/ReferenceWindowFixture.h"

#include "book/file/BookRecords.h"
#include "foundation/IniStrings.h"
#include "foundation/QXINIFiles.h"
#include "search/history/HistoryBar.h"
#include "search/reference/ReferenceMarkup.h"
#include "viewer/main/ViewerPeers.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qvtest;

namespace {

QString viewText(TAppPanel *p)
{
    return p && p->GetRichView() ? p->GetRichView()->toPlainTextExport(QStringLiteral("\n")) : QString();
}

const RichTable *firstTable(TAppPanel *p)
{
    if (!p || !p->GetRichView())
        return nullptr;
    const RichDocument &doc = p->GetRichView()->richDocument();
    for (int i = 0; i < doc.count(); ++i)
        if (const RichTable *t = doc.table(i))
            return t;
    return nullptr;
}

QString cellText(const RichDocument &cell)
{
    QString out;
    for (const RichItem &it : cell.items())
        out += it.text;
    return out;
}

QStringList requestValues(const QString &doc)
{
    QStringList values;
    bool tabPer = false;
    refmarkup::ParseRequest(doc, values, tabPer);
    return values;
}

} // namespace

TEST_F(ReferenceWindowTest, TabPerItemTypedGivesATabPerReferenceAndBook)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});

    showAndTypeReference(QStringLiteral("Gen 1:1; Exod 1:2"));
    ASSERT_TRUE(ByReference->isVisible());
    ASSERT_TRUE(ByReference->cbTabPer->isChecked());
    ASSERT_TRUE(ByReference->btRetrieve->isEnabled());
    clickRetrieve();

    QStringList names = referenceTabNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("AB~Exodus 1:2"), QStringLiteral("AB~Genesis 1:1"),
                                  QStringLiteral("BT~Exodus 1:2"), QStringLiteral("BT~Genesis 1:1")}));
    EXPECT_TRUE(viewText(referenceTab(QStringLiteral("AB~Genesis 1:1"))).contains(QStringLiteral("In the beginning")));
    EXPECT_TRUE(viewText(referenceTab(QStringLiteral("BT~Exodus 1:2"))).contains(QStringLiteral("joy was found")));
    EXPECT_FALSE(viewText(referenceTab(QStringLiteral("BT~Exodus 1:2"))).contains(QStringLiteral("In the beginning")));
    EXPECT_FALSE(ByReference->isVisible()) << "the window closes after a retrieval that found something";

    // The tab's creation record names its book, so a kept tab can be made again.
    TAppPanel *p = referenceTab(QStringLiteral("BT~Genesis 1:1"));
    ASSERT_TRUE(p && p->Creation);
    EXPECT_EQ(p->Creation->name, QStringLiteral("ByRef"));
    EXPECT_EQ(p->Creation->attr.value(QStringLiteral("Tab")), QStringLiteral("Per"));
    EXPECT_TRUE(p->Creation->attr.value(QStringLiteral("Book")).endsWith(QStringLiteral("Beta Bible.quorvel")));
}

TEST_F(ReferenceWindowTest, CombinedTabsAreNumberedAndMarkWhatWasNotFound)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});

    viewer->btByRef()->click();
    settle();
    QTest::mouseClick(ByReference->cbTabPer, Qt::LeftButton, {}, QPoint(8, ByReference->cbTabPer->height() / 2));
    ASSERT_FALSE(ByReference->cbTabPer->isChecked());
    ByReference->Memo1->setFocus();
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1; Nowhere 9:9"));
    QTest::keyClick(ByReference->Memo1, Qt::Key_Return);
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("---- a note"));
    clickRetrieve();

    ASSERT_EQ(referenceTabNames(), QStringList{QStringLiteral("Retrieve 1")});
    const QString text = viewText(referenceTab(QStringLiteral("Retrieve 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Alpha Bible -- Gen 1:1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Beta Bible -- Gen 1:1"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("In the beginning")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Nowhere 9:9;---- not found in open books."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("---- a note"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("a note;----")));
    TAppPanel *combined = referenceTab(QStringLiteral("Retrieve 1"));
    EXPECT_EQ(combined->Creation->attr.value(QStringLiteral("Tab")), QStringLiteral("Combo"));
    EXPECT_EQ(combined->Creation->attrs.value(QStringLiteral("Book")).size(), 2);

    viewer->btByRef()->click();
    settle();
    clickRetrieve();
    EXPECT_EQ(referenceTabNames(), (QStringList{QStringLiteral("Retrieve 1"), QStringLiteral("Retrieve 2")}));
}

TEST_F(ReferenceWindowTest, ParallelOverThreeBooksMakesOneTable)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    writeBook(QStringLiteral("Gamma Bible"), QStringLiteral("GM"));
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible"), QStringLiteral("Gamma Bible")});

    showAndTypeReference(QStringLiteral("Gen 1:2-3"));
    clickRetrieve(true);

    ASSERT_EQ(referenceTabNames(), QStringList{QStringLiteral("|||~Genesis 1:2-3")});
    TAppPanel *p = referenceTab(QStringLiteral("|||~Genesis 1:2-3"));
    EXPECT_EQ(p->Creation->attr.value(QStringLiteral("Book")), QStringLiteral("Parallel"));
    EXPECT_EQ(p->Creation->attrs.value(QStringLiteral("Books")).size(), 3);
    const RichTable *t = firstTable(p);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->rows(), 3) << "a header row and one per verse";
    // A column per book in the open books' order, headed by its abbreviation.
    QStringList heads, want;
    for (const Book *b : viewer->Books())
        want << b->abbreviation();
    for (int c = 0; c < 3; ++c) {
        heads << cellText(t->cell(0, c)).left(2);
        EXPECT_TRUE(cellText(t->cell(0, c)).endsWith(QStringLiteral("Genesis 1:2-3")))
            << cellText(t->cell(0, c)).toStdString();
        EXPECT_TRUE(cellText(t->cell(1, c)).contains(QStringLiteral("love of God")));
        EXPECT_TRUE(cellText(t->cell(2, c)).contains(QStringLiteral("Let there be light")));
    }
    EXPECT_EQ(heads, want);
    // The table shows in the view, not only in the document.
    EXPECT_TRUE(viewText(p).contains(QStringLiteral("Let there be light")));
}

TEST_F(ReferenceWindowTest, NothingFoundKeepsTheWindowOpenAndListsTheLines)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});

    showAndTypeReference(QStringLiteral("Nowhere 9:9; Elsewhere 2"));
    clickRetrieve();

    EXPECT_TRUE(ByReference->isVisible());
    EXPECT_FALSE(ByReference->btRetrieve->isEnabled());
    EXPECT_FALSE(ByReference->btRetrParallel->isEnabled());
    ASSERT_EQ(referenceTabNames().size(), 1);
    const QString text = viewText(panels(ptReference).first());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Items sought but not found in open books"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nowhere 9:9")));
    EXPECT_TRUE(text.contains(QStringLiteral("Elsewhere 2")));

    // Typing again enables the buttons again.
    QTest::keyClicks(ByReference->Memo1, QStringLiteral(" "));
    EXPECT_TRUE(ByReference->btRetrieve->isEnabled());
}

TEST_F(ReferenceWindowTest, NoOpenBookOrEmptyInputKeepsRetrieveDisabled)
{
    showAndTypeReference(QStringLiteral("Gen 1:1"));
    EXPECT_FALSE(ByReference->btRetrieve->isEnabled()) << "no book is open";
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    ByReference->btClearClick();
    EXPECT_FALSE(ByReference->btRetrieve->isEnabled()) << "nothing typed";
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1"));
    EXPECT_TRUE(ByReference->btRetrieve->isEnabled());
}

TEST_F(ReferenceWindowTest, LinkLineFollowsItsBookAndResolvesByTextElsewhere)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    const QList<Book *> books = openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});
    Book *alpha = nullptr;
    for (Book *b : books)
        if (b->abbreviation() == QLatin1String("AB"))
            alpha = b;
    ASSERT_NE(alpha, nullptr);
    qint32 exodus1 = -1;
    for (size_t b = 0; b < alpha->Blocks.size() && exodus1 < 0; ++b)
        if (alpha->GetStr(alpha->Blocks[b].title) == QLatin1String("Exodus 1"))
            exodus1 = MakeTag(qint32(b), ttBook);
    ASSERT_GE(exodus1, 0);
    // The link shows Exodus 1 of the first book; its text names Genesis.
    const QString link = QStringLiteral("vellik") + alpha->LinkID + QStringLiteral(":FromJS(\"") +
                         QString::number(exodus1) + QStringLiteral("\")");
    IniString doc(QStringLiteral("ref"));
    doc.attr.insert(QStringLiteral("tab"), QStringLiteral("per"));
    doc.value << QStringLiteral("<a=\"") + link + QStringLiteral("\">Gen 1:3</a>");
    viewer->btByRef()->click();
    settle();
    ByReference->XMLToForm(doc.ToString(), false);
    clickRetrieve();

    // The link's tab is named after the link's text; the other book's after its reference.
    QStringList names = referenceTabNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("AB~Gen 1:3"), QStringLiteral("BT~Genesis 1:3")}));
    EXPECT_TRUE(viewText(referenceTab(QStringLiteral("AB~Gen 1:3"))).contains(QStringLiteral("children of Israel")));
    EXPECT_TRUE(
        viewText(referenceTab(QStringLiteral("BT~Genesis 1:3"))).contains(QStringLiteral("Let there be light")));
}

TEST_F(ReferenceWindowTest, HistoryKeepsEachRequestOnceAndTheLastTen)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    auto retrieve = [&](const QString &text) {
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        QTest::keyClicks(ByReference->Memo1, text);
        clickRetrieve();
    };
    retrieve(QStringLiteral("Gen 1:1"));
    retrieve(QStringLiteral("Gen 1:2"));
    retrieve(QStringLiteral("Gen 1:1"));
    ASSERT_EQ(ByReference->Retrievals.size(), 2);
    EXPECT_EQ(requestValues(ByReference->Retrievals.last()), QStringList{QStringLiteral("Gen 1:1")});
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("2/2"));

    for (int i = 0; i < 10; ++i)
        retrieve(QStringLiteral("Gen 2:") + QString::number(i + 1));
    EXPECT_EQ(ByReference->Retrievals.size(), 12);
    QStringList stored;
    UserIni->ReadSectionValues(QStringLiteral("Reference"), stored);
    ASSERT_EQ(stored.size(), 10);
    EXPECT_TRUE(stored.first().startsWith(QStringLiteral("1=")));
    EXPECT_TRUE(stored.last().startsWith(QStringLiteral("10=")));
    EXPECT_EQ(requestValues(stored.last().mid(3)), QStringList{QStringLiteral("Gen 2:10")});

    // The bar pages back through the requests into the input.
    ByReference->sbHistory->setValueF(ByReference->sbHistory->valueF() - 0.5);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:9"));

    // A window of the next run starts on the stored history's last request.
    delete ByReference;
    ByReference = TBase::Make<TByReference>();
    EXPECT_EQ(ByReference->Retrievals.size(), 10);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:10"));
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("10/10"));
}

TEST_F(ReferenceWindowTest, EscapeInTheInputClosesTheWindow)
{
    showAndTypeReference(QStringLiteral("Gen"));
    ASSERT_TRUE(ByReference->isVisible());
    QTest::keyClick(ByReference->Memo1, Qt::Key_Escape);
    EXPECT_FALSE(ByReference->isVisible());
    EXPECT_EQ(memoText(), QStringLiteral("Gen")) << "closing keeps the input";
}

TEST_F(ReferenceWindowTest, InputFollowsTheMainWindowsStyle)
{
    StyledWindows *styled = viewer->peer<StyledWindows>();
    ASSERT_NE(styled, nullptr);
    EXPECT_TRUE(styled->styledViews().contains(ByReference->Memo1));
    EXPECT_TRUE(ByReference->Memo1->richStyles() == viewer->Styles().current());
}

TEST_F(ReferenceWindowTest, CtrlROnTheMainWindowShowsTheWindow)
{
    viewer->activateWindow();
    QTest::keyClick(viewer.get(), Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(ByReference->isVisible());
}
