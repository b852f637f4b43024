/*
 * Checks the word-matching helpers used by searches. WildMatch is held against slowWild, a
 * recursive statement of the pattern rules, on a rules table and on 20000 random pairs, and on a
 * many-star pattern that needs more than plain backtracking. The rules are that '?' takes one
 * character, '*' takes any run, ASCII letters match either case, and apostrophes and dashes match
 * by kind. WildWord, CompareTextSubs, FindFirst and LowerUnit are checked on small tables, and
 * LowerUnit is checked against LowerWord for every UTF-16 unit.
 */
#include "book/search/WordMatch.h"
#include "book/file/BookRecords.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace qv;

namespace {

// Straight recursive form of the pattern rules, exponential on bad patterns;
// the fast matcher must agree with it everywhere.
bool slowWild(const QString &check, const QString &pattern)
{
    // p is the position in check that the next pattern character meets, and star records that a
    // '*' came before the current literal.
    int p = 0;
    bool star = false;
    for (int k = 0; k < pattern.size(); ++k) {
        const QChar pc = pattern[k];
        // '?' advances p with no bound check, so a '?' past the end leaves p beyond check.size()
        // and the final test fails: "lov" ~ "lov?" ends with p 4 against size 3.
        if (pc == u'?') {
            ++p;
            continue;
        }
        if (pc == u'*') {
            // A trailing '*' takes whatever is left, unless '?'s have already run past the end.
            if (k == pattern.size() - 1)
                return p <= check.size();
            star = true;
            continue;
        }
        // After a star, the literal is looked for with plain ==, with no case folding and no
        // apostrophe or dash kinds, and the rest of the pattern is tried from each position
        // holding that unit.
        if (star) {
            for (int i = p; i < check.size(); ++i)
                if (check[i] == pc && slowWild(check.mid(i), pattern.mid(k)))
                    return true;
            return false;
        }
        if (p >= check.size())
            return false;
        const QChar cc = check[p];
        // Apostrophes match any apostrophe and dashes match any dash. Other characters must be
        // equal, or differ only in case when both are ASCII letters.
        if (IsApostropheChar(pc)) {
            if (!IsApostropheChar(cc))
                return false;
        } else if (IsDashChar(pc)) {
            if (!IsDashChar(cc))
                return false;
        } else if (!(cc == pc ||
                     (pc.unicode() < 128 && cc.unicode() < 128 && pc.isLetter() && cc.toLower() == pc.toLower()))) {
            return false;
        }
        ++p;
    }
    // The whole check must be used up, or an earlier star may absorb the rest: "abc" ~ "a*?" ends
    // with p 2 of 3 and matches, while "a" ~ "a*?" ends with p 2 of 1 and fails.
    return p == check.size() || (star && p < check.size());
}

struct WildCase {
    const char16_t *check;
    const char16_t *pattern;
    bool expected;
};

} // namespace

TEST(WildMatch, RulesTable)
{
    const WildCase cases[] = {
        {u"lo", u"lo*", true},
        {u"love", u"lo*", true},
        {u"loves", u"lov?", false},
        {u"love", u"lov?", true},
        {u"lov", u"lov?", false},
        {u"Love", u"love", true},
        {u"love", u"LOVE", true},
        {u"\u00c9t\u00e9", u"\u00e9t\u00e9", false}, // non-ASCII letters keep their case
        {u"\u00e9t\u00e9", u"\u00e9t\u00e9", true},
        {u"don\u2019t", u"don't", true}, // apostrophes alike
        {u"don\u2018t", u"don\u2019t", true},
        {u"don-t", u"don't", false},
        {u"well\u2014being", u"well-being", true}, // dashes alike
        {u"well\u2015being", u"well\u2012being", true},
        {u"lovingkindness", u"*ness", true},
        {u"goeth", u"*eth", true},
        {u"eth", u"*eth", true},
        {u"teeth", u"*eth", true},
        {u"the", u"*eth", false},
        {u"abc", u"a*c", true},
        {u"ac", u"a*c", true},
        {u"abcb", u"a*b", true},
        {u"abcd", u"a*b", false},
        {u"abc", u"*", true},
        {u"", u"*", true},
        {u"", u"", true},
        {u"a", u"", false},
        {u"ab", u"a*?", true},
        {u"a", u"a*?", false},
        {u"abc", u"a*?", true},
        {u"abc", u"???", true},
        {u"ab", u"???", false},
        {u"mississippi", u"m*ss*ss*i", true},
        {u"mississippi", u"m*ss*ss*ss*", false},
        // after a star the next character is looked for exactly
        {u"aBc", u"a*b*", false},
        {u"aBc", u"a*B*", true},
    };
    // Each row is held against both matchers, so the table pins down the reference as well.
    for (const WildCase &c : cases) {
        const QString check = QString::fromUtf16(c.check);
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(qv::WildMatch(check, pattern), c.expected) << check.toStdString() << " ~ " << pattern.toStdString();
        EXPECT_EQ(slowWild(check, pattern), c.expected) << "reference " << check.toStdString();
    }
}

