#include "customization/settings/CustomizationForm.h"

#include "foundation/IniStrings.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/ScopedFolders.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>
#include <stdexcept>

using namespace qv;

namespace {

// Stands in for the main window: records what the customization asks of it.
class FakeHost : public CustomizationHost
{
public:
    void SetPaths(const QStringList &lines) override { paths = lines; }
    void UpdateBooks() override { calls << QStringLiteral("UpdateBooks"); }
    void TabControlLeftResize() override { calls << QStringLiteral("TabControlLeftResize"); }
    void SetInitialLoadCfg() override { calls << QStringLiteral("initialloadcfg"); }
    void PlaceControlArea(bool top) override { controlTop = top; }
    void ArrangeDisplay(quint8 type, bool customize, const StepMark &) override
    {
        arranged << type;
        if (customize)
            Customize();
    }
    void PlaceTabStrips() override {}
    void ApplyMode() override {}
    void ApplyFonts(const FontPlan &, const StepMark &) override {}
    void Customize() override { calls << QStringLiteral("Customize"); }
    void SetVolume(int) override {}
    void Help(QObject *, const QString &) override {}

    std::optional<bool> controlTop;
    QStringList paths;
    QStringList calls;
    QList<DisplayArrangement> arranged;
};

// A customization window whose layout steps can be made to fail.
class Custom : public TCustomization
{
public:
    QString failAt;
    bool nested = false;
    void ManageFontChange() override { maybeFail(QStringLiteral("ManageFontChange")); }
    void ManagePanelChange() override { maybeFail(QStringLiteral("ManagePanelChange")); }

private:
    void maybeFail(const QString &step)
    {
        if (failAt != step)
            return;
        if (!nested)
            throw std::runtime_error("font not applied");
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
    FakeHost host;
    std::unique_ptr<TDisplayMemo> memo;
    std::unique_ptr<Custom> w;

    void SetUp() override
    {
        ResetConfigurationForTests();
        fakes.fonts.value = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
        memo.reset(TBase::Make<TDisplayMemo>());
        DisplayMemo = memo.get();
        w.reset(TBase::Make<Custom>());
        w->SetHost(&host);
    }
    void TearDown() override
    {
        DisplayMemo = nullptr;
        ResetConfigurationForTests();
    }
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
    EXPECT_EQ(c.RecordVolume, folders.env.clock.addYears(1));
    EXPECT_TRUE(memo->isHidden());
    EXPECT_EQ(host.calls, (QStringList{"Customize", "UpdateBooks", "TabControlLeftResize", "initialloadcfg"}));
}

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
        // The control area is placed as the panel management says.
        EXPECT_EQ(host.controlTop, c.controlTop) << c.panel;
    }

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
    EXPECT_TRUE(m.ExtBrowserOverride);
    EXPECT_TRUE(m.RememberDisplay);
    EXPECT_EQ(m.HYXLastPlaytimes, w->LastPlaytimes);
    EXPECT_EQ(host.paths, (QStringList{"HYXAudio:/m/audio", "HYXTIF:/m/tif"}));
}

TEST_F(CustomizationTest, ClearedAdditionalFoldersKeepThePreviousOnes)
{
    w->edAddtlPaths->setText(QStringLiteral("/books/a,/books/b"));
    w->FillConfiguration();
    w->edAddtlPaths->clear();
    w->FillConfiguration();
    EXPECT_EQ(Configuration->AddtlPaths, QStringLiteral("/books/a,/books/b"));
    EXPECT_EQ(w->edAddtlPaths->text(), QStringLiteral("/books/a,/books/b"));
}

TEST_F(CustomizationTest, NoKnownFamilyLeavesTheFontFamilyEmpty)
{
    fakes.fonts.value = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Serif")};
    std::unique_ptr<Custom> other(TBase::Make<Custom>());
    other->FillConfiguration();
    EXPECT_TRUE(Configuration->Font.family.isEmpty());
    select(other->cbManageFont, QStringLiteral("Noto Serif"));
    other->FillConfiguration();
    EXPECT_EQ(Configuration->Font.family, QStringLiteral("Noto Serif"));
}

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
    for (const auto &c : cases) {
        host.calls.clear();
        memo->Report(QStringLiteral("Earlier"), QStringLiteral("earlier report"));
        memo->hide();
        w->failAt = QString::fromUtf8(c.failAt);
        w->nested = c.nested;
        if (c.fontSize) {
            w->cbManageFontSize->setEditable(true);
            w->cbManageFontSize->setEditText(QString::fromUtf8(c.fontSize));
        }
        select(w->cbManageDisplay, QStringLiteral("ONE Panel"));
        w->FillConfiguration();
        EXPECT_TRUE(memo->isVisible()) << c.failAt;
        EXPECT_EQ(memo->Memo1->toPlainText(), c.want);
        EXPECT_EQ(host.calls.value(host.calls.size() - 1), QStringLiteral("initialloadcfg"));
        EXPECT_FALSE(host.calls.contains(QStringLiteral("UpdateBooks")));
        // What was filled before the failure stays in the model.
        EXPECT_EQ(Configuration->DisplayOption, daOnePanel);
    }
}

TEST(ControlArea, PlacementTable)
{
    const struct {
        bool top, visible;
        int ch, h;
        ControlAreaPlacement want;
    } cases[] = {
        {true, true, 50, 600, {false, 550, 0}},
        {true, false, 50, 600, {false, 550, 0}},
        {false, true, 50, 600, {true, 0, 50}},
        {false, false, 50, 600, {true, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlaceControlArea(c.top, c.visible, c.ch, c.h), c.want) << c.top << c.visible;
}
