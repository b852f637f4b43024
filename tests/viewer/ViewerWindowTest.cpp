/*
 * Drives the main window through a fixture that builds and shows it with fake services, reaching
 * its private state groups through ViewerTestAccess. Panels are made with NewPanel from a "Show"
 * record. The tests then check placement, naming, the button bar, failure reports, panel search,
 * and the staged closing queue, which is stepped by a fake clock. They also cover first painting,
 * timer ticks, initial book loads, help at start, messages, style changes and keyboard closing.
 * FakePeers can be attached as the settings, help and book-opening duties to count the calls the
 * window makes and to capture load requests and their callbacks.
 */
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"

#include "book/file/Book.h"
#include "foundation/Configuration.h"
#include "foundation/ContainerWriter.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Clock.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "viewer/main/ViewerClock.h"

#include "tests/viewer/ViewerFixture.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include <stdexcept>

using namespace qv;

namespace {

// FindPanel matches on the record's type together with these Tags and Book attributes.
std::shared_ptr<IniString> showRecord(const QString &tags, const QString &book = QStringLiteral("KJV"))
{
    auto r = std::make_shared<IniString>(QStringLiteral("Show"));
    r->attr.insert(QStringLiteral("Tags"), tags);
    r->attr.insert(QStringLiteral("Book"), book);
    return r;
}

// Counts occurrences in the error log. A missing log counts as 0, so "logged once" can be told
// apart from "never logged".
int logEntries(const QString &needle)
{
    QFile f(ErrorLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(f.readAll()).count(needle));
}

// The windows and duties the main window calls, counting what it asks.
struct FakePeers : SettingsWindow, HelpDuty, BookOpeningDuty {
    // Returned by exists(). The first-paint test shows that start-up waits until this is true.
    bool customization = false;
    int startups = 0, bookLists = 0, synonyms = 0, helps = 0;
    std::function<void()> onStartUp;
    // Receives each load request without the tab pointer, so a test can answer the callback
    // itself, or not at all.
    std::function<void(Book *, const QString &file, const QString &id, TabControl *owner,
                       std::function<void(Book *)> callback)>
        onStartLoad;

    bool exists() const override { return customization; }
    void startUp() override
    {
        ++startups;
        if (onStartUp)
            onStartUp();
    }
    QStringList modeList() const override { return {}; }
    void selectMode(const QString &) override {}
    void showHelp(QObject *) override { ++helps; }
    void updateBooks() override { ++bookLists; }
    void updateVertScrollBox() override {}
    void startLoad(Book *b, const QString &file, const QString &id, TabControl *owner,
                   std::shared_ptr<QPointer<TabItem>>, std::function<void(Book *)> callback) override
    {
        if (onStartLoad)
            onStartLoad(b, file, id, owner, std::move(callback));
    }
    void loadSynonyms() override { ++synonyms; }
};

class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = qvtest::makeViewer(fakes, 1000, 700);
        qvtest::showViewer(*viewer);
    }
    void TearDown() override { qvtest::dropViewer(viewer); }
    // The button label is the short name plus " label". The first-tab pointer filled by NewPanel
    // is discarded.
    TAppPanel *panel(const QString &shortname, PanelType kind = ptRichView, bool keepable = true,
                     const QString &tags = QStringLiteral("1,2"))
    {
        QPointer<TabItem> first;
        return viewer->NewPanel(showRecord(tags), shortname + QStringLiteral(" label"), shortname, kind, first, nullptr,
                                keepable);
    }
    // The window's private state, group by group.
    auto &frame() { return ViewerTestAccess::frame(*viewer); }
    auto &loading() { return ViewerTestAccess::loading(*viewer); }
    auto &utility() { return ViewerTestAccess::utility(*viewer); }
    auto &commands() { return ViewerTestAccess::commands(*viewer); }
    auto &panels() { return ViewerTestAccess::panels(*viewer); }
    auto &shutdown() { return ViewerTestAccess::shutdown(*viewer); }
    auto &books() { return ViewerTestAccess::books(*viewer); }
    // A panel sits directly in its TabItem, so the parent is the tab.
    static TabItem *tabOf(TAppPanel *p) { return qobject_cast<TabItem *>(p->parentWidget()); }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    FakePeers peers;
    std::unique_ptr<TViewer> viewer;
};

