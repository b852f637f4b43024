// The customization window on the real main window: the settings files read
// at start-up, Save and restart, Cancel, a failing write, and the layout the
// settings give the main window.
#include "tests/customization/ProgramFixture.h"

#include "book/file/Book.h"
#include "book/file/BookLoader.h"
#include "customization/hymn/PlayTimeScan.h"
#include "customization/hymn/QuorvPlay.h"
#include "foundation/TextRules.h"
#include "foundation/ui/TBaseGeometry.h"
#include "platform/core/RichDocument.h"
#include "platform/media/FakeMediaPlayer.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "viewer/contents/ContentsTree.h"
#include "viewer/layout/MainWindowLayout.h"
#include "viewer/media/MediaPlay.h"
#include "viewer/open/OpenTab.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QSpontaneKeyEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>

using namespace qv;
using qvtest::Program;

namespace {

// Builds the "Show" record that NewPanel takes. Only the Tags value varies between callers: "0"
// for the tree panels and "1" or "2" for the reading panels. The Book attribute is always "KJV".
std::shared_ptr<IniString> showRecord(const QString &tags)
{
    auto r = std::make_shared<IniString>(QStringLiteral("Show"));
    r->attr.insert(QStringLiteral("Tags"), tags);
    r->attr.insert(QStringLiteral("Book"), QStringLiteral("KJV"));
    return r;
}

// Makes a record named name, "Options" by default and "HYX" where a caller asks for it, from UTF-8
// key and value pairs. A later pair with the same key replaces the earlier one, because attr is a
// map. An empty list gives a record with no attributes, which a caller can fill afterwards.
std::unique_ptr<IniString> optionsRecord(std::initializer_list<std::pair<const char *, const char *>> attrs,
                                         const char *name = "Options")
{
    auto r = std::make_unique<IniString>(QString::fromUtf8(name));
    for (const auto &[k, v] : attrs)
        r->attr.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return r;
}

// Each test drives the real main window and its customization window through Program. TearDown
// quits the program, so a test that ends early on an ASSERT still shuts the window down.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void TearDown() override { program.quit(); }

    // Opens a rich-view panel captioned with name plus " label" and fills it with one line of
    // text. In side-by-side mode such a panel lands in the right tab control.
    TAppPanel *reading(const QString &name, const QString &tags)
    {
        QPointer<TabItem> first;
        TAppPanel *p = program.viewer->NewPanel(showRecord(tags), name + QStringLiteral(" label"), name, ptRichView,
                                                first, nullptr, true);
        RichDocument doc;
        doc.addTextNewLine(QStringLiteral("In the beginning was the Word."), 0);
        p->GetRichView()->setRichDocument(doc);
        return p;
    }
    // Gives the tab that holds the panel, or null when the panel's parent is not a TabItem.
    static TabItem *tabOf(const TAppPanel *p) { return qobject_cast<TabItem *>(p->parentWidget()); }
    // Small books in the Open tab's list, one a name.
    void writeBooks(const QStringList &names = {QStringLiteral("First"), QStringLiteral("Second")})
    {
        // Each book is compiled from a four-line source with the name substituted. For "First"
        // this gives "@name First Book" and "@abbrev First". An ASSERT here returns from this
        // helper only, so the caller carries on after a failed write.
        for (const QString &name : names) {
            const QString source = QStringLiteral("@name %1 Book\n@abbrev %1\n= Part | abbr=P\n[1] Words\n").arg(name);
            ASSERT_TRUE(qvtest::writeFile(IO::Combine(HomePath, name + QStringLiteral(".quorvel")),
                                          WriteBookBytes(qvtest::compileSource(source))));
        }
        // Runs after every file is written and before the Open tab refreshes its list, so the
        // refresh can see the new books.
        IO::InitMaps();
        ASSERT_TRUE(OpenTab::of(program.viewer));
        OpenTab::of(program.viewer)->UpdateBooks();
    }
    // Ticks only the named book's box and clicks Open; the panel of its contents tab.
    TAppPanel *openBook(const QString &name)
    {
        TViewer *v = program.viewer;
        // Clicks each box whose checked state differs from whether its text contains name.
        // Afterwards only the boxes naming the book are ticked. The click lands 8 pixels in, at
        // mid-height.
        for (QCheckBox *cb : OpenTab::of(v)->bookBoxes())
            if (cb->isChecked() != cb->text().contains(name))
                QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
        QTest::mouseClick(v->btOpen(), Qt::LeftButton);
        Book *book = nullptr;
        // Polls until a loaded book whose source file's base name is name exists and no book is
        // still opening. If several match, the last one in the list wins.
        const bool loaded = qvtest::waitFor([&] {
            for (Book *b : v->Books())
                if (b->LoadResult && QFileInfo(b->SourceFile).baseName() == name)
                    book = b;
            return book && ViewerTestAccess::loading(*v).OpeningBooks == 0;
        });
        // On a timeout, or when the book has no TabItem host, the result is null; callers assert
        // on it.
        auto *tab = loaded ? qobject_cast<TabItem *>(book->HostTab) : nullptr;
        return tab ? qobject_cast<TAppPanel *>(tab->tagObject()) : nullptr;
    }
    // Opens the window with the utility tab's button, clicks Save, then lets queued events run, so
    // layout work that Save posts is done before the caller checks anything.
    void save()
    {
        Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
        ASSERT_TRUE(program.custom->isVisible());
        Program::click(program.custom->btSave);
        QApplication::processEvents();
    }
    // Checking the chosen text first makes a mistyped choice fail here instead of saving the
    // previous value unnoticed.
    void saveWith(QComboBox *box, const QString &text)
    {
        Program::chooseByKeys(box, text);
        ASSERT_EQ(box->currentText(), text);
        save();
    }

    // Members are built in this order and destroyed in reverse. Program is handed fakes, so fakes
    // must exist before it and outlive it; the folders go last.
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    Program program{fakes};
};

} // namespace

// With no settings files, the window and the Configuration model show the built-in defaults, and
// the main window is laid out side by side.
TEST_F(SettingsWindowTest, FirstRunShowsTheDefaults)
{
    program.start();
    const TCustomization &c = *program.custom;
    EXPECT_EQ(c.windowTitle(), QStringLiteral("Customization"));
    EXPECT_EQ(c.lbTitle->text(), QStringLiteral("Quorvellanthine  ") + TBase::GetVersion());
    EXPECT_EQ(c.cbManageDisplay->currentText(), QStringLiteral("TWO Panels, side by side"));
    EXPECT_EQ(c.cbManagePanel->currentText(), QStringLiteral("Tabs (Default)"));
    EXPECT_EQ(c.cbMode->currentText(), QStringLiteral(" DEFAULT"));
    EXPECT_EQ(c.cbManageFontSize->currentText(), QStringLiteral("12"));
    EXPECT_EQ(c.cbTVChars->currentText(), QStringLiteral("100"));
    EXPECT_EQ(c.cbCopyOpts->currentText(), QStringLiteral("6-Unicode|RTF (RECOMMENDED)"));
    EXPECT_EQ(c.cbVideoOpt->currentText(), QStringLiteral("Ask (start on current)"));
    EXPECT_TRUE(c.cbStartHelp->isChecked());
    EXPECT_TRUE(c.cbAskVideos->isChecked());
    EXPECT_FALSE(c.cbRememberDisplay->isChecked());
    // The debug box exists but is not shown on a first run.
    EXPECT_FALSE(c.cbDebug->isVisibleTo(program.custom));
    EXPECT_FALSE(c.cbManageFont->currentText().isEmpty());
    EXPECT_EQ(c.WorkingOn->text(), QStringLiteral("Never"));
    EXPECT_EQ(c.lbLinks_License->text(), QStringLiteral("Never"));
    // A volume of 90 is the default; the fallback cases below return to it.
    EXPECT_EQ(ViewerTestAccess::play(*program.viewer).tbVolume->value(), 90);
    EXPECT_FALSE(c.lbImages->isVisibleTo(program.custom)); // no image folder: the row is hidden
    EXPECT_FALSE(c.edImages->isVisibleTo(program.custom));
    EXPECT_TRUE(c.btVideoDL->isVisibleTo(program.custom));
    // With no hymn resources stored, the list of paths stays empty.
    EXPECT_TRUE(program.viewer->Paths()->toPlainText().isEmpty());

    ASSERT_NE(Configuration, nullptr);
    EXPECT_EQ(Configuration->DisplayOption, daSideBySide);
    EXPECT_EQ(Configuration->Font.size, 12);
    EXPECT_EQ(Configuration->Font.family, c.cbManageFont->currentText());
    EXPECT_EQ(Configuration->CopyOptions, 6);
    EXPECT_TRUE(Configuration->ControlTop);
    EXPECT_TRUE(ViewerTestAccess::startup(*program.viewer).initialloadcfg);
    // Side by side: the right panel is shown, the bottom one is not.
    EXPECT_FALSE(ViewerTestAccess::frame(*program.viewer).PanelRight->isHidden());
    EXPECT_TRUE(ViewerTestAccess::frame(*program.viewer).PanelBottom->isHidden());
    // Nothing is written before Save.
    EXPECT_EQ(Program::storedRecord(false, QStringLiteral("Options")), nullptr);
}

