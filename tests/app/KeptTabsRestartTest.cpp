// Kept tabs across a restart of the whole program: a reading tab, a search
// report and a reference tab kept through their buttons come back after the program
// quits and starts again in the same folders, as the same kinds, in order,
// with the same text.
// A program that ends while it still reads a kept document ends at once,
// and the tab comes back at the next start.
#include "app/ProgramStages.h"

#include "book/file/BookLoader.h"
#include "book/writer/BookWriter.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/BaseSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/app/StartedProgram.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/KeptReadGate.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

#include <gtest/gtest.h>

using namespace qv;

namespace {

QString keptBibleSource()
{
    return QStringLiteral("@name Kept Bible\n@abbrev KB\n@tiers Books; Chapters\n"
                          "= Genesis | abbr=Gen\n"
                          "== Genesis 1 | abbr=1\n"
                          "[1] <p>In the beginning God created the heaven and the earth.\n"
                          "[2] <p>And the love of God was upon the waters.\n"
                          "== Genesis 2 | abbr=2\n"
                          "[1] <p>Thus the heavens were finished, with joy and love.\n");
}

struct KeptView {
    PanelType kind;
    QString tab;
    QString text;
    bool operator==(const KeptView &) const = default;
};

class KeptTabsRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakes.displays.value.displays = {DisplayRect{0, 0, 1400, 900}};
        fakes.displays.value.primary = 0;
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        quit();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // Starts the program's stages, then runs what the first paint starts;
    // `duringLoads` runs right after it, while kept books still load. Each
    // load of a file named in `held` waits (its tab made, the book not read
    // in) until `holdUntil` says it may go on.
    void start(const QStringList &commandLine = {}, const std::function<void()> &duringLoads = nullptr,
               bool untilKeptShown = true)
    {
        ResetProgramFoldersForTests(); // the settings files are read afresh, as at a real start
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_NE(Viewer, nullptr);
        ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
        ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
        Viewer->SetCommandLine(commandLine);
        OpenTab::of(Viewer)->adjustLoad = [this](BookLoadRequest &r) {
            if (held.contains(QFileInfo(r.fileName).fileName()))
                r.checkpointObserver = [gate = loadGate](int n) {
                    if (n == 1)
                        gate->tryAcquire(1, 60000); // a guard against a hang only
                };
        };
        Viewer->resize(1300, 820);
        Viewer->FormPaint();
        if (duringLoads)
            duringLoads();
        qvtest::settle();
        if (!untilKeptShown)
            return;
        // The kept documents come on a worker, their tabs once each is read.
        KeptTabs *kept = KeptTabs::of(Viewer);
        ASSERT_TRUE(qvtest::waitFor([kept] { return !kept || !kept->reopening(); }));
    }
    static bool loadsDone() { return ViewerTestAccess::loading(*Viewer).OpeningBooks == 0; }
    static void writeBook(const QString &fileName, const QString &source) { qvtest::writeHomeBook(fileName, source); }
    static QCheckBox *bookBox(const QString &name)
    {
        OpenTab *open = OpenTab::of(Viewer);
        open->UpdateBooks();
        for (QCheckBox *cb : open->bookBoxes())
            if (cb->text().contains(name))
                return cb;
        return nullptr;
    }
    static TabControl *controlOf(QWidget *panel)
    {
        auto *ti = panel ? qobject_cast<TabItem *>(panel->parentWidget()) : nullptr;
        return ti ? ti->tabControl() : nullptr;
    }
    void quit()
    {
        loadGate->release(1000); // a held load must not outlive the program
        qvtest::quitStartedProgram();
        SearchTabCounter = 1;
        held.clear();
        loadGate = std::make_shared<QSemaphore>();
    }

