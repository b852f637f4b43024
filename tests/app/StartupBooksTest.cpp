// The books a start opens, through the program's real start-up: a kept book
// that the command line opens as well opens once, whichever load ends first,
// and every kept entry comes back as a kept tab of its own; a book that
// cannot be opened says so in a tab.
#include "app/ProgramStages.h"

#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "book/writer/BookWriter.h"
#include "foundation/BookFileOrder.h"
#include "foundation/Configuration.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ui/ImageUnit.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "tests/app/StartedProgram.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/WindowSystemInput.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace qv;

namespace {

QString bibleSource(const QString &name, const QString &abbrev)
{
    QString s = QStringLiteral("@name %1\n@abbrev %2\n@tiers Books; Chapters\n= John | abbr=John\n").arg(name, abbrev);
    for (int c = 1; c <= 3; ++c) {
        s += QStringLiteral("== John %1 | abbr=%1\n").arg(c);
        for (int v = 1; v <= 20; ++v)
            s += QStringLiteral("[%1] <p>For God so loved the world, verse %2 of %3.\n").arg(v).arg(v).arg(name);
    }
    return s;
}

// Holds a load at its first checkpoint (its tab made, the book not read in
// yet) until the test lets it go; never longer than a guard against a hang.
struct LoadGate {
    QSemaphore go;
    std::atomic<bool> reached{false};
    void hold()
    {
        reached = true;
        go.tryAcquire(1, 30000);
    }
    void release() { go.release(100); }
};

class StartupBooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakes.displays.value.displays = {DisplayRect{0, 0, 1400, 900}};
        fakes.displays.value.primary = 0;
        QApplication::setQuitOnLastWindowClosed(false);
        writeBook(HelpBookName, QStringLiteral("@name Help (English)\n@abbrev Help\n@tiers Parts; Topics\n"
                                               "= Opening books | abbr=O\n== The Open tab | abbr=1\n"
                                               "[1] <p>Tick the books and press Open.\n"));
    }
    void TearDown() override
    {
        gate->release(); // a held load must not outlive the test
        quit();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // The program's stages with this command line, then the first paint; the
    // timer runs the initial load half a second to a second later.
    void start(const QStringList &commandLine = {})
    {
        ResetProgramFoldersForTests(); // the settings files are read afresh, as at a real start
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_NE(Viewer, nullptr);
        ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
        ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
        Viewer->SetCommandLine(commandLine);
        // Each load whose file is `held` waits at its first checkpoint.
        OpenTab::of(Viewer)->adjustLoad = [this](BookLoadRequest &r) {
            if (!held.isEmpty() && BookFileName(r.fileName) == held)
                r.checkpointObserver = [g = gate](int n) {
                    if (n == 1)
                        g->hold();
                };
        };
        Viewer->resize(1300, 820);
        Viewer->FormPaint();
        qvtest::settle();
    }
    // The kept books, the command line's books and the help book have all reported.
    static bool startDone()
    {
        const auto &s = ViewerTestAccess::startup(*Viewer);
        const bool helpBack = isOpen(HelpBookName);
        return s.initialloaddone && s.initialLoadsPending == 0 &&
               ViewerTestAccess::loading(*Viewer).loadbooks.isEmpty() && helpBack;
    }
    void quit() { qvtest::quitStartedProgram(); }
    static void writeBook(const QString &fileName, const QString &source) { qvtest::writeHomeBook(fileName, source); }
    static QString path(const QString &fileName) { return HomePath + u'/' + fileName; }
    static QCheckBox *bookBox(const QString &fileName)
    {
        OpenTab *open = OpenTab::of(Viewer);
        open->UpdateBooks();
        for (QCheckBox *cb : open->bookBoxes())
            if (BookFileName(cb->property("TagString").toString()) == fileName)
                return cb;
        return nullptr;
    }
    // Ticks the book's box and presses Open, as a user does.
    static void openFromTheList(const QString &fileName)
    {
        QCheckBox *box = bookBox(fileName);
        ASSERT_TRUE(box) << fileName.toStdString();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QTest::mouseClick(Viewer->btOpen(), Qt::LeftButton);
    }
    static TAppPanel *panelOf(TabItem *ti) { return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr; }
    // The contents tabs of the left control in tab order.
    static QList<TabItem *> contentsTabs()
    {
        QList<TabItem *> out;
        TabControl *tc = Viewer->TabControlLeft();
        for (int i = 0; i < tc->count(); ++i)
            if (TAppPanel *p = panelOf(tc->item(i)); p && p->PanelKind == ptTreeView && !p->Closing)
                out << tc->item(i);
        return out;
    }
    static QStringList tabTexts()
    {
        QStringList out;
        for (TabItem *ti : contentsTabs())
            out << ti->text();
        return out;
    }
    static QStringList openBookFiles()
    {
        QStringList out;
        for (Book *b : Viewer->Books())
            out << BookFileName(b->SourceFile);
        out.sort();
        return out;
    }
    static bool isOpen(const QString &fileName) { return openBookFiles().contains(fileName); }
    // "Start on HELP tab" is on, as for a new user: the help book opens after
    // the command line's books.
    static QStringList withHelp(QStringList tabs)
    {
        tabs << QStringLiteral("Help");
        return tabs;
    }
    // The stored kept books: key -> book file, as the per-user settings file holds them.
    static QMap<QString, QString> keptBooks(const QString &iniFile = UserIni->FileName())
    {
        QStringList lines;
        TQXMemIniFile(iniFile).ReadSectionValues(QStringLiteral("OpenPanels"), lines);
        QMap<QString, QString> out;
        for (const QString &l : lines) {
            const qsizetype eq = l.indexOf(u'=');
            const std::unique_ptr<IniString> record = IniString::FromString(l.mid(eq + 1));
            if (record && record->name == QLatin1String("Book") && !record->value.isEmpty())
                out.insert(l.left(eq), record->value.first());
        }
        return out;
    }
    static QString errorShown(TAppPanel *p)
    {
        auto *memo = p ? p->findChild<QPlainTextEdit *>() : nullptr;
        return memo && !memo->isHidden() ? memo->toPlainText() : QString();
    }

    std::shared_ptr<LoadGate> gate = std::make_shared<LoadGate>();
    QString held; // the file whose loads the gate holds
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
};