// Every option is changed and saved. The test then checks the exact records written, the model
// after Save, and the same controls and model after a restart.
TEST_F(SettingsWindowTest, SaveThenRestartRestoresEveryOption)
{
    // The styles must be packed before the start, or the Mode box would not offer "Quorvel Light".
    Program::packStyles();
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    ASSERT_TRUE(c->isVisible());
    Program::chooseByKeys(c->cbManageDisplay, QStringLiteral("TWO Panels, over/under"));
    Program::chooseByKeys(c->cbManagePanel, QStringLiteral("Tabs (Top)"));
    Program::chooseByKeys(c->cbMode, QStringLiteral("Quorvel Light"));
    Program::chooseByKeys(c->cbManageFontSize, QStringLiteral("16"));
    Program::chooseByKeys(c->cbTVChars, QStringLiteral("60"));
    QTest::keyClicks(c->edAddtlPaths, QStringLiteral("/books/extra"));
    Program::chooseByKeys(c->cbCopyOpts, QStringLiteral("14-Unicode|RTF|RVF"));
    // clickCheck toggles each box from its default. StartHelp and AskVideos go from on to off, and
    // the other boxes go from off to on, which is what the stored "true"/"false" values below
    // expect.
    for (QCheckBox *box : {c->cbStartHelp, c->cbEnlargeLinks, c->cbHideFootnotes, c->cbExtBrowser, c->cbAskVideos,
                           c->cbUseEDGE, c->cbRememberDisplay, c->cbHymns})
        Program::clickCheck(box);
    Program::chooseByKeys(c->cbSearchCount, QStringLiteral("25"));
    Program::chooseByKeys(c->cbRefCount, QStringLiteral("100"));
    Program::chooseByKeys(c->cbVideoPlay, QStringLiteral("Full Window"));
    Program::chooseByKeys(c->cbRefrain, QStringLiteral("Show All Refrain Occurences"));
    Program::chooseByKeys(c->cbVideoOpt, QStringLiteral("Move to primary, start"));
    Program::chooseByKeys(c->cbLicense, QStringLiteral("need more than One License"));
    QTest::keyClicks(c->edAudio, QStringLiteral("/m/audio"));
    QTest::keyClicks(c->edDigitalLicense, QStringLiteral("Used by permission"));
    const QString family = c->cbManageFont->currentText();
    Program::click(c->btSave);
    EXPECT_FALSE(c->isVisible());

    // The per-user record: exact key names, "true"/"false".
    const auto options = Program::storedRecord(false, QStringLiteral("Options"));
    ASSERT_TRUE(options);
    // The whole map is compared, so any key added to or dropped from the per-user record fails the
    // test. RememberDisplay is stored as "FormPos", the refrain choice as its short form "Show",
    // and the copy choice as its number "14".
    const QMap<QString, QString> want{
        {"Display", "TWO Panels, over/under"},
        {"Panel", "Tabs (Top)"},
        {"Mode", "Quorvel Light"},
        {"Font", family},
        {"Size", "16"},
        {"TVChars", "60"},
        {"AddtlPaths", "/books/extra"},
        {"Play", "Full Window"},
        {"VideoOpt", "Move to primary, start"},
        {"FormPos", "true"},
        {"EnlargeLinks", "true"},
        {"AskVideos", "false"},
        {"CopyOpts", "14"},
        {"HideFootnotes", "true"},
        {"StartHELP", "false"},
        {"ExtBrowser", "true"},
        {"UseEdge", "true"},
        {"Debug", "false"},
        {"HistSearch", "25"},
        {"HistRef", "100"},
        {"Refrain", "Show"},
    };
    EXPECT_EQ(options->attr, want);
    // true selects the shared file. The hymn settings (audio, license text, hymn box, license
    // choice) go there, not to the per-user file.
    const auto hyx = Program::storedRecord(true, QStringLiteral("HYX"));
    ASSERT_TRUE(hyx);
    EXPECT_EQ(hyx->attr, (QMap<QString, QString>{{"Audio", "/m/audio"},
                                                 {"License", "Used by permission"},
                                                 {"Hymns", "true"},
                                                 {"HlLicense", "need more than One License"}}));
    // Applied at once.
    EXPECT_EQ(Configuration->DisplayOption, daOverUnder);
    EXPECT_FALSE(ViewerTestAccess::frame(*program.viewer).PanelBottom->isHidden());
    // The audio folder and the license text appear in the paths list at once, one line each with
    // an HYX prefix.
    EXPECT_EQ(program.viewer->Paths()->toPlainText(),
              QStringLiteral("HYXAudio:/m/audio\nHYXDTLicense:Used by permission"));

    // Snapshots every box, check box and line edit by object name. The list is compared whole, so
    // both the values and their order must match after the restart.
    auto shown = [](const TCustomization *w) {
        QStringList s;
        for (QComboBox *b : w->findChildren<QComboBox *>())
            s << b->objectName() + QLatin1Char('=') + b->currentText();
        for (QCheckBox *b : w->findChildren<QCheckBox *>())
            s << b->objectName() + QLatin1Char('=') + (b->isChecked() ? "on" : "off");
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            s << e->objectName() + QLatin1Char('=') + e->text();
        return s;
    };
    const QStringList before = shown(c);
    program.restart();
    EXPECT_EQ(shown(program.custom), before);
    const TConfiguration &m = *Configuration;
    EXPECT_EQ(m.DisplayOption, daOverUnder);
    EXPECT_EQ(m.PanelManagement, pmTop);
    EXPECT_EQ(m.DisplayMode, QStringLiteral("Quorvel Light"));
    EXPECT_EQ(m.Font.family, family);
    EXPECT_EQ(m.Font.size, 16);
    EXPECT_EQ(m.TVChars, 60);
    EXPECT_EQ(m.AddtlPaths, QStringLiteral("/books/extra"));
    EXPECT_EQ(m.PlayDisplay, pdFullWin);
    // The video option "Move to primary, start" is read back as avoRemMove, while the AskVideos
    // check box stays unchecked.
    EXPECT_EQ(m.AskVideos, avoRemMove);
    EXPECT_TRUE(m.RememberDisplay);
    EXPECT_TRUE(m.EnlargeLinks);
    EXPECT_EQ(m.CopyOptions, 14);
    EXPECT_TRUE(m.HideFootnotes);
    EXPECT_FALSE(m.StartHelp);
    EXPECT_TRUE(m.ExtBrowserOverride);
    EXPECT_TRUE(m.UseEdge);
    EXPECT_EQ(m.HistorySearch, 25);
    EXPECT_EQ(m.HistoryReference, 100);
    EXPECT_EQ(m.HYXRefrain, hyxrShow);
    EXPECT_TRUE(m.HYXHymnVideo);
    EXPECT_EQ(m.HYXHlLicense, QStringLiteral("need more than One License"));
    EXPECT_EQ(program.viewer->Styles().StyleName, QStringLiteral("Quorvel Light"));
    EXPECT_FALSE(program.custom->cbAskVideos->isChecked());
}

TEST_F(SettingsWindowTest, StoredFallbacksReachTheControlsAndTheModel)
{
    // Each case pairs the raw stored strings with the control text and model value a start must
    // show. Volume "150" and "x" fall back to 90 while "40" is kept. Copy "40" falls back to
    // option 6 while "0" gives "0-none".
    const struct {
        const char *volume, *display, *copy, *refrain;
        int wantVolume;
        const char *wantDisplay, *wantCopy, *wantRefrain;
        int wantCopyOptions;
    } cases[] = {
        {"150", "TWO Panels (left/right)", "14", "true", 90, "TWO Panels, side by side", "14-Unicode|RTF|RVF",
         "Show All Refrain Occurences", 14},
        {"x", "one panel", "40", "Hint", 90, "ONE Panel", "6-Unicode|RTF (RECOMMENDED)",
         "Show First, Indicate Additional", 6},
        {"40", "TWO Panels, best fit", "0", "First", 40, "TWO Panels, best fit", "0-none", "Show ONLY First Occurence",
         0},
    };
    // Each pass stores its record before start and quits at the end, so every case begins from the
    // stored record alone. The << adds the raw stored value to a failure message.
    for (const auto &k : cases) {
        Program::store(
            false, *optionsRecord(
                       {{"Volume", k.volume}, {"Display", k.display}, {"CopyOpts", k.copy}, {"Refrain", k.refrain}}));
        program.start();
        const TCustomization &c = *program.custom;
        EXPECT_EQ(ViewerTestAccess::play(*program.viewer).tbVolume->value(), k.wantVolume) << k.volume;
        EXPECT_EQ(c.cbManageDisplay->currentText(), QString::fromUtf8(k.wantDisplay)) << k.display;
        EXPECT_EQ(c.cbCopyOpts->currentText(), QString::fromUtf8(k.wantCopy)) << k.copy;
        EXPECT_EQ(Configuration->CopyOptions, k.wantCopyOptions) << k.copy;
        EXPECT_EQ(c.cbRefrain->currentText(), QString::fromUtf8(k.wantRefrain)) << k.refrain;
        program.quit();
    }
}

