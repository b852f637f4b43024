// The Open tab in the main window: the book list from the home folder, and
// opening ticked or double-clicked books into contents tabs.
#include "viewer/open/OpenTab.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Clock.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/ViewerLoadHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

using namespace qv;

namespace {

// Builds a small book source with two top sections, each holding one part. The name and
// abbreviation are filled into @name and @abbrev, and the loaded tree's first top item is expected
// to show the name.
QString bookSource(const char *name, const char *abbrev)
{
    return QStringLiteral("@name %1\n@abbrev %2\n@concordance on\n"
                          "= Old | abbr=O\n== Gen | abbr=Gen\n[1] In the beginning\n[2] And the earth\n"
                          "= New | abbr=N\n== Mat | abbr=Mat\n[1] The book\n")
        .arg(QLatin1String(name), QLatin1String(abbrev));
}

// The names on a tab control's panel tabs, in order (fixed tabs left out).
QStringList panelTabNames(TabControl *tc)
{
    QStringList names;
    for (int i = 0; i < tc->count(); ++i)
        if (qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
            names << tc->item(i)->text();
    return names;
}

// Each test gets a fresh viewer on fake services, an OpenTab built on it, a shown window and an
// existing home folder.
class OpenTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        // The OpenTab is made before the window is shown.
        open = new OpenTab(viewer.get());
        qvtest::showViewer(*viewer);
        // The home folder must exist before writeBook puts files into it.
        QDir().mkpath(HomePath);
        // writeBook calls this again after each file it writes.
        IO::InitMaps();
    }
    void TearDown() override { qvtest::dropViewer(viewer); }

    QString writeBook(const QString &fileName, const BookImage &image, const BookRawOptions &raw = {})
    {
        const QString path = HomePath + u'/' + fileName;
        // EXPECT rather than ASSERT, because the helper returns a value. A failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(qvtest::writeFile(path, WriteBookBytes(image, raw)));
        IO::InitMaps();
        return path;
    }
    QCheckBox *box(const QString &caption)
    {
        // Gives the box with exactly this caption. When none matches, it records a failure and
        // gives nullptr, so callers check it with ASSERT_TRUE before use.
        for (QCheckBox *cb : open->bookBoxes()) {
            if (cb->text() == caption)
                return cb;
        }
        ADD_FAILURE() << "no box " << caption.toStdString();
        return nullptr;
    }
    // Pumps until cond holds (a guard against a hang, not a timing).
    template <class F>
    void waitFor(F cond)
    {
        // The 60-second deadline only guards against a hang. The final ASSERT fails the test when
        // it runs out, but inside this void helper it returns only from the helper. The last
        // processEvents lets work queued by the step that made cond true run before the caller
        // checks.
        const QDeadlineTimer guard(60000);
        while (!cond() && !guard.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(cond());
        QApplication::processEvents();
    }
    TAppPanel *panelOf(Book *b)
    {
        // HostTab may not be a TabItem, and then no panel is given.
        auto *ti = qobject_cast<TabItem *>(b->HostTab);
        return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
    }

    // The window's private state, group by group.
    auto &loading() { return ViewerTestAccess::loading(*viewer); }
    auto &startup() { return ViewerTestAccess::startup(*viewer); }
    auto &panels() { return ViewerTestAccess::panels(*viewer); }
    auto &utility() { return ViewerTestAccess::utility(*viewer); }
    // Members are destroyed in reverse order, so the viewer goes before the fake services and the
    // scoped folders.
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer;
    OpenTab *open = nullptr;
};

} // namespace

// Before initcalled is set, UpdateBooks lists nothing. Afterwards each book gets one box, with its
// full path in TagString and a numbered object name, and bold marks a book that is not open.
TEST_F(OpenTabTest, BookListAppearsOnceStartUpHasRun)
{
    writeBook(QStringLiteral("Tom & Jerry.quorvel"), qvtest::compileSource(bookSource("Tom", "TJ")));
    writeBook(QStringLiteral("Help (English).quorvel"), qvtest::compileSource(bookSource("Help", "H")));
    open->UpdateBooks();
    EXPECT_TRUE(open->bookBoxes().isEmpty());

    // This flag alone lets UpdateBooks fill the list.
    startup().initcalled = true;
    open->UpdateBooks();
    const QList<QCheckBox *> boxes = open->bookBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Help (English)"));
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("TJ-Tom && Jerry"));
    EXPECT_EQ(boxes[1]->objectName(), QStringLiteral("VertScrollBox1_CB_2"));
    EXPECT_EQ(boxes[1]->property("TagString").toString(), HomePath + QStringLiteral("/Tom & Jerry.quorvel"));
    for (QCheckBox *cb : boxes)
        EXPECT_TRUE(cb->font().bold());

    // Rebuilding replaces the boxes rather than adding to them.
    open->UpdateBooks();
    // Two boxes, not four, after a second rebuild.
    EXPECT_EQ(open->bookBoxes().size(), 2);
}

