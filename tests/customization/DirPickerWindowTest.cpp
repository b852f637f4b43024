// The directory picker reached from the video-download window's "+": starting
// points, the folder tree with counts and bold marks, hidden folders, Add,
// background searches and their cancel, and a very large folder.
#include "ProgramFixture.h"

#include "FolderFixture.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/VideoDownload.h"
#include "customization/tools/picker/FolderScan.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "tests/support/lib/EventPump.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/menus/MenuForm.h"
#include "viewer/port/ViewerPort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

using namespace qv;
using qvtest::makeDirs;
using qvtest::Program;

namespace {

QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QStringList childTexts(QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

int nodeCount(QTreeWidgetItem *n)
{
    int c = 1;
    for (int i = 0; i < n->childCount(); ++i)
        c += nodeCount(n->child(i));
    return c;
}

class DirPickerWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        program.quit();
        delete MenuForm;
        MenuForm = nullptr;
        delete VideoDL;
        VideoDL = nullptr;
        delete DirectoryPicker;
        DirectoryPicker = nullptr;
    }

    // The program with the picker attached; its one starting point is `root`.
    void start(const QString &root)
    {
        program.start();
        port = std::make_unique<ViewerPort>(program.viewer);
        MenuForm = new TMenuForm;
        DirectoryPicker = TBase::Make<TDirectoryPicker>(*port);
        DirectoryPicker->rootSource = [root] { return QStringList{QStringLiteral("Fixture|") + root}; };
        program.viewer->attach<DirectoryPickerWindow>(DirectoryPicker);
        VideoDL = TBase::Make<TVideoDL>(*port);
        program.custom->show();
        Program::click(program.custom->btVideoDL);
        ASSERT_TRUE(VideoDL->isVisible());
    }

    TDirectoryPicker &openFromPlus()
    {
        Program::click(VideoDL->btVideo);
        EXPECT_TRUE(DirectoryPicker->isVisible());
        QApplication::processEvents();
        return *DirectoryPicker;
    }

