// The whole reading road in the main window: a book file opened from the
// Open tab, a chapter double-clicked in its contents tree, the chapter read
// in a rich-text tab, a link in it followed, the same chapter again.
#include "book/contents/QXTreeViewItem.h"
#include "book/render/BookRender.h"
#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Clock.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/NoServer.h"
#include "tests/support/lib/RichItems.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>

using namespace qv;
using qvtest::itemWithText;

namespace {

// Block 0 "Genesis", 1 "Genesis 1", 2 "Genesis 2": the link "33" is chapter 2.
QString bibleSource(const char *name, const char *abbrev)
{
    // The name and abbrev fill %1 and %2 in that order. writeBible("Road Bible", "RB") therefore
    // gives the book that the Open tab lists as "RB-Road Bible", and its reading tabs start with
    // "RB~".
    return QStringLiteral("@name %1\n@abbrev %2\n@tiers Books; Chapters\n"
                          "= Genesis | abbr=Gen\n"
                          "== Genesis 1 | abbr=1\n"
                          "[1] <p>In the beginning God created the heaven and the earth.\n"
                          "[2] <p>And the earth was without form; <a=\"33\">see the next chapter</a>.\n"
                          "[3] <p>And God said, Let there be light.\n"
                          "== Genesis 2 | abbr=2\n"
                          "[1] <p>Thus the heavens and the earth were finished.\n")
        .arg(QLatin1String(name), QLatin1String(abbrev));
}

// Each test starts with a 1200 by 800 viewer built on the fake services, an Open tab and the Road
// Bible written into HomePath. A test that needs another book writes or compiles it itself before
// opening.
class ReadingRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1200, 800);
        // Kept as a raw pointer; nothing in the fixture deletes it.
        open = new OpenTab(viewer.get());
        qvtest::showViewer(*viewer);
        // Creates the home folder first, so the book file written below has a folder to go into.
        QDir().mkpath(HomePath);
        writeBible("Road Bible", "RB");
    }
    void writeBible(const char *name, const char *abbrev)
    {
        // ASSERT_TRUE in a void helper only returns from writeBible, not from the calling SetUp or
        // test body.
        ASSERT_TRUE(qvtest::writeFile(HomePath + u'/' + QLatin1String(name) + QStringLiteral(".quorvel"),
                                      WriteBookBytes(qvtest::compileSource(bibleSource(name, abbrev)))));
        // Runs after every write, including the second Bible that TheSameChapterOfAnotherBible
        // writes during the test.
        IO::InitMaps();
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    template <class F>
    static bool waitFor(F cond)
    {
        // Returns the bool from qvtest::waitFor, so callers can wrap it in EXPECT or ASSERT.
        return qvtest::waitFor(cond);
    }
    static void settle() { qvtest::settle(); }

    // Opens the books by ticking their boxes on the Open tab and pressing Open.
    QList<Book *> openBooks(const QStringList &captions)
    {
        // Marks the window's startup as done through the test access, before the Open tab's book
        // list is refreshed.
        ViewerTestAccess::startup(*viewer).initcalled = true;
        open->UpdateBooks();
        int ticked = 0;
        // Ticks every box whose text is one of the captions. The count is checked below, so a
        // caption the Open tab does not list fails the test instead of being skipped silently.
        for (QCheckBox *cb : open->bookBoxes()) {
            if (captions.contains(cb->text())) {
                cb->setChecked(true);
                ++ticked;
            }
        }
        EXPECT_EQ(ticked, captions.size()) << "not every book is listed";
        viewer->btOpen()->click();
        const qsizetype want = captions.size();
        // Waits until as many books as were ticked are loaded and OpeningBooks has dropped to 0.
        // On a timeout it still returns Books(), so callers check its size.
        EXPECT_TRUE(waitFor([&] {
            return viewer->Books().size() == want && ViewerTestAccess::loading(*viewer).OpeningBooks == 0;
        })) << "the books did not load";
        return viewer->Books();
    }
    // The book opened from the Open tab, its tree and the "Genesis 1" entry.
    void openGenesisOne(QTreeWidget **tv, QTreeWidgetItem **chapter)
    {
        Book *bk = openBook();
        ASSERT_TRUE(bk);
        *tv = treeOf(bk);
        ASSERT_TRUE(*tv);
        *chapter = treeItem(*tv, QStringLiteral("Genesis 1"));
        ASSERT_TRUE(*chapter);
    }
    Book *openBook()
    {
        const QList<Book *> books = openBooks({QStringLiteral("RB-Road Bible")});
        // Gives nullptr unless exactly one book came back, so ASSERT_TRUE on the result also
        // catches a failed load.
        return books.size() == 1 ? books.first() : nullptr;
    }
    // The contents tree of a loaded book, Genesis expanded.
    static QTreeWidget *treeOf(Book *bk)
    {
        // Goes from the book's HostTab, through its TabItem, to the panel held as the tab's
        // tagObject. A null anywhere along the way gives nullptr.
        TAppPanel *contents = panelOfTab(qobject_cast<TabItem *>(bk->HostTab));
        QTreeWidget *tv = contents ? contents->GetTreeView() : nullptr;
        if (!tv)
            return nullptr;
        // Events are settled before "Genesis" is looked up and again after it is expanded, so
        // callers search and click a tree that has caught up.
        settle();
        if (QTreeWidgetItem *genesis = treeItem(tv, QStringLiteral("Genesis")))
            genesis->setExpanded(true);
        settle();
        return tv;
    }
    static TAppPanel *panelOfTab(TabItem *ti) { return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr; }
    QList<TAppPanel *> richPanels() const
    {
        QList<TAppPanel *> out;
        // Scans the left, right and bottom tab controls. Only rich-view panels that are not
        // closing are kept, so search panels and tabs being torn down never count.
        for (TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (TAppPanel *p = panelOfTab(tc->item(i)))
                    if (p->PanelKind == ptRichView && !p->Closing)
                        out << p;
        return out;
    }
    // The inverse of panelOfTab. A panel's TabItem is its parent widget, while a tab reaches its
    // panel through tagObject.
    static TabItem *tabOf(TAppPanel *p) { return p ? qobject_cast<TabItem *>(p->parentWidget()) : nullptr; }

    static QTreeWidgetItem *treeItem(QTreeWidget *tv, const QString &text)
    {
        // QTreeWidgetItemIterator visits every item, including children of collapsed entries. The
        // first item whose column-0 text matches exactly is returned, so "Genesis" never matches
        // "Genesis 1".
        for (QTreeWidgetItemIterator it(tv); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // A real double click on the item, as a person gives it.
    static void doubleClick(QTreeWidget *tv, QTreeWidgetItem *item)
    {
        // The item is scrolled into view first, so the centre of its visual rect lies inside the
        // viewport and the clicks land on it.
        tv->scrollToItem(item);
        settle();
        const QPoint at = tv->visualItemRect(item).center();
        QWidget *vp = tv->viewport();
        const QPointF local(at), global(vp->mapToGlobal(at));
        // A real double click arrives as press, release, double-click, release. The releases carry
        // no held button. All four go to the viewport, where an item view takes its mouse events.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
        settle();
    }
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
    OpenTab *open = nullptr;
};

} // namespace

TEST_F(ReadingRoadTest, ChapterFromTheTreeReadsInATabAndItsLinkOpensThePassage)
{
    Book *bk = openBook();
    ASSERT_TRUE(bk);
    ASSERT_TRUE(bk->LoadResult);
    TAppPanel *contents = panelOfTab(qobject_cast<TabItem *>(bk->HostTab));
    ASSERT_TRUE(contents);
    QTreeWidget *tv = treeOf(bk);
    ASSERT_TRUE(tv);
    QTreeWidgetItem *chapter = treeItem(tv, QStringLiteral("Genesis 1"));
    ASSERT_TRUE(chapter);

    doubleClick(tv, chapter);
    // A double click on a chapter entry makes exactly one reading panel.
    ASSERT_EQ(richPanels().size(), 1);
    TAppPanel *reading = richPanels().first();
    RichView *view = reading->GetRichView();
    ASSERT_TRUE(view);

    // The tab carries the short name, its label the full reference.
    TabItem *tab = tabOf(reading);
    ASSERT_TRUE(tab);
    // The tab joins the abbrev with the book's and chapter's abbr fields ("RB", "Gen", "1"). The
    // label uses full names plus the verse range, here 1-3 for the chapter's three verses.
    EXPECT_EQ(tab->text().toStdString(), "RB~Gen 1");
    ASSERT_TRUE(reading->btLabel);
    EXPECT_EQ(reading->btLabel->text().toStdString(), "RB~Genesis 1:1-3");
    // The panel's creation record names the source file of the book it was read from.
    EXPECT_EQ(reading->Creation->attr.value(QStringLiteral("Book")), bk->SourceFile);
    EXPECT_TRUE(tab->tabControl()->currentItem() == tab);

    // The chapter's heading and all three verses, with their numbers.
    const QString text = view->toPlainTextExport(QStringLiteral("\n"));
    EXPECT_TRUE(text.contains(QLatin1String("Genesis 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("In the beginning God created"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Let there be light"))) << text.toStdString();
    const RichDocument &doc = view->richDocument();
    // A verse number and its text are separate items in the RichDocument. The item after each
    // number "1 ", "2 " and "3 " must start with that verse's words.
    const struct {
        const char *number, *text;
    } verses[] = {{"1 ", "In the beginning"}, {"2 ", "And the earth was"}, {"3 ", "And God said"}};
    for (const auto &v : verses) {
        const int at = itemWithText(doc, QLatin1String(v.number));
        ASSERT_GE(at, 0) << "verse number " << v.number;
        ASSERT_LT(at + 1, doc.count());
        EXPECT_TRUE(doc.itemText(at + 1).startsWith(QLatin1String(v.text))) << v.number;
    }
    EXPECT_FALSE(text.contains(QLatin1String("Thus the heavens"))); // chapter 2 is not part of it

    // And a person sees it: the view paints text, not an empty page.
    settle();
    // The paper colour is sampled at the bottom-right pixel, below the short chapter. Every second
    // pixel in each direction whose grey differs from it by more than 96 counts as ink. A 1000 by
    // 600 viewport, for example, samples 500 by 300 points, and more than 50 ink points means text
    // was painted.
    const QImage shot = view->viewport()->grab().toImage();
    const int paper = qGray(shot.pixel(shot.width() - 1, shot.height() - 1)); // below the short text
    int ink = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (std::abs(qGray(shot.pixel(x, y)) - paper) > 96)
                ++ink;
    EXPECT_GT(ink, 50) << "the reading tab paints no text";

    // The selection is cleared and Retrieve is off again after rendering.
    EXPECT_TRUE(tv->selectedItems().isEmpty());
    ASSERT_TRUE(contents->btRetrieveRV);
    EXPECT_FALSE(contents->btRetrieveRV->isEnabled());

    // Clicking the cross-reference opens chapter 2 in a tab of its own.
    const int link = itemWithText(view->richDocument(), QStringLiteral("see the next chapter"));
    ASSERT_GE(link, 0);
    // The link leads to chapter 2, which opens as a second reading panel holding only that
    // chapter, with the tab text "RB~Gen 2".
    ASSERT_TRUE(qvtest::clickRichItem(view, link));
    ASSERT_EQ(richPanels().size(), 2);
    TAppPanel *linked = richPanels().last();
    ASSERT_NE(linked, reading);
    const QString linkedText = linked->GetRichView()->toPlainTextExport(QStringLiteral("\n"));
    EXPECT_TRUE(linkedText.contains(QLatin1String("Thus the heavens"))) << linkedText.toStdString();
    EXPECT_FALSE(linkedText.contains(QLatin1String("In the beginning")));
    EXPECT_EQ(tabOf(linked)->text().toStdString(), "RB~Gen 2");

    // The same chapter again brings the first tab forward; nothing new is made.
    tv->clearSelection();
    doubleClick(tv, chapter);
    // The panel count stays at two and the first tab becomes current again: an open chapter is
    // brought forward, not read into a new tab.
    EXPECT_EQ(richPanels().size(), 2);
    EXPECT_TRUE(tab->tabControl()->currentItem() == tab);

    // So does the Retrieve button with the same selection.
    tab->tabControl()->setCurrentItem(tabOf(linked));
    chapter->setSelected(true);
    // Selecting the entry is what enables Retrieve.
    ASSERT_TRUE(contents->btRetrieveRV->isEnabled());
    contents->btRetrieveRV->click();
    settle();
    EXPECT_EQ(richPanels().size(), 2);
    EXPECT_TRUE(tab->tabControl()->currentItem() == tab);
}

TEST_F(ReadingRoadTest, EveryRichViewOfTheWindowFollowsBookLinks)
{
    // A search-result tab made directly by the window (not through the
    // engine's host) still dispatches its links.
    Book *bk = openBook();
    ASSERT_TRUE(bk);
    auto creation = std::make_shared<IniString>(QStringLiteral("Search"));
    QPointer<TabItem> first;
    // The panel is made as ptSearch, so richPanels, which keeps only ptRichView, does not count
    // it.
    TAppPanel *search = viewer->NewPanel(creation, QStringLiteral("Search~light"), QStringLiteral("light"), ptSearch,
                                         first, nullptr, true);
    ASSERT_TRUE(search);
    RichView *view = search->GetRichView();
    ASSERT_TRUE(view);
    BookRenderer r(*bk, &BookHostOf(*viewer));
    bool cancel = false;
    QList<qint32> tags;
    WalkTreeTag(*bk, MakeTag(1, ttBook), tags);
    // Renders the tags that WalkTreeTag collects from the book node straight into the search
    // view's document. The view is then formatted and settled, so the link item exists and has a
    // place.
    r.RVize(RVTarget{&view->richDocument(), nullptr}, cancel, tags, -1, nullptr, -1, nullptr, false, false, false);
    view->format();
    settle();

    const int link = itemWithText(view->richDocument(), QStringLiteral("see the next chapter"));
    ASSERT_GE(link, 0);
    RichPos pos;
    pos.item = link;
    // The jump signal is emitted directly with the item's jump index, skipping the mouse.
    Q_EMIT view->jump(pos, view->jumpIndexOf(pos));
    settle();
    // Since the search panel is not counted, the single rich panel is the passage the link opened.
    // A second one would mean the link was followed twice.
    ASSERT_EQ(richPanels().size(), 1); // exactly one tab: the link is followed once
    const QString text = richPanels().first()->GetRichView()->toPlainTextExport(QStringLiteral("\n"));
    EXPECT_TRUE(text.contains(QLatin1String("Thus the heavens"))) << text.toStdString();
}

TEST_F(ReadingRoadTest, PicturesRefitWhenTheReadingPaneWidens)
{
    // The picture is 1500 pixels wide, wider than the reading pane, so it has to be scaled down to
    // fit.
    QImage wide(1500, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    ASSERT_TRUE(wide.save(HomePath + QStringLiteral("/wide.png"), "PNG"));
    ASSERT_TRUE(qvtest::writeFile(
        HomePath + QStringLiteral("/Picture Book.quorvel"),
        WriteBookBytes(qvtest::compileSource(
            QStringLiteral("@name Picture Book\n@abbrev PB\n= Pictures\n[1] {img:wide.png}\n[2] words\n"), HomePath))));
    IO::InitMaps();
    const QList<Book *> books = openBooks({QStringLiteral("PB-Picture Book")});
    ASSERT_EQ(books.size(), 1);
    BookRenderer r(*books.first(), &BookHostOf(*viewer));
    bool cancel = false;
    QList<qint32> tags;
    WalkTreeTag(*books.first(), MakeTag(0, ttBook), tags);
    // Rendering with an empty target leaves one new reading panel, which is then checked.
    r.RVize({}, cancel, tags, -1, nullptr, -1, nullptr, true, true, false);
    settle();
    ASSERT_EQ(richPanels().size(), 1);
    TAppPanel *reading = richPanels().first();
    RichView *view = reading->GetRichView();
    ASSERT_TRUE(view && reading->pnData);
    // The picture as the engine keeps it and as the view lays it out.
    auto kept = [view]() -> int {
        const RichDocument &d = view->richDocument();
        for (int i = 0; i < d.count(); ++i)
            if (const RichPicture *p = d.picture(i))
                return p->width;
        return -1;
    };
    auto shown = [view]() -> int {
        // Walks the QTextDocument's blocks and fragments and returns the width of the first image
        // format, or -1. This shows what the view actually lays out, as opposed to what the engine
        // keeps.
        QTextDocument *d = static_cast<QTextEdit *>(view)->document();
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
            for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().isImageFormat())
                    return int(f.fragment().charFormat().toImageFormat().width());
        return -1;
    };
    const int before = reading->pnData->width();
    // Both widths are 50 less than the data pane. With a 700-pixel pane, for example, both would
    // be 650.
    EXPECT_EQ(kept(), before - 50);
    EXPECT_EQ(shown(), before - 50);

    // The window is widened by 500 pixels. The pane must grow, which is asserted, before the refit
    // check means anything.
    viewer->resize(viewer->width() + 500, viewer->height());
    settle();
    const int after = reading->pnData->width();
    ASSERT_GT(after, before);
    EXPECT_EQ(kept(), after - 50);
    EXPECT_EQ(shown(), after - 50);
    // The text after the picture still shows after the refit.
    EXPECT_TRUE(view->toPlainTextExport(QStringLiteral("\n")).contains(QLatin1String("words")));
}

TEST_F(ReadingRoadTest, TheSameChapterOfAnotherBibleOpensItsOwnTab)
{
    writeBible("Other Bible", "OB");
    // Both Bibles have a "Genesis 1" entry, and their tabs differ only by abbrev.
    const QList<Book *> books = openBooks({QStringLiteral("RB-Road Bible"), QStringLiteral("OB-Other Bible")});
    ASSERT_EQ(books.size(), 2);
    QStringList tabs;
    for (Book *bk : books) {
        QTreeWidget *tv = treeOf(bk);
        ASSERT_TRUE(tv);
        QTreeWidgetItem *chapter = treeItem(tv, QStringLiteral("Genesis 1"));
        ASSERT_TRUE(chapter);
        doubleClick(tv, chapter);
    }
    for (TAppPanel *p : richPanels())
        tabs << tabOf(p)->text();
    tabs.sort();
    // The texts are sorted because richPanels returns panels in tab-control order, not in the
    // order they were opened.
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("OB~Gen 1"), QStringLiteral("RB~Gen 1")}));
}