    static TAppPanel *panelOf(TabItem *ti) { return ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr; }
    // The tabs with a rich view, control by control, in tab order.
    static QList<TAppPanel *> richPanels()
    {
        QList<TAppPanel *> out;
        for (TabControl *tc : {Viewer->TabControlLeft(), Viewer->TabControlRight(), Viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (TAppPanel *p = panelOf(tc->item(i)); p && p->GetRichView() && !p->Closing)
                    out << p;
        return out;
    }
    static QList<KeptView> views()
    {
        QList<KeptView> out;
        for (TAppPanel *p : richPanels())
            out.append({p->PanelKind, qobject_cast<TabItem *>(p->parentWidget())->text(),
                        p->GetRichView()->toPlainTextExport(QStringLiteral("\n"))});
        return out;
    }
    static void doubleClick(QTreeWidget *tv, QTreeWidgetItem *item)
    {
        tv->scrollToItem(item);
        qvtest::settle();
        const QPoint at = tv->visualItemRect(item).center();
        QWidget *vp = tv->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, at);
        QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
        qvtest::settle();
    }

    // Genesis 1 read into a tab from the book's tree and kept with its keep
    // button, as a user does; null when any step fails (reported).
    static TAppPanel *readAndKeepGenesis1(QTreeWidget *tv)
    {
        QTreeWidgetItem *chapter = nullptr;
        for (int round = 0; round < 3 && !chapter; ++round) {
            for (QTreeWidgetItemIterator it(tv); *it; ++it) {
                if ((*it)->text(0) == QLatin1String("Genesis 1"))
                    chapter = *it;
                else if ((*it)->childCount() > 0)
                    (*it)->setExpanded(true);
            }
            qvtest::settle();
        }
        EXPECT_TRUE(chapter);
        if (!chapter)
            return nullptr;
        doubleClick(tv, chapter);
        EXPECT_EQ(richPanels().size(), 1);
        if (richPanels().size() != 1)
            return nullptr;
        TAppPanel *reading = richPanels().first();
        QTest::mouseClick(reading->btKeep, Qt::LeftButton);
        EXPECT_TRUE(reading->KeepPressed);
        return reading->KeepPressed ? reading : nullptr;
    }

    // The stored entries of [OpenPanels], key -> record, as the file holds them.
    static QMap<QString, QString> storedEntries(const QString &iniFile)
    {
        QStringList lines;
        TQXMemIniFile(iniFile).ReadSectionValues(QStringLiteral("OpenPanels"), lines);
        QMap<QString, QString> out;
        for (const QString &l : lines)
            out.insert(l.section(u'=', 0, 0), l.section(u'=', 1));
        return out;
    }

    QStringList held; // file names whose loads wait for loadGate
    std::shared_ptr<QSemaphore> loadGate = std::make_shared<QSemaphore>();
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
};

TEST_F(KeptTabsRestartTest, AReadingTabASearchReportAndAReferenceTabComeBackAfterARestart)
{
    start();
    ASSERT_TRUE(qvtest::writeFile(HomePath + QStringLiteral("/Kept Bible.quorvel"),
                                  WriteBookBytes(qvtest::compileSource(keptBibleSource()))));
    IO::InitMaps();

    // Open the book from the Open tab.
    OpenTab *open = OpenTab::of(Viewer);
    ASSERT_TRUE(open);
    open->UpdateBooks();
    QCheckBox *box = nullptr;
    for (QCheckBox *cb : open->bookBoxes())
        if (cb->text().contains(QLatin1String("Kept Bible")))
            box = cb;
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::mouseClick(Viewer->btOpen(), Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([] { return Viewer->Books().size() == 1; }));
    Book *book = Viewer->Books().first();
    auto *tv = qobject_cast<QTreeWidget *>(book->TreeView);
    ASSERT_TRUE(tv);

    // A chapter read into a tab, kept with its keep button.
    TAppPanel *reading = readAndKeepGenesis1(tv);
    ASSERT_TRUE(reading);

    // A search report, kept with Ctrl+K in its view.
    QTest::mouseClick(ViewerTestAccess::utility(*Viewer).btSearch, Qt::LeftButton);
    qvtest::settle();
    ASSERT_TRUE(SimpleSearch && SimpleSearch->isVisible());
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("love"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    ASSERT_TRUE(qvtest::waitFor([] { return richPanels().size() == 2 && !richPanels().last()->isBusy(); }));
    TAppPanel *report = richPanels().last();
    ASSERT_EQ(report->PanelKind, ptSearch);
    Viewer->activateWindow();
    report->GetRichView()->setFocus();
    qvtest::settle();
    QTest::keyClick(report->GetRichView(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(report->KeepPressed);
    ASSERT_EQ(report->KeepID.toInt(), reading->KeepID.toInt() + 1);

    // A passage retrieved by reference, kept with its keep button.
    QTest::mouseClick(Viewer->btByRef(), Qt::LeftButton);
    qvtest::settle();
    ASSERT_TRUE(ByReference && ByReference->isVisible());
    ByReference->Memo1->setFocus();
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 2:1"));
    QTest::mouseClick(ByReference->btRetrieve, Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([] { return richPanels().size() == 3; }));
    TAppPanel *passage = richPanels().last();
    ASSERT_EQ(passage->PanelKind, ptReference);
    QTest::mouseClick(passage->btKeep, Qt::LeftButton);
    ASSERT_TRUE(passage->KeepPressed);

    const QList<KeptView> before = views();
    ASSERT_TRUE(before.at(0).text.contains(QLatin1String("In the beginning")));
    ASSERT_TRUE(before.at(1).text.contains(QLatin1String("love")));
    ASSERT_TRUE(before.at(2).text.contains(QLatin1String("Thus the heavens")));
    const QString readingFile = reading->Filename;

    quit();
    start();
    ASSERT_TRUE(KeptTabs::of(Viewer) && KeptTabs::of(Viewer)->customized());
    EXPECT_TRUE(Viewer->LoadBooksFilled());

    const QList<KeptView> after = views();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.at(0).kind, ptRichView);
    EXPECT_EQ(after.at(1).kind, ptSearch);
    EXPECT_EQ(after.at(2).kind, ptReference);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after.at(i).tab, before.at(i).tab) << i;
        EXPECT_EQ(after.at(i).text, before.at(i).text) << i;
    }
    TAppPanel *last = richPanels().last();
    auto *lastTab = qobject_cast<TabItem *>(last->parentWidget());
    EXPECT_EQ(lastTab->tabControl()->currentItem(), lastTab); // the last kept is the one in front
    for (TAppPanel *p : richPanels())
        EXPECT_TRUE(p->KeepPressed);

    const QString shots = qEnvironmentVariable("QV_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        Viewer->raise();
        qvtest::settle();
        EXPECT_TRUE(Viewer->grab().save(shots + QStringLiteral("/kept-tabs-after-restart.png")));
    }

    // Released after the restart: the document and the entry are gone for good.
    TAppPanel *again = richPanels().first();
    EXPECT_EQ(again->Filename, readingFile);
    QTest::mouseClick(again->btKeep, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(readingFile));
    QStringList keys;
    TQXMemIniFile(UserIni->FileName()).ReadSection(QStringLiteral("OpenPanels"), keys);
    QStringList stillKept;
    for (TAppPanel *p : richPanels())
        if (p != again)
            stillKept << p->KeepID;
    keys.sort();
    stillKept.sort();
    EXPECT_EQ(keys, stillKept);
}

// A kept contents tab and a kept reading tab come back in their own controls,
// even when the window is resized while the book still loads into the tab
// reserved for it (the layout step must leave a tab whose panel is coming).
TEST_F(KeptTabsRestartTest, AKeptContentsTabComesBackLeftAndItsReadingTabRight)
{
    start();
    writeBook(QStringLiteral("Kept Bible.quorvel"), keptBibleSource());
    QCheckBox *box = bookBox(QStringLiteral("Kept Bible"));
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QTest::mouseClick(Viewer->btOpen(), Qt::LeftButton);
    ASSERT_TRUE(qvtest::waitFor([] { return Viewer->Books().size() == 1 && loadsDone(); }));
    Book *book = Viewer->Books().first();
    auto *tv = qobject_cast<QTreeWidget *>(book->TreeView);
    ASSERT_TRUE(tv);
    auto *contents = qobject_cast<TAppPanel *>(qobject_cast<TabItem *>(book->HostTab)->tagObject());
    ASSERT_TRUE(contents);
    ASSERT_EQ(controlOf(contents), Viewer->TabControlLeft());
    QTest::mouseClick(contents->btKeep, Qt::LeftButton);
    ASSERT_TRUE(contents->KeepPressed);

    TAppPanel *reading = readAndKeepGenesis1(tv);
    ASSERT_TRUE(reading);
    TabControl *readingControl = controlOf(reading);
    ASSERT_EQ(readingControl, Viewer->TabControlRight()); // side by side at this width

    quit();
    // Resized narrower and back while the kept book loads: each resize runs the layout step.
    start({}, [] {
        int coming = 0; // the tab reserved for the kept book, its panel not made yet
        for (int i = 0; i < Viewer->TabControlLeft()->count(); ++i)
            coming += Viewer->TabControlLeft()->item(i)->tagObject() ? 0 : 1;
        EXPECT_GE(coming, 2); // with the Open/Utils tab
        Viewer->resize(1250, 800);
        QApplication::processEvents();
        Viewer->resize(1300, 820);
        QApplication::processEvents();
    });
    ASSERT_TRUE(qvtest::waitFor([] { return Viewer->Books().size() == 1 && loadsDone(); }));
    qvtest::settle();
    Viewer->resize(1320, 830); // and once more after
    qvtest::settle();

    Book *back = Viewer->Books().first();
    auto *host = qobject_cast<TabItem *>(back->HostTab);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->tabControl(), Viewer->TabControlLeft());
    auto *tree = qobject_cast<TAppPanel *>(host->tagObject());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->PanelKind, ptTreeView);
    EXPECT_TRUE(tree->KeepPressed);
    ASSERT_EQ(richPanels().size(), 1);
    EXPECT_EQ(controlOf(richPanels().first()), Viewer->TabControlRight());
    // No empty tab is left behind in either control.
    for (TabControl *tc : {Viewer->TabControlLeft(), Viewer->TabControlRight()})
        for (int i = 0; i < tc->count(); ++i)
            EXPECT_TRUE(tc->item(i) == Viewer->UtilityTab() || tc->item(i) == Viewer->Layout().PlayTab ||
                        tc->item(i)->tagObject())
                << i;

    const QString shots = qEnvironmentVariable("QV_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        Viewer->raise();
        qvtest::settle();
        EXPECT_TRUE(Viewer->grab().save(shots + QStringLiteral("/h5-restart-kept.png")));
    }
}