// The window opens with the two fixed left tabs and the utility tab current. Its dictionary starts
// as the identity.
TEST_F(ViewerTest, FixedTabsAndTheOpenTabActive)
{
    TabControl *left = viewer->TabControlLeft();
    ASSERT_EQ(left->count(), 2);
    EXPECT_EQ(left->item(0)->text(), QStringLiteral("Open/Utils"));
    EXPECT_EQ(left->item(1)->text(), QStringLiteral("Play"));
    EXPECT_EQ(left->currentItem(), viewer->UtilityTab());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Quorvellanthine"));
    for (int n = 0; n < 92; ++n)
        EXPECT_EQ(viewer->Styles().StyleDict.value(n, -1), n);
    // The Ctrl+C action has no handler: it must not take Ctrl+C from the views.
    EXPECT_FALSE(viewer->actions().contains(commands().ActionCopy));
    EXPECT_EQ(commands().ActionCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_TRUE(viewer->actions().contains(commands().ActionClose));
}

// Right and bottom visibility are set before each panel is made. Numbered short names keep the
// panels from sharing a name.
TEST_F(ViewerTest, PanelPlacementPerArrangementAndKind)
{
    const struct {
        bool right, bottom;
        PanelType kind;
        const char *control;
    } cases[] = {
        {true, false, ptRichView, "TabControlRight"},  {true, false, ptTreeView, "TabControlLeft"},
        {false, true, ptSearch, "TabControlBottom"},   {false, true, ptTreeView, "TabControlLeft"},
        {false, false, ptReference, "TabControlLeft"}, {true, true, ptWeb, "TabControlRight"},
    };
    int i = 0;
    for (const auto &c : cases) {
        frame().PanelRight->setVisible(c.right);
        frame().PanelBottom->setVisible(c.bottom);
        TAppPanel *p = panel(QStringLiteral("P%1").arg(i++), c.kind);
        ASSERT_NE(p, nullptr);
        TabItem *ti = tabOf(p);
        ASSERT_NE(ti, nullptr);
        EXPECT_EQ(ti->tabControl()->objectName(), QString::fromLatin1(c.control)) << i;
        EXPECT_EQ(ti->tabControl()->currentItem(), ti); // the new tab is selected
        EXPECT_EQ(ti->tagObject(), p);
    }
}

// A rich panel holds a read-only view using the light sheet, registered in rvs. A tree panel
// allows extended selection, and a web panel holds a browser, each named after the panel.
TEST_F(ViewerTest, PanelPartsPerKind)
{
    TAppPanel *rich = panel(QStringLiteral("Rich"), ptRichView);
    ASSERT_NE(rich->GetRichView(), nullptr);
    EXPECT_EQ(rich->GetRichView()->objectName(), QStringLiteral("TAppPanel_Rich_RV"));
    EXPECT_TRUE(rich->GetRichView()->isReadOnly());
    EXPECT_EQ(rich->GetTreeView(), nullptr);
    EXPECT_EQ(rich->GetRichView()->richStyles(), viewer->Styles().RVStylesLight);
    EXPECT_TRUE(panels().rvs.contains(rich->GetRichView()));

    TAppPanel *tree = panel(QStringLiteral("Tree"), ptTreeView);
    ASSERT_NE(tree->GetTreeView(), nullptr);
    EXPECT_EQ(tree->GetTreeView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree->GetRichView(), nullptr);
    EXPECT_EQ(tree->Filename, QStringLiteral("Tree label"));

    TAppPanel *web = panel(QStringLiteral("Web"), ptWeb);
    ASSERT_NE(web->GetBrowser(), nullptr);
    EXPECT_EQ(web->GetBrowser()->objectName(), QStringLiteral("TAppPanel_Web_WB"));

    // every part of the bar shows, and the tab's font stays the window's
    for (QWidget *w : {static_cast<QWidget *>(rich->btLabel), static_cast<QWidget *>(rich->btClose),
                       static_cast<QWidget *>(rich->btKeep), static_cast<QWidget *>(rich->btMenu)})
        EXPECT_TRUE(w->isVisibleTo(rich)) << w->objectName().toStdString();
    EXPECT_FALSE(rich->GetRichView()->font().bold());
    for (const char *suffix : {"_Control", "_Data", "_Label", "_Close", "_CloseGlyph", "_Keep", "_KeepGlyph", "_Menu",
                               "_MenuGlyph", "_Footnotes"})
        EXPECT_NE(rich->findChild<QObject *>(rich->objectName() + QString::fromLatin1(suffix)), nullptr) << suffix;
}

// Both panels get the rewritten text "KJV~1:2" and the name from its letters and digits, "KJV12".
// The second one's name is already taken, so it gets "_2".
TEST_F(ViewerTest, NameClashesGetNumberedAndShortNamesRewritten)
{
    TAppPanel *a = panel(QStringLiteral("KJV~KJV 1:2"));
    TAppPanel *b = panel(QStringLiteral("KJV~KJV 1:2"));
    EXPECT_EQ(tabOf(a)->name(), QStringLiteral("TabItem_KJV12"));
    EXPECT_EQ(tabOf(b)->name(), QStringLiteral("TabItem_KJV12_2"));
    EXPECT_EQ(tabOf(a)->text(), QStringLiteral("KJV~1:2"));
    EXPECT_EQ(tabOf(b)->text(), QStringLiteral("KJV~1:2"));
    EXPECT_EQ(a->objectName(), QStringLiteral("TAppPanel_KJV12"));
    EXPECT_EQ(panels().NewPanelCount, 2);

    TAppPanel *amp = panel(QStringLiteral("A&B"));
    EXPECT_EQ(tabOf(amp)->text(), QStringLiteral("A&&B")); // the strip shows one "&"
    EXPECT_EQ(amp->btLabel->text(), QStringLiteral("A&B label"));
}

// From the right edge, close sits at W+1-F2, keep at W+1-F4 and menu at W+1-F6. Without a keep
// button the menu moves into the keep slot at W+1-F4.
TEST_F(ViewerTest, KeepButtonOnlyWhenKeepable)
{
    const int F2 = int(std::lround(viewer->fontsize(2)));
    const int F4 = int(std::lround(viewer->fontsize(4)));
    const int F6 = int(std::lround(viewer->fontsize(6)));
    TAppPanel *kept = panel(QStringLiteral("Kept"), ptRichView, true);
    TAppPanel *plain = panel(QStringLiteral("Plain"), ptRichView, false);
    const int W = kept->width();
    ASSERT_NE(kept->btKeep, nullptr);
    EXPECT_EQ(kept->btClose->x(), W + 1 - F2);
    EXPECT_EQ(kept->btKeep->x(), W + 1 - F4);
    EXPECT_EQ(kept->btMenu->x(), W + 1 - F6);
    EXPECT_EQ(plain->btKeep, nullptr);
    EXPECT_EQ(plain->findChild<QObject *>(QStringLiteral("TAppPanel_Plain_Keep")), nullptr);
    EXPECT_FALSE(plain->bKeepable);
    EXPECT_EQ(plain->btMenu->x(), plain->width() + 1 - F4); // where the keep button would be
}

// Worked numbers: a base of 6 times 2 and a base of 12 times 1 both come to 12, and both give
// 11.98. A base of 12 times 2 gives 24 as it stands.
TEST_F(ViewerTest, FontSizeRuleAppliesToComputedSizes)
{
    Configuration->Font.size = 6;
    EXPECT_DOUBLE_EQ(viewer->fontsize(2), 11.98);
    Configuration->Font.size = 12;
    EXPECT_DOUBLE_EQ(viewer->fontsize(1), 11.98);
    EXPECT_DOUBLE_EQ(viewer->fontsize(2), 24);
}

// A failure at stage 2 yields no panel. The Information window shows the message, the failure is
// logged once and ForceExit is set. A failure at stage 17 still yields the panel, but with an
// error memo in place of its data view; that memo lists the control and its tabs, and the failure
// is not logged again.
TEST_F(ViewerTest, FailureReportEarlyInInformationWindowLaterInPanelOnlyFirstLogged)
{
    panels().newPanelStageHook = [](int stage) {
        if (stage == 2)
            throw std::runtime_error("no room");
    };
    QPointer<TabItem> first;
    TAppPanel *p = viewer->NewPanel(showRecord("1"), QStringLiteral("Genesis"), QStringLiteral("Gen"), ptRichView,
                                    first, nullptr, true);
    EXPECT_EQ(p, nullptr);
    const QString info = DisplayMemo->Memo1->toPlainText();
    EXPECT_TRUE(info.startsWith(QStringLiteral("While attempting to load: Genesis\nLast TAG:2  NewPanel count:0\n"
                                               "Error: no room\n*** Unable to create new tabs!!!")))
        << info.toStdString();
    EXPECT_EQ(DisplayMemo->windowTitle(), QStringLiteral("Error caught"));
    EXPECT_TRUE(DisplayMemo->isVisible());
    EXPECT_EQ(logEntries(QStringLiteral("NewPanel error")), 1);
    EXPECT_TRUE(panels().ForceExit);

    panels().newPanelStageHook = [](int stage) {
        if (stage == 17)
            throw std::runtime_error("view failed");
    };
    DisplayMemo->Memo1->clear();
    p = viewer->NewPanel(showRecord("2"), QStringLiteral("Exodus"), QStringLiteral("Exo"), ptRichView, first, nullptr,
                         true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRichView(), nullptr); // no data control
    auto *memo = p->findChild<QPlainTextEdit *>(QStringLiteral("NewPanelError"));
    ASSERT_NE(memo, nullptr);
    const QString text = memo->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Last TAG:17  NewPanel count:0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TTabControl:TabControlRight  TabCount:1")));
    EXPECT_TRUE(text.contains(QStringLiteral("  1  TTabItem:TabItem_Exo")));
    EXPECT_TRUE(text.contains(QStringLiteral("TTabItem: TabItem_Exo")));
    EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(logEntries(QStringLiteral("NewPanel error")), 1); // reported, not logged again
}

// A match needs a "Show" record, equal tags and book, the same kind, and a panel that is not
// closing. Only the control a new panel of that kind would go to is searched, so hiding the right
// panel hides "A" from the search.
TEST_F(ViewerTest, FindPanelMatchesShowRecordsOnly)
{
    TAppPanel *a = panel(QStringLiteral("A"), ptRichView, true, QStringLiteral("16,32"));
    TabItem *ti = nullptr;
    EXPECT_TRUE(viewer->FindPanel(showRecord("16,32").get(), QString(), QString(), ptRichView, ti));
    EXPECT_EQ(ti, tabOf(a));
    EXPECT_FALSE(viewer->FindPanel(showRecord("16,33").get(), QString(), QString(), ptRichView, ti));
    EXPECT_EQ(ti, nullptr);
    EXPECT_FALSE(viewer->FindPanel(showRecord("16,32", "WEB").get(), QString(), QString(), ptRichView, ti));
    EXPECT_FALSE(viewer->FindPanel(showRecord("16,32").get(), QString(), QString(), ptSearch, ti));
    auto simple = std::make_shared<IniString>(QStringLiteral("Simple"));
    simple->attr.insert(QStringLiteral("Tags"), QStringLiteral("16,32"));
    EXPECT_FALSE(viewer->FindPanel(simple.get(), QString(), QString(), ptRichView, ti));

    a->Closing = true;
    EXPECT_FALSE(viewer->FindPanel(showRecord("16,32").get(), QString(), QString(), ptRichView, ti));

    // only the control a new panel of that kind would go to is searched
    a->Closing = false;
    frame().PanelRight->hide();
    EXPECT_FALSE(viewer->FindPanel(showRecord("16,32").get(), QString(), QString(), ptRichView, ti));
}

// FindType climbs from the close button through its parents and finds the panel and then the right
// control. From the window itself it finds no panel. FindChild searches downwards, optionally by
// name suffix.
TEST_F(ViewerTest, FindersWalkParentsAndChildren)
{
    TAppPanel *p = panel(QStringLiteral("F"));
    QObject *found = nullptr;
    EXPECT_TRUE(TViewer::FindType(p->btClose, {&TAppPanel::staticMetaObject}, found));
    EXPECT_EQ(found, p);
    EXPECT_TRUE(TViewer::FindType(p->btClose, {&TabControl::staticMetaObject}, found));
    EXPECT_EQ(found, viewer->TabControlRight());
    EXPECT_FALSE(TViewer::FindType(viewer.get(), {&TAppPanel::staticMetaObject}, found));
    EXPECT_TRUE(TViewer::FindChild(p, {&RichView::staticMetaObject}, found, false));
    EXPECT_EQ(found, p->GetRichView());
    EXPECT_TRUE(
        TViewer::FindChild(p, {&QWidget::staticMetaObject}, found, QStringLiteral("_Footnotes"), TViewer::EndsWith));
    EXPECT_EQ(found, static_cast<QObject *>(p->btFootnotes));
    QList<QObject *> buttons;
    EXPECT_TRUE(TViewer::FindChildren(p, {&PanelButton::staticMetaObject}, buttons, false));
    EXPECT_EQ(buttons.size(), 3);
}

// The fake clock is installed and ResetNow called, so that GetNow follows it. advance() moves the
// clock and then polls the closing queue once.
class ClosingTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        setCurrentClock(&clock);
        ResetNow();
    }
    void advance(qint64 ms)
    {
        clock.advanceMs(ms);
        viewer->ClosingTabs()->poll();
    }
    FakeClock clock{QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0))};
};

