// What the settings files hold across starts of the whole program: a per-user
// settings file the start could not read is never written over by a keep,
// and the user is told which file and why; a kept book whose file name holds
// a line break comes back at the next start.
#include "app/ProgramStages.h"

#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "foundation/BookFileOrder.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <sys/stat.h>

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

        start({book});
        ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
        ASSERT_EQ(UserIni->FileName(), userFile);
        TabItem *tab = contentsTabOf(book);
        ASSERT_TRUE(tab);
        TAppPanel *p = panelOf(tab);
        QApplication::setActiveWindow(Viewer);
        clickTab(tab);
        ASSERT_EQ(tab->tabControl()->currentItem(), tab);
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