TEST_F(OpenTabTest, OpeningOneBookGivesAFilledContentsTab)
{
    writeBook(QStringLiteral("Alpha Book.quorvel"), qvtest::compileSource(bookSource("Alpha Book", "AB")));
    startup().initcalled = true;
    open->UpdateBooks();
    QCheckBox *cb = box(QStringLiteral("AB-Alpha Book"));
    ASSERT_TRUE(cb);
    cb->setChecked(true);
    const int tabs = viewer->TabControlLeft()->count();
    // A single ticked book does not show the load bar, and the pending list and count are back to
    // zero right away. The book itself arrives later, so the test waits for it.
    viewer->btOpen()->click();
    EXPECT_TRUE(loading().LoadRect->isHidden());
    EXPECT_TRUE(loading().loadbooks.isEmpty());
    EXPECT_EQ(loading().OpeningBooks, 0);
    waitFor([&] { return viewer->Books().size() == 1; });

    Book *b = viewer->Books().first();
    EXPECT_TRUE(b->LoadResult);
    EXPECT_FALSE(box(QStringLiteral("AB-Alpha Book"))->isChecked()); // the list was rebuilt
    EXPECT_EQ(viewer->TabControlLeft()->count(), tabs + 1);
    TAppPanel *p = panelOf(b);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bk, b);
    EXPECT_EQ(p->Filename, HomePath + QStringLiteral("/Alpha Book.quorvel"));
    // The new contents tab is brought to the front.
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), qobject_cast<TabItem *>(b->HostTab));
    QTreeWidget *tv = p->GetTreeView();
    ASSERT_TRUE(tv);
    // The tree's object name is the book name with the space turned into an underscore.
    EXPECT_EQ(tv->objectName(), QStringLiteral("Alpha_Book"));
    ASSERT_TRUE(ContentsTree::of(tv));
    ASSERT_TRUE(p->Contents);
    ASSERT_GE(tv->topLevelItemCount(), 3);
    EXPECT_EQ(tv->topLevelItem(0)->text(0), QStringLiteral("Alpha Book"));
    // The progress bar is gone once the load ends, and btRetrieveRV is left disabled.
    EXPECT_EQ(p->progress, nullptr);
    ASSERT_TRUE(p->btRetrieveRV);
    EXPECT_FALSE(p->btRetrieveRV->isEnabled());
    // The open book's box is no longer bold.
    EXPECT_FALSE(box(QStringLiteral("AB-Alpha Book"))->font().bold());
}

// A double-click opens only its own book and leaves other ticks as they were. The later Open then
// has two ticked books, Alpha and Gamma, so it shows the load bar and counts two pending loads.
TEST_F(OpenTabTest, DoubleClickOpensOnlyThatBookAndSeveralShowTheLoadBar)
{
    writeBook(QStringLiteral("Alpha Book.quorvel"), qvtest::compileSource(bookSource("Alpha Book", "AB")));
    writeBook(QStringLiteral("Beta Book.quorvel"), qvtest::compileSource(bookSource("Beta Book", "BB")));
    writeBook(QStringLiteral("Gamma Book.quorvel"), qvtest::compileSource(bookSource("Gamma Book", "GB")));
    startup().initcalled = true;
    open->UpdateBooks();
    box(QStringLiteral("AB-Alpha Book"))->setChecked(true);
    open->cbScripDblClick(box(QStringLiteral("BB-Beta Book")));
    waitFor([&] { return viewer->Books().size() == 1; });
    EXPECT_EQ(viewer->Books().first()->name(), QStringLiteral("Beta Book"));
    // Alpha's tick is still set after Beta was opened by double-click.
    EXPECT_TRUE(box(QStringLiteral("AB-Alpha Book"))->isChecked());

    box(QStringLiteral("GB-Gamma Book"))->setChecked(true);
    open->btOpenClick();
    EXPECT_FALSE(loading().LoadRect->isHidden());
    EXPECT_EQ(loading().loadbooks.size(), 2);
    EXPECT_EQ(loading().OpeningBooks, 2);
    // Three books in all: Beta from before, plus the two just opened.
    waitFor([&] { return viewer->Books().size() == 3; });
    EXPECT_EQ(loading().OpeningBooks, 0);
    EXPECT_TRUE(loading().loadbooks.isEmpty());
    for (const char *caption : {"AB-Alpha Book", "BB-Beta Book", "GB-Gamma Book"}) {
        QCheckBox *cb = box(QLatin1String(caption));
        ASSERT_TRUE(cb);
        EXPECT_FALSE(cb->isChecked()) << caption;
        EXPECT_FALSE(cb->font().bold()) << caption;
    }
}

