/*
 * Tests for the customization window. It fills the shared configuration model from its controls,
 * announces the change to a listener that stands in for the main window's layout, and reports any
 * failure in the memo window. It reaches the main window only through a fake port. Each test gets
 * fresh folders, fake services, a memo and a window, and the shared model is reset before and
 * after it. A Listener connected to the configuration events singleton records every announcement
 * and runs its steps through the change, optionally throwing at one of them.
 */
#include "customization/settings/CustomizationForm.h"
#include "customization/settings/OptionRules.h"

#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/FakeMainWindowPort.h"
#include "tests/support/lib/ScopedFolders.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace qv;

namespace {

// Stands in for the main window's layout: hears "settings changed", runs its
// steps through the change, and can be made to fail at one of them.
class Listener : public QObject
{
public:
    // The connection lasts as long as the listener, so every settingsChanged emitted during a test
    // is recorded, including those from windows other than the fixture's.
    Listener()
    {
        connect(&ConfigurationEvents::instance(), &ConfigurationEvents::settingsChanged, this,
                [this](SettingsChange *c) { hear(*c); });
    }
    // These are copies of the change's flags taken when it was heard, so the test can check them
    // after the signal has returned without keeping the pointer.
    struct Heard {
        SettingsChange::Kind kind;
        bool complete, firstFill, stored;
    };
    QList<Heard> heard;
    QStringList ran; // steps that ran to their end
    // This is the name of the step that throws; left empty, no step matches, because every step
    // name is non-empty.
    QString failAt;
    // When this is true, the thrown error wraps an inner one, which adds the "Inner: no such
    // family" line to the report.
    bool nested = false;

private:
    // Every announcement is recorded, but only a complete one runs the four steps, always in this
    // order. A step is listed in ran only when c.run returns true, and the failure test shows that
    // UpdateBooks is never listed once a step has thrown.
    void hear(SettingsChange &c)
    {
        heard.append({c.kind, c.complete, c.firstFill, c.stored});
        if (!c.complete)
            return;
        for (const char *name : {"ManageDisplayChange", "ManagePanelChange", "ManageFontChange", "UpdateBooks"}) {
            const QString step = QString::fromUtf8(name);
            // The step name is handed to run, and it is the name the report gives as "Last
            // location", for example "ManageFontChange".
            if (c.run(step, [&] { maybeFail(step); }))
                ran << step;
        }
    }
    void maybeFail(const QString &step)
    {
        if (failAt != step)
            return;
        // The plain case throws one error, so the report has a single "Error:" line.
        if (!nested)
            throw std::runtime_error("font not applied");
        // The inner error is thrown and caught first, so that throw_with_nested can attach it to
        // an outer error with the same message as the plain case. Only the "Inner:" line then
        // differs.
        try {
            throw std::runtime_error("no such family");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("font not applied"));
        }
    }
};

class CustomizationTest : public ::testing::Test
{
protected:
    qvtest::ScopedFolders folders;
    ScopedFakeServices fakes;
    qvtest::FakeMainWindowPort port;
    // The listener is a fixture member, so it hears every fill made by any window during the test.
    Listener layout;
    std::unique_ptr<TDisplayMemo> memo;
    std::unique_ptr<TCustomization> w;

    void SetUp() override
    {
        // Clearing the shared model makes each test start with Configuration null, which the first
        // test asserts; TearDown clears it again so one test's model never leaks into the next.
        ResetConfigurationForTests();
        // Liberation Sans is the family the first test expects as the default font; with only
        // DejaVu Sans and Noto Serif installed, the family stays empty.
        fakes.fonts.value = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
        memo.reset(TBase::Make<TDisplayMemo>());
        // The global memo points at the fixture's memo so reports appear there. TearDown runs
        // before the members are destroyed, so the global is cleared while the memo still exists.
        DisplayMemo = memo.get();
        w.reset(TBase::Make<TCustomization>(&port));
    }
    void TearDown() override
    {
        DisplayMemo = nullptr;
        ResetConfigurationForTests();
    }
    // A missing text fails the test, but because the assertion sits in a helper, only the helper
    // returns; the combo then keeps its old index.
    static void select(QComboBox *c, const QString &text)
    {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }
};

} // namespace