// The stored volume survives a Save that changes something else, and AskVideos is written as its
// default "true".
TEST_F(SettingsWindowTest, SavingKeepsTheStoredVolume)
{
    Program::store(false, *optionsRecord({{"Volume", "55"}, {"Size", "14"}}));
    program.start();
    EXPECT_EQ(ViewerTestAccess::play(*program.viewer).tbVolume->value(), 55);
    saveWith(program.custom->cbManageFontSize, QStringLiteral("20"));
    const auto options = Program::storedRecord(false, QStringLiteral("Options"));
    ASSERT_TRUE(options);
    EXPECT_EQ(options->attr.value(QStringLiteral("Volume")), QStringLiteral("55"));
    EXPECT_EQ(options->attr.value(QStringLiteral("Size")), QStringLiteral("20"));
    EXPECT_EQ(options->attr.value(QStringLiteral("AskVideos")), QStringLiteral("true"));
    program.restart();
    EXPECT_EQ(ViewerTestAccess::play(*program.viewer).tbVolume->value(), 55);
}

// The play window made before the customization window's start-up, as the
// program's stages make it: its volume bar shows the stored volume from the
// start, as the main window's does; Save leaves both where the user put them.
TEST_F(SettingsWindowTest, ThePlayWindowsVolumeBarShowsTheStoredVolume)
{
    // Keeps the fake media players for the whole test, under the play window made below.
    FakeMediaPlayers players;
    std::unique_ptr<TScriptPlay> play;
    // Runs inside start, before the customization window's start-up. The play window exists and is
    // paired with the main window by the time the stored volume is applied.
    program.beforeStartUp = [&] {
        new MediaPlay(program.viewer);
        play.reset(TBase::Make<TScriptPlay>(*program.port));
        play->pairWithMain();
    };
    Program::store(false, *optionsRecord({{"Volume", "55"}}));
    program.start();
    ASSERT_TRUE(play);
    auto *playBar = play->findChild<QSlider *>(QStringLiteral("tbVolume"));
    ASSERT_NE(playBar, nullptr);
    QSlider *mainBar = ViewerTestAccess::play(*program.viewer).tbVolume;
    EXPECT_EQ(mainBar->value(), 55);
    EXPECT_EQ(playBar->value(), 55);

    // The user turns the play window's volume up a page; the main bar follows.
    play->show();
    QApplication::processEvents();
    playBar->setFocus();
    QTest::keyClick(playBar, Qt::Key_PageUp);
    // PageUp raises the bar by one page step, so turned is 55 plus the page step. The main bar
    // must show the same value through the pairing.
    ASSERT_EQ(playBar->value(), 55 + playBar->pageStep());
    const int turned = playBar->value();
    EXPECT_EQ(mainBar->value(), turned);
    play->hide();

    // A Save that changes only the font size moves neither bar back to the stored 55.
    saveWith(program.custom->cbManageFontSize, QStringLiteral("14"));
    EXPECT_EQ(mainBar->value(), turned);
    EXPECT_EQ(playBar->value(), turned);
    play.reset(); // before the main window goes
}

// Cancel applies and writes nothing, but it leaves the edits in the controls. Escape behaves like
// Cancel and Enter like Save.
TEST_F(SettingsWindowTest, CancelLeavesTheModelAndTheFilesAlone)
{
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    Program::chooseByKeys(c->cbManageFontSize, QStringLiteral("24"));
    Program::clickCheck(c->cbEnlargeLinks);
    Program::click(c->btCancel);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(Configuration->Font.size, 12);
    EXPECT_FALSE(Configuration->EnlargeLinks);
    EXPECT_EQ(Program::storedRecord(false, QStringLiteral("Options")), nullptr);
    // The edits stay in the controls; whoever stores the options next stores them.
    EXPECT_EQ(c->cbManageFontSize->currentText(), QStringLiteral("24"));
    // Storing the options straight from the controls picks up the cancelled edits: size 24 and
    // EnlargeLinks both reach the model and the file.
    c->RecordOptions();
    EXPECT_EQ(Configuration->Font.size, 24);
    EXPECT_EQ(Program::storedRecord(false, QStringLiteral("Options"))->attr.value(QStringLiteral("EnlargeLinks")),
              QStringLiteral("true"));

    // Escape cancels, Enter saves.
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    Program::chooseByKeys(c->cbManageFontSize, QStringLiteral("10"));
    // Escape closes the window with 10 in the box, and the model stays at 24.
    QTest::keyClick(c->cbManageFontSize, Qt::Key_Escape);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(Configuration->Font.size, 24);
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    // The 10 left in the box by the Escape above is what Enter saves, which is why the size
    // becomes 10 and not 24.
    QTest::keyClick(c->edAddtlPaths, Qt::Key_Return);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(Configuration->Font.size, 10);
}

TEST_F(SettingsWindowTest, AFailedWriteIsReportedAndNothingDisagrees)
{
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    Program::chooseByKeys(c->cbManageFontSize, QStringLiteral("20"));
    // The per-user folder is gone and a file stands in its place: nothing can be written there.
    const QString userFolder = UserPath;
    ASSERT_TRUE(QDir(userFolder).removeRecursively());
    QFile blocker(userFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Program::click(c->btSave);
    EXPECT_TRUE(c->isVisible()); // the edits stay for another try
    ASSERT_TRUE(DisplayMemo->isVisible());
    EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().startsWith(QStringLiteral("The settings were not saved.\nError: ")))
        << DisplayMemo->Memo1->toPlainText().toStdString();
    // The settings object holds what the file holds (nothing), and the model is unchanged.
    EXPECT_TRUE(UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString()).isEmpty());
    EXPECT_EQ(Configuration->Font.size, 12);
    EXPECT_TRUE(HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("HYX"), QString()).isEmpty());

    // Once the folder is back, Save stores and applies.
    QFile::remove(userFolder);
    ASSERT_TRUE(QDir().mkpath(userFolder));
    DisplayMemo->hide();
    Program::click(c->btSave);
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(Configuration->Font.size, 20);
    EXPECT_EQ(Program::storedRecord(false, QStringLiteral("Options"))->attr.value(QStringLiteral("Size")),
              QStringLiteral("20"));
}

// A settings file the start could not read (here over the size cap) is never
// written: Save stores neither file, says which file could not be read and why,
// and the window stays open with the edits; both files keep every byte.
TEST_F(SettingsWindowTest, SaveNeverWritesASettingsFileThatCouldNotBeRead)
{
    // Both files must be distinct for the per-case expectations to tell them apart.
    const QString userFile = UserIni->FileName(), homeFile = HomeIni->FileName();
    ASSERT_NE(userFile, homeFile);
    // A readable section followed by padding up to exactly 17 MiB, which is over the 16777216-byte
    // cap the refusal message names.
    QByteArray big = "[Canary]\r\nKeep=yes\r\n";
    big += QByteArray(17 * 1024 * 1024 - big.size(), '#');
    const QByteArray small = "\xEF\xBB\xBF[Canary]\r\nKeep=small\r\n";
    // The refusal sentence expected for one unreadable file, naming that file.
    const auto refusal = [](const QString &file) {
        return QStringLiteral("Settings file ") + file +
               QStringLiteral(" is not written: it could not be read (it is larger than 16777216 bytes), and writing "
                              "it would lose what it holds.");
    };
    struct Case {
        const char *name;
        bool userBig, homeBig;
    } cases[] = {{"per-user file", true, false}, {"shared file", false, true}, {"both", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written before each start, so every case reads its own pair of files.
        const QByteArray userBytes = c.userBig ? big : small, homeBytes = c.homeBig ? big : small;
        ASSERT_TRUE(qvtest::writeFile(userFile, userBytes));
        ASSERT_TRUE(qvtest::writeFile(homeFile, homeBytes));
        program.start();
        TCustomization *cw = program.openWithCtrlU();
        ASSERT_TRUE(cw);
        Program::chooseByKeys(cw->cbManageFontSize, QStringLiteral("20"));
        Program::click(cw->btSave);

        EXPECT_TRUE(cw->isVisible());
        ASSERT_TRUE(DisplayMemo->isVisible());
        // The per-user refusal comes first and the shared one second, one per line. In the "both"
        // case the memo must hold the two lines in that order.
        QStringList why;
        if (c.userBig)
            why << refusal(userFile);
        if (c.homeBig)
            why << refusal(homeFile);
        EXPECT_EQ(DisplayMemo->Memo1->toPlainText(),
                  QStringLiteral("The settings were not saved.\nError: ") + why.join(QLatin1Char('\n')));
        EXPECT_EQ(Configuration->Font.size, 12);
        // Both files are compared byte for byte, so not even a rewrite with the same records is
        // allowed.
        EXPECT_EQ(qvtest::readFile(userFile), userBytes);
        EXPECT_EQ(qvtest::readFile(homeFile), homeBytes);

        // The program goes on and ends; its end writes neither file.
        Program::click(cw->btCancel);
        program.quit();
        EXPECT_EQ(qvtest::readFile(userFile), userBytes);
        EXPECT_EQ(qvtest::readFile(homeFile), homeBytes);
    }
}

namespace {

// Another program changes a path: a shell command given the path ($1) and its folder ($2).
void anotherProgram(const char *script, const QString &path)
{
    QProcess sh;
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QString::fromUtf8(script), QStringLiteral("sh"), path, QFileInfo(path).path()});
    ASSERT_TRUE(sh.waitForFinished(30000));
    ASSERT_EQ(sh.exitCode(), 0) << sh.readAll().toStdString();
}

} // namespace

