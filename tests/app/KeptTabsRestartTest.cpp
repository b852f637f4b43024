// Kept tabs across a restart of the whole program: a reading tab, a search
// report and a reference tab kept through their buttons come back after the program
// quits and starts again in the same folders, as the same kinds, in order,
// with the same text.
#include "app/ProgramStages.h"

#include "book/writer/BookWriter.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/BaseSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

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

    // Starts the program's stages, then runs what the first paint starts.
    void start()
    {
        ResetProgramFoldersForTests(); // the settings files are read afresh, as at a real start
        RunStartup(ProgramStages({}, {}), [] { return 0; });
        ASSERT_NE(Viewer, nullptr);
        ViewerTestAccess::shutdown(*Viewer).shutdownPumpMs = 0;
        ViewerTestAccess::shutdown(*Viewer).shutdownSleepMs = 0;
        Viewer->resize(1300, 820);
        Viewer->FormPaint();
        qvtest::settle();
    }
    void quit()
    {
        if (!Viewer)
            return;
        Viewer->close();
        QApplication::processEvents();
        DestroyProgramWindows();
        ResetConfigurationForTests();
        TBase::SetMainWindow(nullptr);
        SearchTabCounter = 1;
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
    ASSERT_TRUE(chapter);
    doubleClick(tv, chapter);
    ASSERT_EQ(richPanels().size(), 1);
    TAppPanel *reading = richPanels().first();
    QTest::mouseClick(reading->btKeep, Qt::LeftButton);
    ASSERT_TRUE(reading->KeepPressed);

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

} // namespace