// Trace: the first step comes 1250 ms after the close, then one step every 50 ms. The view is
// freed at step 5 and the tab at step 8. Meanwhile the selection moved to "A" at once, and the
// view left rvs at once.
TEST_F(ClosingTest, ClosingSelectsTheNeighbourAtOnceAndFreesLater)
{
    TAppPanel *a = panel(QStringLiteral("A"));
    TAppPanel *b = panel(QStringLiteral("B"));
    TAppPanel *c = panel(QStringLiteral("C"));
    TabControl *tc = viewer->TabControlRight();
    QPointer<TabItem> tb = tabOf(b);
    QPointer<RichView> rv = b->GetRichView();
    tc->setCurrentItem(tb);
    b->btClose->click();
    EXPECT_TRUE(b->Closing);
    EXPECT_FALSE(tb->isItemVisible());
    EXPECT_EQ(tc->currentItem(), tabOf(a)); // the nearest visible one before it
    EXPECT_FALSE(panels().rvs.contains(rv));
    EXPECT_TRUE(viewer->ClosingTabs()->isQueued(tb));
    b->btClose->click(); // a second close queues nothing more
    EXPECT_EQ(viewer->ClosingTabs()->count(), 1);

    advance(1249);
    EXPECT_FALSE(tb.isNull());
    advance(1);
    for (int s = 2; s <= 4; ++s)
        advance(50);
    EXPECT_FALSE(rv.isNull()); // the view goes at step 5
    advance(50);
    EXPECT_TRUE(rv.isNull());
    EXPECT_FALSE(tb.isNull());
    advance(50);
    advance(50);
    EXPECT_FALSE(tb.isNull()); // the tab goes last
    advance(50);
    EXPECT_TRUE(tb.isNull());
    EXPECT_EQ(tc->count(), 2);
    EXPECT_EQ(tc->currentItem(), tabOf(a));
    Q_UNUSED(c);
}