    // A click on the starting point's check box; waits for its two levels.
    QTreeWidgetItem *checkRoot(TDirectoryPicker &p, int row = 0)
    {
        QListWidgetItem *item = p.lbRoots->item(row);
        const QRect r = p.lbRoots->visualItemRect(item);
        QTest::mouseClick(p.lbRoots->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
        EXPECT_EQ(item->checkState(), Qt::Checked);
        QTreeWidgetItem *root = p.rootNodeOf(item);
        EXPECT_NE(root, nullptr);
        EXPECT_TRUE(qvtest::pumpUntil([&] { return p.nodeListed(root) && !p.listingBusy(); }));
        return root;
    }

    void clickNode(TDirectoryPicker &p, QTreeWidgetItem *node)
    {
        p.tvDirs->scrollToItem(node);
        const QRect r = p.tvDirs->visualItemRect(node);
        QTest::mouseClick(p.tvDirs->viewport(), Qt::LeftButton, {}, r.center());
    }

    // A click on the node's text opens its menu; keys choose a line.
    void chooseFromNodeMenu(TDirectoryPicker &p, QTreeWidgetItem *node, const QList<Qt::Key> &keys)
    {
        clickNode(p, node);
        ASSERT_TRUE(MenuForm->isVisible());
        EXPECT_EQ(
            MenuForm->LineTexts(),
            (QStringList{"SELECT -- Add to directory collection", "FILE LIST -- Display list of matching files",
                         "SEARCH -- Search subdirectories from here", "EXPAND/COLLAPSE -- Show/Hide subdirectories"}));
        QTest::keyClick(MenuForm->Memo, Qt::Key_Home);
        for (Qt::Key k : keys)
            QTest::keyClick(MenuForm->Memo, k);
        QTest::keyClick(MenuForm->Memo, Qt::Key_Return);
        ASSERT_TRUE(qvtest::pumpUntil([] { return !MenuForm->choicePending(); }));
        EXPECT_FALSE(MenuForm->isVisible());
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program{fakes};
    std::unique_ptr<ViewerPort> port;
    qvtest::TempDir t;
};

TEST_F(DirPickerWindowTest, PlusOpensThePickerAndAddWritesTheChosenFoldersBack)
{
    makeDirs(t.path(), {"Music/Hymns", "Music/Empty", "Other/Deep/Deeper", ".cache/x", "Videos"});
    qvtest::touchFiles(t.path(), {"Music/Hymns/12 Grace.mp4", "Music/Hymns/7 Thou.mkv", "Music/Hymns/notes.txt",
                                  "Music/Hymns/8 Upper.MKV"});
    start(t.path());
    VideoDL->edParent->setText(t.path() + QStringLiteral("/Videos"));
    TDirectoryPicker &p = openFromPlus();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Directory Selector"));
    EXPECT_EQ(p.MainCaption->text(), QStringLiteral("Pick PARENT folder for video content"));
    EXPECT_EQ(p.Memo1->toPlainText(), t.path() + QStringLiteral("/Videos"));
    ASSERT_EQ(p.lbRoots->count(), 1);
    EXPECT_EQ(p.lbRoots->item(0)->text(), QStringLiteral("Fixture"));

    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    // Two levels at once; the hidden folder is there but not shown.
    EXPECT_EQ(childTexts(root), (QStringList{".cache", "Music", "Other", "Videos"}));
    EXPECT_TRUE(childNamed(root, ".cache")->isHidden());
    QTreeWidgetItem *music = childNamed(root, "Music");
    // The caller's pattern is case-sensitive: "8 Upper.MKV" is not counted.
    QTreeWidgetItem *hymns = childNamed(music, "Hymns  {2}");
    ASSERT_NE(hymns, nullptr) << childTexts(music).join(u';').toStdString();
    EXPECT_TRUE(hymns->font(0).bold());
    EXPECT_TRUE(music->font(0).bold());
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_FALSE(childNamed(music, "Empty")->font(0).bold());
    EXPECT_FALSE(childNamed(root, "Other")->font(0).bold());
    // The caller's own folder is bold without a count.
    EXPECT_EQ(childNamed(root, "Videos")->font(0).bold(), true);
    // The third level comes when its parent is opened.
    QTreeWidgetItem *other = childNamed(root, "Other");
    QTreeWidgetItem *deep = childNamed(other, "Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->childCount(), 0);
    other->setExpanded(true);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return deep->childCount() == 1 && !p.listingBusy(); }));

    Program::clickCheck(p.CheckBox1);
    EXPECT_FALSE(childNamed(root, ".cache")->isHidden());
    Program::clickCheck(p.CheckBox1);
    EXPECT_TRUE(childNamed(root, ".cache")->isHidden());

