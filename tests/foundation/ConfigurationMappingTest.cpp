/*
 * Checks the free functions that turn combo texts and indexes into option values, the
 * TConfiguration factory and its single shared instance, and SettingsChange's step runner. Most
 * tests are tables: each row pairs an input with its expected result, and the row's text or index
 * goes into the failure message so a failing row names itself. The shared-instance test installs a
 * FixedEnvironment through ScopedEnvironment before ResetConfigurationForTests and
 * EnsureConfiguration, so the new instance takes its time from env.clock. It resets again at the
 * end so later tests start with no instance.
 */
#include "foundation/Configuration.h"

#include "foundation/Environment.h"
#include "foundation/IniStrings.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;
using namespace qv::config;

// Rows cover each combo entry and then stray texts: "TWO Panels, sideways" shares its start with
// the side-by-side entry, while "ONE Panel " with a trailing space and the empty text both land on
// daBestFit.
TEST(ConfigurationMapping, ArrangementFromEveryEntryAndStrayText)
{
    const struct {
        const char *text;
        int want;
    } cases[] = {
        {"ONE Panel", daOnePanel},
        {"TWO Panels, side by side", daSideBySide},
        {"TWO Panels, over/under", daOverUnder},
        {"TWO Panels, best fit", daBestFit},
        {"TWO Panels, sideways", daSideBySide}, // a prefix is enough
        {"ONE Panel ", daBestFit},              // only the exact text means one panel
        {"", daBestFit},
    };
    for (const auto &c : cases)
        EXPECT_EQ(displayArrangementFromText(QString::fromUtf8(c.text)), c.want) << c.text;
    // Every entry of the combo maps to a distinct arrangement.
    QList<int> seen;
    for (const QString &s : manageDisplayItems())
        seen << displayArrangementFromText(s);
    // The expected list follows manageDisplayItems order, so it pins both the order of the entries
    // and the number behind each arrangement; reordering the combo or renumbering the values fails
    // here.
    EXPECT_EQ(seen, (QList<int>{3, 1, 2, 0}));
}

// Each row checks the option read from the text and also controlTopFor on it: only the two bottom
// variants give false. "Menu (Bottom) Top" holds both words and yields pmTop, so the order of the
// checks decides the result, not where the words sit in the text. The empty text gives pmDefault.
TEST(ConfigurationMapping, PanelManagementTestsTextInOrder)
{
    const struct {
        const char *text;
        PanelManagementOptions want;
        bool top;
    } cases[] = {
        {"Tabs (Default)", pmDefault, true},
        {"Tabs (Top)", pmTop, true},
        {"Tabs (Bottom)", pmBottom, false},
        {"Only Popup Menu", pmMenu, true},
        {"Only Popup Menu (Bottom)", pmMenuBottom, false},
        {"Menu (Bottom) Top", pmTop, true}, // "Top" is tested first
        {"", pmDefault, true},
    };
    for (const auto &c : cases) {
        const auto pm = panelManagementFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(pm, c.want) << c.text;
        EXPECT_EQ(controlTopFor(pm), c.top) << c.text;
    }
}

// One index drives three mappings per row. -1 and 4 give each mapping's fallback (pdPlayTab,
// avoAskStay, hyxrFirst). Index 3 already gives the play-display and refrain fallbacks, while
// ask-videos still has an entry there (avoRemStay).
TEST(ConfigurationMapping, IndexedCombosFallBackOnUnknownIndex)
{
    const struct {
        int index;
        PlayDisplayOptions play;
        AskVideoOptions ask;
        HYX_Refrain refrain;
    } cases[] = {
        {-1, pdPlayTab, avoAskStay, hyxrFirst}, {0, pdPlayTab, avoAskMove, hyxrFirst},
        {1, pdFullWin, avoAskStay, hyxrHint},   {2, pdExternal, avoRemMove, hyxrShow},
        {3, pdPlayTab, avoRemStay, hyxrFirst},  {4, pdPlayTab, avoAskStay, hyxrFirst},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(playDisplayFromIndex(c.index), c.play) << c.index;
        EXPECT_EQ(askVideosFromIndex(c.index), c.ask) << c.index;
        EXPECT_EQ(refrainFromIndex(c.index), c.refrain) << c.index;
    }
}