// After the only tab closes there is nothing left to select, so the control's index is -1.
TEST_F(ClosingTest, ClosingTheOnlyTabLeavesNoSelection)
{
    frame().PanelRight->hide();
    frame().PanelBottom->show();
    TAppPanel *only = panel(QStringLiteral("Only"), ptSearch);
    TabControl *tc = viewer->TabControlBottom();
    ASSERT_EQ(tabOf(only)->tabControl(), tc);
    only->btClose->click();
    EXPECT_EQ(tc->index(), -1);
}

// A panel in a run is marked as closing but not queued. EndRun queues it, and ten steps of 1250 ms
// then free the tab.
TEST_F(ClosingTest, BusyPanelIsLeftToItsRun)
{
    TAppPanel *p = panel(QStringLiteral("Busy"), ptSearch);
    QPointer<TabItem> ti = tabOf(p);
    p->BeginRun();
    p->btClose->click();
    EXPECT_TRUE(p->Closing);
    EXPECT_FALSE(viewer->ClosingTabs()->isQueued(ti));
    advance(5000);
    EXPECT_FALSE(ti.isNull());
    p->EndRun(); // the run lets go and queues its tab
    EXPECT_TRUE(viewer->ClosingTabs()->isQueued(ti));
    for (int i = 0; i < 10; ++i)
        advance(1250);
    EXPECT_TRUE(ti.isNull());
}

