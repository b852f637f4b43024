// What the settings files hold across starts of the whole program: a per-user
// settings file the start could not read is never written over by a keep,
// and the user is told which file and why; a kept book whose file name holds
// a line break comes back at the next start.
#include "app/ProgramStages.h"

#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "foundation/BookFileOrder.h"
#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QThread>

#include <csignal>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace qv;

namespace {

QString bibleSource()
{
    QString s = QStringLiteral("@name King James\n@abbrev KJV\n@tiers Books; Chapters\n= John | abbr=John\n");
    s += QStringLiteral("== John 1 | abbr=1\n[1] <p>In the beginning was the Word.\n");
    return s;
}

class SettingsFileStartsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakes.displays.value.displays = {DisplayRect{0, 0, 1400, 900}};
        fakes.displays.value.primary = 0;
        QApplication::setQuitOnLastWindowClosed(false);
        qvtest::writeHomeBook(HelpBookName, QStringLiteral("@name Help (English)\n@abbrev Help\n@tiers Parts; Topics\n"
                                                           "= Opening books | abbr=O\n== The Open tab | abbr=1\n"
                                                           "[1] <p>Tick the books and press Open.\n"));
    }
    void TearDown() override
    {
        qvtest::quitStartedProgram();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void start(const QStringList &commandLine = {})
    {
        ResetProgramFoldersForTests(); // the settings files are read afresh, as at a real start
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_NE(Viewer, nullptr);
        ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
        ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
        Viewer->SetCommandLine(commandLine);
        Viewer->resize(1300, 820);
        Viewer->FormPaint();
        qvtest::settle();
    }
    // The start's books, the help book among them, have all reported.
    static bool startDone()
    {
        const auto &s = ViewerTestAccess::startup(*Viewer);
        bool help = false;
        for (Book *b : Viewer->Books())
            help = help || BookFileName(b->SourceFile) == HelpBookName;
        return s.initialloaddone && s.initialLoadsPending == 0 &&
               ViewerTestAccess::loading(*Viewer).loadbooks.isEmpty() && help;
    }
    // The start is over, and the help book, when the start shows it, has come forward.
    static bool startSettled()
    {
        return startDone() &&
               (!Configuration || !Configuration->StartHelp || ViewerTestAccess::help(*Viewer).helpexpanded);
    }
    static TAppPanel *panelOf(TabItem *ti) { return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr; }
    // The contents tab of the book read from `file`, if open.
    static TabItem *contentsTabOf(const QString &file)
    {
        TabControl *tc = Viewer->TabControlLeft();
        for (int i = 0; i < tc->count(); ++i)
            if (TAppPanel *p = panelOf(tc->item(i));
                p && p->PanelKind == ptTreeView && !p->Closing && p->bk && p->bk->SourceFile == file)
                return tc->item(i);
        return nullptr;
    }
    // Selects the tab with a click on it in the strip, as a user does.
    static void clickTab(TabItem *ti)
    {
        TabControl *tc = ti->tabControl();
        auto *bar = tc->findChild<QTabBar *>();
        ASSERT_TRUE(bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tc->indexOf(ti)).center());
        qvtest::settle();
    }
    // Starts the program on book and brings the book's contents tab forward
    // with a click; its panel, or null (with the failure said) when it could not.
    TAppPanel *startOnTheBooksTab(const QString &book)
    {
        start({book});
        if (!Viewer || !qvtest::waitFor(startSettled, 30000)) {
            ADD_FAILURE() << "the start did not settle";
            return nullptr;
        }
        TabItem *tab = contentsTabOf(book);
        if (!tab) {
            ADD_FAILURE() << "no contents tab for " << book.toStdString();
            return nullptr;
        }
        QApplication::setActiveWindow(Viewer);
        clickTab(tab);
        if (tab->tabControl()->currentItem() != tab) {
            ADD_FAILURE() << "the click did not bring the tab forward";
            return nullptr;
        }
        return panelOf(tab);
    }
    // The stored kept books, as the per-user settings file holds them.
    static QStringList keptBooks(const QString &iniFile)
    {
        QStringList lines;
        TQXMemIniFile(iniFile).ReadSectionValues(QStringLiteral("OpenPanels"), lines);
        QStringList out;
        for (const QString &l : lines) {
            const std::unique_ptr<IniString> record = IniString::FromString(l.mid(l.indexOf(u'=') + 1));
            if (record && record->name == QLatin1String("Book") && !record->value.isEmpty())
                out << record->value.first();
        }
        return out;
    }

    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
};

} // namespace