TEST_F(ReadingRoadTest, CompletionWordsComeFromTheOpenBooks)
{
    ASSERT_TRUE(openBook());
    // The completions for "th" come from the open book's words, such as "the" and "there" in the
    // verses. Every word must start with the prefix, whatever its case.
    const QStringList words = open->GetWordOpts(QStringLiteral("th"));
    EXPECT_TRUE(words.contains(QStringLiteral("the"))) << words.join(u',').toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("there"))) << words.join(u',').toStdString();
    for (const QString &w : words)
        EXPECT_TRUE(w.startsWith(QLatin1String("th"), Qt::CaseInsensitive)) << w.toStdString();
    // No word in the book starts with "zz", so the list is empty.
    EXPECT_TRUE(open->GetWordOpts(QStringLiteral("zz")).isEmpty());
}

TEST_F(ReadingRoadTest, KeysReadAnEntryGoToBothEndsAndFollowTheSelectedLink)
{
    QTreeWidget *tv = nullptr;
    QTreeWidgetItem *chapter = nullptr;
    ASSERT_NO_FATAL_FAILURE(openGenesisOne(&tv, &chapter));

    // Enter on the selected entry reads it, as a double click does.
    tv->setCurrentItem(chapter);
    chapter->setSelected(true);
    tv->setFocus();
    // Return on the current, selected entry opens one reading panel, as a double click does.
    QTest::keyClick(tv, Qt::Key_Return);
    settle();
    ASSERT_EQ(richPanels().size(), 1);
    TAppPanel *reading = richPanels().first();
    RichView *view = reading->GetRichView();
    ASSERT_TRUE(view);

    // Ctrl+End and Ctrl+Home: the end and the start of the reading.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(view->textCursor().atEnd());
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(view->textCursor().atStart());

    // Ctrl+L follows the selected link of the active reading tab.
    const int link = itemWithText(view->richDocument(), QStringLiteral("see the next chapter"));
    ASSERT_GE(link, 0);
    RichPos at;
    at.item = link;
    view->selectItem(at);
    // The window is made active, because Qt only fires a window shortcut such as Ctrl+L while its
    // window is active.
    QApplication::setActiveWindow(viewer.get());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    settle();
    // Ctrl+L opens chapter 2 in a second panel.
    ASSERT_EQ(richPanels().size(), 2);
    TAppPanel *linked = richPanels().last();
    EXPECT_TRUE(
        linked->GetRichView()->toPlainTextExport(QStringLiteral("\n")).contains(QLatin1String("Thus the heavens")));

    // The panel's follow button does the same for its own view.
    TabItem *first = tabOf(reading);
    // The first reading tab is brought back and the link is selected in its view again, so the
    // follow button acts on that view.
    first->tabControl()->setCurrentItem(first);
    view->selectItem(at);
    ASSERT_TRUE(reading->btFollow);
    reading->btFollow->click();
    settle();
    // A third panel is made, although chapter 2 is already open from Ctrl+L, and it becomes the
    // current tab.
    ASSERT_EQ(richPanels().size(), 3);
    TAppPanel *again = richPanels().last();
    EXPECT_TRUE(first->tabControl()->currentItem() == tabOf(again));
    EXPECT_TRUE(
        again->GetRichView()->toPlainTextExport(QStringLiteral("\n")).contains(QLatin1String("Thus the heavens")));
}

