// The file inspector window driven as a user drives it: keys and clicks on
// the real window, in temporary program folders.
#include "customization/tools/inspect/InspectFile.h"

#include "customization/tools/inspect/InspectDumpView.h"
#include "customization/tools/inspect/InspectEdit.h"
#include "customization/tools/inspect/InspectRules.h"
#include "customization/tools/inspect/InspectThread.h"
#include "foundation/Configuration.h"
#include "foundation/ContainerWriter.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "tests/support/lib/FakeMainWindowPort.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/Startup.h"
#include "viewer/port/ViewerPort.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>

using namespace qv;

namespace {

// Runs the event loop until the formatting thread has handed over everything.
void waitForView(TInspectFileForm &w)
{
    const QDeadlineTimer guard(120000); // only against a hang
    while (w.fmtthrd->running() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(guard.hasExpired());
}

// Steps through a combo box with the Down key until its text starts with prefix.
bool chooseWithKeys(QComboBox *box, const QString &prefix)
{
    box->setFocus();
    if (box->currentIndex() >= 0 && box->currentText().startsWith(prefix))
        return true;
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i <= box->count(); ++i) {
        if (box->currentIndex() >= 0 && box->currentText().startsWith(prefix))
            return true;
        QTest::keyClick(box, Qt::Key_Down);
    }
    return false;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList viewLines(TInspectFileForm &w)
{
    return inspect::GetRVLines(w.Memo1->richDocument(), -1);
}

QStringList dumpLines(TInspectFileForm &w)
{
    QStringList lines;
    for (int i = 0; i < w.Dump->lineCount(); ++i)
        lines << w.Dump->lineText(i);
    return lines;
}

class InspectFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(HomePath);
        QDir().mkpath(UserPath);
        w.reset(TBase::Make<TInspectFileForm>(port));
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override { w.reset(); }

    QString home(const QString &name) const { return IO::Combine(HomePath, name); }
    void openFolder(const QString &label)
    {
        ASSERT_TRUE(chooseWithKeys(w->cbDirectory, label)) << itemsOf(w->cbDirectory).join(" | ").toStdString();
    }
    void openFile(const QString &name)
    {
        ASSERT_TRUE(chooseWithKeys(w->cbFileList, name)) << itemsOf(w->cbFileList).join(" | ").toStdString();
        ASSERT_EQ(w->cbFileList->currentText(), name);
    }
    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    qvtest::FakeMainWindowPort port;
    std::unique_ptr<TInspectFileForm> w;
};

} // namespace

TEST_F(InspectFormTest, FolderListAndSortedFileList)
{
    EXPECT_EQ(itemsOf(w->cbDirectory),
              QStringList({"Program Folder: " + ProgramPath, "Data Folder: " + HomePath, "User Folder: " + UserPath}));
    EXPECT_EQ(w->cbDirectory->currentIndex(), -1);
    EXPECT_FALSE(w->cbFileList->isEnabled());
    EXPECT_FALSE(w->Panel1->isEnabled());
    EXPECT_EQ(port.styledViews, QList<RichView *>({w->Memo1}));

    for (const char *name : {"b.txt", "12.mp3", "A.txt", "7.mp3"})
        ASSERT_TRUE(qvtest::writeFile(home(name), "x"));
    openFolder("Data Folder");
    EXPECT_EQ(w->path, HomePath);
    // The help book the folders were found by sits there too.
    EXPECT_EQ(itemsOf(w->cbFileList), QStringList({"7.mp3", "12.mp3", "A.txt", "b.txt", HelpBookName}));
    EXPECT_EQ(w->cbFileList->currentIndex(), 0);
    EXPECT_TRUE(w->cbFileList->hasFocus());
    // The chosen file's header; only the dumps are offered for a media file.
    const QStringList lines = viewLines(*w);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], home("7.mp3"));
    EXPECT_TRUE(lines[1].startsWith("Modified: "));
    EXPECT_EQ(lines[2], "Size: 1");
    EXPECT_FALSE(w->rbText->isVisible());
    EXPECT_FALSE(w->rbDelete->isVisible());
    EXPECT_FALSE(w->cbUnzip->isVisible());
    EXPECT_TRUE(w->rbBin16->isVisible() && w->rbBinary->isVisible());

    // Configured folders and kept tabs appear once the window is shown again.
    QDir().mkpath(IO::Combine(UserPath, "SavedTabs"));
    EnsureConfiguration().HYXAudio = HomePath + ", /nowhere/at/all";
    w->hide();
    EXPECT_EQ(w->cbDirectory->count(), 0);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(itemsOf(w->cbDirectory).mid(3),
              QStringList({"Saved Tabs: " + IO::Combine(UserPath, "SavedTabs"), "HYX Audio (1): " + HomePath}));
    ResetConfigurationForTests();
}