    // The node menu: expand Music, list Hymns' files, pick Hymns (and type a
    // case-blind duplicate), then Add.
    chooseFromNodeMenu(p, music, {Qt::Key_E});
    EXPECT_TRUE(music->isExpanded());
    chooseFromNodeMenu(p, hymns, {Qt::Key_F});
    ASSERT_TRUE(DisplayMemo->isVisible());
    EXPECT_EQ(DisplayMemo->windowTitle(), t.path() + QStringLiteral("/Music/Hymns -- *.*"));
    EXPECT_EQ(DisplayMemo->Memo1->toPlainText(), QStringLiteral("7 Thou.mkv\n12 Grace.mp4"));
    Program::click(DisplayMemo->Button1);
    chooseFromNodeMenu(p, hymns, {});
    EXPECT_EQ(p.clickedNode(), hymns);
    p.Memo1->setFocus();
    QTest::keyClick(p.Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(p.Memo1, Qt::Key_Return);
    QTest::keyClicks(p.Memo1, (t.path() + QStringLiteral("/music/hymns")).toUpper());
    Program::click(p.btAdd);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(VideoDL->edParent->text(),
              t.path() + QStringLiteral("/Videos,") + t.path() + QStringLiteral("/Music/Hymns"));
}

TEST_F(DirPickerWindowTest, CancelAndUncheckLeaveTheEditAndDropTheTree)
{
    makeDirs(t.path(), {"A/B"});
    start(t.path());
    VideoDL->edParent->setText(QStringLiteral("/keep/this"));
    TDirectoryPicker &p = openFromPlus();
    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    clickNode(p, childNamed(root, "A"));
    Program::click(p.btClrSelections);
    EXPECT_TRUE(p.Memo1->toPlainText().isEmpty());
    // Unchecking removes the whole tree and forgets the clicked node.
    const QRect r = p.lbRoots->visualItemRect(p.lbRoots->item(0));
    QTest::mouseClick(p.lbRoots->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
    EXPECT_EQ(p.tvDirs->topLevelItemCount(), 0);
    EXPECT_EQ(p.clickedNode(), nullptr);
    p.btSelect->click(); // nothing to select
    EXPECT_TRUE(p.Memo1->toPlainText().isEmpty());
    root = checkRoot(p);
    EXPECT_EQ(childTexts(root), QStringList{"A"});
    Program::click(p.btCancel);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(VideoDL->edParent->text(), QStringLiteral("/keep/this"));
    // An empty selection written back empties the edit.
    openFromPlus();
    Program::click(p.btClrSelections);
    Program::click(p.btAdd);
    EXPECT_TRUE(VideoDL->edParent->text().isEmpty());
}

TEST_F(DirPickerWindowTest, SearchGoesToTheChosenDepthAndDoesNotFollowLinks)
{
    QString chain = QStringLiteral("d1");
    for (int i = 2; i <= 30; ++i)
        chain += QStringLiteral("/d%1").arg(i);
    makeDirs(t.path(), {chain});
    ASSERT_TRUE(QFile::link(t.path(), t.path() + QStringLiteral("/d1/d2/loop")));
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    auto deepest = [&] {
        int level = 0;
        for (QTreeWidgetItem *n = root; n->childCount() > 0; n = n->child(0))
            ++level;
        return level;
    };
    EXPECT_EQ(deepest(), 2);
    const struct {
        const char *depth;
        int level;
    } cases[] = {{"6", 7}, {"24", 25}};
    for (const auto &c : cases) {
        Program::chooseByKeys(p.cbDepth, QString::fromLatin1(c.depth));
        Program::click(p.btSearch);
        EXPECT_TRUE(p.rSearch->isVisible());
        ASSERT_TRUE(qvtest::pumpUntil([&] { return !p.searchRunning() && !p.rSearch->isVisible(); }));
        EXPECT_EQ(deepest(), c.level) << c.depth;
    }
    EXPECT_EQ(childTexts(childNamed(root, "d1")), QStringList{"d2"}); // the link is not a folder here
}

TEST_F(DirPickerWindowTest, NodeMenuSearchGoesBelowTheClickedFolder)
{
    QString chain = QStringLiteral("d1");
    for (int i = 2; i <= 12; ++i)
        chain += QStringLiteral("/d%1").arg(i);
    makeDirs(t.path(), {chain, "e1/e2/e3/e4/e5"});
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    Program::chooseByKeys(p.cbDepth, QStringLiteral("6"));
    QTreeWidgetItem *d1 = childNamed(root, "d1");
    ASSERT_NE(d1, nullptr) << childTexts(root).join(u';').toStdString();
    d1->setExpanded(true);
    QTreeWidgetItem *d2 = childNamed(d1, "d2");
    ASSERT_NE(d2, nullptr) << childTexts(d1).join(u';').toStdString();
    chooseFromNodeMenu(p, d2, {Qt::Key_Down, Qt::Key_Down});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !p.searchRunning(); }));
    int level = 0;
    for (QTreeWidgetItem *n = root; n->childCount() > 0; n = n->child(0))
        ++level;
    EXPECT_EQ(level, 2 + 7); // d2 and seven levels below it
    // The other branch was not searched: its two levels only.
    QTreeWidgetItem *e2 = childNamed(childNamed(root, "e1"), "e2");
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(e2->childCount(), 0);
}

