/*
 * Checks the viewer's pure rule functions, each against a table of inputs and expected outputs:
 * text escaping, tab naming, short-name rewriting, caption texts, dark-style detection, panel
 * placement, the tab chosen after a close, the load bar percentage, the index after a removal, and
 * suffixed name search. No window takes part. The name rules take a predicate, and the tests build
 * it over a set, so they decide which names count as taken.
 */
#include "viewer/main/TimerRules.h"
#include "viewer/main/ViewerText.h"
#include "viewer/panels/PanelRules.h"
#include "viewer/styles/StyleRules.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace qv;

namespace {

// One input and its expected output, both UTF-8. The input is also streamed into the failure
// message so that a failing row can be identified.
struct TextCase {
    const char *in;
    const char *out;
};

// The third row fixes the order of replacement. If "&" were escaped after "<" and the quote, their
// new entities would gain a second "&amp;".
TEST(ViewerRules, XMLizeReplacesAmpersandFirst)
{
    const TextCase cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a & b < c \"q\"", "a &amp; b &lt; c &quot;q&quot;"},
        {"&amp;", "&amp;amp;"},
        {"<>", "&lt;&gt;"},
        {"\"\"", "&quot;&quot;"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(XMLize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Trace of the first row: index 1 gives "Search1" (taken), then "Search2" (taken), then "Search3",
// which is free because the set only holds lowercase "search3". The call returns "Search3" and
// writes 3 back into index.
TEST(ViewerRules, UniqueTabNameCountsUpFromIndexCaseSensitive)
{
    const QSet<QString> open = {QStringLiteral("Search1"), QStringLiteral("Search2"), QStringLiteral("search3")};
    // The predicate only reports membership in the set, so case matters exactly as QSet compares
    // strings.
    auto taken = [&](const QString &s) { return open.contains(s); };
    struct Case {
        int index;
        const char *name;
        int indexAfter;
    } cases[] = {
        {1, "Search3", 3}, // "search3" in another case does not count
        {2, "Search3", 3},
        {0, "Search0", 0},
        {5, "Search5", 5},
    };
    for (const Case &c : cases) {
        // A copy is needed because UniqueTabName writes the number it settled on back through this
        // reference.
        int index = c.index;
        EXPECT_EQ(UniqueTabName(QStringLiteral("Search"), index, taken), QString::fromLatin1(c.name));
        EXPECT_EQ(index, c.indexAfter);
    }
}

// The text after the "~" loses any word that contains the part before it, together with the space
// that follows. For example, "KJV~xKJVy 3" becomes "KJV~3", and "A~A~B" becomes "A~B".
TEST(ViewerRules, ShortNameRewrite)
{
    const TextCase cases[] = {
        {"KJV~KJV 1:2", "KJV~1:2"}, {"KJV~KJV", "KJV~"}, {"KJV~WEB 1:2", "KJV~WEB 1:2"}, // another book stays
        {"KJV~xKJVy 3", "KJV~3"}, // the word only has to contain it
        {"Genesis 1", "Genesis 1"}, {"A~A~B", "A~B"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(RewriteShortName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ViewerRules, CaptionTexts)
{
    // Only ASCII letters and digits survive: "~", ":", the space, "é" and "_" are all dropped,
    // which leaves "KJV12x".
    EXPECT_EQ(AsciiAlnum(QStringLiteral("KJV~1:2 é_x")), QStringLiteral("KJV12x"));
    // A lone "&" is dropped and "&&" becomes "&". In "&&&x" the pair gives "&" and the third "&"
    // only marks "x"; a trailing "&" with nothing after it vanishes.
    const TextCase accel[] = {{"&Retrieve", "Retrieve"}, {"A&&B", "A&B"}, {"&&&x", "&x"}, {"x&", "x"}, {"", ""}};
    for (const TextCase &c : accel)
        EXPECT_EQ(AccelDisplayForm(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Both CRLF and a bare LF end a line, so the three pieces come back without terminators.
    EXPECT_EQ(MeasureLines(QStringLiteral("a\r\nb\nc")), (QStringList{"a", "b", "c"}));
}

// Per the rows, a name is dark when it ends in "Dark", "(Dark)", "Black", "Graphite" or "Gray",
// and the match is case-sensitive. "Quorvel dark" fails, and "Grayish" fails because the word is
// not at the end.
TEST(ViewerRules, DarkDetectionByNameEnding)
{
    const struct {
        const char *name;
        bool dark;
    } cases[] = {
        {"Quorvel Dark", true},
        {"Windows (Dark)", true},
        {"Jet Black", true},
        {"Graphite", true},
        {"Cool Gray", true},
        {"Dark Light", false},
        {"Quorvel dark", false},
        {"Dark (Light)", false},
        {"Grayish", false},
        {" DEFAULT", false},
        {"", false},
        {"Quorvel Light", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsDarkStyleName(QString::fromUtf8(c.name)), c.dark) << c.name;
}

// Per the rows, tree views always go left whatever is shown. Rich and web views go right when the
// right panel shows and left otherwise. Search goes to the bottom when only the bottom panel
// shows, and a reference panel goes left when neither shows.
TEST(ViewerRules, PanelPlacementPerArrangementAndKind)
{
    const struct {
        PanelType kind;
        bool right, bottom;
        TabSide side;
    } cases[] = {
        {ptTreeView, true, true, TabSide::Left},  {ptRichView, true, true, TabSide::Right},
        {ptSearch, false, true, TabSide::Bottom}, {ptReference, false, false, TabSide::Left},
        {ptWeb, true, false, TabSide::Right},     {ptRichView, false, false, TabSide::Left},
        {ptTreeView, false, true, TabSide::Left},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PanelTabSide(c.kind, c.right, c.bottom), c.side) << int(c.kind) << c.right << c.bottom;
}

// Trace of the second row: tab 3 closes, tabs 2 and 1 are hidden, so the nearest visible tab
// before it is 0. When no tab is visible at all, the result is -1.
TEST(ViewerRules, TabShownAfterClose)
{
    const struct {
        QList<bool> visible;
        int closed, expect;
    } cases[] = {
        {{true, true, false}, 2, 1},        // nearest before
        {{true, false, false, true}, 3, 0}, // skipping hidden ones
        {{false, true, true}, 0, 1},        // none before: first visible from the start
        {{false}, 0, -1},                   // the only tab
        {{false, false}, 1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TabAfterClose(c.visible, c.closed), c.expect);
}

// The sum of the progress values is divided by the book count and floored at 5. So {40,60,0} over
// 3 books gives 100/3, and {90} over 2 books gives 45.
TEST(ViewerRules, LoadBarAveragesOverTheBooksStillLoading)
{
    const struct {
        QList<int> progress;
        int books;
        double expect;
    } cases[] = {
        {{40, 60, 0}, 3, 100.0 / 3},
        {{0, 0, 0}, 3, 5}, // never below 5
        {{90}, 2, 45},     // a book without a panel adds nothing
        {{}, 0, 5},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(LoadBarPercent(c.progress, c.books), c.expect) << c.books;
}

// Each call names where the removed tab lay relative to the current one. The expected value is the
// index that keeps the same tab selected.
TEST(ViewerRules, IndexKeepsSameTabAfterRemoval)
{
    EXPECT_EQ(IndexAfterRemoval(0, 2, 2), 1); // removed before the current one
    EXPECT_EQ(IndexAfterRemoval(3, 2, 2), 2); // after it
    EXPECT_EQ(IndexAfterRemoval(0, 2, 1), 1); // the control adjusted already
    EXPECT_EQ(IndexAfterRemoval(2, 2, 1), 1); // the current one itself
}

// Trace: the base name and "_2" are used, so a limit of 5 reaches "_3". A limit of 2 runs out
// after the base name and "_2" and gives an empty string. A free base name is returned as it is.
TEST(ViewerRules, FirstAcceptedNameTriesSuffixes)
{
    QSet<QString> used = {"TabItem_KJV", "TabItem_KJV_2"};
    auto free = [&](const QString &n) { return !used.contains(n); };
    EXPECT_EQ(FirstAcceptedName("TabItem_KJV", 5, free), QStringLiteral("TabItem_KJV_3"));
    EXPECT_EQ(FirstAcceptedName("TabItem_KJV", 2, free), QString());
    EXPECT_EQ(FirstAcceptedName("TabItem_X", 1, free), QStringLiteral("TabItem_X"));
}

} // namespace