TEST_F(ReadingRoadTest, OpenExternallyGivesTheWebTabsAddressToTheDesktopBrowser)
{
    const QString url = qvtest::noServerUrl(QStringLiteral("/notes/page.html"));
    // The internal open of an address with no server behind it returns false, and nothing reaches
    // the desktop shell.
    EXPECT_FALSE(BookHostOf(*viewer).OpenURL(url, links::OpenType::otInternal));
    settle();
    EXPECT_TRUE(fakes.shell.opened.isEmpty());

    QApplication::setActiveWindow(viewer.get());
    // Ctrl+E, with the window active, hands exactly that address to the fake shell.
    QTest::keyClick(viewer.get(), Qt::Key_E, Qt::ControlModifier);
    settle();
    EXPECT_EQ(fakes.shell.opened, QStringList{url});

    // The list is cleared, so the check after the button click sees only what the button passed
    // on.
    fakes.shell.opened.clear();
    QPushButton *button = viewer->OpenTabButton(OpenCommand::OpenExternally);
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(fakes.shell.opened, QStringList{url});
}

TEST_F(ReadingRoadTest, TabTextsUseTheSettingsFontBoldWithoutEliding)
{
    // The font is set before any book is opened, so the tabs made for the book take it.
    Configuration->Font.family = QStringLiteral("DejaVu Serif");
    Configuration->Font.size = 15;
    ASSERT_TRUE(openBook());
    const QFont f = viewer->TabControlLeft()->tabFont();
    EXPECT_EQ(f.family().toStdString(), "DejaVu Serif");
    EXPECT_TRUE(f.bold());
    // The size of 15 is read back as a pixel size, not a point size.
    EXPECT_EQ(f.pixelSize(), 15);
    const QTabBar *bar = viewer->TabControlLeft()->findChild<QTabBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->elideMode(), Qt::ElideNone);
}

