// The program's window at its default size with both sample Bibles open:
// the reading side keeps its room, and the left panel narrows to its minimum.
#include "tests/customization/ProgramFixture.h"

#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ScopedFolders.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/open/OpenTab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QTreeWidget>

using namespace qv;
using qvtest::Program;

namespace {

// Returns the first candidate folder that holds both sample books. The folder next to the test
// executable is checked before the one under the source tree. An empty result means neither folder
// has both books, and the test then skips.
QString sampleFolder()
{
    for (const QString &d : {QCoreApplication::applicationDirPath() + QStringLiteral("/../samples"),
                             QStringLiteral(QV_SOURCE_DIR "/build/samples")})
        if (QFile::exists(d + QStringLiteral("/World English Bible.quorvel")) &&
            QFile::exists(d + QStringLiteral("/King James Version.quorvel")))
            return d;
    return {};
}

TEST(ReadingLayout, BothBiblesOpenAndTheReadingSideKeepsItsRoom)
{
    const QString samples = sampleFolder();
    if (samples.isEmpty())
        GTEST_SKIP() << "the sample Bibles are not built (scripts/make-sample-books.sh)";
    // The folders and fake services are declared before the program, so the program is destroyed
    // first and its destructor's quit runs while they still exist.
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program(fakes);
    program.start();
    TViewer *v = program.viewer;
    // The books are copied only after start has reset the folders and settled on HomePath.
    // IO::InitMaps runs again because start ran it before these files were there.
    QDir().mkpath(HomePath);
    for (const char *name : {"King James Version.quorvel", "World English Bible.quorvel"})
        ASSERT_TRUE(QFile::copy(samples + u'/' + QLatin1String(name), HomePath + u'/' + QLatin1String(name)));
    IO::InitMaps();
    OpenTab *open = OpenTab::of(v);
    ASSERT_TRUE(open);
    open->UpdateBooks();
    // The two Bibles (the test folders' stand-in help book is no book).
    for (QCheckBox *cb : open->bookBoxes())
        cb->setChecked(cb->property("TagString").toString().contains(QLatin1String("Bible.quorvel")) ||
                       cb->property("TagString").toString().contains(QLatin1String("Version.quorvel")));
    v->btOpen()->click();
    const QDeadlineTimer guard(120000);
    // Events are pumped in 20 ms slices until both books are in and no opening is pending, for at
    // most 120000 ms; the assertion below catches a timeout.
    while ((v->Books().size() < 2 || ViewerTestAccess::loading(*v).OpeningBooks > 0) && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(v->Books().size(), 2);
    // The first Bible of the list is the active tab.
    TabControl *left = v->TabControlLeft();
    ASSERT_TRUE(left->currentItem());
    EXPECT_EQ(left->currentItem()->text().toStdString(), "KJV");

    // A chapter read from the contents tree.
    auto *tree = qobject_cast<TAppPanel *>(left->currentItem()->tagObject());
    QTreeWidget *tv = tree ? tree->GetTreeView() : nullptr;
    ASSERT_TRUE(tv);
    // Ten 20 ms pumps between steps let the tree fill and repaint. The levels are expanded in
    // order from the top, with a settle after each one.
    auto settle = [] {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    auto find = [tv](const QString &text) -> QTreeWidgetItem * {
        const QList<QTreeWidgetItem *> hits = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return hits.isEmpty() ? nullptr : hits.first();
    };
    settle();
    for (const char *level : {"King James Version", "Old Testament", "Genesis"}) {
        if (QTreeWidgetItem *it = find(QLatin1String(level)))
            it->setExpanded(true);
        settle();
    }
    QTreeWidgetItem *item = find(QStringLiteral("Genesis 1"));
    ASSERT_TRUE(item);
    tv->setCurrentItem(item);
    item->setSelected(true);
    tv->setFocus();
    // Return on the selected chapter opens it as a user would; the layout is measured only after
    // this.
    QTest::keyClick(tv, Qt::Key_Return);
    settle();

    const TViewer::LayoutParts parts = v->Layout();
    // The room is the splitter's width less one handle. For example, a 1000-pixel splitter with a
    // 5-pixel handle gives a room of 995, so the left panel is expected near 398, within 8 pixels.
    const int room = parts.PanelTop->width() - parts.PanelTop->handleWidth();
    EXPECT_NEAR(parts.PanelLeft->width(), room * 0.4, 8); // 40 % of the layout's own room
    EXPECT_LE(parts.PanelLeft->minimumSizeHint().width(), TViewer::kLeftPanelMinWidth);
    EXPECT_GE(parts.PanelRight->width(), parts.PanelLeft->width());
    // Pictures are taken only when QV_SHOTS_DIR is set. The utility tab is shown for one picture
    // and the reading tab is then restored, so the drag below starts from the reading layout.
    if (!qEnvironmentVariableIsEmpty("QV_SHOTS_DIR")) {
        v->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(QStringLiteral("both-bibles.png")));
        TabItem *reading = left->currentItem();
        left->setCurrentItem(v->UtilityTab());
        QApplication::processEvents();
        v->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(QStringLiteral("open-tab.png")));
        left->setCurrentItem(reading);
        QApplication::processEvents();
    }

    // Dragged as far left as it goes, the left panel stops at its minimum.
    QSplitterHandle *handle = parts.PanelTop->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(handle->x(), 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(handle->x(), 0));
    QApplication::processEvents();
    EXPECT_EQ(parts.PanelLeft->width(), TViewer::kLeftPanelMinWidth);
    // The right panel takes exactly the width the left panel gave up, so the two together still
    // fill the room.
    EXPECT_EQ(parts.PanelRight->width(), room - TViewer::kLeftPanelMinWidth);
    if (!qEnvironmentVariableIsEmpty("QV_SHOTS_DIR"))
        v->grab().save(QDir(qEnvironmentVariable("QV_SHOTS_DIR")).filePath(QStringLiteral("both-bibles-narrowed.png")));
}

} // namespace