// "Start on HELP tab" (on by default): a start with two books on the command
// line ends with the help book's tab in front, also when those books' loads
// end after the help book's.
TEST_F(KeptTabsRestartTest, HelpComesForwardOverTheBooksOfTheCommandLine)
{
    writeBook(QStringLiteral("KJV.quorvel"),
              keptBibleSource().replace(QStringLiteral("Kept Bible"), QStringLiteral("King James")));
    writeBook(QStringLiteral("WEB.quorvel"),
              keptBibleSource().replace(QStringLiteral("Kept Bible"), QStringLiteral("World English")));
    writeBook(HelpBookName, QStringLiteral("@name Help (English)\n@abbrev HLP\n@tiers Parts; Topics\n"
                                           "= Searching | abbr=S\n== Simple Search | abbr=1\n"
                                           "[1] <p>Type the words you look for.\n"));
    // The help book opened with F1 and kept, so it comes back before the command line's books.
    start();
    Viewer->activateWindow();
    QTest::keyClick(Viewer, Qt::Key_F1);
    ASSERT_TRUE(qvtest::waitFor([] { return Viewer->Books().size() == 1 && loadsDone(); }));
    auto *helpPanel = qobject_cast<TAppPanel *>(qobject_cast<TabItem *>(Viewer->Books().first()->HostTab)->tagObject());
    ASSERT_TRUE(helpPanel);
    QTest::mouseClick(helpPanel->btKeep, Qt::LeftButton);
    ASSERT_TRUE(helpPanel->KeepPressed);
    quit();

    // The command line's books wait until the help book is open, so they end last.
    held = QStringList{QStringLiteral("KJV.quorvel"), QStringLiteral("WEB.quorvel")};
    start({HomePath + QStringLiteral("/KJV.quorvel"), HomePath + QStringLiteral("/WEB.quorvel")});
    ASSERT_TRUE(Configuration && Configuration->StartHelp);
    auto helpBook = [] {
        for (Book *b : Viewer->Books())
            if (b->SourceFile.endsWith(HelpBookName))
                return b;
        return static_cast<Book *>(nullptr);
    };
    ASSERT_TRUE(qvtest::waitFor([&] { return helpBook() != nullptr; }));
    EXPECT_EQ(Viewer->Books().size(), 1); // the others still held
    loadGate->release(2);
    ASSERT_TRUE(qvtest::waitFor([] { return Viewer->Books().size() == 3 && loadsDone(); }));
    auto *helpTab = qobject_cast<TabItem *>(helpBook()->HostTab);
    ASSERT_TRUE(helpTab);
    // The timer's help step (every half second) runs once all loads are back.
    EXPECT_TRUE(qvtest::waitFor([&] { return Viewer->TabControlLeft()->currentItem() == helpTab; }));
    for (Book *b : Viewer->Books())
        EXPECT_EQ(qobject_cast<TabItem *>(b->HostTab)->tabControl(), Viewer->TabControlLeft());
}

