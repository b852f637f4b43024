// The arithmetic of the main window's layout, as tables.
#include "viewer/layout/LayoutRules.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::layout;

// Each row gives the top flag, the visible flag, the control height and the window height, along
// with the placement expected for them. When the control sits at the top, the visible flag makes
// no difference: both rows expect {false, 550, 0}, and 550 is 600 minus 50. At the bottom, the
// third value is 50 when the control is visible and 0 when it is hidden.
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
    // Both flags are streamed on failure so a mismatched row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(PlaceControlArea(c.top, c.visible, c.ch, c.h), c.want) << c.top << c.visible;
}

// Several rows sit right at a boundary. With a width of 320, a height of 400 expects over/under
// while 399 falls back to one panel. Likewise 400x499 expects side by side but 399x300 expects one
// panel.
TEST(Arrangement, BestFitTable)
{
    const struct {
        int w, h;
        DisplayArrangement want;
    } cases[] = {
        {600, 800, daOverUnder},  {300, 390, daOnePanel},  {800, 600, daSideBySide},
        {380, 300, daOnePanel},   {320, 400, daOverUnder}, {320, 399, daOnePanel},
        {400, 499, daSideBySide}, {399, 300, daOnePanel},  {1000, 1250, daOverUnder},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BestFit(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(Arrangement, SplitterPositionsFromStoredFractions)
{
    // With the flag true, the VertSplit entry is read and the HorzSplit entry is ignored.
    EXPECT_EQ(StoredSplitFraction({"HorzSplit=true,0.5000", "VertSplit=true,0.2500"}, true), 0.25);
    // Entries with no number or with an unreadable one are skipped. A "false" before the number
    // does not stop 0.3 from being taken.
    EXPECT_EQ(StoredSplitFraction({"VertSplit=true", "VertSplit=true,x", "VertSplit=false,0.3"}, true), 0.3);
    // A fraction above 1 yields no value rather than being clamped.
    EXPECT_FALSE(StoredSplitFraction({"VertSplit=true,1.5"}, true).has_value());
    // With the flag false, a list holding only VertSplit gives nothing.
    EXPECT_FALSE(StoredSplitFraction({"VertSplit=true,0.5"}, false).has_value());
    EXPECT_FALSE(StoredSplitFraction({}, true).has_value());

    // A stored fraction is applied to the outer width minus 16, for example (1000 - 16) x 0.25 =
    // 246. Without a fraction, a current position between 394 and 904 is kept, and anything
    // outside that range, or -1, falls back to 394.
    const struct {
        int outer;
        std::optional<double> f;
        int current, want;
    } vertical[] = {
        {1000, 0.25, -1, 246},  // (1000 - 16) x 0.25
        {1000, 0.01, 500, 394}, // too far left: 40 %, 393.6 rounded
        {1000, std::nullopt, 300, 300}, {1000, std::nullopt, -1, 394},
        {1000, std::nullopt, 905, 394},                       // beyond outer width - 96
        {1000, std::nullopt, 904, 904}, {1017, 0.5, -1, 500}, // 500.5: half to even
        {1019, 0.5, -1, 502},                                 // 501.5: half to even
    };
    for (const auto &c : vertical)
        EXPECT_EQ(SideBySideSplit(c.outer, c.f, c.current), c.want) << c.outer << " " << c.current;
    // Here the usable extent is 700 - 39 = 661. A current value is kept up to 541 and rejected
    // from 542 upward and at 119, both of which fall back to 330. A fraction of 0.1 gives 66,
    // which is too small, so the result also falls back to 330.
    const struct {
        int outer;
        std::optional<double> f;
        int current, want;
    } horizontal[] = {
        {700, 0.5, -1, 330},  // (700 - 39) / 2 = 330.5: half to even
        {702, 0.5, -1, 332},  // 331.5
        {700, 0.1, 300, 330}, // 66: too high up
        {700, std::nullopt, 541, 541}, {700, std::nullopt, 542, 330}, {700, std::nullopt, 119, 330},
    };
    for (const auto &c : horizontal)
        EXPECT_EQ(OverUnderSplit(c.outer, c.f, c.current), c.want) << c.outer << " " << c.current;

    // With an outer width of 1000, a split at 920 stands and one at 921 does not. A false first
    // argument always fails.
    EXPECT_TRUE(SideBySideStands(true, 920, 1000));
    EXPECT_FALSE(SideBySideStands(true, 921, 1000));
    EXPECT_FALSE(SideBySideStands(false, 300, 1000));
    EXPECT_TRUE(OverUnderStands(true, 620, 700));
    EXPECT_FALSE(OverUnderStands(false, 300, 700));

    // Resizing keeps max(extent / 4, 120) for the second panel.
    EXPECT_EQ(KeepSecondPanelRoom(700, 800), 600);
    // KeepSecondPanelRoom(300, 800) reserves max(200, 120) = 200, so 300 lies well inside the
    // allowed range and is kept.
    EXPECT_EQ(KeepSecondPanelRoom(300, 800), 300);
    // For a 400 extent, a quarter is 100, so the 120 floor applies and 400 - 120 = 280.
    EXPECT_EQ(KeepSecondPanelRoom(300, 400), 280);
}

// Each TabStep is {kind, {pane, index}, target}. The indexes always refer to positions before any
// move: in the first case, Move {L, 3} is followed by Move {L, 4} rather than {L, 3} again.
TEST(Arrangement, TabMovesKeepTheShowingTab)
{
    const TabEntry fixed{true, false, true};
    const TabEntry hiddenFixed{true, false, false};
    const TabEntry contents{false, true, true};
    const TabEntry reading{false, false, true};
    // The fourth flag marks a tab whose panel is not made yet.
    const TabEntry coming{false, false, true, true}; // a kept book's tab before its panel is made
    using S = TabStep;
    const auto L = Pane::Left;
    const auto R = Pane::Right;
    const auto B = Pane::Bottom;
    struct Case {
        const char *what;
        DisplayArrangement to;
        PaneTabs left, right, bottom;
        QList<TabStep> want;
    };
    // When the showing tab leaves the left control, another left tab is activated first so that
    // the left stays on a tab it keeps. Side by side skips the hidden tab and picks index 0, while
    // over/under takes index 1, the tab just before. A showing tab that does not move, such as a
    // contents tab, needs no Activate step, so the contents-only case expects an empty plan.
    const Case cases[] = {
        {"one panel to side by side: reading tabs go right, the showing one stays showing",
         daSideBySide,
         {{fixed, hiddenFixed, contents, reading, reading}, 4, true},
         {{}, -1, false},
         {{}, -1, false},
         {{S::Move, {L, 3}, R}, {S::Activate, {L, 2}, L}, {S::Move, {L, 4}, R}, {S::Activate, {L, 4}, R}}},
        {"the nearest visible tab before it is selected, past the hidden Play tab",
         daSideBySide,
         {{fixed, hiddenFixed, reading}, 2, true},
         {{}, -1, false},
         {{}, -1, false},
         {{S::Activate, {L, 0}, L}, {S::Move, {L, 2}, R}, {S::Activate, {L, 2}, R}}},
        {"over/under to side by side: the bottom's showing tab is kept",
         daSideBySide,
         {{fixed, hiddenFixed, contents}, 2, true},
         {{}, -1, false},
         {{reading, reading}, 0, true},
         {{S::Move, {B, 0}, R}, {S::Move, {B, 1}, R}, {S::Activate, {B, 0}, R}}},
        {"side by side to over/under: right tabs go to the bottom, the right's showing one kept",
         daOverUnder,
         {{fixed, hiddenFixed, contents}, 2, true},
         {{reading, reading}, 1, true},
         {{}, -1, false},
         {{S::Move, {R, 0}, B}, {S::Move, {R, 1}, B}, {S::Activate, {R, 1}, B}}},
        {"one panel to over/under: the tab just before the showing one is selected",
         daOverUnder,
         {{fixed, hiddenFixed, reading}, 2, true},
         {{}, -1, false},
         {{}, -1, false},
         {{S::Activate, {L, 1}, L}, {S::Move, {L, 2}, B}, {S::Activate, {L, 2}, B}}},
        {"to one panel: all tabs to the left, the right's showing one selected",
         daOnePanel,
         {{fixed, hiddenFixed, contents}, 2, true},
         {{reading, reading}, 0, true},
         {{}, -1, false},
         {{S::Move, {R, 0}, L}, {S::Move, {R, 1}, L}, {S::Activate, {R, 0}, L}}},
        {"to one panel from over/under: the bottom's showing one selected",
         daOnePanel,
         {{fixed, hiddenFixed}, 0, true},
         {{}, -1, false},
         {{reading, reading}, 1, true},
         {{S::Move, {B, 0}, L}, {S::Move, {B, 1}, L}, {S::Activate, {B, 1}, L}}},
        {"contents tabs stay in the left control",
         daSideBySide,
         {{fixed, contents, contents}, 1, true},
         {{}, -1, false},
         {{}, -1, false},
         {}},
        {"a tab whose panel is still coming keeps its control",
         daSideBySide,
         {{fixed, hiddenFixed, coming, reading}, 2, true},
         {{}, -1, false},
         {{}, -1, false},
         {{S::Move, {L, 3}, R}}},
    };
    // The description of each case is printed on failure.
    for (const Case &c : cases)
        EXPECT_EQ(PlanTabMoves(c.to, c.left, c.right, c.bottom), c.want) << c.what;
}

// Widths 453 and 454 give rooms of 119 and 120. 120 is therefore the least room in which the
// volume bar is shown.
TEST(PlayControlBar, VolumeGivesWayWhenNarrow)
{
    // lbVol at 200 (40 wide), the volume bar at 244, a clock 80 wide: room = W - 334.
    const struct {
        int width;
        PlayBarPlaces want;
    } cases[] = {
        {453, {false, 0, 200, 283, 162}},  // room 119: hidden, the clock takes the label's place
        {454, {true, 30, 277, 360, 86}},   // room 120
        {734, {true, 100, 347, 430, 296}}, // room 400
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayBar({c.width, 200, 40, 244, 80}), c.want) << c.width;
}

TEST(FontRules, BarsStylesAndTrees)
{
    // Sizes are multiplied first: both 12 x 1 and 6 x 2 give 11.98, while 24 stays 24.
    EXPECT_DOUBLE_EQ(FontN(12, 1), 11.98);
    EXPECT_DOUBLE_EQ(FontN(6, 2), 11.98);
    EXPECT_DOUBLE_EQ(FontN(12, 2), 24);
    // The tree size is the font size times 1.45, so 12 gives 17.4. When enlarging, 11.6 is first
    // rounded to 12 and then multiplied by a further 1.25.
    EXPECT_DOUBLE_EQ(TreeTextSize(12, false), 17.4);
    EXPECT_DOUBLE_EQ(TreeTextSize(11.6, true), 12 * 1.45 * 1.25);
    EXPECT_DOUBLE_EQ(TreeTextSize(16, false), 16 * 1.45);

    // The control strip is 24 high at the top, and the data area gets the remaining 276. The three
    // buttons are 22 square, laid from the right edge leftward at a 23 step: 377, 354, 331. The
    // label width of 329 is what remains left of the last button, less 2.
    const PanelBar top = PanelBarLayout(400, 300, 24, true, 3, 1);
    EXPECT_EQ(top.control, QRect(0, 0, 400, 24));
    EXPECT_EQ(top.data, QRect(0, 24, 400, 276));
    EXPECT_EQ(top.buttons, (QList<QRect>{QRect(377, 1, 22, 22), QRect(354, 1, 22, 22), QRect(331, 1, 22, 22)}));
    EXPECT_EQ(top.labelWidth, 329);
    // At the bottom, the 32-high control starts at 300 - 32 = 268 and the data area sits above it.
    const PanelBar bottom = PanelBarLayout(400, 300, 32, false, 2, 1);
    EXPECT_EQ(bottom.control, QRect(0, 268, 400, 32));
    EXPECT_EQ(bottom.data, QRect(0, 0, 400, 268));
    EXPECT_EQ(bottom.labelWidth, 400 - 2 * 31 - 1 - 1);
    // In both rows, the width equals the height plus the text width rounded up, so 50.2 becomes
    // 51. The height is at least 22 when the bar is 24.
    EXPECT_EQ(TextFitSize(50.2, 14, 24), QSize(22 + 51, 22));
    EXPECT_EQ(TextFitSize(50, 30, 24), QSize(80, 30));
}

TEST(FontRules, StyleSheetsFollowTheConfiguredFont)
{
    const RichStyleSheet base = RichStyleSheet::standard(false);
    // Both lookups return a copy, and a missing name records a test failure and returns a
    // default-built style instead of stopping the loop.
    auto styleNamed = [](const RichStyleSheet &s, const char *name) {
        for (const RichTextStyle &t : s.text)
            if (t.name == QLatin1String(name))
                return t;
        ADD_FAILURE() << name;
        return RichTextStyle{};
    };
    auto paraNamed = [](const RichStyleSheet &s, const char *name) {
        for (const RichParaStyle &p : s.para)
            if (p.name == QLatin1String(name))
                return p;
        ADD_FAILURE() << name;
        return RichParaStyle{};
    };
    // Rows hold the font size, the enlarge flag, and the expected Normal, SmallCase and Jump sizes
    // plus two indents. SmallCase is 0.8 of the rounded size (12 gives 9.6). Jump equals Normal
    // unless enlarged, in which case it is the rounded size times 1.25 (15 for 12). The indents
    // come from the unrounded size times 0.75 and 1.5, rounded half to even.
    const struct {
        double size;
        bool enlarge;
        double plain, small, jump;
        double hanging, hanging2;
    } cases[] = {
        {12, false, 11.98, 9.6, 11.98, 9, 18},
        {11.6, true, 11.98, 9.6, 15, 9, 17}, // rounded to 12; indents from 11.6: 8.7 -> 9, 17.4 -> 17
        {16, false, 16, 12.8, 16, 12, 24},
        {15, true, 15, 11.98, 18.75, 11, 22}, // 11.25 -> 11, 22.5 -> 22 (half to even)
    };
    for (const auto &c : cases) {
        // The family is applied to Normal, while FixedNormal keeps its Courier New.
        const RichStyleSheet s = SizedStyleSheet(base, QStringLiteral("Noto Serif"), c.size, c.enlarge);
        EXPECT_DOUBLE_EQ(styleNamed(s, "Normal").size, c.plain) << c.size;
        EXPECT_EQ(styleNamed(s, "Normal").family, QStringLiteral("Noto Serif"));
        EXPECT_DOUBLE_EQ(styleNamed(s, "SmallCase").size, c.small) << c.size;
        EXPECT_DOUBLE_EQ(styleNamed(s, "Jump").size, c.jump) << c.size;
        EXPECT_EQ(styleNamed(s, "FixedNormal").family, QStringLiteral("Courier New")); // fixed styles keep theirs
        EXPECT_DOUBLE_EQ(paraNamed(s, "Left_Hanging").leftIndent, c.hanging) << c.size;
        EXPECT_DOUBLE_EQ(paraNamed(s, "Hanging2_SpaceBefore").leftIndent, c.hanging2) << c.size;
        EXPECT_DOUBLE_EQ(paraNamed(s, "Normal").leftIndent, 0);
    }
    // Below 10 (rounded) the sheets stay as they are.
    EXPECT_EQ(SizedStyleSheet(base, QStringLiteral("Noto Serif"), 9.4, true), base);
    // Sizes that round below 10, and 101, both leave the sheet equal to the base.
    EXPECT_EQ(SizedStyleSheet(base, QStringLiteral("Noto Serif"), 101, false), base);
    EXPECT_NE(SizedStyleSheet(base, QStringLiteral("Noto Serif"), 9.5, false), base); // 9.5 rounds to 10
}