// A tree panel whose book has not signalled LoadDone leaves queuing to the loader, but its book
// leaves Books at once. The test still owns that book and deletes it at the end. A finished book's
// count is given back, and its panel is queued and freed.
TEST_F(ClosingTest, ContentsTabWithLoadRunningIsNotQueued)
{
    TAppPanel *p = panel(QStringLiteral("Tree"), ptTreeView);
    auto *book = new Book(7);
    p->bk = book;
    books().append(book);
    p->btClose->click();
    EXPECT_FALSE(viewer->ClosingTabs()->isQueued(tabOf(p))); // the loader queues it
    EXPECT_FALSE(viewer->Books().contains(book));

    TAppPanel *done = panel(QStringLiteral("Done"), ptTreeView);
    const QPointer<TAppPanel> doneAlive(done);
    auto *loaded = new Book(8);
    loaded->LoadDone.signal();
    done->bk = loaded;
    books().append(loaded);
    done->btClose->click();
    EXPECT_TRUE(viewer->ClosingTabs()->isQueued(tabOf(done)));
    EXPECT_EQ(loaded->LoadDone.available(), 1); // its count given back
    for (int i = 0; i < 10; ++i)
        advance(1250);
    EXPECT_TRUE(doneAlive.isNull()); // the closing steps freed the panel with its book
    delete book;
}

// Only panels without KeepPressed close. The kept one becomes current.
TEST_F(ClosingTest, CloseNonKeptClosesOnlyUnkeptTabs)
{
    TAppPanel *a = panel(QStringLiteral("A"));
    TAppPanel *b = panel(QStringLiteral("B"));
    TAppPanel *c = panel(QStringLiteral("C"));
    b->KeepPressed = true;
    viewer->btCloseNonkeepClick(viewer->TabControlRight());
    EXPECT_TRUE(a->Closing);
    EXPECT_FALSE(b->Closing);
    EXPECT_TRUE(c->Closing);
    EXPECT_EQ(viewer->TabControlRight()->currentItem(), tabOf(b));
}

// With both shutdown waits set to zero, FormClose hides the window. Tabs already queued are then
// never destroyed, and CloseAfter refuses new work.
TEST_F(ClosingTest, ShutDownDestroysNothingQueued)
{
    TAppPanel *a = panel(QStringLiteral("A"));
    TAppPanel *b = panel(QStringLiteral("B"));
    QPointer<TabItem> ta = tabOf(a), tb = tabOf(b);
    a->btClose->click();
    b->btClose->click();
    shutdown().shutdownPumpMs = 0;
    shutdown().shutdownSleepMs = 0;
    bool accept = true;
    viewer->FormClose(accept);
    EXPECT_TRUE(shutdown().ViewerClosing);
    EXPECT_FALSE(viewer->isVisible());
    for (int i = 0; i < 10; ++i)
        advance(1250);
    EXPECT_FALSE(ta.isNull());
    EXPECT_FALSE(tb.isNull());
    EXPECT_FALSE(viewer->CloseAfter(tabOf(panel(QStringLiteral("C")))));
}

// Paints before the customization window exists start nothing. After that only one start-up runs,
// however many paints follow. Among the ticks, the first only counts, the second loads synonyms,
// and later ticks and InitialLoad load them no more.
TEST_F(ViewerTest, FirstPaintStartsUpOnceAndTheSecondTickLoads)
{
    viewer->attach<SettingsWindow>(&peers);
    viewer->attach<BookOpeningDuty>(&peers);
    peers.onStartUp = [&] { viewer->SetInitialLoadCfg(); };
    viewer->FormPaint();
    EXPECT_EQ(peers.startups, 0); // no customization window yet
    peers.customization = true;
    viewer->FormPaint();
    viewer->FormPaint();
    EXPECT_EQ(peers.startups, 1);
    EXPECT_EQ(peers.bookLists, 1);
    EXPECT_TRUE(viewer->initcalled());

    viewer->Timer1Timer();
    EXPECT_EQ(peers.synonyms, 0); // the first tick only counts
    viewer->Timer1Timer();
    EXPECT_EQ(peers.synonyms, 1);
    viewer->Timer1Timer();
    viewer->InitialLoad();
    EXPECT_EQ(peers.synonyms, 1);
}