// Save writes the per-user file and the shared one, or neither: when the
// shared one cannot be written (its folder made a file, or a folder, a pipe or
// a file over the cap put at its path after the start), the per-user file keeps
// every byte, the window says the settings were not saved and why, and a
// restart shows the old font size.
TEST_F(SettingsWindowTest, SaveWritesBothSettingsFilesOrNeither)
{
    const QString userFile = UserIni->FileName(), homeFile = HomeIni->FileName();
    ASSERT_NE(userFile, homeFile);
    // The per-user file must lie outside the shared folder, so moving that folder away leaves the
    // per-user file where it was.
    ASSERT_FALSE(userFile.startsWith(QFileInfo(homeFile).path() + u'/'));
    const QString notSaved = QStringLiteral("The settings were not saved.\nError: ");
    // %1 takes the reason the shared file could not be read in each case.
    const QString unread = QStringLiteral("Settings file ") + homeFile +
                           QStringLiteral(" is not written: it could not be read (%1), and writing it would lose "
                                          "what it holds.");
    struct Case {
        const char *name;
        const char *change; // after the start
        const char *undo;   // before the restart
        // An empty error accepts any message starting "Cannot write settings file" with the shared
        // path, because the system's wording for a missing folder varies.
        QString error;      // empty: any failure to write the shared file
    } cases[] = {
        {"shared folder made a file",
         R"(mv -T "$2" "$2.away" && touch "$2")",
         R"(rm -f "$2" && mv -T "$2.away" "$2")",
         {}},
        {"folder at the shared path", R"(rm -f "$1" && mkdir "$1")", R"(rmdir "$1")", unread.arg(u"Is a directory")},
        {"pipe at the shared path", R"(rm -f "$1" && mkfifo "$1")", R"(rm -f "$1")",
         unread.arg(u"it is not a regular file")},
        {"shared file over the cap", R"(head -c 17825792 /dev/zero | tr '\0' '#' > "$1.new" && mv -f -T "$1.new" "$1")",
         R"(rm -f "$1")", unread.arg(u"it is larger than 16777216 bytes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        program.start();
        TCustomization *cw = program.openWithCtrlU();
        ASSERT_TRUE(cw);
        Program::chooseByKeys(cw->cbManageFontSize, QStringLiteral("20"));
        // Read after the start and before the change, so it is exactly what a Save must leave
        // alone.
        const QByteArray userBefore = qvtest::readFile(userFile);
        anotherProgram(c.change, homeFile);

        Program::click(cw->btSave);
        EXPECT_TRUE(cw->isVisible()); // the edits stay for another try
        EXPECT_TRUE(DisplayMemo->isVisible());
        const QString said = DisplayMemo->Memo1->toPlainText();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(said.startsWith(notSaved + QStringLiteral("Cannot write settings file ") + homeFile))
                << said.toStdString();
        } else {
            EXPECT_EQ(said, notSaved + c.error);
        }
        EXPECT_EQ(qvtest::readFile(userFile), userBefore);
        EXPECT_EQ(Configuration->Font.size, 12);
        // A fresh reader of the per-user file must agree with the in-memory settings, so the
        // failed Save leaves memory and disk in agreement.
        EXPECT_EQ(UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString()),
                  TQXMemIniFile(userFile).ReadString(QStringLiteral("Options"), QStringLiteral("Options"), QString()));

        Program::click(cw->btCancel);
        DisplayMemo->hide();
        program.quit();
        // The change is undone only after quit, so the program's end also meets the blocked shared
        // path. The restart then reads the restored files and must still show 12.
        anotherProgram(c.undo, homeFile);
        program.start();
        EXPECT_EQ(Configuration->Font.size, 12);
        EXPECT_EQ(program.custom->cbManageFontSize->currentText(), QStringLiteral("12"));
        program.quit();
    }
}