TEST_F(CustomizationTest, FirstFillMakesTheModelWithDefaults)
{
    ASSERT_EQ(Configuration, nullptr);
    // The first fill creates the model, since it was null before.
    w->FillConfiguration();
    ASSERT_NE(Configuration, nullptr);
    const TConfiguration &c = *Configuration;
    EXPECT_EQ(c.DisplayOption, daSideBySide);
    EXPECT_EQ(c.PanelManagement, pmDefault);
    EXPECT_EQ(c.DisplayMode, QStringLiteral(" DEFAULT"));
    EXPECT_EQ(c.Font.family, QStringLiteral("Liberation Sans")); // Arial's twin on this machine
    EXPECT_EQ(c.Font.size, 12);
    EXPECT_EQ(c.TVChars, 100);
    EXPECT_EQ(c.CopyOptions, 6);
    EXPECT_EQ(c.AskVideos, avoAskStay);
    EXPECT_TRUE(c.StartHelp);
    EXPECT_EQ(c.HistorySearch, 10);
    EXPECT_EQ(c.HYXHlLicense, QStringLiteral("Don't highlight license issues"));
    EXPECT_EQ(c.LastUpdtCk->name, QStringLiteral("LastUpdtCk"));
    // The default is one year after the fake clock's time.
    EXPECT_EQ(c.RecordVolume, folders.env.clock.addYears(1));
    // The memo stays hidden because nothing failed.
    EXPECT_TRUE(memo->isHidden());
    // Announced once; the listener's steps all ran.
    ASSERT_EQ(layout.heard.size(), 1);
    EXPECT_EQ(layout.heard[0].kind, SettingsChange::Filled);
    EXPECT_TRUE(layout.heard[0].complete);
    EXPECT_FALSE(layout.heard[0].firstFill);
    EXPECT_FALSE(layout.heard[0].stored);
    EXPECT_EQ(layout.ran, (QStringList{"ManageDisplayChange", "ManagePanelChange", "ManageFontChange", "UpdateBooks"}));
}

// Each row picks three combo texts by what the user sees and checks the mapped model values. For
// example, "Tabs (Top)" gives pmTop with ControlTop true, "Tabs (Bottom)" gives ControlTop false,
// and the copy option yields its leading number, so "22-Unicode|RTF|Image" gives 22.
TEST_F(CustomizationTest, ControlTextsMapIntoTheModel)
{
    const struct {
        const char *display, *panel, *copy;
        int arrangement;
        PanelManagementOptions pm;
        bool controlTop;
        int copyOptions;
    } cases[] = {
        {"ONE Panel", "Tabs (Top)", "22-Unicode|RTF|Image", 3, pmTop, true, 22},
        {"TWO Panels, best fit", "Only Popup Menu (Bottom)", "0-none", 0, pmMenuBottom, false, 0},
        {"TWO Panels, over/under", "Tabs (Bottom)", "31-Text|Unicode|RTF|RVF|Image", 2, pmBottom, false, 31},
        {"TWO Panels, side by side", "Only Popup Menu", "6-Unicode|RTF (RECOMMENDED)", 1, pmMenu, true, 6},
    };
    for (const auto &c : cases) {
        select(w->cbManageDisplay, QString::fromUtf8(c.display));
        select(w->cbManagePanel, QString::fromUtf8(c.panel));
        select(w->cbCopyOpts, QString::fromUtf8(c.copy));
        w->FillConfiguration();
        EXPECT_EQ(Configuration->DisplayOption, c.arrangement) << c.display;
        EXPECT_EQ(Configuration->PanelManagement, c.pm) << c.panel;
        EXPECT_EQ(Configuration->ControlTop, c.controlTop) << c.panel;
        EXPECT_EQ(Configuration->CopyOptions, c.copyOptions) << c.copy;
    }

    // These combos are set by position, not text: video play index 2 gives pdExternal, and video
    // option index 0 gives avoAskMove.
    w->cbVideoPlay->setCurrentIndex(2);
    w->cbVideoOpt->setCurrentIndex(0);
    w->cbRefrain->setCurrentIndex(1);
    select(w->cbLicense, QStringLiteral("need some license"));
    select(w->cbSearchCount, QStringLiteral("25"));
    select(w->cbTVChars, QStringLiteral("60"));
    w->cbExtBrowser->setChecked(true);
    w->cbRememberDisplay->setChecked(true);
    w->edAudio->setText(QStringLiteral("/m/audio"));
    w->edImages->setText(QStringLiteral("/m/tif"));
    // This window member is copied into the model unchanged (checked below).
    w->LastPlaytimes = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    w->FillConfiguration();
    const TConfiguration &m = *Configuration;
    EXPECT_EQ(m.PlayDisplay, pdExternal);
    EXPECT_EQ(m.AskVideos, avoAskMove);
    EXPECT_EQ(m.HYXRefrain, hyxrHint);
    EXPECT_EQ(m.HYXHlLicense, QStringLiteral("need some license"));
    EXPECT_EQ(m.HistorySearch, 25);
    EXPECT_EQ(m.TVChars, 60);
    EXPECT_TRUE(m.ExtBrowser);
    // Checking External Browser also sets the override flag.
    EXPECT_TRUE(m.ExtBrowserOverride);
    EXPECT_TRUE(m.RememberDisplay);
    EXPECT_EQ(m.HYXLastPlaytimes, w->LastPlaytimes);
    EXPECT_EQ(m.HYXAudio, QStringLiteral("/m/audio"));
    EXPECT_EQ(m.HYXImages, QStringLiteral("/m/tif"));
    // edVideo was never typed into, so its model field stays empty.
    EXPECT_TRUE(m.HYXVideo.isEmpty());
}