// How the program ends while it still reads a kept document.
struct EndingCase {
    const char *name;
    bool closeFirst; // the user closes the main window; else the program is told to quit
};

void PrintTo(const EndingCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeptReadEndTest : public KeptTabsRestartTest, public ::testing::WithParamInterface<EndingCase>
{};

// The program ends while it reads a large kept document: the read stops
// where it stands (it asks nothing more), every worker has ended when the
// program does, and both kept tabs come back at the next start.
TEST_P(KeptReadEndTest, TheProgramEndsAtOnceAndTheTabsStayKept)
{
    start();
    RichDocument large; // over three pieces of the file
    for (int i = 0; i < 2000; ++i)
        large.addText(QStringLiteral("%1 ").arg(i) + QString(1000, QLatin1Char('a' + i % 26)), 0, i % 10 == 0 ? 0 : -1);
    QDir().mkpath(KeptTabs::SavedTabsPath());
    const QString first = KeptTabs::SavedTabsPath() + QStringLiteral("/20260101120000001.rvf");
    ASSERT_TRUE(saveRichDocumentFile(first, large));
    ASSERT_GT(QFileInfo(first).size(), 3 * kRichDocumentReadPiece);
    RichDocument small;
    small.addText(QStringLiteral("A small kept tab"), 0, 0);
    const QString second = KeptTabs::SavedTabsPath() + QStringLiteral("/20260101120000002.rvf");
    ASSERT_TRUE(saveRichDocumentFile(second, small));
    int key = 1;
    for (const auto &[name, file] : {std::pair{"Large", first}, std::pair{"Small", second}}) {
        IniString record(QStringLiteral("ini"));
        record.attr.insert(QStringLiteral("Name"), QString::fromLatin1(name));
        record.attr.insert(QStringLiteral("ShortName"), QString::fromLatin1(name));
        record.attr.insert(QStringLiteral("File"), file);
        UserIni->WriteString(QStringLiteral("OpenPanels"), QString::number(key++), record.ToString());
    }
    UserIni->UpdateFile();
    const QString iniFile = UserIni->FileName();
    const QMap<QString, QString> stored = storedEntries(iniFile);
    quit();

    // Held between two pieces of the large document's file.
    auto gate = std::make_shared<qvtest::KeptReadGate>(qv::RichDocumentProgress{2 * kRichDocumentReadPiece, 0});
    {
        const auto unhook = qvtest::holdKeptRead(gate);
        start({}, nullptr, false);
        ASSERT_TRUE(qvtest::waitFor([&] { return gate->reached.load(); }));
        if (GetParam().closeFirst) {
            Viewer->close();
            QApplication::processEvents();
        }
        // Ended as main ends it: the gate opens on the quit alone.
        qvtest::endStartedProgram();
        EXPECT_TRUE(gate->opened);
        EXPECT_EQ(gate->askedAfter.load(), 0); // not one more piece or item
    }
    EXPECT_EQ(storedEntries(iniFile), stored);
    EXPECT_TRUE(QFileInfo::exists(first));

    start();
    const QList<KeptView> back = views();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.at(0).tab, QStringLiteral("Large"));
    EXPECT_TRUE(back.at(0).text.startsWith(QLatin1String("0 aaaa"))) << back.at(0).text.left(40).toStdString();
    EXPECT_EQ(back.at(1).text, QStringLiteral("A small kept tab"));
    for (TAppPanel *p : richPanels())
        EXPECT_TRUE(p->KeepPressed);
}

INSTANTIATE_TEST_SUITE_P(Ending, KeptReadEndTest,
                         ::testing::Values(EndingCase{"TheUserClosesTheWindow", true},
                                           EndingCase{"TheProgramIsToldToQuit", false}),
                         [](const ::testing::TestParamInfo<EndingCase> &c) { return std::string(c.param.name); });

} // namespace