// The next start reads no settings file over 16 MiB: a Save whose text would
// make either file larger stores neither, says which file and the limit, and a
// restart shows what was there before.
TEST_F(SettingsWindowTest, SaveStoresNoFileLargerThanAStartReads)
{
    const QString userFile = UserIni->FileName(), homeFile = HomeIni->FileName();
    // Two bytes a character once stored: past the cap in fewer characters for the field to hold.
    const QString huge = QStringLiteral("/m/") + QString(int(kIniFileCap / 2) + 16, QChar(0xE9));
    struct Case {
        const char *name;
        // A pointer to member picks the field. edAddtlPaths is stored in the per-user file and
        // edAudio in the shared file, which is the file the message must name.
        QLineEdit *TCustomization::*field;
        QString file;
    } cases[] = {
        {"per-user file", &TCustomization::edAddtlPaths, userFile},
        {"shared file", &TCustomization::edAudio, homeFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        program.start();
        TCustomization *cw = program.openWithCtrlU();
        ASSERT_TRUE(cw);
        Program::chooseByKeys(cw->cbManageFontSize, QStringLiteral("20"));
        QLineEdit *field = cw->*c.field;
        QGuiApplication::clipboard()->setText(huge);
        field->setFocus();
        // Ctrl+A and Ctrl+V replace the whole text with the clipboard. The size check then shows
        // that the field took the paste without cutting it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(field->text().size(), huge.size());
        const QByteArray userBefore = qvtest::readFile(userFile), homeBefore = qvtest::readFile(homeFile);

        Program::click(cw->btSave);
        EXPECT_TRUE(cw->isVisible());
        EXPECT_TRUE(DisplayMemo->isVisible());
        EXPECT_EQ(DisplayMemo->Memo1->toPlainText(),
                  QStringLiteral("The settings were not saved.\nError: Settings file ") + c.file +
                      QStringLiteral(" is not written: it would be larger than the 16777216 bytes a settings file "
                                     "may hold."));
        EXPECT_EQ(qvtest::readFile(userFile), userBefore);
        EXPECT_EQ(qvtest::readFile(homeFile), homeBefore);
        EXPECT_EQ(Configuration->Font.size, 12);

        Program::click(cw->btCancel);
        DisplayMemo->hide();
        program.restart();
        EXPECT_EQ(Configuration->Font.size, 12);
        // Nothing was stored, so after the restart the field is empty again.
        EXPECT_TRUE((program.custom->*c.field)->text().isEmpty());
        program.quit();
    }
}

// A value far past a line edit's usual 32,767 characters, pasted into a field
// Save stores, is stored whole and shows whole after a restart.
TEST_F(SettingsWindowTest, LongValuesAreSavedWhole)
{
    program.start();
    TCustomization *c = program.openWithCtrlU();
    ASSERT_TRUE(c);
    // Each value is 1 MiB of letters plus a three-character prefix, far past the 32,767 characters
    // a line edit accepts by default.
    const QString audio = QStringLiteral("/m/") + QString(1024 * 1024, u'a');
    const QString folders = QStringLiteral("/b/") + QString(1024 * 1024, u'q');
    for (const auto &[field, text] : {std::pair{c->edAudio, audio}, std::pair{c->edAddtlPaths, folders}}) {
        QGuiApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(field->text().size(), text.size());
    }
    Program::click(c->btSave);
    EXPECT_FALSE(c->isVisible()) << DisplayMemo->Memo1->toPlainText().left(200).toStdString();
    // The audio folder goes to the shared HYX record and the additional folders to the per-user
    // Options record, each compared whole.
    EXPECT_EQ(Program::storedRecord(true, QStringLiteral("HYX"))->attr.value(QStringLiteral("Audio")), audio);
    EXPECT_EQ(Program::storedRecord(false, QStringLiteral("Options"))->attr.value(QStringLiteral("AddtlPaths")),
              folders);

    program.restart();
    EXPECT_EQ(program.custom->edAudio->text(), audio);
    EXPECT_EQ(program.custom->edAddtlPaths->text(), folders);
}

// Every text field Save stores refuses a control character pasted into it,
// DEL and the line and paragraph separators included: the refusal names the
// field, the window stays open with the edit, and neither settings file
// changes by a byte. None of these fields holds more than one line: its
// folders are parted by commas, so a line break is no separator there either.
TEST_F(SettingsWindowTest, SaveRefusesAControlCharacterInAnyTextFieldByName)
{
    // Both files stored before, with an image folder so that its row shows.
    Program::store(false, *optionsRecord({{"AddtlPaths", "/books/a"}}));
    // Storing an image folder makes the image row visible, so edImages can take a paste. Without
    // it the row is hidden, as the first test shows.
    Program::store(true, *optionsRecord({{"Audio", "/m/audio"}, {"Images", "/m/tif"}}, "HYX"));
    program.start();
    TCustomization *c = program.custom;
    const QString userFile = UserIni->FileName(), homeFile = HomeIni->FileName();
    const QByteArray userBefore = qvtest::readFile(userFile), homeBefore = qvtest::readFile(homeFile);
    ASSERT_TRUE(userBefore.contains("AddtlPaths") && homeBefore.contains("Images"));
    // Ctrl+U is sent to the active main window; the customization window is then made active so
    // its fields take the keys.
    QApplication::setActiveWindow(program.viewer);
    QTest::keyClick(program.viewer, Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(c->isVisible());
    QApplication::setActiveWindow(c);

    // The names are the labels the refusal message must quote for each field.
    const struct {
        QLineEdit *field;
        const char *name;
    } fields[] = {
        {c->edAddtlPaths, "Addt'l .quorvel"},    {c->edAudio, "Audio path(s)"},           {c->edVideo, "Video path(s)"},
        {c->edDigitalText, "Digital Text path"}, {c->edDigitalLicense, "Stream License"}, {c->edImages, "Image path"},
    };
    // NUL, ESC and DEL in one paste; CR LF between two folders; a tab; U+2028 inside a path; and
    // U+2029 on its own.
    const QString pastes[] = {
        QStringLiteral("/tmp/a") + QChar(0) +
            QStringLiteral("b\x1b"
                           "c\x7f"
                           "d"),
        QStringLiteral(",/tmp/b\r\n/tmp/c"),
        QStringLiteral("/tmp/a\tb"),
        QStringLiteral("/tmp/a") + QChar(0x2028) + QStringLiteral("b"),
        QString(QChar(0x2029)),
    };
    for (const auto &f : fields) {
        for (const QString &pasted : pastes) {
            // The pasted text is traced in hex, since its control characters would not print
            // readably.
            SCOPED_TRACE(std::string(f.name) + " " + pasted.toUtf8().toHex().toStdString());
            const QString was = f.field->text();
            QGuiApplication::clipboard()->setText(pasted);
            f.field->setFocus();
            // End first, so the paste is appended to the field's current text, as the next check
            // requires.
            QTest::keyClick(f.field, Qt::Key_End);
            QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(f.field->text(), was + pasted);
            // The memo is hidden before each Save, so the visibility check sees this Save's report
            // and not an earlier one.
            DisplayMemo->hide();
            Program::click(c->btSave);
            EXPECT_TRUE(c->isVisible());
            ASSERT_TRUE(DisplayMemo->isVisible());
            EXPECT_EQ(DisplayMemo->Memo1->toPlainText(), QStringLiteral("The settings were not saved.\nError: the ") +
                                                             QString::fromUtf8(f.name) +
                                                             QStringLiteral(" field holds a control character"));
            EXPECT_EQ(qvtest::readFile(userFile), userBefore);
            EXPECT_EQ(qvtest::readFile(homeFile), homeBefore);
            // Undone as a user would: the field's text selected and typed again.
            f.field->setFocus();
            QTest::keyClick(f.field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(f.field, Qt::Key_Delete);
            // Typing the old text back works because every stored value here is plain printable
            // text.
            QTest::keyClicks(f.field, was);
            ASSERT_EQ(f.field->text(), was);
        }
    }
    // With every field as it was, Save stores and closes the window.
    DisplayMemo->hide();
    Program::click(c->btSave);
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(DisplayMemo->isVisible());
    EXPECT_EQ(Program::storedRecord(true, QStringLiteral("HYX"))->attr.value(QStringLiteral("Images")),
              QStringLiteral("/m/tif"));
}

// Folders an earlier version stored with control characters come back in the
// field; emptying the field and saving clears them, and the next save, whoever
// makes it, does not bring them back.
TEST_F(SettingsWindowTest, AnEmptiedAdditionalFolderFieldClearsTheFolders)
{
    // The same control characters that Save refuses, stored directly in the per-user file. A start
    // still reads them into the field and the model unchanged.
    const QString stored = QStringLiteral("/tmp/a") + QChar(0) +
                           QStringLiteral("b\x1b"
                                          "c\x7f"
                                          "d");
    auto record = optionsRecord({});
    record->attr.insert(QStringLiteral("AddtlPaths"), stored);
    Program::store(false, *record);
    program.start();
    TCustomization *c = program.custom;
    ASSERT_EQ(c->edAddtlPaths->text(), stored);
    ASSERT_EQ(Configuration->AddtlPaths, stored);

    // Opens the window with Ctrl+U, as a user would, and makes it the active window for the keys
    // that follow.
    const auto openWindow = [&] {
        QApplication::setActiveWindow(program.viewer);
        QTest::keyClick(program.viewer, Qt::Key_U, Qt::ControlModifier);
        ASSERT_TRUE(c->isVisible());
        QApplication::setActiveWindow(c);
    };
    openWindow();
    c->edAddtlPaths->setFocus();
    QTest::keyClick(c->edAddtlPaths, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->edAddtlPaths, Qt::Key_Delete);
    ASSERT_TRUE(c->edAddtlPaths->text().isEmpty());
    Program::click(c->btSave);
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(DisplayMemo->isVisible());
    EXPECT_EQ(c->edAddtlPaths->text(), QString());
    EXPECT_EQ(Configuration->AddtlPaths, QString());

    // A second Save with the field untouched must store an empty AddtlPaths, not the old folders.
    openWindow();
    Program::click(c->btSave);
    EXPECT_FALSE(c->isVisible()) << DisplayMemo->Memo1->toPlainText().toStdString();
    EXPECT_EQ(Program::storedRecord(false, QStringLiteral("Options"))->attr.value(QStringLiteral("AddtlPaths")),
              QString());
    program.restart();
    EXPECT_EQ(program.custom->edAddtlPaths->text(), QString());
    EXPECT_EQ(Configuration->AddtlPaths, QString());
}

// The end of a play-time scan stores its time with the options; when that
// write fails the user is told as Save tells it, and the time still shows.
TEST_F(SettingsWindowTest, APlayTimeScanWhoseEndCannotBeStoredIsReported)
{
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    // The per-user folder is gone and a file stands in its place: nothing can be written there.
    const QString userFolder = UserPath;
    ASSERT_TRUE(QDir(userFolder).removeRecursively());
    QFile blocker(userFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // With no hymn folders the scan ends at once, and its end stores the time with the options
    // into the blocked folder.
    Program::click(c->btPlayTimes); // no hymn folders: the scan ends at once
    ASSERT_TRUE(qvtest::waitFor([] { return !PlayTimesScan().running(); }));
    QApplication::processEvents();
    ASSERT_TRUE(DisplayMemo->isVisible());
    EXPECT_TRUE(DisplayMemo->Memo1->toPlainText().startsWith(QStringLiteral("The settings were not saved.\nError: ")))
        << DisplayMemo->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(c->LastPlaytimes.isValid());
    // The scan's time still shows, in the system locale's short format, even though it could not
    // be stored.
    EXPECT_EQ(c->WorkingOn->text(), QLocale::system().toString(c->LastPlaytimes, QLocale::ShortFormat));
}

TEST_F(SettingsWindowTest, HymnResourcesAndTheStatusRecord)
{
    // "TRUE" in upper case must still tick the hymn box. Save writes it back as "true".
    Program::store(true, *optionsRecord({{"Audio", "/m/audio"},
                                         {"Images", "/m/tif"},
                                         {"Times", "2025-03-30T02:30:15.250Z"},
                                         {"Hymns", "TRUE"},
                                         {"HlLicense", "need some license"}},
                                        "HYX"));
    // A status record is stored in the shared file next to HYX, and its raw text is read before
    // the start for the comparison after Save.
    IniString status(QStringLiteral("LastUpdtCk"));
    status.value = QStringList{QStringLiteral("2026-01-01T00:00:00.000Z")};
    status.attr.insert(QStringLiteral("Status"), QStringLiteral("New books"));
    // The second |-separated field is split at colons, and its first two parts give the
    // description pair ("KJV", "King James").
    status.attr.insert(QStringLiteral("books"), QStringLiteral("123 KJV.quorvel|KJV:King James:1611|x"));
    Program::store(true, status);
    const QString statusText = HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("LastUpdtCk"), QString());
    program.start();
    const TCustomization &c = *program.custom;
    EXPECT_EQ(c.edAudio->text(), QStringLiteral("/m/audio"));
    EXPECT_TRUE(c.edImages->isVisibleTo(program.custom));
    EXPECT_TRUE(c.lbImages->isVisibleTo(program.custom));
    EXPECT_EQ(program.viewer->Paths()->toPlainText(), QStringLiteral("HYXAudio:/m/audio\nHYXTIF:/m/tif"));
    const QDateTime times(QDate(2025, 3, 30), QTime(2, 30, 15, 250));
    EXPECT_EQ(c.WorkingOn->text(), QLocale::system().toString(times, QLocale::ShortFormat));
    EXPECT_EQ(c.LastPlaytimes, times);
    // The link and license label stays "Never" even with a status record present.
    EXPECT_EQ(c.lbLinks_License->text(), QStringLiteral("Never"));
    EXPECT_TRUE(c.cbHymns->isChecked());
    EXPECT_EQ(c.cbLicense->currentText(), QStringLiteral("need some license"));
    const QList<QPair<QString, QString>> books{{"KJV", "King James"}};
    EXPECT_EQ(c.BookDesc, books);
    EXPECT_EQ(OpenTab::of(program.viewer)->bookDescriptions(), books);
    EXPECT_EQ(Configuration->LastUpdtCk->attr.value(QStringLiteral("Status")), QStringLiteral("New books"));
    EXPECT_EQ(Configuration->HYXHlLicense, QStringLiteral("need some license"));

    save();
    const auto hyx = Program::storedRecord(true, QStringLiteral("HYX"));
    ASSERT_TRUE(hyx);
    EXPECT_EQ(hyx->attr.value(QStringLiteral("Times")), QStringLiteral("2025-03-30T02:30:15.250Z"));
    EXPECT_EQ(hyx->attr.value(QStringLiteral("Hymns")), QStringLiteral("true"));
    // Save must not add an "Exts" key to the HYX record.
    EXPECT_FALSE(hyx->attr.contains(QStringLiteral("Exts")));
    const TQXMemIniFile file(HomeIni->FileName());
    // The status record's text in the shared file after Save matches what was stored, so Save
    // leaves that record as it found it.
    EXPECT_EQ(file.ReadString(QStringLiteral("Options"), QStringLiteral("LastUpdtCk"), QString()), statusText);
}

// The contents panel and the utility tab stay in the left control, while the two reading tabs
// follow each arrangement and the tab that was showing stays current.
TEST_F(SettingsWindowTest, ArrangementsMoveTheTabsAndKeepTheShowingOne)
{
    program.start();
    TViewer *v = program.viewer;
    QPointer<TabItem> first;
    TAppPanel *contents = v->NewPanel(showRecord(QStringLiteral("0")), QStringLiteral("KJV"), QStringLiteral("KJV"),
                                      ptTreeView, first, nullptr, true);
    TAppPanel *a = reading(QStringLiteral("A"), QStringLiteral("1"));
    TAppPanel *b = reading(QStringLiteral("B"), QStringLiteral("2"));
    // The contents tree starts in the left control and readings start in the right one, in
    // side-by-side mode.
    ASSERT_EQ(tabOf(a)->tabControl(), v->TabControlRight());
    ASSERT_EQ(tabOf(contents)->tabControl(), v->TabControlLeft());
    v->TabControlRight()->setCurrentItem(tabOf(a));

    struct Step {
        const char *display;
        bool right, bottom;
        TabControl *readingIn;
    };
    // Each arrangement is reached from each other one: right for side by side, bottom for
    // over/under, left for a single panel.
    const Step steps[] = {
        {"TWO Panels, over/under", false, true, v->TabControlBottom()},
        {"ONE Panel", false, false, v->TabControlLeft()},
        {"TWO Panels, side by side", true, false, v->TabControlRight()},
        {"ONE Panel", false, false, v->TabControlLeft()},
        {"TWO Panels, over/under", false, true, v->TabControlBottom()},
        {"TWO Panels, side by side", true, false, v->TabControlRight()},
    };
    for (const Step &s : steps) {
        saveWith(program.custom->cbManageDisplay, QString::fromUtf8(s.display));
        EXPECT_EQ(!ViewerTestAccess::frame(*v).PanelRight->isHidden(), s.right) << s.display;
        EXPECT_EQ(!ViewerTestAccess::frame(*v).PanelBottom->isHidden(), s.bottom) << s.display;
        EXPECT_EQ(tabOf(a)->tabControl(), s.readingIn) << s.display;
        EXPECT_EQ(tabOf(b)->tabControl(), s.readingIn) << s.display;
        EXPECT_EQ(s.readingIn->currentItem(), tabOf(a)) << s.display;
        EXPECT_EQ(tabOf(contents)->tabControl(), v->TabControlLeft()) << s.display;
        EXPECT_EQ(v->UtilityTab()->tabControl(), v->TabControlLeft());
    }
}

TEST_F(SettingsWindowTest, StoredSplitterFractionsPlaceTheSplitters)
{
    // "Remember" holds each splitter's name with a flag and a fraction. The fraction is applied to
    // the outer size less the frame allowance.
    IniString forms(QStringLiteral("Viewer"));
    forms.attrs.insert(QStringLiteral("Remember"),
                       {QStringLiteral("VertSplit=true,0.5200"), QStringLiteral("HorzSplit=true,0.5000")});
    Program::store(false, forms, QStringLiteral("Forms"));
    program.start(1400, 800);
    TViewer *v = program.viewer;
    // The fractions are of the outer size less the frame allowance of 16 by 39.
    const QSize outer = v->frameGeometry().size();
    // For an outer width of 1416, this is 1400 x 0.52 = 728.
    EXPECT_EQ(ViewerTestAccess::frame(*v).PanelLeft->width(), geometry::roundHalfToEven((outer.width() - 16) * 0.52));
    EXPECT_EQ(ViewerTestAccess::frame(*v).PanelTop->handleWidth(), MainWindowLayout::kSplitterSize);
    // The horizontal fraction takes effect only once the over/under arrangement shows the top and
    // bottom panels.
    saveWith(program.custom->cbManageDisplay, QStringLiteral("TWO Panels, over/under"));
    EXPECT_EQ(ViewerTestAccess::frame(*v).PanelTop->height(), geometry::roundHalfToEven((outer.height() - 39) * 0.5));
}

TEST_F(SettingsWindowTest, ResizingKeepsTheArrangementValid)
{
    IniString forms(QStringLiteral("Viewer"));
    forms.attrs.insert(QStringLiteral("Remember"), {QStringLiteral("VertSplit=true,0.7100")});
    Program::store(false, forms, QStringLiteral("Forms"));
    program.start(1400, 800);
    TViewer *v = program.viewer;
    ASSERT_EQ(ViewerTestAccess::frame(*v).PanelLeft->width(),
              geometry::roundHalfToEven((v->frameGeometry().width() - 16) * 0.71));
    // Narrower: the right panel keeps max(width / 4, 120).
    v->resize(1100, 800);
    QApplication::processEvents();
    // 825 is 1100 less 1100 / 4. The right panel has 1100 - 8 - 825 = 267 pixels.
    EXPECT_EQ(ViewerTestAccess::frame(*v).PanelLeft->width(), 825);
    EXPECT_EQ(ViewerTestAccess::frame(*v).PanelRight->width(), 1100 - 8 - 825);

    // Best fit follows the window's shape.
    saveWith(program.custom->cbManageDisplay, QStringLiteral("TWO Panels, best fit"));
    EXPECT_FALSE(ViewerTestAccess::frame(*v).PanelRight->isHidden());
    // Taller than wide gives over/under, and the 1400 by 800 shape gives side by side again. The
    // size assertion makes sure the window really took the new shape.
    v->resize(900, 1150);
    QApplication::processEvents();
    ASSERT_EQ(v->size(), QSize(900, 1150));
    EXPECT_TRUE(ViewerTestAccess::frame(*v).PanelRight->isHidden());
    EXPECT_FALSE(ViewerTestAccess::frame(*v).PanelBottom->isHidden());
    v->resize(1400, 800);
    QApplication::processEvents();
    EXPECT_FALSE(ViewerTestAccess::frame(*v).PanelRight->isHidden());
    EXPECT_TRUE(ViewerTestAccess::frame(*v).PanelBottom->isHidden());
}

TEST_F(SettingsWindowTest, FontsReachTabsBarsStylesViewsAndTrees)
{
    program.start();
    TViewer *v = program.viewer;
    TAppPanel *a = reading(QStringLiteral("A"), QStringLiteral("1"));
    QPointer<TabItem> first;
    TAppPanel *tree = v->NewPanel(showRecord(QStringLiteral("0")), QStringLiteral("KJV"), QStringLiteral("KJV"),
                                  ptTreeView, first, nullptr, true);
    QTreeWidget *tv = tree->GetTreeView();
    ASSERT_NE(tv, nullptr);
    // Attaches a contents-tree helper, which ContentsTree::of finds again, with a title and one
    // chapter under it.
    new ContentsTree(tv);
    auto *top = new QTreeWidgetItem(tv, {QStringLiteral("Genesis")});
    new QTreeWidgetItem(top, {QStringLiteral("Chapter 1")});
    // The book is added to the viewer's list with the tree's tab as its host, as a load would
    // leave it.
    auto *book = new Book(7);
    book->HostTab = tabOf(tree);
    book->SourceFile = QStringLiteral("/books/KJV.quorvel");
    ViewerTestAccess::books(*v).append(book);
    // An extra button on the tree panel's bar, whose font the Save must also reach.
    auto *retrieve = new QPushButton(QStringLiteral("&Retrieve"), tree->pnControl);

    saveWith(program.custom->cbManageFontSize, QStringLiteral("16"));
    const QString family = Configuration->Font.family;
    for (TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()}) {
        EXPECT_EQ(tc->tabFont().pixelSize(), 16) << tc->objectName().toStdString();
        EXPECT_TRUE(tc->tabFont().bold());
        // 32 at size 16: the tab height, bar height and button sizes below follow twice the font
        // size.
        EXPECT_EQ(tc->configuredTabHeight(), 32);
    }
    // The panel bar: F2 high at the top, square buttons of F2 - 2 from the right edge.
    EXPECT_EQ(a->pnControl->geometry(), QRect(0, 0, a->width(), 32));
    EXPECT_EQ(a->pnData->geometry(), QRect(0, 32, a->width(), a->height() - 32));
    // Square buttons of 30 with a 1-pixel gap: each one's left edge is 31 further from the right
    // edge than the previous one's.
    EXPECT_EQ(a->btClose->geometry(), QRect(a->width() - 31, 1, 30, 30));
    EXPECT_EQ(a->btKeep->geometry(), QRect(a->width() - 62, 1, 30, 30));
    EXPECT_EQ(a->btMenu->geometry(), QRect(a->width() - 93, 1, 30, 30));
    EXPECT_EQ(a->btLabel->font().pixelSize(), 16);
    EXPECT_EQ(a->GetRichView()->copyFormats(), 6);
    // Style sheets and the views' own copies.
    const auto normal = [](const RichStyleSheet &s) { return s.text.at(0); };
    EXPECT_EQ(normal(v->Styles().RVStylesLight).size, 16);
    EXPECT_EQ(normal(v->Styles().RVStylesDark).size, 16);
    EXPECT_EQ(normal(a->GetRichView()->richStyles()).size, 16);
    EXPECT_EQ(normal(a->GetRichView()->richStyles()).family, family);
    // Fixed bars and the contents tree.
    EXPECT_EQ(ViewerTestAccess::utility(*v).UtilCtrlPanel->height(), 32);
    EXPECT_EQ(ViewerTestAccess::utility(*v).UtilityLabel->font().pixelSize(), 23); // 16 x 1.45
    EXPECT_EQ(ViewerTestAccess::play(*v).PlayCtrlPanel->maximumHeight(), 32);
    EXPECT_EQ(ContentsTree::of(tv)->treeFont().pixelSize(), 23);
    EXPECT_EQ(top->font(0).pixelSize(), 23);
    EXPECT_EQ(top->child(0)->font(0).pixelSize(), 23);
    EXPECT_EQ(top->font(0).family(), ContentsTree::of(tv)->treeFont().family());
    // Rows as a load makes them: a quarter higher than the font (23.2 x 1.25).
    EXPECT_TRUE(tv->styleSheet().contains(QStringLiteral("height: 29px"))) << tv->styleSheet().toStdString();
    EXPECT_EQ(retrieve->font().pixelSize(), 23);
    EXPECT_GE(retrieve->height(), 30);

    // Enlarged links: link styles 1.25 times, trees 1.25 x 1.45 times the size.
    Program::click(ViewerTestAccess::utility(*v).btCustomization);
    Program::clickCheck(program.custom->cbEnlargeLinks);
    Program::click(program.custom->btSave);
    // With enlarged links the tree font is 16 x 1.45 x 1.25 = 29, and the "Jump" text style is 16
    // x 1.25 = 20.
    EXPECT_EQ(ContentsTree::of(tv)->treeFont().pixelSize(), 29); // 16 x 1.45 x 1.25 = 29
    for (const RichTextStyle &t : v->Styles().RVStylesLight.text) {
        if (t.name == QLatin1String("Jump")) {
            EXPECT_EQ(t.size, 20);
        }
    }
}

// A panel's title is in the tab font, at the size the settings name: tabs
// opened before a Save and after it show their titles alike.
TEST_F(SettingsWindowTest, PanelTitlesHaveOneSizeBeforeAndAfterASave)
{
    program.start();
    writeBooks();
    // Checks the asked and the resolved pixel size, that the font is bold, and that it matches the
    // font of the tab control holding the panel.
    const auto expectTitleFont = [](const TAppPanel *p, int px) {
        const QFont f = p->btLabel->font();
        EXPECT_EQ(f.pixelSize(), px) << p->objectName().toStdString();
        EXPECT_EQ(QFontInfo(f).pixelSize(), px) << p->objectName().toStdString();
        EXPECT_TRUE(f.bold()) << p->objectName().toStdString();
        EXPECT_EQ(f.toString(), tabOf(p)->tabControl()->tabFont().toString()) << p->objectName().toStdString();
    };

    TAppPanel *first = openBook(QStringLiteral("First"));
    ASSERT_TRUE(first);
    expectTitleFont(first, 12);

    saveWith(program.custom->cbManageFontSize, QStringLiteral("16"));
    TAppPanel *second = openBook(QStringLiteral("Second"));
    ASSERT_TRUE(second);
    // Both books open in one tab control, so their titles are compared against the same tab font.
    ASSERT_EQ(tabOf(first)->tabControl(), tabOf(second)->tabControl());
    expectTitleFont(first, 16);
    expectTitleFont(second, 16);
    EXPECT_EQ(first->btLabel->font().toString(), second->btLabel->font().toString());
    EXPECT_EQ(QFontMetrics(first->btLabel->font()).height(), QFontMetrics(second->btLabel->font()).height());
}

// A contents panel's Retrieve button fits its text in the font it draws it
// in, with as much room around it as a book just opened has: after a Save
// that lays the window out again (and draws the text larger), and at
// another size.
TEST_F(SettingsWindowTest, RetrieveButtonsFitTheirTextBeforeAndAfterASave)
{
    program.start();
    writeBooks({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
    // The width the button leaves beside its text, after checking that the text fits.
    const auto spare = [](const TAppPanel *p, const char *when) -> double {
        const QPushButton *b = p->btRetrieveRV;
        if (!b) {
            ADD_FAILURE() << "no Retrieve button " << when;
            return -1;
        }
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        const QSizeF text = QFontMetricsF(b->font()).size(Qt::TextShowMnemonic, b->text());
        EXPECT_LE(text.width(), room.width()) << when;
        EXPECT_LE(text.height(), room.height()) << when;
        EXPECT_TRUE(b->styleSheet().isEmpty()) << when; // not pushed to the start for want of room
        return b->width() - text.width();
    };

    TAppPanel *first = openBook(QStringLiteral("First"));
    ASSERT_TRUE(first);
    const double opened = spare(first, "opened");
    // A freshly opened book leaves more than 10 pixels beside the text; later readings may differ
    // from it by 2 pixels at most.
    EXPECT_GT(opened, 10);

    save();
    EXPECT_FALSE(program.custom->isVisible());
    EXPECT_NEAR(spare(first, "after a Save"), opened, 2);
    TAppPanel *second = openBook(QStringLiteral("Second"));
    ASSERT_TRUE(second);
    EXPECT_NEAR(spare(second, "opened after a Save"), opened, 2);

    saveWith(program.custom->cbManageFontSize, QStringLiteral("16"));
    TAppPanel *third = openBook(QStringLiteral("Third"));
    ASSERT_TRUE(third);
    const double atSixteen = spare(third, "opened at 16");
    EXPECT_NEAR(spare(first, "at 16"), atSixteen, 2);
    EXPECT_NEAR(spare(second, "at 16"), atSixteen, 2);
}

TEST_F(SettingsWindowTest, TabStripsAndBarsFollowThePanelManagement)
{
    program.start();
    TViewer *v = program.viewer;
    TAppPanel *a = reading(QStringLiteral("A"), QStringLiteral("1"));
    saveWith(program.custom->cbManagePanel, QStringLiteral("Tabs (Bottom)"));
    // Tabs at the bottom clear ControlTop. The panel bar moves to the bottom at the default height
    // of 24, twice size 12, and the utility bar moves to the lower half.
    EXPECT_FALSE(Configuration->ControlTop);
    for (TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()})
        EXPECT_EQ(tc->tabPosition(), TabControl::TabPosition::Bottom);
    EXPECT_EQ(a->pnControl->geometry(), QRect(0, a->height() - 24, a->width(), 24));
    EXPECT_EQ(a->pnData->geometry(), QRect(0, 0, a->width(), a->height() - 24));
    EXPECT_GT(ViewerTestAccess::utility(*v).UtilCtrlPanel->y(), v->UtilityTab()->height() / 2);

    // With only the popup menu there are no tab strips, and ControlTop is set again, so the bars
    // go back to the top.
    saveWith(program.custom->cbManagePanel, QStringLiteral("Only Popup Menu"));
    EXPECT_TRUE(Configuration->ControlTop);
    for (TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()})
        EXPECT_EQ(tc->tabPosition(), TabControl::TabPosition::None);
    EXPECT_EQ(a->pnControl->y(), 0);
    EXPECT_EQ(ViewerTestAccess::utility(*v).UtilCtrlPanel->y(), 0);
}

TEST_F(SettingsWindowTest, ShortcutsReachTheirControls)
{
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    // The window must be active for its Alt shortcuts to fire.
    QApplication::setActiveWindow(c);
    const struct {
        Qt::Key key;
        QWidget *target;
    } cases[] = {
        {Qt::Key_D, c->cbManageDisplay}, {Qt::Key_P, c->cbManagePanel},    {Qt::Key_Y, c->cbMode},
        {Qt::Key_F, c->cbManageFont},    {Qt::Key_Z, c->cbManageFontSize}, {Qt::Key_A, c->edAudio},
        {Qt::Key_V, c->edVideo},         {Qt::Key_T, c->edDigitalText},
    };
    for (const auto &k : cases) {
        QTest::keyClick(c, k.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), k.target) << k.target->objectName().toStdString();
    }
}

TEST_F(SettingsWindowTest, StyleFontAndWindowSizeSurviveARestart)
{
    Program::packStyles();
    program.start(1000, 700);
    TCustomization *c = program.custom;
    // These three names come from the packed styles; without packStyles the list would differ.
    EXPECT_EQ(c->DisplayModeOptions,
              (QStringList{" DEFAULT", "Quorvel Dark", "Quorvel Light"})); // the styles of "Styles_Windows.bin"
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    Program::chooseByKeys(c->cbMode, QStringLiteral("Quorvel Dark"));
    Program::chooseByKeys(c->cbManageFontSize, QStringLiteral("16"));
    Program::clickCheck(c->cbRememberDisplay);
    Program::click(c->btSave);
    EXPECT_TRUE(program.viewer->Styles().StyleDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x2b, 0x2b, 0x2b));
    // The resize happens after Save, yet the restart shows it, so the size is stored later than
    // Save's write.
    program.viewer->resize(1180, 760);
    QApplication::processEvents();
    const QSize size = program.viewer->size();
    ASSERT_EQ(size, QSize(1180, 760));

    program.restart();
    c = program.custom;
    EXPECT_EQ(c->cbMode->currentText(), QStringLiteral("Quorvel Dark"));
    EXPECT_TRUE(program.viewer->Styles().StyleDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x2b, 0x2b, 0x2b));
    EXPECT_EQ(c->cbManageFontSize->currentText(), QStringLiteral("16"));
    EXPECT_EQ(Configuration->Font.size, 16);
    EXPECT_EQ(program.viewer->TabControlLeft()->configuredTabHeight(), 32);
    EXPECT_TRUE(c->cbRememberDisplay->isChecked());
    EXPECT_EQ(program.viewer->size(), size);

    // Back to the light style: the next start is light again.
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    Program::chooseByKeys(c->cbMode, QStringLiteral("Quorvel Light"));
    Program::click(c->btSave);
    EXPECT_FALSE(program.viewer->Styles().StyleDark);
    program.restart();
    EXPECT_EQ(program.viewer->Styles().StyleName, QStringLiteral("Quorvel Light"));
}