// After clearing the edit, a second fill must empty the model's paths rather than keep
// "/books/a,/books/b", and the edit must still be empty afterwards.
TEST_F(CustomizationTest, ClearedAdditionalFoldersAreGone)
{
    w->edAddtlPaths->setText(QStringLiteral("/books/a,/books/b"));
    w->FillConfiguration();
    w->edAddtlPaths->clear();
    w->FillConfiguration();
    EXPECT_EQ(Configuration->AddtlPaths, QString());
    EXPECT_EQ(w->edAddtlPaths->text(), QString());
}

TEST_F(CustomizationTest, NoKnownFamilyLeavesTheFontFamilyEmpty)
{
    fakes.fonts.value = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Serif")};
    // A second window is made after the fake font list changes, so it is built with the new list.
    std::unique_ptr<TCustomization> other(TBase::Make<TCustomization>(&port));
    other->FillConfiguration();
    EXPECT_TRUE(Configuration->Font.family.isEmpty());
    select(other->cbManageFont, QStringLiteral("Noto Serif"));
    other->FillConfiguration();
    EXPECT_EQ(Configuration->Font.family, QStringLiteral("Noto Serif"));
}

// Each case makes one fill fail, either in a listener step or while reading the controls, and
// checks the memo's exact text and what the listener heard.
TEST_F(CustomizationTest, FailuresAreReportedAndTheInitialLoadStillStarts)
{
    const struct {
        const char *failAt;
        bool nested;
        const char *fontSize; // null: leave it
        QString want;
    } cases[] = {
        {"ManageFontChange", false, nullptr,
         "FillConfiguration Last location: ManageFontChange\nError: font not applied"},
        {"ManageFontChange", true, nullptr,
         "FillConfiguration Last location: ManageFontChange\nError: font not applied\nInner: no such family"},
        {"ManagePanelChange", false, nullptr,
         "FillConfiguration Last location: ManagePanelChange\nError: font not applied"},
        {"", false, "12pt", "FillConfiguration Last location: Addtl paths\nError: '12pt' is not a valid integer value"},
    };
    // The cases share one window, so the "12pt" size stays in place after its round; it is last,
    // so no other case sees it.
    for (const auto &c : cases) {
        layout.heard.clear();
        layout.ran.clear();
        // An earlier report is shown and hidden first. Because the expected text is exactly the
        // new report, the check proves the fill replaces old text and shows the memo again.
        memo->Report(QStringLiteral("Earlier"), QStringLiteral("earlier report"));
        memo->hide();
        layout.failAt = QString::fromUtf8(c.failAt);
        layout.nested = c.nested;
        if (c.fontSize) {
            // The combo is made editable so non-numeric text can reach the fill; "12pt" fails the
            // integer read, and the report's location is then "Addtl paths".
            w->cbManageFontSize->setEditable(true);
            w->cbManageFontSize->setEditText(QString::fromUtf8(c.fontSize));
        }
        // "ONE Panel" is chosen every round so the check at the end can show fields filled before
        // the failure survive.
        select(w->cbManageDisplay, QStringLiteral("ONE Panel"));
        w->FillConfiguration();
        EXPECT_TRUE(memo->isVisible()) << c.failAt;
        EXPECT_EQ(memo->Memo1->toPlainText(), c.want);
        // Announced even when the copy failed (the initial load waits for
        // it); a failed step ends the round.
        ASSERT_EQ(layout.heard.size(), 1) << c.failAt;
        // Only a failed copy makes the announcement incomplete; in that case the listener runs no
        // steps at all.
        EXPECT_EQ(layout.heard[0].complete, c.fontSize == nullptr) << c.failAt;
        EXPECT_FALSE(layout.ran.contains(QStringLiteral("UpdateBooks"))) << c.failAt;
        // What was filled before the failure stays in the model.
        EXPECT_EQ(Configuration->DisplayOption, daOnePanel);
    }
}