TEST_F(OpenTabTest, FailedBookKeepsItsErrorAndIsNotListedAsOpen)
{
    BookRawOptions raw;
    // This size makes the reader reject the file, and the expected message ends in "Tiers
    // invalid".
    raw.elementSize[bsTiers] = 12;
    const QString path =
        writeBook(QStringLiteral("Broken.quorvel"), qvtest::compileSource(bookSource("Broken", "BR")), raw);
    startup().initcalled = true;
    open->UpdateBooks();
    const int tabs = viewer->TabControlLeft()->count();
    open->cbScripDblClick(box(QStringLiteral("B-Broken")));
    TAppPanel *p = nullptr;
    // The new tab sits at index tabs. The wait ends once its panel shows a text box and holds no
    // book, the state a failed load leaves.
    waitFor([&] {
        if (viewer->TabControlLeft()->count() == tabs + 1)
            p = qobject_cast<TAppPanel *>(viewer->TabControlLeft()->item(tabs)->tagObject());
        return p && p->findChild<QPlainTextEdit *>() && !p->bk;
    });
    // A failed book is not added to the open books.
    EXPECT_TRUE(viewer->Books().isEmpty());
    EXPECT_EQ(p->findChild<QPlainTextEdit *>()->toPlainText(),
              QStringLiteral("While performing \"Reading extracted data\" an error occurred:\n"
                             "Invalid .QUORVEL file--") +
                  path + QStringLiteral("--Tiers invalid"));
}

// A listed book gone from its folder by the time it is opened: its own tab,
// named after the file, says which file and why, as a damaged book's does.
TEST_F(OpenTabTest, ABookGoneBeforeItOpensSaysSoInItsOwnTab)
{
    const QString path =
        writeBook(QStringLiteral("Gone Book.quorvel"), qvtest::compileSource(bookSource("Gone Book", "GB")));
    startup().initcalled = true;
    open->UpdateBooks();
    QCheckBox *cb = box(QStringLiteral("GB-Gone Book"));
    ASSERT_TRUE(cb);
    ASSERT_TRUE(QFile::remove(path));
    const int tabs = viewer->TabControlLeft()->count();
    // A real mouse double-click on the box, so the widget's own handling starts the open rather
    // than a direct cbScripDblClick call.
    QTest::mouseDClick(cb, Qt::LeftButton, {}, QPoint(6, cb->height() / 2));
    TAppPanel *p = nullptr;
    waitFor([&] {
        if (viewer->TabControlLeft()->count() == tabs + 1)
            p = qobject_cast<TAppPanel *>(viewer->TabControlLeft()->item(tabs)->tagObject());
        return p && p->findChild<QPlainTextEdit *>() && !p->bk;
    });
    ASSERT_TRUE(p);
    // The error tab takes the book's name, is brought to the front and reports the missing file.
    EXPECT_EQ(viewer->TabControlLeft()->item(tabs)->text(), QStringLiteral("Gone Book"));
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), viewer->TabControlLeft()->item(tabs));
    EXPECT_EQ(p->findChild<QPlainTextEdit *>()->toPlainText(),
              QStringLiteral("While performing \"Reading input file\" an error occurred:\nFile ") + path +
                  QStringLiteral(" not accessed. No such file or directory."));
    EXPECT_TRUE(viewer->Books().isEmpty());
}