// A per-user settings file the start could not read (over the size cap, a
// pipe): Ctrl+K on a book's tab stores nothing, says which file and why, and
// the file stays as it was, through the program's end too.
TEST_F(SettingsFileStartsTest, CtrlKNeverWritesOverASettingsFileThatCouldNotBeRead)
{
    qvtest::writeHomeBook(QStringLiteral("KJV.quorvel"), bibleSource());
    const QString book = HomePath + QStringLiteral("/KJV.quorvel");
    const QString userFile = UserIni->FileName();
    QByteArray big = "[Canary]\r\nKeep=yes\r\n";
    big += QByteArray(17 * 1024 * 1024 - big.size(), '#');
    struct Case {
        const char *name;
        bool pipe;
        QString why;
    } cases[] = {
        {"17 MiB", false, QStringLiteral("it is larger than 16777216 bytes")},
        {"a pipe", true, QStringLiteral("it is not a regular file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(userFile);
        if (c.pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(userFile).constData(), 0600), 0);
        else
            ASSERT_TRUE(qvtest::writeFile(userFile, big));

        TAppPanel *p = startOnTheBooksTab(book);
        ASSERT_TRUE(p);
        ASSERT_EQ(UserIni->FileName(), userFile);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(Viewer),
                        Qt::Key_K, Qt::ControlModifier);
        qvtest::settle();

        EXPECT_FALSE(p->KeepPressed);
        EXPECT_TRUE(p->KeepID.isEmpty());
        if (c.pipe)
            EXPECT_FALSE(QFileInfo(userFile).isFile());
        else
            EXPECT_EQ(qvtest::readFile(userFile), big);
        ASSERT_TRUE(DisplayMemo && DisplayMemo->isVisible());
        EXPECT_EQ(DisplayMemo->Memo1->toPlainText(), QStringLiteral("Keep tab: KJV\nError: Settings file ") + userFile +
                                                         QStringLiteral(" is not written: it could not be read (") +
                                                         c.why +
                                                         QStringLiteral("), and writing it would lose what it holds."));

        // The program goes on: the book's tab still reads; its end writes nothing either.
        EXPECT_TRUE(p->bk);
        qvtest::quitStartedProgram();
        if (c.pipe) {
            EXPECT_TRUE(QFileInfo::exists(userFile));
            EXPECT_FALSE(QFileInfo(userFile).isFile());
        } else {
            EXPECT_EQ(qvtest::readFile(userFile), big);
        }
    }
}

namespace {

// What lstat says of a path: kind, node and device, to see a node left as it was.
struct PathNode {
    bool found = false;
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t device = 0;
    bool operator==(const PathNode &) const = default;
};

PathNode nodeAt(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_mode, st.st_ino, st.st_rdev};
}