// The check boxes as the user sees them, each found by its text: its
// default, then a click and Save change the model field it names and no
// other, and store its key; a second click and Save put both back. The
// "Advanced" box is never shown.
TEST_F(CustomizationTest, EachCheckBoxFillsItsOwnModelField)
{
    const struct {
        const char *text;
        bool byDefault;
        const char *key;
        const char *field; // null: stored only
    } cases[] = {
        {"Start on HELP tab", true, "StartHELP", "StartHelp"},
        {"Enlarge Book/Links", false, "EnlargeLinks", "EnlargeLinks"},
        {"Hide Foot&notes", false, "HideFootnotes", "HideFootnotes"},
        {"External Browser", false, "ExtBrowser", "ExtBrowser"},
        {"Ask how to start videos", true, "AskVideos", nullptr}, // the start choice is "Multiple Screens"
        {"Use EDGE if available", false, "UseEdge", "UseEdge"},
        {"&Remember Display position && size attributes", false, "FormPos", "RememberDisplay"},
    };
    // Every model flag a check box could reach, and the start choice.
    const auto model = [] {
        // Flags are read as ints, and the enum is cast, so one map comparison shows every field at
        // once.
        const TConfiguration &m = *Configuration;
        return QMap<QString, int>{{"StartHelp", m.StartHelp},
                                  {"EnlargeLinks", m.EnlargeLinks},
                                  {"HideFootnotes", m.HideFootnotes},
                                  {"ExtBrowser", m.ExtBrowser},
                                  {"ExtBrowserOverride", m.ExtBrowserOverride},
                                  {"UseEdge", m.UseEdge},
                                  {"DebugInfo", m.DebugInfo},
                                  {"RememberDisplay", m.RememberDisplay},
                                  {"AskVideos", int(m.AskVideos)}};
    };
    const QMap<QString, int> defaults{{"StartHelp", 1},  {"EnlargeLinks", 0},       {"HideFootnotes", 0},
                                      {"ExtBrowser", 0}, {"ExtBrowserOverride", 0}, {"UseEdge", 0},
                                      {"DebugInfo", 0},  {"RememberDisplay", 0},    {"AskVideos", int(avoAskStay)}};
    // The stored attribute names differ from the model's: StartHELP for StartHelp, FormPos for
    // RememberDisplay, Debug for DebugInfo.
    const QMap<QString, QString> storedDefaults{
        {"StartHELP", "true"}, {"EnlargeLinks", "false"}, {"HideFootnotes", "false"}, {"ExtBrowser", "false"},
        {"AskVideos", "true"}, {"UseEdge", "false"},      {"Debug", "false"},         {"FormPos", "false"}};
    const auto stored = [&storedDefaults] {
        // The stored value is prefixed with "Options=" so FromString parses it as one record. If
        // parsing fails, every flag reads as an empty string, which never matches the expected
        // "true" or "false".
        const auto record = IniString::FromString(
            QStringLiteral("Options=") + UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Options"), {}));
        QMap<QString, QString> flags;
        for (auto it = storedDefaults.begin(); it != storedDefaults.end(); ++it)
            flags.insert(it.key(), record ? record->attr.value(it.key()) : QString());
        return flags;
    };
    // Only boxes visible to the window count, so a hidden box with the same caption is never
    // returned.
    const auto boxShown = [this](const char *text) -> QCheckBox * {
        for (QCheckBox *b : w->findChildren<QCheckBox *>())
            if (b->text() == QLatin1String(text) && b->isVisibleTo(w.get()))
                return b;
        return nullptr;
    };
    // Save hides the window (checked below), so it is shown again before each click. The click
    // lands 6 pixels from the left, where the indicator sits, whatever the box's width.
    const auto clickAndSave = [this](QCheckBox *box) {
        w->show();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QTest::mouseClick(w->btSave, Qt::LeftButton);
    };
    w->FillConfiguration();
    ASSERT_EQ(model(), defaults);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QCheckBox *box = boxShown(c.text);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), c.byDefault);

        clickAndSave(box);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(box->isChecked(), !c.byDefault);
        QMap<QString, int> want = defaults;
        if (c.field) {
            // The named field flips from its default, as 0 or 1.
            want[QString::fromLatin1(c.field)] = !c.byDefault;
            // Both the ExtBrowser and ExtBrowserOverride flags must flip together.
            if (qstrcmp(c.field, "ExtBrowser") == 0)
                want[QStringLiteral("ExtBrowserOverride")] = !c.byDefault; // the override follows the choice
        }
        EXPECT_EQ(model(), want);
        QMap<QString, QString> wantStored = storedDefaults;
        // The stored key holds the text "true" or "false", the opposite of the default; a row with
        // no model field, such as Ask how to start videos, changes only this.
        wantStored[QString::fromLatin1(c.key)] = c.byDefault ? QStringLiteral("false") : QStringLiteral("true");
        EXPECT_EQ(stored(), wantStored);

        // A second click and Save must restore both the model and the stored record exactly.
        clickAndSave(box);
        EXPECT_EQ(box->isChecked(), c.byDefault);
        EXPECT_EQ(model(), defaults);
        EXPECT_EQ(stored(), storedDefaults);
    }
    EXPECT_EQ(boxShown("Advanced"), nullptr);
    // cbDebug exists but is never visible, so DebugInfo and the stored Debug key keep their
    // defaults throughout.
    EXPECT_FALSE(w->cbDebug->isVisibleTo(w.get()));
}