TEST(WildMatch, AgreesWithReferenceOnRandomInput)
{
    QRandomGenerator rng(1234);
    // Both cases of a, straight and curly apostrophes, hyphen and em dash; patterns add '*' and
    // '?'. Checks run 0 to 7 characters and patterns 0 to 6.
    const QString alphabet = QStringLiteral("abA'\u2019-\u2014");
    const QString patAlphabet = QStringLiteral("abA'\u2019-\u2014*?");
    for (int round = 0; round < 20000; ++round) {
        QString check, pattern;
        const int cl = rng.bounded(8);
        const int pl = rng.bounded(7);
        for (int i = 0; i < cl; ++i)
            check += alphabet[rng.bounded(alphabet.size())];
        for (int i = 0; i < pl; ++i)
            pattern += patAlphabet[rng.bounded(patAlphabet.size())];
        ASSERT_EQ(qv::WildMatch(check, pattern), slowWild(check, pattern))
            << check.toStdString() << " ~ " << pattern.toStdString();
    }
}

TEST(WildMatch, ManyStarsStayFast)
{
    // Exponential backtracking would not finish this.
    const QString check = QString(200, u'a');
    // The check has no 'b', so every placing of the stars must be ruled out; with a 'b' appended,
    // the pattern matches.
    const QString pattern = QStringLiteral("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
    EXPECT_FALSE(qv::WildMatch(check, pattern));
    EXPECT_TRUE(qv::WildMatch(check + u'b', pattern));
}

TEST(WildWord, StarAloneIsNoPattern)
{
    // A lone '*' is not taken as a pattern, though "**" is, and a '?' makes one.
    EXPECT_FALSE(WildWord(QStringLiteral("*")));
    EXPECT_FALSE(WildWord(QStringLiteral("love")));
    EXPECT_TRUE(WildWord(QStringLiteral("lov*")));
    EXPECT_TRUE(WildWord(QStringLiteral("**")));
    EXPECT_TRUE(WildWord(QStringLiteral("l?ve")));
}

TEST(CompareTextSubs, OrderingTable)
{
    struct C {
        const char16_t *l, *r;
        int sign;
    } cases[] = {
        {u"", u"abc", -1},
        {u"abc", u"", 1},
        {u"", u"", 0},
        {u"Love", u"love", 0},
        {u"don't", u"don\u2019t", 0},
        {u"well-being", u"well\u2013being", 0},
        {u"abc", u"abd", -1},
        {u"abcd", u"abc", 1},
        {u"abc", u"abcd", -1},
        {u"B", u"a", 1},
    };
    for (const C &c : cases) {
        const int r = CompareTextSubs(QString::fromUtf16(c.l), QString::fromUtf16(c.r));
        // Only the sign is compared. "B" sorts after "a" even though its code unit 66 is below 97,
        // so the order is not plain code order.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << QString::fromUtf16(c.l).toStdString();
    }
    // empty left side: the length difference itself
    EXPECT_EQ(CompareTextSubs(QString(), QStringLiteral("abc")), -3);
}

TEST(FindFirst, FindsWordsAndMatchedText)
{
    QString found;
    const QString verse = QStringLiteral("In the beginning God created the heaven");
    // Returns the index of the first match at or after the start, and found holds the matched text
    // as the verse has it. From start 4, the "the" at 3 is passed over and the one at 29 is found.
    EXPECT_EQ(FindFirst(verse, 0, QStringLiteral("the"), found), 3);
    EXPECT_EQ(found, QStringLiteral("the"));
    EXPECT_EQ(FindFirst(verse, 4, QStringLiteral("the"), found), 29);
    EXPECT_EQ(FindFirst(verse, 30, QStringLiteral("the"), found), -1);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(FindFirst(verse, 0, QStringLiteral("GOD"), found), 17);
    EXPECT_EQ(found, QStringLiteral("God"));
    // apostrophes and dashes alike; the text as passed is returned
    EXPECT_EQ(FindFirst(QStringLiteral("I don\u2019t know"), 0, QStringLiteral("don't"), found), 2);
    EXPECT_EQ(found, QStringLiteral("don\u2019t"));
    EXPECT_EQ(FindFirst(QStringLiteral("a well\u2014being"), 0, QStringLiteral("well-being"), found), 2);
    // running past the end fails; nothing to find finds nothing
    EXPECT_EQ(FindFirst(QStringLiteral("the"), 0, QStringLiteral("them"), found), -1);
    EXPECT_EQ(FindFirst(verse, 0, QString(), found), -1);
    // A negative start still finds "In" at 0, with case folded.
    EXPECT_EQ(FindFirst(verse, -5, QStringLiteral("in"), found), 0);
}

TEST(LowerUnit, SameAsLowerWordForEveryUnit)
{
    // Covers all 65536 UTF-16 units, lone surrogates included.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        ASSERT_EQ(LowerUnit(c), LowerWord(QString(c)).at(0)) << u;
    }
}