// The search leaves the kernel's file systems (from the mount table) unentered.
TEST_F(DirPickerWindowTest, SearchDoesNotEnterTheKernelsFileSystems)
{
    makeDirs(t.path(), {"proc/1/fd/2", "sys/kernel/mm", "data/a/b/c"});
    start(t.path());
    const QByteArray table = "proc " + QFile::encodeName(t.path()) + "/proc proc rw 0 0\n" + "sysfs " +
                             QFile::encodeName(t.path()) + "/sys sysfs rw 0 0\n/dev/sda1 " +
                             QFile::encodeName(t.path()) + "/data ext4 rw 0 0\n";
    DirectoryPicker->mountTableSource = [table] { return table; };
    TDirectoryPicker &p = openFromPlus();
    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    Program::click(p.btSearch);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !p.searchRunning() && !p.rSearch->isVisible(); }));
    QTreeWidgetItem *b = childNamed(childNamed(childNamed(root, "data"), "a"), "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(childTexts(b), QStringList{"c"}); // searched down
    // Shown as the listing found them, never gone into by the search.
    QTreeWidgetItem *one = childNamed(childNamed(root, "proc"), "1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->childCount(), 0);
    QTreeWidgetItem *kernel = childNamed(childNamed(root, "sys"), "kernel");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->childCount(), 0);
}

// Folders whose names a folder list cannot carry (a comma, a line break, bytes
// that are no UTF-8) are browsed and counted with their exact names, and
// refused with a message when selected; the others are added as they are.
TEST_F(DirPickerWindowTest, FoldersWithCommasLineBreaksOrOddBytesAreCountedAndRefused)
{
    const QByteArray base = QFile::encodeName(t.path());
    for (const QByteArray &name :
         {QByteArray("comma,folder"), QByteArray("new\nline"), QByteArray("bad\xff\xfe"), QByteArray("plain")}) {
        ASSERT_EQ(::mkdir((base + '/' + name).constData(), 0700), 0) << name.constData();
        FILE *f = std::fopen((base + '/' + name + "/1 Song.mp4").constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    start(t.path());
    VideoDL->edParent->clear();
    TDirectoryPicker &p = openFromPlus();
    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    const QString bad = QStringLiteral("bad\uFFFD\uFFFD  {1}");
    const QString newline = QStringLiteral("new\u23CEline  {1}");
    EXPECT_EQ(childTexts(root), (QStringList{bad, "comma,folder  {1}", newline, "plain  {1}"}));

    // The odd bytes' files are listed too.
    chooseFromNodeMenu(p, childNamed(root, bad), {Qt::Key_F});
    ASSERT_TRUE(DisplayMemo->isVisible());
    EXPECT_EQ(DisplayMemo->Memo1->toPlainText(), QStringLiteral("1 Song.mp4"));
    Program::click(DisplayMemo->Button1);

    for (const QString &text : {bad, QStringLiteral("comma,folder  {1}"), newline}) {
        const qsizetype before = fakes.messages.shown.size();
        chooseFromNodeMenu(p, childNamed(root, text), {});
        ASSERT_EQ(fakes.messages.shown.size(), before + 1) << text.toStdString();
        EXPECT_TRUE(fakes.messages.shown.last().text.contains(QStringLiteral("cannot be added")));
        EXPECT_TRUE(p.Memo1->toPlainText().isEmpty()) << p.Memo1->toPlainText().toStdString();
    }
    chooseFromNodeMenu(p, childNamed(root, "plain  {1}"), {});
    Program::click(p.btAdd);
    EXPECT_EQ(VideoDL->edParent->text(), t.path() + QStringLiteral("/plain"));
}

TEST_F(DirPickerWindowTest, BannerCancelStopsTheSearchAndCloseJoinsIt)
{
    constexpr int kTop = 500;
    for (int i = 0; i < kTop; ++i)
        makeDirs(t.path(), {QStringLiteral("f%1/a/b/c").arg(i)});
    constexpr int kAll = 1 + kTop * 4;
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    QTreeWidgetItem *root = checkRoot(p);
    ASSERT_NE(root, nullptr);
    Program::click(p.btSearch);
    ASSERT_TRUE(p.searchRunning());
    EXPECT_EQ(p.lbSearch->text(), QStringLiteral("Searching"));
    // Setting the box from code is no cancel.
    p.CheckBox2->setChecked(true);
    p.CheckBox2->setChecked(false);
    // The worker runs only a few batches ahead of the main thread, which has
    // taken none yet: the click comes well before the end.
    Program::clickCheck(p.CheckBox2);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !p.searchRunning(); }));
    EXPECT_FALSE(p.rSearch->isVisible());
    const int afterCancel = nodeCount(root);
    EXPECT_LT(afterCancel, kAll);
    // The scan reports its end behind its last batch: whatever is still
    // queued now adds nothing.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_EQ(nodeCount(root), afterCancel);
    // Searching again lists what was cut short, without doubles.
    Program::click(p.btSearch);
    EXPECT_FALSE(p.CheckBox2->isChecked());
    ASSERT_TRUE(qvtest::pumpUntil([&] {
        if (p.rSearch->isVisible() && p.lbSearch->text().startsWith(QLatin1String("Searching /"))) {
            EXPECT_TRUE(p.lbSearch->text().startsWith(QStringLiteral("Searching ") + t.path()));
        }
        return !p.searchRunning();
    }));
    EXPECT_EQ(nodeCount(root), kAll);
    // Closing the window in a search ends its thread at once.
    Program::click(p.btSearch);
    ASSERT_TRUE(p.searchRunning());
    Program::click(p.btCancel);
    EXPECT_FALSE(p.searchRunning());
    EXPECT_FALSE(p.rSearch->isVisible());
}