TEST_F(InspectFormTest, DumpOfALargeFileWarnsAndComesInFull)
{
    QByteArray bytes(200000, 'a');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    ASSERT_TRUE(qvtest::writeFile(home("big.dat"), bytes));
    openFolder("Data Folder");
    openFile("big.dat");
    EXPECT_EQ(viewLines(*w).value(3), inspect::kBePatient);
    EXPECT_EQ(w->Memo1->richDocument().item(3).style, inspect::kStyleBoldHL);

    click(w->rbBinary);
    waitForView(*w);
    EXPECT_TRUE(w->Dump->isVisible());
    const QStringList lines = dumpLines(*w);
    ASSERT_EQ(lines.size(), 4 + 200000 / 32);
    EXPECT_EQ(lines[0], home("big.dat"));
    EXPECT_EQ(lines[3], ""); // the header's empty line
    EXPECT_EQ(lines[4], inspect::DumpLine(0, bytes.left(32), 32));
    EXPECT_EQ(lines.last(), inspect::DumpLine(200000 - 32, bytes.right(32), 32));
    EXPECT_FALSE(w->btNext->isVisible()); // no headings in a plain dump
    EXPECT_FALSE(w->btAct->isEnabled());

    // Lines are selected with the mouse and copied with Ctrl+C.
    const int top = w->Dump->firstVisibleLine();
    const int lineHeight = w->Dump->viewport()->height() / w->Dump->verticalScrollBar()->pageStep();
    QTest::mousePress(w->Dump->viewport(), Qt::LeftButton, {}, QPoint(20, 4 + 4 * lineHeight + 2));
    QTest::mouseMove(w->Dump->viewport(), QPoint(20, 4 + 5 * lineHeight + 2));
    QTest::mouseRelease(w->Dump->viewport(), Qt::LeftButton, {}, QPoint(20, 4 + 5 * lineHeight + 2));
    EXPECT_EQ(w->Dump->selectedText(), lines[top + 4] + "\n" + lines[top + 5]);
    QTest::keyClick(w->Dump, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), lines[top + 4] + "\n" + lines[top + 5]);
    QTest::keyClick(w->Dump, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->Dump->firstVisibleLine(), w->Dump->verticalScrollBar()->maximum());

    click(w->rbBin16);
    waitForView(*w);
    EXPECT_EQ(dumpLines(*w).size(), 4 + 200000 / 16);
    // Another file: its header in the rich view again.
    openFile(HelpBookName);
    EXPECT_TRUE(w->Memo1->isVisible());
    EXPECT_EQ(w->Dump->lineCount(), 0);
}