TEST_F(CustomizationTest, ItsButtonsReachTheMainWindowOnlyThroughThePort)
{
    w->show();
    // Help goes to the port with the topic "Customization".
    QTest::mouseClick(w->btHelp, Qt::LeftButton);
    EXPECT_EQ(port.helpTopics, QStringList{QStringLiteral("Customization")});

    // Each folder "+" hands the picker its own edit.
    const struct {
        QPushButton *plus;
        QLineEdit *edit;
        const char *caption;
    } folders[] = {
        {w->btAddtl, w->edAddtlPaths, "Pick folder(s) with Additional Scripture [.quorvel] content"},
        {w->btAudio, w->edAudio, "Pick folder(s) with HYX Audio [.mp3|.wav|.pdf index] content"},
        {w->btVideo, w->edVideo, "Pick folder(s) with HYX Video [.mp4|.mov|.mkv|.avi] downloads"},
        {w->btDigitalText, w->edDigitalText, "Pick folder(s) with Digital Text [.rtf|.pdf index] content"},
        {w->btImages, w->edImages, "Pick folder(s) with HYX Images [.tif] content"},
    };
    for (const auto &f : folders) {
        f.plus->parentWidget()->show(); // the image row shows only with images configured
        QTest::mouseClick(f.plus, Qt::LeftButton);
        // This is an assertion rather than an expectation, so last() is never called on an empty
        // list.
        ASSERT_FALSE(port.pickerEdits.isEmpty()) << f.caption;
        EXPECT_EQ(port.pickerEdits.last(), f.edit) << f.caption;
        EXPECT_EQ(port.pickerCaptions.last(), QString::fromUtf8(f.caption));
    }
    // Five buttons give exactly five picks, one per click.
    EXPECT_EQ(port.pickerEdits.size(), 5);

    const int updates = port.bookListUpdates;
    // Cancel asks the port for exactly one book list update and hides the window.
    QTest::mouseClick(w->btCancel, Qt::LeftButton);
    EXPECT_EQ(port.bookListUpdates, updates + 1);
    EXPECT_FALSE(w->isVisible());
}