// Only the digits before the first dash count, so the text after the dash never changes the value.
// A text with no dash, such as "7", is read whole. A non-number before the dash, or an empty text,
// gives an empty optional rather than 0.
TEST(ConfigurationMapping, CopyOptionsNumberBeforeFirstDash)
{
    EXPECT_EQ(copyOptionsFromText(QStringLiteral("22-Unicode|RTF|Image")), 22);
    EXPECT_EQ(copyOptionsFromText(QStringLiteral("0-none")), 0);
    EXPECT_EQ(copyOptionsFromText(QStringLiteral("31-Text|Unicode|RTF|RVF|Image")), 31);
    EXPECT_EQ(copyOptionsFromText(QStringLiteral("7")), 7);
    EXPECT_FALSE(copyOptionsFromText(QStringLiteral("x-none")).has_value());
    EXPECT_FALSE(copyOptionsFromText(QString()).has_value());
    // The combo's entries name their bit sets and read back as their index.
    const QStringList items = copyOptsItems();
    // There are 32 entries, one for each value from 0 to 31, and entry n starts with n; the loop
    // below checks that every entry reads back as its own index.
    ASSERT_EQ(items.size(), 32);
    EXPECT_EQ(items[0], QStringLiteral("0-none"));
    // Entry 6 carries the recommendation mark; 6 is also the CopyOptions value the factory gives,
    // as the model test below checks.
    EXPECT_EQ(items[6], QStringLiteral("6-Unicode|RTF (RECOMMENDED)"));
    EXPECT_EQ(items[22], QStringLiteral("22-Unicode|RTF|Image"));
    EXPECT_EQ(items[31], QStringLiteral("31-Text|Unicode|RTF|RVF|Image"));
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(copyOptionsFromText(items[n]), n);
}

// historySizeFromText falls back to 10 for any text that is not a whole number, empty included,
// whereas integerFromText returns no value for such text, as the decimal "12.5" shows.
TEST(ConfigurationMapping, NumbersFromComboTexts)
{
    EXPECT_EQ(historySizeFromText(QStringLiteral("25")), 25);
    EXPECT_EQ(historySizeFromText(QStringLiteral("lots")), 10);
    EXPECT_EQ(historySizeFromText(QString()), 10);
    EXPECT_EQ(integerFromText(QStringLiteral("140")), 140);
    EXPECT_FALSE(integerFromText(QStringLiteral("12.5")).has_value());
    // tvCharsItems holds ten entries running from 20 to 200; the factory's TVChars default of 100
    // lies inside that range.
    EXPECT_EQ(tvCharsItems().first(), QStringLiteral("20"));
    EXPECT_EQ(tvCharsItems().last(), QStringLiteral("200"));
    EXPECT_EQ(tvCharsItems().size(), 10);
}