TEST_F(OpenTabTest, CommandLineBooksLoadAtStartUp)
{
    const QString path =
        writeBook(QStringLiteral("Alpha Book.quorvel"), qvtest::compileSource(bookSource("Alpha Book", "AB")));
    // StartHelp is off, so the help book does not add to the count.
    Configuration->StartHelp = false;
    // One path exists and one does not; only the existing one may become a book.
    viewer->SetCommandLine({path, HomePath + QStringLiteral("/Missing.quorvel")});
    viewer->InitialLoad();
    // Also waiting for OpeningBooks to reach zero makes sure the missing file's attempt is over
    // before the check.
    waitFor([&] { return viewer->Books().size() == 1 && loading().OpeningBooks == 0; });
    EXPECT_EQ(viewer->Books().first()->SourceFile, path);
}

// Calls fn once when a child widget is added to the watched one.
class OnChildAdded : public QObject
{
public:
    explicit OnChildAdded(std::function<void()> fn) : fn_(std::move(fn)) {}
    // fn_ is moved out and cleared before it is called, so any ChildAdded event raised while it
    // runs finds nothing to call. Returning false lets every event go on to the watched widget.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded && fn_) {
            auto fn = std::move(fn_);
            fn_ = nullptr;
            fn();
        }
        return false;
    }

private:
    std::function<void()> fn_;
};

// The tab is closed while the load shows its progress bar: the loader stops
// at its next checkpoint, queues the tab itself and never reports; the tab
// and the book go with the tab-closing steps.
TEST_F(OpenTabTest, ClosingTheTabDuringTheLoadLeavesItToTheLoader)
{
    writeBook(QStringLiteral("Alpha Book.quorvel"), qvtest::compileSource(bookSource("Alpha Book", "AB")));
    startup().initcalled = true;
    open->UpdateBooks();
    const int tabs = viewer->TabControlLeft()->count();
    // QPointer turns null when the TabItem is destroyed, which is what the second wait below looks
    // for.
    QPointer<TabItem> closed;
    bool hadBook = false;
    // Records whether the panel already held its book, then closes the tab through its own close
    // button while the load is still running.
    OnChildAdded closer([&] {
        auto *p = qobject_cast<TAppPanel *>(closed->tagObject());
        hadBook = p && p->bk;
        viewer->CloseClick(p->btClose);
    });
    // At stage 20 the new tab exists at index tabs. The filter goes on its pnControl so that the
    // next child added there triggers the close.
    panels().newPanelStageHook = [&](int stage) {
        if (stage != 20)
            return;
        closed = viewer->TabControlLeft()->item(tabs);
        if (auto *p = qobject_cast<TAppPanel *>(closed->tagObject()))
            p->pnControl->installEventFilter(&closer); // the progress bar's arrival
    };
    int callbacks = 0;
    // The loader gets its own book, 99 with id "_99_", and a callback that only counts calls.
    auto *book = new Book(99);
    open->StartLoad(book, HomePath + QStringLiteral("/Alpha Book.quorvel"), QStringLiteral("_99_"), QString(), nullptr,
                    nullptr, [&](Book *) { ++callbacks; });
    waitFor([&] { return !closed.isNull(); });
    waitFor([&] { return closed.isNull(); }); // destroyed by the tab-closing steps
    EXPECT_TRUE(hadBook);
    // The callback never ran, and neither a book nor an extra tab is left.
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(viewer->Books().isEmpty());
    EXPECT_EQ(viewer->TabControlLeft()->count(), tabs);
}

// With StartHelp set, InitialLoad opens the help book from the home folder, puts its tab in front
// and expands the tree's second top item.
TEST_F(OpenTabTest, StartUpShowsTheHelpBookWhenTheSettingsSaySo)
{
    writeBook(QStringLiteral("Help (English).quorvel"), qvtest::compileSource(bookSource("Help (English)", "Help")));
    Configuration->StartHelp = true;
    viewer->InitialLoad();
    waitFor([&] { return viewer->Books().size() == 1; });
    Book *help = viewer->Books().first();
    EXPECT_EQ(help->name(), QStringLiteral("Help (English)"));
    EXPECT_EQ(viewer->TabControlLeft()->currentItem(), qobject_cast<TabItem *>(help->HostTab));
    auto *tv = qobject_cast<QTreeWidget *>(help->TreeView);
    ASSERT_TRUE(tv);
    EXPECT_TRUE(tv->topLevelItem(1)->isExpanded());
    // Asking again shows the open book; nothing is loaded twice (a load
    // would be under way by now).
    utility().btHelp->click();
    // Lets the click's work run before checking that no second load began.
    QApplication::processEvents();
    EXPECT_EQ(loading().OpeningBooks, 0);
    EXPECT_EQ(viewer->Books().size(), 1);
}