// Save changes only the family and size of the tree's items: a bold title
// stays bold, and the rows are those a load gives.
TEST_F(SettingsWindowTest, SaveKeepsTheTreeAsALoadMakesIt)
{
    program.start();
    TViewer *v = program.viewer;
    QPointer<TabItem> first;
    TAppPanel *tree = v->NewPanel(showRecord(QStringLiteral("0")), QStringLiteral("KJV"), QStringLiteral("KJV"),
                                  ptTreeView, first, nullptr, true);
    QTreeWidget *tv = tree->GetTreeView();
    ASSERT_NE(tv, nullptr);
    new ContentsTree(tv);
    auto *title = new QTreeWidgetItem(tv, {QStringLiteral("King James Version")});
    QFont bold = title->font(0);
    bold.setBold(true);
    title->setFont(0, bold);
    auto *plain = new QTreeWidgetItem(title, {QStringLiteral("Genesis")});
    auto *book = new Book(7);
    book->HostTab = tabOf(tree);
    book->SourceFile = QStringLiteral("/books/KJV.quorvel");
    ViewerTestAccess::books(*v).append(book);

    struct Case {
        const char *size;
        bool enlarge;
    } cases[] = {{"16", false}, {"24", true}, {"12", false}};
    for (const Case &c : cases) {
        Program::click(ViewerTestAccess::utility(*v).btCustomization);
        // The box is clicked only when its state differs from the case's, because a click toggles
        // it.
        if (program.custom->cbEnlargeLinks->isChecked() != c.enlarge)
            Program::clickCheck(program.custom->cbEnlargeLinks);
        saveWith(program.custom->cbManageFontSize, QString::fromLatin1(c.size));
        // The font a load would give. At 16 without enlargement this is 16 x 1.45 = 23.2, so 23
        // pixels, with rows of 29.
        const TreeFont load = TreeFontFor(true, Configuration->Font.family, Configuration->Font.size, c.enlarge);
        const int px = int(std::lround(load.size));
        EXPECT_TRUE(title->font(0).bold()) << c.size;
        EXPECT_FALSE(plain->font(0).bold()) << c.size;
        EXPECT_EQ(title->font(0).pixelSize(), px) << c.size;
        EXPECT_EQ(plain->font(0).pixelSize(), px) << c.size;
        EXPECT_EQ(ContentsTree::of(tv)->treeFont().pixelSize(), px) << c.size;
        EXPECT_TRUE(tv->styleSheet().contains(QStringLiteral("height: %1px").arg(std::lround(load.size * 1.25))))
            << c.size << " " << tv->styleSheet().toStdString();
    }
}