// Keep the KJV contents tab, quit, start again with the books on the command
// line (what scripts/run.sh does): a book the command line names opens once,
// in one tab, and that tab stands for its kept entry, whichever load ends
// first. Every other entry opens its book again: kept twice, a book comes
// back twice. No entry leaves the file. Opening the book again on purpose
// from the Open tab still gives it another tab.
TEST_F(StartupBooksTest, EachKeptEntryComesBackOnceAndACommandLineBookOpensOnce)
{
    const QString kjv = QStringLiteral("KJV.quorvel"), web = QStringLiteral("WEB.quorvel");
    struct Case {
        const char *name;
        QStringList kept;        // kept in this order (a book twice: opened and kept twice)
        QStringList commandLine; // file names in the home folder
        QString held, until;     // held's loads wait until until's book has opened
        QStringList tabs;        // the contents tabs after the start
    };
    const Case cases[] = {
        {"command line KJV and WEB, KJV ends last", {kjv}, {kjv, web}, kjv, web, {"KJV", "WEB"}},
        {"command line KJV and WEB, KJV ends first", {kjv}, {kjv, web}, web, kjv, {"KJV", "WEB"}},
        {"the kept WEB ends after the command line's KJV", {kjv, web}, {kjv}, web, kjv, {"WEB", "KJV"}},
        {"the command line's KJV ends after the kept WEB", {kjv, web}, {kjv}, kjv, web, {"WEB", "KJV"}},
        {"KJV kept twice, no command line", {kjv, kjv}, {}, QString(), QString(), {"KJV", "KJV"}},
        {"KJV kept twice and on the command line", {kjv, kjv}, {kjv}, QString(), QString(), {"KJV", "KJV"}},
        {"KJV kept twice, the command line's KJV ends after WEB",
         {kjv, web, kjv},
         {kjv},
         kjv,
         web,
         {"WEB", "KJV", "KJV"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gate = std::make_shared<LoadGate>();
        held.clear();
        writeBook(kjv, bibleSource(QStringLiteral("King James"), QStringLiteral("KJV")));
        writeBook(web, bibleSource(QStringLiteral("World English"), QStringLiteral("WEB")));

        // The first run: each kept book opened from the list and kept with its keep button.
        start();
        UserIni->EraseSection(QStringLiteral("OpenPanels")); // what the case before kept
        UserIni->UpdateFile();
        ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
        for (const QString &f : c.kept) {
            const qsizetype before = openBookFiles().count(f);
            openFromTheList(f);
            ASSERT_TRUE(qvtest::waitFor([&] { return openBookFiles().count(f) == before + 1 && startDone(); }));
            TAppPanel *p = panelOf(qobject_cast<TabItem *>(Viewer->Books().last()->HostTab));
            ASSERT_TRUE(p);
            QTest::mouseClick(p->btKeep, Qt::LeftButton);
            ASSERT_TRUE(p->KeepPressed);
        }
        const QMap<QString, QString> stored = keptBooks();
        ASSERT_EQ(stored.size(), c.kept.size());
        quit();

        // The second run.
        QStringList commandLine;
        for (const QString &f : c.commandLine)
            commandLine << path(f);
        held = c.held;
        start(commandLine);
        bool released = c.held.isEmpty();
        ASSERT_TRUE(qvtest::waitFor(
            [&] {
                if (!released && isOpen(c.until)) {
                    gate->release();
                    released = true;
                }
                return released && startDone();
            },
            30000));
        qvtest::settle();
        // The held book did wait for the other one.
        EXPECT_EQ(gate->reached.load(), !c.held.isEmpty());

        QStringList books = c.tabs;
        for (QString &b : books)
            b += QStringLiteral(".quorvel");
        books << HelpBookName;
        books.sort();
        EXPECT_EQ(openBookFiles(), books);
        EXPECT_EQ(tabTexts(), withHelp(c.tabs));

        // Every entry is still stored, and every contents tab of a kept book
        // is kept under an entry of its own for that book.
        const QMap<QString, QString> after = keptBooks();
        EXPECT_EQ(after, stored);
        QStringList keys;
        for (TabItem *ti : contentsTabs()) {
            TAppPanel *p = panelOf(ti);
            if (!c.kept.contains(BookFileName(p->Filename)))
                continue; // the help book
            EXPECT_TRUE(p->KeepPressed) << ti->text().toStdString();
            EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepYes) << ti->text().toStdString();
            EXPECT_TRUE(after.contains(p->KeepID)) << ti->text().toStdString();
            EXPECT_EQ(BookFileName(after.value(p->KeepID)), BookFileName(p->Filename));
            keys << p->KeepID;
        }
        keys.sort();
        EXPECT_EQ(keys, after.keys());

        // Opening KJV again on purpose gives it another tab.
        const qsizetype kjvTabs = tabTexts().count(QStringLiteral("KJV"));
        openFromTheList(kjv);
        EXPECT_TRUE(qvtest::waitFor([&] { return openBookFiles().count(kjv) == kjvTabs + 1; }));
        EXPECT_EQ(tabTexts().count(QStringLiteral("KJV")), kjvTabs + 1);
        quit();
    }
}

// A book on the command line that cannot be opened (missing, a folder, a
// pipe) shows its file and the reason in a tab named after it, as a book
// that fails later shows its error in its panel; the start goes on.
TEST_F(StartupBooksTest, ABookThatCannotBeOpenedSaysWhyInItsOwnTab)
{
    writeBook(QStringLiteral("KJV.quorvel"), bibleSource(QStringLiteral("King James"), QStringLiteral("KJV")));
    const QString missing = folders.root() + QStringLiteral("/some/folder/Missing Book.quorvel");
    const QString folder = path(QStringLiteral("Folder.quorvel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = path(QStringLiteral("Pipe.quorvel"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QMap<QString, QString> reasons{{missing, QStringLiteral("No such file or directory.")},
                                         {folder, QStringLiteral("Is a directory.")},
                                         {pipe, QStringLiteral("Not a regular file.")}};

    struct Case {
        const char *name;
        QStringList commandLine;
        QStringList failed; // the files that cannot be opened, in command-line order
        QStringList tabs;   // the contents tabs after the start, in command-line order
    };
    const Case cases[] = {
        {"one missing book", {missing}, {missing}, {"Missing Book"}},
        {"three that fail and a good one",
         {missing, folder, pipe, path(QStringLiteral("KJV.quorvel"))},
         {missing, folder, pipe},
         {"Missing Book", "Folder", "Pipe", "KJV"}},
        {"the good one first", {path(QStringLiteral("KJV.quorvel")), missing}, {missing}, {"KJV", "Missing Book"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.commandLine);
        ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
        qvtest::settle();

        EXPECT_EQ(tabTexts(), withHelp(c.tabs));
        for (const QString &file : c.failed) {
            TAppPanel *shown = nullptr;
            for (TabItem *ti : contentsTabs())
                if (panelOf(ti)->Filename == file)
                    shown = panelOf(ti);
            if (!shown) {
                ADD_FAILURE() << "no tab shows " << file.toStdString();
                continue;
            }
            EXPECT_EQ(errorShown(shown), QStringLiteral("While performing \"Reading input file\" an error occurred:\n"
                                                        "File ") +
                                             file + QStringLiteral(" not accessed. ") + reasons.value(file));
            EXPECT_FALSE(shown->bk); // it frees no book when closed
        }
        EXPECT_EQ(Viewer->Books().size(), withHelp(c.tabs).size() - c.failed.size());

        // The user reads the message and closes its tab.
        for (TabItem *ti : contentsTabs()) {
            if (c.failed.isEmpty())
                break;
            if (panelOf(ti)->Filename != c.failed.first())
                continue;
            QPointer<TabItem> gone = ti;
            QTest::mouseClick(panelOf(ti)->btClose, Qt::LeftButton);
            EXPECT_TRUE(qvtest::waitFor([&] { return gone.isNull(); }));
            break;
        }
        EXPECT_EQ(tabTexts().size(), withHelp(c.tabs).size() - 1);
        quit();
    }
}

// A kept book that is there but cannot be opened (a pipe, a folder, a link
// that loops) stays kept and says why, in the system's words, in a tab of its
// own, as a book named on the command line does; the start never waits on the pipe. Only a book
// that is gone (no such file, or a path through a file) drops its entry.
TEST_F(StartupBooksTest, AKeptBookThatCannotBeOpenedStaysKeptAndSaysWhyInItsOwnTab)
{
    writeBook(QStringLiteral("KJV.quorvel"), bibleSource(QStringLiteral("King James"), QStringLiteral("KJV")));
    const QString pipe = path(QStringLiteral("Pipe.quorvel"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("Folder.quorvel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString loop = path(QStringLiteral("Loop.quorvel"));
    ASSERT_TRUE(QFile::link(loop, loop));
    IO::InitMaps();
    auto entry = [](const QString &file) {
        IniString record(QStringLiteral("Book"));
        record.value << file;
        return record.ToString();
    };

    struct Case {
        const char *name;
        QString file;
        QString tab;    // the tab saying why; empty: the book is gone and its entry dropped
        QString reason; // why, as the tab says it after "not accessed."
    };
    const Case cases[] = {
        {"a pipe", pipe, QStringLiteral("Pipe"), QStringLiteral("Not a regular file.")},
        {"a folder", folder, QStringLiteral("Folder"), QStringLiteral("Is a directory.")},
        {"a link that loops", loop, QStringLiteral("Loop"), QStringLiteral("Too many levels of symbolic links.")},
        {"no such file", path(QStringLiteral("Missing.quorvel")), {}, {}},
        {"a path through a file", path(QStringLiteral("KJV.quorvel/Inner.quorvel")), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier run kept: KJV, then the case's book.
        start();
        ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
        UserIni->EraseSection(QStringLiteral("OpenPanels"));
        UserIni->WriteString(QStringLiteral("OpenPanels"), QStringLiteral("1"),
                             entry(path(QStringLiteral("KJV.quorvel"))));
        UserIni->WriteString(QStringLiteral("OpenPanels"), QStringLiteral("2"), entry(c.file));
        UserIni->UpdateFile();
        const QString iniFile = UserIni->FileName();
        QMap<QString, QString> kept = keptBooks(iniFile);
        ASSERT_EQ(kept.size(), 2);
        if (c.tab.isEmpty())
            kept.remove(QStringLiteral("2"));
        quit();

        start();
        if (!qvtest::waitFor(startDone, 30000)) {
            // A load stuck in the pipe's open: let it go, so the failure is reported and the test ends.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            FAIL() << "the start waits on a kept book";
        }
        qvtest::settle();

        EXPECT_EQ(tabTexts(), withHelp(c.tab.isEmpty() ? QStringList{QStringLiteral("KJV")}
                                                       : QStringList{QStringLiteral("KJV"), c.tab}));
        EXPECT_EQ(keptBooks(iniFile), kept);
        if (!c.tab.isEmpty()) {
            TAppPanel *shown = nullptr;
            for (TabItem *ti : contentsTabs())
                if (panelOf(ti)->Filename == c.file)
                    shown = panelOf(ti);
            if (!shown) {
                ADD_FAILURE() << "no tab shows " << c.file.toStdString();
            } else {
                EXPECT_EQ(errorShown(shown),
                          QStringLiteral("While performing \"Reading input file\" an error occurred:\nFile ") + c.file +
                              QStringLiteral(" not accessed. ") + c.reason);
                EXPECT_EQ(shown->KeepID, QStringLiteral("2")); // its keep button releases the entry
            }
        }

        // The program ends and writes its settings: the entry is still there.
        quit();
        EXPECT_EQ(keptBooks(iniFile), kept);
    }
}

// Three books kept with their keep buttons are replaced by a pipe, a folder
// and a link that loops; the next start shows each in a tab that says why,
// and that tab is kept: its mark is filled, and Ctrl+K in it releases its
// entry as in any kept tab (the mark an outline); Ctrl+K again keeps it.
TEST_F(StartupBooksTest, AKeptTabOfABookThatCannotBeOpenedShowsItIsKeptAndCtrlKReleasesIt)
{
    const QString pipe = path(QStringLiteral("Pipe.quorvel"));
    const QString folder = path(QStringLiteral("Folder.quorvel"));
    const QString loop = path(QStringLiteral("Loop.quorvel"));
    const QString files[] = {pipe, folder, loop};

    // The first run: each book opened from the list and kept.
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        writeBook(BookFileName(file), bibleSource(base, base));
    }
    start();
    ASSERT_TRUE(qvtest::waitFor(startDone, 30000));
    for (const QString &file : files) {
        const QString name = BookFileName(file);
        openFromTheList(name);
        ASSERT_TRUE(qvtest::waitFor([&] { return isOpen(name) && startDone(); }));
        TAppPanel *p = panelOf(qobject_cast<TabItem *>(Viewer->Books().last()->HostTab));
        ASSERT_TRUE(p);
        QTest::mouseClick(p->btKeep, Qt::LeftButton);
        ASSERT_TRUE(p->KeepPressed);
    }
    const QString iniFile = UserIni->FileName();
    ASSERT_EQ(keptBooks(iniFile).size(), 3);
    quit();

    for (const QString &file : files)
        ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(loop, loop));
    IO::InitMaps();

    start();
    // The start ends with the help book's tab brought forward, over the others.
    ASSERT_TRUE(qvtest::waitFor([] { return startDone() && ViewerTestAccess::help(*Viewer).helpexpanded; }, 30000));
    qvtest::settle();
    Viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Viewer));
    // The user brings the tab forward, clicks into its message and presses Ctrl+K.
    const auto ctrlK = [](TabItem *ti) {
        TabControl *tc = ti->tabControl();
        auto *bar = tc->findChild<QTabBar *>();
        ASSERT_TRUE(bar);
        qvtest::clickAsWindowSystemAt(bar, bar->tabRect(tc->indexOf(ti)).center());
        qvtest::settle();
        ASSERT_EQ(tc->currentItem(), ti);
        auto *memo = panelOf(ti)->findChild<QPlainTextEdit *>();
        ASSERT_TRUE(memo);
        qvtest::clickAsWindowSystem(memo);
        qvtest::settle();
        QWindow *window = Viewer->windowHandle();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, Qt::Key_K, Qt::ControlModifier, QStringLiteral("\x0b"), false, 1);
        qvtest::settle();
    };
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        TabItem *tab = nullptr;
        for (TabItem *ti : contentsTabs())
            if (panelOf(ti)->Filename == file)
                tab = ti;
        ASSERT_TRUE(tab);
        TAppPanel *p = panelOf(tab);
        EXPECT_TRUE(errorShown(p).contains(QStringLiteral(" not accessed. ")));
        EXPECT_TRUE(p->KeepPressed);
        EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepYes);

        // Which stored entries are for this book.
        const auto keysOf = [&] {
            QStringList keys;
            const QMap<QString, QString> kept = keptBooks(iniFile);
            for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                if (BookFileName(it.value()) == BookFileName(file))
                    keys << it.key();
            return keys;
        };
        ASSERT_EQ(keysOf(), QStringList{p->KeepID});

        ctrlK(tab);
        EXPECT_EQ(keysOf(), QStringList()) << "Ctrl+K stored it again";
        EXPECT_FALSE(p->KeepPressed);
        EXPECT_TRUE(p->KeepID.isEmpty());
        EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepNo);

        ctrlK(tab);
        EXPECT_TRUE(p->KeepPressed);
        EXPECT_EQ(p->btKeepGlyph->imageIndex(), TData::KeepYes);
        EXPECT_EQ(keysOf(), QStringList{p->KeepID});
    }
    EXPECT_EQ(keptBooks(iniFile).size(), 3);
    quit();
}

} // namespace