// The folders come in batches, and what the program posts while the first
// shows is handled long before the last (how long the main thread is held
// is a figure of bench/picker).
TEST_F(DirPickerWindowTest, RootWithTwentyThousandFoldersKeepsTheWindowResponsive)
{
    constexpr int kFolders = 20000;
    for (int i = 0; i < kFolders; ++i)
        ASSERT_TRUE(QDir().mkdir(t.path() + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'))));
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    QListWidgetItem *item = p.lbRoots->item(0);
    const QRect r = p.lbRoots->visualItemRect(item);
    QList<int> batches;   // how many of the starting point's folders came at a time
    int shownAtTurn = -1; // its folders when the program's turn came
    QObject turn;
    QObject::connect(p.tvDirs->model(), &QAbstractItemModel::rowsInserted, &turn,
                     [&](const QModelIndex &parent, int first, int last) {
                         QTreeWidgetItem *root = p.rootNodeOf(item);
                         if (!root || parent != p.tvDirs->indexFromItem(root))
                             return;
                         batches << last - first + 1;
                         if (batches.size() == 1)
                             QMetaObject::invokeMethod(
                                 &turn, [&shownAtTurn, root] { shownAtTurn = root->childCount(); },
                                 Qt::QueuedConnection);
                     });
    QTest::mouseClick(p.lbRoots->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
    QTreeWidgetItem *root = p.rootNodeOf(item);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return p.nodeListed(root) && !p.listingBusy(); }));
    EXPECT_EQ(root->childCount(), kFolders);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("f00000"));
    EXPECT_EQ(root->child(kFolders - 1)->text(0), QStringLiteral("f19999"));
    // Never more than a batch at a time, however fast the listing thread.
    EXPECT_GE(batches.size(), kFolders / picker::FolderScan::kBatchSize);
    EXPECT_LE(*std::max_element(batches.begin(), batches.end()), picker::FolderScan::kBatchSize);
    // The listing thread runs only a few batches ahead of the window: ahead of
    // the program's turn wait at most as many wake-ups as batches may be
    // unread, each bringing at most that many batches.
    constexpr int kUnread = picker::FolderScan::kMaxUnread;
    EXPECT_GT(shownAtTurn, 0);
    EXPECT_LE(shownAtTurn, (kUnread + 2) * kUnread * picker::FolderScan::kBatchSize);
}