// The wheel over an unfocused box scrolls the window and changes nothing;
// once the user chose the box, the wheel steps it.
TEST_F(SettingsWindowTest, TheWheelChangesABoxOnlyOnceItHasFocus)
{
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    // 260 pixels is low enough that the box's scroll area gets a vertical range, which the
    // assertion then checks.
    c->resize(c->width(), 260); // small enough to scroll
    QApplication::processEvents();
    QScrollBar *bar = c->VertScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Sends a wheel event from the window system's side at the widget's centre. A positive delta
    // turns the wheel up and a negative one turns it down.
    auto wheel = [](QWidget *w, int delta) {
        const QPoint at = w->rect().center();
        QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system (sendEvent would make it synthetic): it may go on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(w, &e);
    };
    for (QComboBox *box : {c->cbManageFontSize, c->cbSearchCount, c->cbTVChars}) {
        c->VertScrollBox1->ensureWidgetVisible(box);
        QApplication::processEvents();
        const int index = box->currentIndex();
        const int scrolled = bar->value();
        ASSERT_FALSE(box->hasFocus());
        // The wheel turns toward the end the bar can still move to, so an unchanged bar value
        // means the wheel really did not scroll.
        wheel(box, bar->value() > 0 ? 120 : -120);
        EXPECT_EQ(box->currentIndex(), index) << box->objectName().toStdString();
        EXPECT_NE(bar->value(), scrolled) << box->objectName().toStdString();
        EXPECT_FALSE(box->hasFocus()) << box->objectName().toStdString();
    }
    // Chosen by its shortcut, the box takes the wheel.
    QTest::keyClick(c, Qt::Key_Z, Qt::AltModifier); // "Index && Text Si&ze"
    ASSERT_TRUE(c->cbManageFontSize->hasFocus());
    const int index = c->cbManageFontSize->currentIndex();
    // The direction is chosen so the index can move: up when the index is above 0, down otherwise.
    wheel(c->cbManageFontSize, index > 0 ? 120 : -120);
    EXPECT_NE(c->cbManageFontSize->currentIndex(), index);
}

