// Search-word highlighting and what it needs of the word finder.
#include "book/render/BookFormat.h"
#include "book/search/WordMatch.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(RVMarkupHilight, FindFirst)
{
    struct Case {
        const char *sear;
        int start;
        const char *find;
        int pos;
        const char *found;
    };
    // Matching ignores case ("lord" finds "Lord" at 4), and it treats an ASCII apostrophe as
    // U+2019 and a hyphen as an em dash, while the found text keeps the text's own characters. A
    // start of 1 skips the hit at 0, and a start at the end or an empty query gives -1.
    const Case cases[] = {
        {"The Lord", 0, "lord", 4, "Lord"},
        {"God\u2019s grace", 0, "god's", 0, "God\u2019s"},
        {"long\u2014suffering", 0, "long-suffering", 0, "long\u2014suffering"},
        {"abc", 0, "abcd", -1, ""},
        {"abab", 1, "ab", 2, "ab"},
        {"abab", 4, "ab", -1, ""},
        {"x", 0, "", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sear);
        // Preset to junk so that each case proves FindFirst overwrites it, with an empty string on
        // a miss.
        QString found = QStringLiteral("junk");
        EXPECT_EQ(FindFirst(QString::fromUtf8(c.sear), c.start, QString::fromUtf8(c.find), found), c.pos);
        EXPECT_EQ(found, QString::fromUtf8(c.found));
    }
}

TEST(RVMarkupHilight, WholeWordsOutsideTagsLinksAndLiterals)
{
    struct Case {
        const char *text;
        QStringList words;
        const char *out;
    };
    // Only whole words outside tag attributes, link texts and asis literals are marked. Adjacent
    // hits share one bold run, longer words win over their prefixes, and bold tags already in the
    // text are removed.
    const Case cases[] = {
        {"the theater, the end", {"the"}, "<b>the</b> theater, <b>the</b> end"},
        {"<i class=the>x</i> the", {"the"}, "<i class=the>x</i> <b>the</b>"},
        {"<a=\"1\">the</a> the", {"the"}, "<a=\"1\">the</a> <b>the</b>"},
        {"<r=\"1\">the</a> <A=\"2\">the</a>.", {"the"}, "<r=\"1\">the</a> <A=\"2\">the</a>."},
        {"<asis>the</asis> The", {"the"}, "<asis>the</asis> <b>The</b>"},
        {"love joy peace", {"joy", "love"}, "<b>love joy</b> peace"},
        {"God's god", {"god", "god's"}, "<b>God's god</b>"}, // "god" is not marked again inside "God's"
        {"God's, god", {"god", "god's"}, "<b>God's</b>, <b>god</b>"},
        {"x", {""}, "x"},
        {"no match", {"zzz"}, "no match"},
        {"a</b><b>b </b> <b>c", {}, "ab  c"},
        {"<image=5> the", {"the"}, "<image=5> the"},
        {"the", {"the", "the"}, "<b>the</b>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList words = c.words;
        EXPECT_EQ(markup::HilightWords(QString::fromUtf8(c.text), words), QString::fromUtf8(c.out));
    }
}

TEST(RVMarkupHilight, WordsSortedLongestFirst)
{
    // HilightWords sorts the caller's list in place, longest first, with equal lengths in
    // alphabetical order.
    QStringList words{"b", "Abc", "ab", "abd", "AA"};
    markup::HilightWords(QStringLiteral("x"), words);
    EXPECT_EQ(words, (QStringList{"Abc", "abd", "AA", "ab", "b"}));
}