TEST_F(InspectFormTest, UnpackedStylesWithHeadingsAndNavigation)
{
    ContainerWriter c;
    for (const char *name : {"Light", "Dark (Graphite)", "Windows 10 Blue"})
        ASSERT_TRUE(c.add(name, QByteArray("@style Fusion\n") + name));
    ASSERT_TRUE(c.write(home("Styles_Windows.bin")));
    openFolder("Data Folder");
    openFile("Styles_Windows.bin");
    EXPECT_TRUE(w->cbUnzip->isVisible());
    EXPECT_FALSE(w->rbText->isVisible());
    click(w->cbUnzip);
    EXPECT_TRUE(w->rbText->isVisible()); // text of the unpacked members
    click(w->rbText);
    waitForView(*w);
    EXPECT_TRUE(w->btPrev->isVisible());
    EXPECT_TRUE(w->btNext->isVisible());
    EXPECT_EQ(w->btAct->text(), "-"); // a .bin is never written back
    EXPECT_TRUE(viewLines(*w).contains("****** Dark (Graphite)"));

    w->Memo1->setFocus();
    const auto selected = [this] { return w->Memo1->textCursor().selectedText(); };
    QTest::keyClick(w->Memo1, Qt::Key_N);
    EXPECT_EQ(selected(), "Light");
    QTest::keyClick(w->Memo1, Qt::Key_N);
    EXPECT_EQ(selected(), "Dark (Graphite)");
    QTest::keyClick(w->Memo1, Qt::Key_N);
    EXPECT_EQ(selected(), "Windows 10 Blue");
    QTest::keyClick(w->Memo1, Qt::Key_N); // after the last: the first again
    EXPECT_EQ(selected(), "Light");
    QTest::keyClick(w->Memo1, Qt::Key_P); // and back round to the last
    EXPECT_EQ(selected(), "Windows 10 Blue");
    click(w->btPrev);
    EXPECT_EQ(selected(), "Dark (Graphite)");
    click(w->btNext);
    EXPECT_EQ(selected(), "Windows 10 Blue");

    QTest::keyClick(w->Memo1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(selected().startsWith(home("Styles_Windows.bin")));

    // The dump of the same members, under the same headings, with the same keys.
    click(w->rbBin16);
    waitForView(*w);
    EXPECT_TRUE(dumpLines(*w).contains(inspect::DumpLine(0, "@style Fusion\nLi", 16)));
    EXPECT_TRUE(dumpLines(*w).contains("****** Dark (Graphite)"));
    EXPECT_TRUE(w->btNext->isVisible());
    const auto picked = [this] { return w->Dump->selectedText(); };
    w->Dump->setFocus();
    QTest::keyClick(w->Dump, Qt::Key_N);
    EXPECT_EQ(picked(), "Light");
    QTest::keyClick(w->Dump, Qt::Key_P);
    EXPECT_EQ(picked(), "Windows 10 Blue");
    click(w->btNext);
    EXPECT_EQ(picked(), "Light");
    QTest::keyClick(w->Dump, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(picked(), dumpLines(*w).join("\n"));
}

TEST_F(InspectFormTest, EditAnIniFileAndLaterSettingsReadsSeeIt)
{
    ASSERT_NE(HomeIni, UserIni);
    HomeIni->WriteString("Options", "Color", "blue");
    HomeIni->UpdateFile();
    const std::shared_ptr<TQXMemIniFile> before = HomeIni;
    const std::shared_ptr<TQXMemIniFile> user = UserIni;
    const QString file = HomeIni->FileName();

    openFolder("Data Folder");
    openFile(IO::GetFileName(file));
    EXPECT_TRUE(w->rbText->isVisible());
    EXPECT_FALSE(w->rbDelete->isVisible()); // settings files are never offered for deletion
    click(w->rbText);
    waitForView(*w);
    EXPECT_EQ(viewLines(*w).mid(4), QStringList({"[Options]", "Color=blue"}));
    EXPECT_EQ(w->btAct->text(), "Edit");
    EXPECT_TRUE(w->Memo1->isReadOnly());

    click(w->btAct);
    EXPECT_EQ(w->btAct->text(), "Unchanged");
    EXPECT_FALSE(w->Memo1->isReadOnly());
    EXPECT_TRUE(w->Memo1->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);

    QTest::keyClick(w->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w->Memo1, Qt::Key_Return);
    QTest::keyClicks(w->Memo1, "Size=12");
    QTest::keyClick(w->Memo1, Qt::Key_Return);
    QTest::keyClick(w->Memo1, Qt::Key_Return); // trailing empty lines are not written
    EXPECT_EQ(w->btAct->text(), "Update");
    click(w->btAct);
    EXPECT_EQ(w->btAct->text(), "Written");

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF[Options]\r\nColor=blue\r\nSize=12\r\n"));
    // The shared settings object was read afresh; whoever held the old one still has a valid object.
    EXPECT_NE(HomeIni, before);
    EXPECT_EQ(HomeIni->ReadString("Options", "Size", ""), "12");
    EXPECT_EQ(before->ReadString("Options", "Size", "none"), "none");
    EXPECT_EQ(UserIni, user); // the per-user file was not written
    EXPECT_EQ(TQXMemIniFile(file).ReadString("Options", "Size", ""), "12");
}

TEST_F(InspectFormTest, DeletedHeaderLinesNoLongerOfferUpdate)
{
    ASSERT_TRUE(qvtest::writeFile(home("HYX_License.csv"), "1;a\r\n2;b\r\n"));
    openFolder("Data Folder");
    openFile("HYX_License.csv");
    click(w->rbText);
    waitForView(*w);
    click(w->btAct);
    QTest::keyClick(w->Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w->Memo1, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->Memo1, Qt::Key_Delete);
    EXPECT_FALSE(w->btAct->isEnabled());
    EXPECT_EQ(qvtest::readFile(home("HYX_License.csv")), QByteArray("1;a\r\n2;b\r\n"));
}

// What Update writes is the file's own text and the user's edit: none of the
// marks the read-only view adds (break opportunities in long runs, closing
// direction marks) reaches the file, and characters of the file itself stay.
TEST_F(InspectFormTest, UpdateWritesTheFilesTextAndTheEditOnly)
{
    const QStringList lines = {"short",
                               QString(150, 'x'),
                               QString::fromUtf8("turned \u202Eline"),
                               QString::fromUtf8("isolate \u2067open"),
                               QString::fromUtf8("own zero\u200Bwidth \u202Cstray close"),
                               QString(3000, 'y') + " tail",
                               "last"};
    QByteArray original("\xEF\xBB\xBF");
    for (const QString &line : lines)
        original += line.toUtf8() + "\r\n";
    ASSERT_TRUE(qvtest::writeFile(home("notes.txt"), original));
    openFolder("Data Folder");
    openFile("notes.txt");
    click(w->rbText);
    waitForView(*w);
    // The view keeps its marks while it only shows the file.
    EXPECT_TRUE(viewLines(*w).join('\n').contains(QChar(0x200B)));
    ASSERT_EQ(w->btAct->text(), "Edit");
    click(w->btAct);
    EXPECT_EQ(inspect::ContentLines(w->Memo1->richDocument()), lines);

    // Unchanged lines go back exactly; an edit in a line that had marks too.
    w->Memo1->setFocus();
    QTest::keyClick(w->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w->Memo1, Qt::Key_Return);
    QTest::keyClicks(w->Memo1, "added");
    QTest::keyClick(w->Memo1, Qt::Key_Up);
    QTest::keyClick(w->Memo1, Qt::Key_Up);
    QTest::keyClick(w->Memo1, Qt::Key_End);
    QTest::keyClicks(w->Memo1, "!");
    ASSERT_EQ(w->btAct->text(), "Update");
    click(w->btAct);
    ASSERT_EQ(w->btAct->text(), "Written");
    QStringList expected = lines;
    expected[5] += "!";
    expected << "added";
    QByteArray written("\xEF\xBB\xBF");
    for (const QString &line : expected)
        written += line.toUtf8() + "\r\n";
    EXPECT_EQ(qvtest::readFile(home("notes.txt")), written);
}

TEST_F(InspectFormTest, FailedWriteIsReportedAndChangesNothing)
{
    ASSERT_TRUE(qvtest::writeFile(home("sub/notes.txt"), "one\n"));
    EnsureConfiguration().AddtlPaths = home("sub");
    w->hide();
    w->show();
    openFolder("Addtl Paths (1)");
    openFile("notes.txt");
    click(w->rbText);
    waitForView(*w);
    click(w->btAct);
    QTest::keyClicks(w->Memo1, "zero ");
    ASSERT_EQ(w->btAct->text(), "Update");
    ASSERT_TRUE(QDir(home("sub")).removeRecursively());
    click(w->btAct);
    ASSERT_EQ(fakes.messages.shown.size(), 1);
    EXPECT_TRUE(fakes.messages.shown[0].text.contains("notes.txt"));
    EXPECT_EQ(w->btAct->text(), "Update");
    ResetConfigurationForTests();
}

TEST_F(InspectFormTest, DeleteOnlyBookFilesKeptTabsAndAux)
{
    qvtest::TempDir outside;
    ASSERT_TRUE(qvtest::writeFile(outside.file("Target.quorvel"), "book"));
    ASSERT_TRUE(QFile::link(outside.file("Target.quorvel"), home("Linked.quorvel")));
    ASSERT_TRUE(qvtest::writeFile(home("Notes.aux"), "aux"));
    ASSERT_TRUE(qvtest::writeFile(home("Keep.txt"), "text"));
    openFolder("Data Folder");

    openFile("Keep.txt");
    EXPECT_FALSE(w->rbDelete->isVisible());

    openFile("Linked.quorvel");
    EXPECT_TRUE(w->rbDelete->isVisible());
    click(w->rbDelete);
    EXPECT_EQ(w->btAct->text(), "YES DELETE");
    click(w->btAct);
    EXPECT_EQ(w->btAct->text(), "Deleted");
    EXPECT_FALSE(w->btAct->isEnabled());
    // Exactly the listed path: the link went, the file it pointed at stays.
    EXPECT_FALSE(QFileInfo(home("Linked.quorvel")).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.file("Target.quorvel")));
    EXPECT_FALSE(itemsOf(w->cbFileList).contains("Linked.quorvel"));
    EXPECT_EQ(port.bookListUpdates, 1);
    EXPECT_FALSE(w->rbDelete->isChecked());

    openFile("Notes.aux");
    click(w->rbDelete);
    click(w->btAct);
    EXPECT_FALSE(QFile::exists(home("Notes.aux")));
    EXPECT_EQ(port.bookListUpdates, 2);
}

// Deletion refuses text and settings files even when the command is reached
// without the window's choices (which never offer it for them).
TEST_F(InspectFormTest, DeleteRefusesTextAndSettingsFilesWhenCalledDirectly)
{
    for (const char *name : {"Keep.txt", "Settings.ini", "List.csv", "Book.quorvel.txt", "Styles_x.bin"}) {
        ASSERT_TRUE(qvtest::writeFile(home(name), "keep"));
        EXPECT_FALSE(inspect::DeleteListedFile(home(name))) << name;
        EXPECT_TRUE(QFile::exists(home(name))) << name;
    }
    openFolder("Data Folder");
    for (const char *name : {"Keep.txt", "Settings.ini"}) {
        openFile(name);
        ASSERT_FALSE(w->rbDelete->isVisible());
        w->rbDelete->setChecked(true); // as if the choice had been made
        w->btAct->setText("YES DELETE");
        w->btActClick();
        EXPECT_TRUE(QFile::exists(home(name))) << name;
        EXPECT_EQ(port.bookListUpdates, 0);
    }
}

// Process memory now, in bytes.
qint64 residentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// A file of several gigabytes (sparse: it takes no disk) shows as text up to a
// cap with a line that says so, and as a dump of every line read from the file
// where it is shown, without holding the file in memory.
TEST_F(InspectFormTest, HugeFileShowsItsFirstTextAndAWindowOfItsDump)
{
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 5;
    QByteArray head;
    for (int i = 0; i < 1000; ++i)
        head += "line " + QByteArray::number(i) + "\n";
    for (const char *name : {"huge.txt", "huge.dat"}) {
        QFile f(home(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(head), head.size());
        ASSERT_TRUE(f.resize(size - 4));
        ASSERT_TRUE(f.seek(size - 4));
        ASSERT_EQ(f.write("TAIL"), 4);
    }
    openFolder("Data Folder");
    openFile("huge.txt");
    click(w->rbText);
    waitForView(*w);
    const QStringList lines = viewLines(*w);
    ASSERT_EQ(lines.size(), 1005);
    EXPECT_EQ(lines[4], "line 0");
    EXPECT_EQ(lines[1003], "line 999");
    EXPECT_TRUE(lines.last().contains("shows the first 8 MiB")) << lines.last().toStdString();
    EXPECT_EQ(w->btAct->text(), "-"); // not the whole file: never written back

    const qint64 before = residentBytes();
    openFile("huge.dat");
    for (QRadioButton *width : {w->rbBin16, w->rbBinary}) {
        click(width);
        waitForView(*w);
        const int n = width == w->rbBin16 ? 16 : 32;
        ASSERT_EQ(w->Dump->lineCount(), 4 + (size + n - 1) / n);
        EXPECT_EQ(w->Dump->lineText(4), inspect::DumpLine(0, head.left(n), n));
        w->Dump->setFocus();
        QTest::keyClick(w->Dump, Qt::Key_End, Qt::ControlModifier);
        const qint64 lastStart = (size - 1) / n * n;
        QByteArray tail(size - lastStart, '\0');
        tail.replace(tail.size() - 4, 4, "TAIL");
        EXPECT_EQ(w->Dump->lineText(w->Dump->lineCount() - 1), inspect::DumpLine(lastStart, tail, n));
        w->Dump->repaint();
        QTest::keyClick(w->Dump, Qt::Key_PageUp);
        w->Dump->repaint();
        // Everything selected is too much to copy: said, not attempted.
        QApplication::clipboard()->setText("before");
        QTest::keyClick(w->Dump, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->Dump, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
        ASSERT_FALSE(fakes.messages.shown.isEmpty());
        EXPECT_TRUE(fakes.messages.shown.last().text.contains("at most"))
            << fakes.messages.shown.last().text.toStdString();
    }
    EXPECT_LT(residentBytes() - before, 64LL * 1024 * 1024);
}

TEST_F(InspectFormTest, FormattingThreadIsJoinedOnHideAndOnClose)
{
    // A dump that takes the thread a while: the unpacked bytes of a book (a plain
    // file's dump is read where it is shown and ends at once).
    ASSERT_TRUE(qvtest::writeFile(home("huge.quorvel"), deflateZlib(QByteArray(8 * 1024 * 1024, 'q'))));
    openFolder("Data Folder");
    openFile("huge.quorvel");
    click(w->cbUnzip);
    click(w->rbBin16);
    // The thread fills its queue and waits there: the main thread, which
    // takes the pieces, serves no events meanwhile.
    const QDeadlineTimer guard(120000); // only against a hang
    while (w->fmtthrd->queued() < inspect::FormatThread::kQueueLimit && !guard.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_EQ(w->fmtthrd->queued(), inspect::FormatThread::kQueueLimit);
    ASSERT_TRUE(w->fmtthrd->running());
    w->hide();
    EXPECT_FALSE(w->fmtthrd->running());
    const int items = w->Dump->document().count();
    // What the thread posted before the join is handled now, and adds nothing.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_EQ(w->Dump->document().count(), items); // nothing lands after the join

    // Choosing another view stops the running one first; closing the window mid-dump joins too.
    w->show();
    openFolder("Data Folder");
    openFile("huge.quorvel");
    click(w->cbUnzip);
    click(w->rbBin16);
    click(w->rbBinary);
    QApplication::processEvents();
    w.reset();
}

TEST_F(InspectFormTest, HelpAsksForItsTopic)
{
    click(w->btHelp);
    EXPECT_EQ(port.helpTopics, QStringList({"Inspect File"}));
    click(w->btClose);
    EXPECT_FALSE(w->isVisible());
}

TEST(InspectSettingsObjects, OneObjectStaysOneObject)
{
    qvtest::ScopedFolders folders(true);
    ASSERT_EQ(HomeIni, UserIni);
    const std::shared_ptr<TQXMemIniFile> before = HomeIni;
    ASSERT_FALSE(ReplaceSettingsObjects(IO::Combine(HomePath, "other.ini")));
    EXPECT_EQ(HomeIni, before);
    ASSERT_TRUE(ReplaceSettingsObjects(HomeIni->FileName()));
    EXPECT_NE(HomeIni, before);
    EXPECT_EQ(HomeIni, UserIni);
}

// The main road: the main window's Ctrl+I opens the inspector made at start-up.
TEST(InspectFromMainWindow, CtrlIOpensTheInspector)
{
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    std::unique_ptr<TViewer> viewer = qvtest::makeViewer(fakes, 900, 600);
    TViewer *v = viewer.get();
    ViewerPort port(v);
    CreateWindows(
        {{"Viewer", [v]() -> QObject * { return v; }},
         {"InspectFile", [&port]() -> QObject * { return InspectFileForm = TBase::Make<TInspectFileForm>(port); }}});
    qvtest::showViewer(*viewer);
    viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.get(), 120000));
    ASSERT_NE(InspectFileForm, nullptr);
    EXPECT_FALSE(InspectFileForm->isVisible());

    QTest::keyClick(viewer.get(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(InspectFileForm->isVisible());
    EXPECT_EQ(InspectFileForm->windowTitle(), "Inspect File");
    EXPECT_TRUE(InspectFileForm->Memo1->lineWrapMode() == QTextEdit::NoWrap);
    EXPECT_GE(InspectFileForm->cbDirectory->count(), 2);

    delete InspectFileForm;
    ForgetStartupWindows();
    qvtest::dropViewer(viewer);
}