// A long scan message is elided: the window keeps its width and the "+"
// buttons stay inside it.
TEST_F(SettingsWindowTest, ALongScanMessageKeepsTheWindowWidth)
{
    program.start();
    TCustomization *c = program.custom;
    Program::click(ViewerTestAccess::utility(*program.viewer).btCustomization);
    QApplication::processEvents();
    const int width = c->width();
    const QString message = QStringLiteral("Err: ") + QStringLiteral("x").repeated(400);
    // A 405-character progress message is sent the way the scan sends its own.
    Q_EMIT PlayTimesScan().progress(message);
    QApplication::processEvents();
    // The label's text keeps the whole message; only its width is held to the window.
    EXPECT_EQ(c->WorkingOn->text(), message);
    EXPECT_EQ(c->width(), width);
    EXPECT_LE(c->minimumSizeHint().width(), width);
    // The user widens the window a little: the controls are laid out anew.
    c->resize(width + 20, c->height());
    QApplication::processEvents();
    for (QPushButton *plus : {c->btAddtl, c->btAudio, c->btVideo, c->btDigitalText, c->btImages}) {
        const int right = plus->mapTo(c, QPoint(plus->width(), 0)).x();
        // Each "+" button's right edge must lie within the viewport, with 8 pixels of slack, and
        // no horizontal scrolling may appear.
        EXPECT_LE(right, c->VertScrollBox1->viewport()->width() + 8) << plus->objectName().toStdString();
    }
    EXPECT_EQ(c->VertScrollBox1->horizontalScrollBar()->maximum(), 0);
}