TEST_F(DirPickerWindowTest, SplittersStayInRangeAndAreRemembered)
{
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    p.resize(700, 500);
    p.Splitter1->setSizes({10, 690});
    p.Splitter2->setSizes({400, 10});
    p.FormResize();
    const double v = double(p.Panel1->width()) / p.Splitter1->width();
    const double h = double(p.Panel2Top->height()) / p.Splitter2->height();
    EXPECT_GE(v, 0.19);
    EXPECT_LE(v, 0.61);
    EXPECT_GE(h, 0.29);
    EXPECT_LE(h, 0.61);
    QStringList remember;
    p.RecordAttributes(remember);
    ASSERT_EQ(remember.size(), 2);
    EXPECT_TRUE(remember[0].startsWith(QLatin1String("VertSplit=true,")));
    EXPECT_TRUE(remember[1].startsWith(QLatin1String("HorzSplit=true,")));
}

// The tree's hint is read whole at the window's first size, and still when
// the window is narrowed to its least width and the folder pane to its least.
TEST_F(DirPickerWindowTest, TheTreeHintShowsWholeWhenTheWindowIsNarrowed)
{
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    auto *hint = p.findChild<QLabel *>(QStringLiteral("lbTreeHint"));
    ASSERT_NE(hint, nullptr);
    ASSERT_EQ(hint->text(), QStringLiteral("Triangles: expand/coll, Text: select"));
    // The text's lines at the label's width, against what of the label shows.
    auto unshown = [&] {
        QApplication::processEvents();
        const QRect shown = hint->visibleRegion().boundingRect() & hint->contentsRect();
        const QRect need = hint->fontMetrics().boundingRect(QRect(0, 0, hint->contentsRect().width(), 10000),
                                                            Qt::TextWordWrap, hint->text());
        return need.width() > shown.width() || need.height() > shown.height()
                   ? QStringLiteral("needs %1x%2, shows %3x%4")
                         .arg(need.width())
                         .arg(need.height())
                         .arg(shown.width())
                         .arg(shown.height())
                   : QString();
    };
    const struct {
        const char *name;
        int width;
        int leftPane; // the splitter's first pane, -1 as it is
    } cases[] = {
        {"first size", 0, -1},
        {"least width", 300, -1},
        {"least width, wide starting points", 300, 1000},
    };
    for (const auto &c : cases) {
        if (c.width > 0)
            p.resize(c.width, p.height());
        if (c.leftPane >= 0) {
            p.Splitter1->setSizes({c.leftPane, 10});
            p.FormResize();
        }
        EXPECT_EQ(unshown().toStdString(), "") << c.name << ", window " << p.width();
    }
}

// Every button of the picker reads whole at its least width, whichever way
// the panes are split, and at its first size.
TEST_F(DirPickerWindowTest, EveryButtonShowsItsWholeTextAtTheLeastWidth)
{
    start(t.path());
    TDirectoryPicker &p = openFromPlus();
    // What of a button's text does not show: cut by its own width or by the pane around it.
    auto cut = [&p] {
        QApplication::processEvents();
        QStringList out;
        for (QPushButton *b : p.findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(&p))
                continue;
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
            const int need = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')));
            const QRect shown = b->visibleRegion().boundingRect();
            if (need > room.width() || shown != b->rect())
                out << QStringLiteral("%1 needs %2 in %3, shows %4x%5 of %6x%7")
                           .arg(b->text())
                           .arg(need)
                           .arg(room.width())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(b->width())
                           .arg(b->height());
        }
        return out.join(QStringLiteral("; "));
    };
    const struct {
        const char *name;
        int leftPane; // the splitter's first pane: -1 as it is, else asked for
    } cases[] = {{"first size", -1},
                 {"least width", -1},
                 {"least width, wide starting points", 1000},
                 {"least width, narrow starting points", 0}};
    for (const auto &c : cases) {
        if (std::string(c.name) != "first size")
            p.resize(p.minimumWidth(), p.minimumHeight());
        if (c.leftPane >= 0) {
            p.Splitter1->setSizes({c.leftPane, 1000 - c.leftPane});
            p.FormResize();
        }
        EXPECT_EQ(cut().toStdString(), "") << c.name << ", window " << p.width() << "x" << p.height();
    }
}

} // namespace