// Another program changes the path: a shell command given the path ($1), a
// name beside it ($2) and a device node ($3).
void anotherProgram(const char *script, const QString &path, const QString &staged, const QString &device)
{
    // posix_spawn, not QProcess: QProcess's vfork-style start leaves the
    // thread checker's build taking this process for a fork's child, which
    // then dies at the program's next new thread.
    const QByteArray p = QFile::encodeName(path), s = QFile::encodeName(staged), d = QFile::encodeName(device);
    char *const argv[] = {const_cast<char *>("/bin/sh"),     const_cast<char *>("-c"),
                          const_cast<char *>(script),        const_cast<char *>("sh"),
                          const_cast<char *>(p.constData()), const_cast<char *>(s.constData()),
                          const_cast<char *>(d.constData()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    const QDeadlineTimer guard(60000);
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && !guard.hasExpired())
        QThread::msleep(5);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the other program did not end: " << script;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
}

void removeWhatIsAt(const QString &path)
{
    const QFileInfo at(path);
    if (at.isDir() && !at.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

// Another program puts something else at the per-user settings path after the
// start (made beside it and renamed over it, as editors and sync tools do), or
// the start found a link loop there; or the file is just under the size cap
// and a keep would grow it over. Ctrl+K stores nothing, says which file and
// why, and what is at the path stays as it was, through the program's end too;
// a file near the cap stays one the next start reads.
TEST_F(SettingsFileStartsTest, CtrlKWritesOnlyWhereAReadWouldSucceedAtThatMoment)
{
    qvtest::writeHomeBook(QStringLiteral("KJV.quorvel"), bibleSource());
    const QString book = HomePath + QStringLiteral("/KJV.quorvel");
    const QString userFile = UserIni->FileName(), staged = userFile + QStringLiteral(".new");
    qvtest::TempDir scratch;
    // A device node of the test's own: a writer that followed the link would replace it, never /dev/null.
    const QString device = scratch.file(QStringLiteral("null-device"));
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString unread = QStringLiteral("Settings file ") + userFile +
                           QStringLiteral(" is not written: it could not "
                                          "be read (%1), and writing it "
                                          "would lose what it holds.");
    QByteArray big = "[Canary]\r\nKeep=yes\r\n";
    big += QByteArray(17 * 1024 * 1024 - big.size(), '#');
    // Key and value lines, so that the start keeps them all as it read them.
    const QByteArray nearCapHead = "\xEF\xBB\xBF[Canary]\r\nPad=";
    const QByteArray nearCap = nearCapHead + QByteArray(int(kIniFileCap - 16 - nearCapHead.size() - 2), 'p') + "\r\n";
    enum When { BeforeTheStart, AfterTheStart };
    struct Case {
        const char *name;
        When when;
        const char *script;
        QString message;
        bool needsDevice = false;
    } cases[] = {
        {"17 MiB file", AfterTheStart, R"(mv -f -T "$2" "$1")", unread.arg(u"it is larger than 16777216 bytes")},
        {"FIFO", AfterTheStart, R"(mkfifo "$2" && mv -f -T "$2" "$1")", unread.arg(u"it is not a regular file")},
        {"link to a character device", AfterTheStart, R"(ln -s "$3" "$2" && mv -f -T "$2" "$1")",
         unread.arg(u"it is not a regular file"), true},
        {"link loop", AfterTheStart, R"(rm -f "$1" && ln -s "$1" "$1")",
         unread.arg(u"Too many levels of symbolic links")},
        {"link loop at the start", BeforeTheStart, R"(rm -f "$1" && ln -s "$1" "$1")",
         unread.arg(u"Too many levels of symbolic links")},
        {"folder", AfterTheStart, R"(rm -f "$1" && mkdir "$1")", unread.arg(u"Is a directory")},
        {"file just under the cap", BeforeTheStart, "true",
         QStringLiteral("Settings file ") + userFile +
             QStringLiteral(" is not written: it would be larger than the 16777216 bytes a settings file may hold.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDevice && !haveDevice) {
            ADD_FAILURE() << "no device node could be made";
            continue;
        }
        removeWhatIsAt(userFile);
        const bool nearTheCap = c.message.contains(QLatin1String("would be larger"));
        ASSERT_TRUE(qvtest::writeFile(userFile, nearTheCap ? nearCap : QByteArray("[Options]\r\n")));
        if (c.when == BeforeTheStart)
            anotherProgram(c.script, userFile, staged, device);

        TAppPanel *p = startOnTheBooksTab(book);
        ASSERT_TRUE(p);
        ASSERT_EQ(UserIni->FileName(), userFile);
        if (c.when == AfterTheStart) {
            ASSERT_TRUE(UserIni->ReadFailure().isEmpty());
            if (QByteArrayView(c.script).startsWith("mv")) {
                ASSERT_TRUE(qvtest::writeFile(staged, big));
            }
            anotherProgram(c.script, userFile, staged, device);
            qvtest::settle();
            ASSERT_EQ(Viewer->TabControlLeft()->currentItem(), contentsTabOf(book));
        }
        const PathNode before = nodeAt(userFile), deviceBefore = nodeAt(device);
        const QByteArray bytesBefore = before.found && S_ISREG(before.mode) ? qvtest::readFile(userFile) : QByteArray();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(Viewer),
                        Qt::Key_K, Qt::ControlModifier);
        qvtest::settle();

        EXPECT_FALSE(p->KeepPressed);
        EXPECT_TRUE(p->KeepID.isEmpty());
        ASSERT_TRUE(DisplayMemo);
        EXPECT_TRUE(DisplayMemo->isVisible());
        EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().contains(QStringLiteral("Keep tab: KJV\nError: ") + c.message))
            << DisplayMemo->Memo1->toPlainText().toStdString();
        EXPECT_EQ(nodeAt(userFile), before);
        if (!bytesBefore.isEmpty()) {
            EXPECT_EQ(qvtest::readFile(userFile), bytesBefore);
        }
        EXPECT_EQ(nodeAt(device), deviceBefore);

        // The program goes on and ends; its end writes nothing there either.
        EXPECT_TRUE(p->bk);
        qvtest::quitStartedProgram();
        if (nearTheCap) {
            // Written or not at the end, the file is one the next start reads, the kept book not in it.
            const TQXMemIniFile next(userFile);
            EXPECT_TRUE(next.ReadFailure().isEmpty()) << next.ReadFailure().toStdString();
            EXPECT_TRUE(keptBooks(userFile).isEmpty());
        } else {
            EXPECT_EQ(nodeAt(userFile), before);
            if (!bytesBefore.isEmpty()) {
                EXPECT_EQ(qvtest::readFile(userFile), bytesBefore);
            }
        }
        EXPECT_EQ(nodeAt(device), deviceBefore);
        if (haveDevice) {
            EXPECT_TRUE(S_ISCHR(nodeAt(device).mode));
        }
        QFile::remove(staged);
    }
    removeWhatIsAt(userFile);
}

// A book whose file name holds a line feed, a carriage return or both, kept
// with its keep button, is open again after a restart, its entry unchanged.
TEST_F(SettingsFileStartsTest, AKeptBookWhoseNameHoldsALineBreakComesBack)
{
    const QString names[] = {
        QStringLiteral("Line\nFeed.quorvel"),
        QStringLiteral("Carriage\rReturn.quorvel"),
        QStringLiteral("Both\r\nBreaks.quorvel"),
        QStringLiteral("Odd\n\rOrder.quorvel"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(
            QString(name).replace(u'\n', QStringLiteral("<LF>")).replace(u'\r', QStringLiteral("<CR>")).toStdString());
        qvtest::writeHomeBook(name, bibleSource());
        const QString book = HomePath + u'/' + name;

        start({book});
        ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
        UserIni->EraseSection(QStringLiteral("OpenPanels")); // what the case before kept
        UserIni->UpdateFile();
        TabItem *tab = contentsTabOf(book);
        ASSERT_TRUE(tab);
        QTest::mouseClick(panelOf(tab)->btKeep, Qt::LeftButton);
        ASSERT_TRUE(panelOf(tab)->KeepPressed);
        const QString iniFile = UserIni->FileName();
        ASSERT_EQ(keptBooks(iniFile), QStringList{book});
        qvtest::quitStartedProgram();

        start();
        ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
        qvtest::settle();
        TabItem *again = contentsTabOf(book);
        ASSERT_TRUE(again);
        EXPECT_TRUE(panelOf(again)->KeepPressed);
        EXPECT_EQ(keptBooks(iniFile), QStringList{book});
        qvtest::quitStartedProgram();
        EXPECT_EQ(keptBooks(iniFile), QStringList{book});
        QFile::remove(book);
    }
}