// Each book on the command line gets an id "_n_" and a load into the left control. The indicator
// replaces the caption, and the control stays updating until both callbacks return. The failed
// load's book is freed and the loaded one kept; the next tick hides the indicator and restores its
// label.
TEST_F(ViewerTest, InitialLoadOfTwoBooksShowsTheIndicatorUntilBothReport)
{
    struct Started {
        Book *book;
        QString file, id;
        std::function<void(Book *)> callback;
    };
    QList<Started> started;
    viewer->attach<HelpDuty>(&peers);
    viewer->attach<BookOpeningDuty>(&peers);
    peers.onStartLoad = [&](Book *b, const QString &file, const QString &id, TabControl *owner,
                            std::function<void(Book *)> cb) {
        EXPECT_EQ(owner, viewer->TabControlLeft());
        started.append({b, file, id, cb});
    };
    viewer->SetCommandLine({QStringLiteral("/books/a.quorvel"), QStringLiteral("/books/b.quorvel")});
    viewer->InitialLoad();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].id, QStringLiteral("_1_"));
    EXPECT_EQ(started[1].id, QStringLiteral("_2_"));
    EXPECT_FALSE(loading().LoadRect->isHidden());
    EXPECT_EQ(loading().Label3->text(), QStringLiteral("Loading Saved Books & Tabs"));
    EXPECT_EQ(loading().OpeningBooks, 2);
    EXPECT_TRUE(viewer->TabControlLeft()->isUpdating());
    EXPECT_EQ(peers.helps, 1); // StartHelp and no help book named
    // The indicator takes the caption's place; the tab strip still paints.
    EXPECT_TRUE(utility().UtilityLabel->isHidden());
    const QTabBar *strip = viewer->TabControlLeft()->findChild<QTabBar *>();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->updatesEnabled());

    started[0].book->LoadResult = true;
    started[0].callback(started[0].book);
    EXPECT_TRUE(viewer->TabControlLeft()->isUpdating());
    EXPECT_TRUE(viewer->Books().contains(started[0].book));
    started[1].book->LoadResult = false; // a failed load frees its book
    started[1].callback(started[1].book);
    EXPECT_FALSE(viewer->TabControlLeft()->isUpdating());
    EXPECT_EQ(loading().OpeningBooks, 0);
    EXPECT_TRUE(loading().loadbooks.isEmpty());
    EXPECT_EQ(viewer->Books().size(), 1);

    // The next tick of the timer takes the finished indicator away.
    viewer->Timer1Timer();
    EXPECT_TRUE(loading().LoadRect->isHidden());
    EXPECT_FALSE(utility().UtilityLabel->isHidden());
    EXPECT_EQ(loading().Label3->text(), QStringLiteral("Loading Books"));
}

// Because a help book is named, help is not shown. Each abandoned load lowers OpeningBooks, and at
// zero the control stops updating and the indicator hides. The test owns the books and deletes
// them.
TEST_F(ViewerTest, AbandonedLoadStillSettlesItsOpener)
{
    QList<Book *> started;
    viewer->attach<BookOpeningDuty>(&peers);
    peers.onStartLoad = [&](Book *b, const QString &, const QString &, TabControl *, std::function<void(Book *)>) {
        started.append(b);
    };
    viewer->SetCommandLine({QStringLiteral("a.quorvel"), QStringLiteral("Help (English).quorvel")});
    viewer->attach<HelpDuty>(&peers);
    viewer->InitialLoad();
    EXPECT_EQ(peers.helps, 0); // the help book was named
    viewer->LoadAbandoned(started[0]);
    EXPECT_EQ(loading().OpeningBooks, 1);
    viewer->LoadAbandoned(started[1]);
    EXPECT_EQ(loading().OpeningBooks, 0);
    EXPECT_FALSE(viewer->TabControlLeft()->isUpdating());
    EXPECT_TRUE(loading().LoadRect->isHidden());
    qDeleteAll(started);
}