// The Droid Sans rows show a preference: with ARIAL or Times New Roman also present, the other
// family wins, but Droid Sans alone is returned as spelled. DejaVu Sans with Noto Serif, or an
// empty list, gives an empty string, meaning no suitable family was found.
TEST(ConfigurationMapping, FontFallbackAndTwins)
{
    const QStringList linux = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Mono"),
                               QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif")};
    const struct {
        QStringList families;
        const char *want;
    } fallback[] = {
        {{QStringLiteral("Droid Sans"), QStringLiteral("ARIAL")}, "ARIAL"}, // ignoring case, list's spelling
        {{QStringLiteral("Droid Sans"), QStringLiteral("Times New Roman")}, "Times New Roman"},
        {{QStringLiteral("droid sans")}, "droid sans"},
        {linux, "Liberation Sans"}, // Arial's twin stands in for it
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Serif")}, ""},
        {{}, ""},
    };
    for (const auto &c : fallback)
        EXPECT_EQ(fallbackFontFamily(c.families), QString::fromUtf8(c.want)) << c.families.join(',').toStdString();

    // substituteFontFamily swaps a family for its twin only when the family is missing from the
    // installed list and the twin is there. For families with no known twin, such as Verdana, and
    // for the empty name, it returns the input unchanged.
    const struct {
        const char *family;
        QStringList installed;
        const char *want;
    } twins[] = {
        {"Arial", linux, "Liberation Sans"},
        {"Courier New", linux, "Liberation Mono"},
        {"Arial", {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, "Arial"}, // present: kept
        {"Arial", {QStringLiteral("DejaVu Sans")}, "Arial"},                              // no twin: unchanged
        {"Verdana", linux, "Verdana"},
        {"", linux, ""},
    };
    for (const auto &c : twins)
        EXPECT_EQ(substituteFontFamily(QString::fromUtf8(c.family), c.installed), QString::fromUtf8(c.want))
            << c.family;
}

// The five parameters map, in order, to the prefixes HYXAudio, HYXVideo, HYXDT, HYXDTLicense and
// HYXTIF. One "prefix:text" line is emitted for each non-empty text, in parameter order, and the
// text after the colon is passed through as given, commas included.
TEST(ConfigurationMapping, LinkKindLinesSkipEmptyTexts)
{
    EXPECT_EQ(linkKindLines(QStringLiteral("/a,/b"), {}, QStringLiteral("/dt"), {}, QStringLiteral("/img")),
              (QStringList{"HYXAudio:/a,/b", "HYXDT:/dt", "HYXTIF:/img"}));
    EXPECT_EQ(linkKindLines({}, QStringLiteral("/v"), {}, QStringLiteral("CCLI 1"), {}),
              (QStringList{"HYXVideo:/v", "HYXDTLicense:CCLI 1"}));
    EXPECT_TRUE(linkKindLines({}, {}, {}, {}, {}).isEmpty());
}

// MakeConfiguration takes the current time as a parameter, so the test can set it. RecordVolume
// lands exactly one calendar year later at the same time of day.
TEST(ConfigurationModel, FactoryGivesEmptyStatusRecordAndVolumeTimeAYearAhead)
{
    const QDateTime now(QDate(2026, 2, 28), QTime(12, 0));
    const auto c = MakeConfiguration(now);
    // LastUpdtCk starts as a record holding nothing, which writes as its name with an empty quoted
    // value.
    ASSERT_TRUE(c->LastUpdtCk);
    EXPECT_EQ(c->LastUpdtCk->ToString(), QStringLiteral("LastUpdtCk=\"\""));
    EXPECT_EQ(c->RecordVolume, QDateTime(QDate(2027, 2, 28), QTime(12, 0)));
    // Defaults of a user without stored options.
    EXPECT_EQ(c->DisplayOption, daSideBySide);
    EXPECT_EQ(c->DisplayMode, QStringLiteral(" DEFAULT"));
    EXPECT_EQ(c->CopyOptions, 6);
    EXPECT_EQ(c->TVChars, 100);
    EXPECT_TRUE(c->StartHelp);
    EXPECT_TRUE(c->ControlTop);
    EXPECT_FALSE(c->RememberDisplay);
    EXPECT_EQ(c->HYXHlLicense, QStringLiteral("Don't highlight license issues"));

    // replaceLastUpdtCk takes a unique_ptr, so after the move the configuration owns the record
    // and the local pointer is empty.
    auto record = std::make_unique<IniString>(QStringLiteral("LastUpdtCk"));
    record->attr.insert(QStringLiteral("Status"), QStringLiteral("ok"));
    c->replaceLastUpdtCk(std::move(record));
    EXPECT_EQ(c->LastUpdtCk->attr.value(QStringLiteral("Status")), QStringLiteral("ok"));
    c->replaceLastUpdtCk(nullptr); // never left without a record
    // After nullptr, the configuration holds a fresh record again, still named LastUpdtCk, so
    // callers can dereference it without a check.
    ASSERT_TRUE(c->LastUpdtCk);
    EXPECT_EQ(c->LastUpdtCk->name, QStringLiteral("LastUpdtCk"));
}

TEST(ConfigurationModel, EnsureMakesOneInstanceWithTheEnvironmentClock)
{
    // ScopedEnvironment makes env current for this scope, so EnsureConfiguration reads env.clock.
    // The reset first clears any instance left over from earlier tests, so that the next call
    // really creates one.
    FixedEnvironment env;
    env.clock = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
    ScopedEnvironment guard(&env);
    ResetConfigurationForTests();
    TConfiguration &a = EnsureConfiguration();
    // The returned reference and the global Configuration pointer are the same object.
    EXPECT_EQ(&a, Configuration);
    EXPECT_EQ(a.RecordVolume, env.clock.addYears(1));
    // TVChars defaults to 100, so still reading 40 after a second call shows that the existing
    // instance was returned instead of a freshly built one.
    a.TVChars = 40;
    EXPECT_EQ(EnsureConfiguration().TVChars, 40); // not made twice
    // Cleared again so that an instance built with the fake clock does not outlive the guard and
    // leak into later tests.
    ResetConfigurationForTests();
}

// run returns true when its action completes. When an action throws, run stores the step name in
// at and the exception in failure, then returns false. Later calls also return false without
// running their actions, which is why "third" never appears in ran.
TEST(SettingsChangeRound, AFailedStepEndsTheRoundAndKeepsWhereAndWhy)
{
    SettingsChange change;
    QStringList ran;
    // Each failing step throws a runtime_error that nests another one, to check that the stored
    // exception keeps the whole nested chain.
    auto step = [&](const char *name, bool fail) {
        return change.run(QString::fromUtf8(name), [&] {
            if (fail) {
                try {
                    throw std::runtime_error("inner");
                } catch (...) {
                    std::throw_with_nested(std::runtime_error("outer"));
                }
            }
            ran << QString::fromUtf8(name);
        });
    };
    EXPECT_TRUE(step("first", false));
    EXPECT_FALSE(step("second", true));
    EXPECT_FALSE(step("third", false));
    EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
    EXPECT_EQ(change.at, QStringLiteral("second"));
    ASSERT_TRUE(change.failure);
    // Rethrowing the stored exception_ptr gives back the outer error, and rethrow_if_nested then
    // throws the inner one; reaching ADD_FAILURE means the nesting was stripped.
    try {
        std::rethrow_exception(change.failure);
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "outer");
        try {
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "the inner exception was lost";
        } catch (const std::runtime_error &inner) {
            EXPECT_STREQ(inner.what(), "inner");
        }
    }
}