TEST_F(OpenTabTest, TheSameBookOpenedTwiceGetsTwoTreeNames)
{
    writeBook(QStringLiteral("Alpha Book.quorvel"), qvtest::compileSource(bookSource("Alpha Book", "AB")));
    startup().initcalled = true;
    open->UpdateBooks();
    open->cbScripDblClick(box(QStringLiteral("AB-Alpha Book")));
    waitFor([&] { return viewer->Books().size() == 1; });
    open->cbScripDblClick(box(QStringLiteral("AB-Alpha Book")));
    waitFor([&] { return viewer->Books().size() == 2; });
    // The second open of the same file gets "_2" appended to its tree name and its own LinkID.
    EXPECT_EQ(viewer->Books()[0]->TreeView->objectName(), QStringLiteral("Alpha_Book"));
    EXPECT_EQ(viewer->Books()[1]->TreeView->objectName(), QStringLiteral("Alpha_Book_2"));
    EXPECT_NE(viewer->Books()[0]->LinkID, viewer->Books()[1]->LinkID);
}

TEST_F(OpenTabTest, CommandsSitTwoByTwoAndTheSplitterNarrowsTheLeftPanelToItsMinimum)
{
    qvtest::showViewer(*viewer);
    const TViewer::LayoutParts parts = viewer->Layout();
    QSplitter *split = parts.PanelTop;
    // Children that cannot collapse make a drag below the minimum clamp instead of hiding the left
    // panel.
    split->setChildrenCollapsible(false);
    split->setSizes({400, 600});
    QApplication::processEvents();

    // Open and Help above Search and By Reference, each half the tab wide.
    auto button = [&](const char *name) { return viewer->UtilityTab()->findChild<QPushButton *>(QLatin1String(name)); };
    const int w = viewer->UtilityTab()->width();
    // Trace with w = 300: a = 138, Open at x 8 and Help at x 154. That gives 8 + 138 + 8 + 138 + 8
    // = 300, an 8-pixel margin on each side and between the buttons.
    const int a = (w - 24) / 2;
    QPushButton *open = button("btOpen"), *help = button("btHelp"), *search = button("btSearch"),
                *byRef = button("btByRef");
    ASSERT_TRUE(open && help && search && byRef);
    EXPECT_EQ(open->geometry(), QRect(8, open->y(), a, open->height()));
    EXPECT_EQ(help->geometry(), QRect(w / 2 + 4, open->y(), a, open->height()));
    EXPECT_EQ(search->geometry(), QRect(8, open->y() + open->height() + 4, a, open->height()));
    EXPECT_EQ(byRef->geometry(), QRect(w / 2 + 4, search->y(), a, open->height()));
    EXPECT_EQ(open->text().toStdString(), "&Open Scripture(s)");

    // Dragging the handle: the left panel follows down to 140 px, never collapses.
    QSplitterHandle *handle = split->handle(1);
    ASSERT_TRUE(handle);
    // Pressing at the handle's centre and moving by toX - handle->x() puts the handle's left edge
    // at toX, which is then the left panel's width.
    auto drag = [&](int toX) {
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(handle, grip + QPoint(toX - handle->x(), 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(toX - handle->x(), 0));
        QApplication::processEvents();
    };
    // The two panels share the splitter's width less the handle's.
    const int total = split->width() - split->handleWidth();
    drag(250);
    EXPECT_EQ(parts.PanelLeft->width(), 250);
    EXPECT_EQ(parts.PanelRight->width(), total - 250);
    // A drag far below the minimum stops at kLeftPanelMinWidth, and the right panel takes the
    // rest.
    drag(60);
    EXPECT_EQ(parts.PanelLeft->width(), TViewer::kLeftPanelMinWidth);
    EXPECT_TRUE(parts.PanelLeft->isVisible());
    EXPECT_EQ(parts.PanelRight->width(), total - TViewer::kLeftPanelMinWidth);
    // At the minimum width the Open button shows its short caption.
    EXPECT_EQ(open->text().toStdString(), "&Open"); // narrow captions
}

// The panels are made in the order 3, 1, 2, yet the tabs read One, Two, Three. The shared first
// pointer ends on book 1's tab, which is also current.
TEST_F(OpenTabTest, ContentsTabsTakeTheOrderTheBooksWereAskedForWhateverComesFirst)
{
    // Three books asked for as 1, 2, 3 whose loads reach the window as 3, 1, 2.
    auto first = std::make_shared<QPointer<TabItem>>();
    QList<Book *> books;
    QList<std::shared_ptr<BookLoadPanel>> panels;
    const char *names[] = {"One", "Two", "Three"};
    for (int n = 1; n <= 3; ++n) {
        // The books are made here and freed only at the end, after the panels are released and the
        // viewer is dropped, since both still refer to them.
        books << new Book(n);
        books.last()->id = u'_' + QString::number(n) + u'_';
    }
    for (int n : {3, 1, 2}) {
        BookPanelRequest r;
        r.name = r.shortName = QLatin1String(names[n - 1]);
        // The paths under /books/ are never read: newPanel only builds the panel for the request.
        r.resolvedFile = r.fileName = QStringLiteral("/books/") + r.name + QStringLiteral(".quorvel");
        r.firstTab = first;
        panels << LoadHostOf(*viewer).newPanel(*books.at(n - 1), r);
        ASSERT_TRUE(panels.last());
    }
    TabControl *tc = viewer->TabControlLeft();
    EXPECT_EQ(panelTabNames(tc), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    EXPECT_TRUE(first->data() == books.first()->HostTab);
    EXPECT_TRUE(tc->currentItem() == books.first()->HostTab);
    panels.clear();
    qvtest::dropViewer(viewer);
    qDeleteAll(books);
}

// Making a panel lets pending events run, so another load's panel can be
// made inside it, before the outer one is hooked to its book; a failed load's
// panel lets go of its book. The tabs still take the order asked for, and
// the open's first book's tab is in front.
TEST_F(OpenTabTest, ContentsTabsKeepTheOrderWhenOnePanelIsMadeInsideAnother)
{
    auto first = std::make_shared<QPointer<TabItem>>();
    QList<Book *> books;
    QList<std::shared_ptr<BookLoadPanel>> made;
    const char *names[] = {"One", "Two", "Three"};
    for (int n = 1; n <= 3; ++n) {
        books << new Book(n);
        books.last()->id = u'_' + QString::number(n) + u'_';
    }
    auto request = [&](int n) {
        BookPanelRequest r;
        r.name = r.shortName = QLatin1String(names[n - 1]);
        r.resolvedFile = r.fileName = QStringLiteral("/books/") + r.name + QStringLiteral(".quorvel");
        r.firstTab = first;
        return r;
    };
    auto make = [&](int n) {
        made << LoadHostOf(*viewer).newPanel(*books.at(n - 1), request(n));
        return made.last() != nullptr;
    };
    // Three fails and lets go of its book; then Two's panel is made, and One's
    // while Two's is still being made.
    ASSERT_TRUE(make(3));
    auto *three = qobject_cast<TAppPanel *>(qobject_cast<TabItem *>(books.at(2)->HostTab)->tagObject());
    ASSERT_TRUE(three);
    three->bk = nullptr;
    bool nested = false;
    panels().newPanelStageHook = [&](int stage) {
        if (stage == 20 && !nested) {
            nested = true;
            make(1);
        }
    };
    ASSERT_TRUE(make(2));
    // The hook is cleared so that later panels are made without nesting.
    panels().newPanelStageHook = nullptr;
    ASSERT_TRUE(nested);
    ASSERT_EQ(made.size(), 3);

    TabControl *tc = viewer->TabControlLeft();
    // The tabs still read One, Two, Three, with One in front, despite the nesting and Three's
    // missing book.
    EXPECT_EQ(panelTabNames(tc), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    EXPECT_TRUE(first->data() == books.first()->HostTab);
    EXPECT_TRUE(tc->currentItem() == books.first()->HostTab);
    // Panels are released before the viewer, and the books are deleted last.
    made.clear();
    qvtest::dropViewer(viewer);
    qDeleteAll(books);
}