// The timer's help step: once the settings ask for help at start and every
// load of the start is back (kept tabs, the command line's books), the first
// open help book's tab comes forward, its duty shows it, and the tree's first
// open branch is closed and opened again; once per run.
TEST_F(ViewerTest, TheTimerBringsTheHelpTabForwardOnceTheStartsLoadsAreBack)
{
    // Stopping the timer means only the explicit Timer1Timer calls tick.
    ViewerTestAccess::startup(*viewer).Timer1->stop(); // ticks are the test's
    struct Help : HelpDuty {
        void showHelp(QObject *sender) override { senders << sender; }
        QList<QObject *> senders;
    } help;
    viewer->attach<HelpDuty>(&help);
    TabControl *left = viewer->TabControlLeft();
    // Each book gets its own tab in the left control and may host a tree, which is reparented to
    // that tab so the tab owns it.
    auto addBook = [&](int id, const QString &file, QTreeWidget *tree) {
        auto *b = new Book(id);
        b->SourceFile = file;
        TabItem *tab = left->addItem(QFileInfo(file).completeBaseName());
        b->HostTab = tab;
        b->TreeView = tree;
        if (tree)
            tree->setParent(tab);
        books().append(b);
        return tab;
    };
    TabItem *bible = addBook(1, QStringLiteral("/data/KJV.quorvel"), nullptr);
    auto *tree = new QTreeWidget;
    TabItem *helpTab = addBook(2, QStringLiteral("/data/Help (English).quorvel"), tree);
    // A second help book, differing only in case and folder, must not be the one brought forward:
    // the first open one is.
    addBook(3, QStringLiteral("/home/ann/HELP (ENGLISH).quorvel"), new QTreeWidget);
    QStringList branches; // what the tree did, in order
    QTreeWidgetItem *closed = nullptr;
    // The first branch stays collapsed and the other two are expanded. The first expanded one,
    // "Searching", is the one expected to be closed and reopened.
    for (const char *name : {"Getting Started", "Searching", "Hymns"}) {
        auto *top = new QTreeWidgetItem(tree, {QString::fromLatin1(name)});
        new QTreeWidgetItem(top, {QStringLiteral("topic")});
        if (!closed)
            closed = top;
        else
            top->setExpanded(true);
    }
    QObject::connect(tree, &QTreeWidget::itemExpanded, [&](QTreeWidgetItem *i) { branches << "open " + i->text(0); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, [&](QTreeWidgetItem *i) { branches << "close " + i->text(0); });

    auto &startup = ViewerTestAccess::startup(*viewer);
    // Sets every condition the help step waits for. Each row below undoes exactly one of them, so
    // each condition is shown to be needed on its own.
    const auto ready = [&] {
        Configuration->StartHelp = true;
        loading().loadbooksfilled = true;
        loading().loadbooks.clear();
        startup.initialLoadsPending = 0;
        startup.initialloadcfg = true; // the settings were read and the start's loads begun
        startup.initialloaddone = true;
        startup.initialloadctr = 1;
    };
    Book *stillLoading = new Book(9);
    const struct {
        const char *why;
        std::function<void()> unready;
    } waits[] = {
        {"help at start is off", [] { Configuration->StartHelp = false; }},
        {"the kept tabs are not back", [&] { loading().loadbooksfilled = false; }},
        {"a kept book still loads", [&] { loading().loadbooks.append(stillLoading); }},
        {"a book of the command line still loads", [&] { startup.initialLoadsPending = 1; }},
        {"the start's loads have not begun",
         [&] {
             startup.initialloaddone = false;
             startup.initialloadctr = 0; // the first tick only counts
         }},
    };
    for (const auto &w : waits) {
        SCOPED_TRACE(w.why);
        ready();
        w.unready();
        left->setCurrentItem(bible);
        viewer->Timer1Timer();
        EXPECT_TRUE(help.senders.isEmpty());
        EXPECT_EQ(left->currentItem(), bible);
        EXPECT_TRUE(branches.isEmpty());
    }
    ready();
    left->setCurrentItem(bible);
    viewer->Timer1Timer();
    EXPECT_EQ(help.senders, QList<QObject *>{helpTab});
    EXPECT_EQ(left->currentItem(), helpTab);
    EXPECT_EQ(branches, (QStringList{"close Searching", "open Searching"}));
    EXPECT_FALSE(closed->isExpanded());

    // Once per run: a later tick leaves the tabs as the user put them.
    left->setCurrentItem(bible);
    viewer->Timer1Timer();
    viewer->Timer1Timer();
    EXPECT_EQ(help.senders.size(), 1);
    EXPECT_EQ(left->currentItem(), bible);
    EXPECT_EQ(branches.size(), 2);
    delete stillLoading;
    viewer->attach<HelpDuty>(nullptr);
}

// The grab is sampled every 4 pixels. More than 3 distinct colours means more than a blank ground
// was painted.
TEST_F(ViewerTest, MainWindowScreenshotIsNotBlank)
{
    QApplication::processEvents();
    const QImage shot = viewer->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

// "Search1" sits on the right control and "Search2" on the bottom one. Counting from 1 therefore
// skips both and settles on 3, showing that every control is consulted.
TEST_F(ViewerTest, GetUniqueTabNameLooksAtAllThreeControls)
{
    panel(QStringLiteral("Search1"));
    frame().PanelRight->hide();
    frame().PanelBottom->show();
    panel(QStringLiteral("Search2"), ptSearch);
    int index = 1;
    EXPECT_EQ(viewer->GetUniqueTabName(QStringLiteral("Search"), index), QStringLiteral("Search3"));
    EXPECT_EQ(index, 3);
}

// With the right panel hidden the panel goes left. The action toggles its view's hidden text, and
// the panel's own button toggles it back.
TEST_F(ViewerTest, FootnotesActionTogglesOnlyShownControls)
{
    frame().PanelRight->hide();
    TAppPanel *left = panel(QStringLiteral("L"));
    ASSERT_EQ(tabOf(left)->tabControl(), viewer->TabControlLeft());
    const bool before = left->GetRichView()->showHidden();
    viewer->btFootnotesClick(commands().ActionFootnotes);
    EXPECT_NE(left->GetRichView()->showHidden(), before);
    left->btFootnotes->click();
    EXPECT_EQ(left->GetRichView()->showHidden(), before);
}

// The close glyph shows image 4 on hover and 3 otherwise. A pressed keep glyph shows 2 on hover
// and 1 otherwise.
TEST_F(ViewerTest, HoverPictures)
{
    TAppPanel *p = panel(QStringLiteral("H"));
    viewer->MyMouseEnter(p->btClose);
    EXPECT_EQ(p->btCloseGlyph->imageIndex(), 4);
    viewer->MyMouseLeave(p->btClose);
    EXPECT_EQ(p->btCloseGlyph->imageIndex(), 3);
    p->KeepPressed = true;
    viewer->MyMouseEnter(p->btKeep);
    EXPECT_EQ(p->btKeepGlyph->imageIndex(), 2);
    viewer->MyMouseLeave(p->btKeep);
    EXPECT_EQ(p->btKeepGlyph->imageIndex(), 1);
}

// Messages run only when events are processed, with the window as sender. Two Initialize messages
// lead to a single initial load, seen as one synonyms load.
TEST_F(ViewerTest, MessagesRunOnTheMainWindow)
{
    int ran = 0;
    viewer->attach<BookOpeningDuty>(&peers);
    SendViewerMessage({MessageRequest::Execute, [&](QObject *sender, const ViewerMessage &) {
                           EXPECT_EQ(sender, viewer.get());
                           ++ran;
                       }});
    SendViewerMessage({MessageRequest::Initialize, nullptr});
    SendViewerMessage({MessageRequest::Initialize, nullptr}); // the initial load runs once
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(peers.synonyms, 1);
}

// Placed 40 pixels left of the menu button, the button may only widen to 38 pixels, which stops
// short of the menu. At the far left it takes its text width in its own font plus
// ceil(fontsize(1)) on each side.
TEST_F(ViewerTest, RetrieveButtonsFitBetweenTheirNeighbours)
{
    TAppPanel *p = panel(QStringLiteral("Book"), ptTreeView);
    p->btRetrieveRV = new QPushButton(QStringLiteral("Retrieve"), p->pnControl);
    p->btRetrieveRV->setGeometry(p->btMenu->x() - 40, 1, 10, 20);
    QFont larger = viewer->ConfiguredFont(); // as a save draws it
    larger.setPixelSize(int(viewer->fontsize(1.45)));
    p->btRetrieveRV->setFont(larger);
    viewer->TabControlLeftResize();
    EXPECT_EQ(p->btRetrieveRV->width(), 38); // only the room up to the menu button
    p->btRetrieveRV->move(0, 1);
    viewer->TabControlLeftResize();
    QMap<QString, QSizeF> q{{QStringLiteral("Retrieve"), QSizeF()}};
    GetSizes(p->btRetrieveRV->font(), q); // the font it draws its text in
    const int c = int(std::ceil(viewer->fontsize(1)));
    EXPECT_EQ(p->btRetrieveRV->width(), int(q.value(QStringLiteral("Retrieve")).width()) + 2 * c);
}

TEST_F(ViewerTest, RVSetNameLabelsThePanelOfTheView)
{
    TAppPanel *p = panel(QStringLiteral("R"));
    viewer->RVSetName(p->GetRichView(), QStringLiteral("KJV-John 3:16"));
    EXPECT_EQ(p->btLabel->text(), QStringLiteral("KJV-John 3:16"));
}

TEST_F(ViewerTest, DarkStyleReachesOpenViewsButNotClosedOnes)
{
    // The container goes into the fixture's home folder, and InitMaps makes it visible before
    // ModeChange reads it.
    ContainerWriter w;
    w.add(QStringLiteral(" DEFAULT"), QByteArray("/* */"));
    w.add(QStringLiteral("Quorvel Dark"), QByteArray("@palette Window #202020\n"));
    ASSERT_TRUE(w.write(IO::Combine(HomePath, kStylesContainer)));
    IO::InitMaps();
    TAppPanel *open = panel(QStringLiteral("Open"));
    TAppPanel *closed = panel(QStringLiteral("Closed"));
    closed->btClose->click();
    Configuration->DisplayMode = QStringLiteral("Quorvel Dark");
    viewer->ModeChange();
    EXPECT_TRUE(viewer->Styles().StyleDark);
    EXPECT_EQ(open->GetRichView()->richStyles(), viewer->Styles().RVStylesDark);
    // The closed panel's view left rvs when it was closed, so the restyle passes it by. It keeps
    // the light sheet.
    EXPECT_EQ(closed->GetRichView()->richStyles(), viewer->Styles().RVStylesLight);
    Configuration->DisplayMode = QStringLiteral("Gone Dark");
    viewer->ModeChange();
    EXPECT_FALSE(viewer->Styles().StyleDark);
    EXPECT_EQ(Configuration->DisplayMode, QStringLiteral(" DEFAULT"));
    EXPECT_EQ(open->GetRichView()->richStyles(), viewer->Styles().RVStylesLight);
    ApplyDefaultPresentationStyle();
}

// Ctrl+F4 sent to the tree view is accepted and closes its panel.
TEST_F(ViewerTest, KeyboardCloseFromTheFocusedControl)
{
    TAppPanel *tree = panel(QStringLiteral("T"), ptTreeView);
    QKeyEvent ctrlF4(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
    QApplication::sendEvent(tree->GetTreeView(), &ctrlF4);
    EXPECT_TRUE(ctrlF4.isAccepted());
    EXPECT_TRUE(tree->Closing);

    // from a control of the tab control itself: the active tab's panel closes
    TAppPanel *rich = panel(QStringLiteral("R"));
    // With the tab control focused, the active tab's panel closes. With the Open button focused
    // there is no panel, and the call must simply return.
    commands().FocusedObject = viewer->TabControlRight();
    viewer->ActionCloseExecute();
    EXPECT_TRUE(rich->Closing);
    commands().FocusedObject = viewer->btOpen(); // the Open tab carries no panel
    viewer->ActionCloseExecute();
}

} // namespace