// The verse entries of an opened book's tree show their texts once a chapter
// is opened with the keyboard (they are worked out only when shown).
TEST_F(ReadingRoadTest, ChapterOpenedWithTheKeyboardShowsItsVerseTexts)
{
    QTreeWidget *tv = nullptr;
    QTreeWidgetItem *chapter = nullptr;
    ASSERT_NO_FATAL_FAILURE(openGenesisOne(&tv, &chapter));
    tv->setFocus();
    tv->setCurrentItem(chapter);
    // In a QTreeWidget, Right expands the current item, and the verse entries then get their
    // texts.
    QTest::keyClick(tv, Qt::Key_Right);
    settle();
    ASSERT_TRUE(chapter->isExpanded());
    QStringList texts;
    for (int i = 0; i < chapter->childCount(); ++i)
        texts << chapter->child(i)->text(0);
    // Each entry is the verse number, a space and the verse text. The link's words are followed by
    // a space before the full stop.
    EXPECT_EQ(texts, (QStringList{"1 In the beginning God created the heaven and the earth.",
                                  "2 And the earth was without form; see the next chapter .",
                                  "3 And God said, Let there be light."}));
    // The screenshot is saved only when QV_SHOTS_DIR is set and not empty.
    const QString shots = qEnvironmentVariable("QV_SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(viewer->grab().save(shots + QStringLiteral("/contents-tree-verse-texts.png")));
    }
}
