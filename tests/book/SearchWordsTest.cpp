#include "SearchTestBook.h"
#include "book/SearchRequest.h"
#include "book/SearchThesaurus.h"
#include "book/SearchWords.h"

using namespace qv;
using qvtest::SearchBookFixture;

namespace {

QStringList verseRefs(const Book &bk, const QList<int> &refs)
{
    QStringList out;
    for (int r : refs)
        out.append(qvtest::refOf(bk, bk.Refs[size_t(r)].verse));
    return out;
}

} // namespace

TEST(LookupWord, ExactAndJoinedWords)
{
    const Book &bk = SearchBookFixture::book();
    EXPECT_GE(LookupWord(bk, QStringLiteral("love")), 0);
    EXPECT_EQ(LookupWord(bk, QStringLiteral("LOVE")), LookupWord(bk, QStringLiteral("love")));
    EXPECT_EQ(LookupWord(bk, QStringLiteral("hate")), -1);
    // the book stores don’t with U+2019 and well—being with an em dash
    const int dont = LookupWord(bk, QStringLiteral("don't"));
    ASSERT_GE(dont, 0);
    EXPECT_EQ(WordText(bk, dont), QStringLiteral("don\u2019t"));
    EXPECT_GE(LookupWord(bk, QStringLiteral("well-being")), 0);
    EXPECT_EQ(LookupWord(bk, QStringLiteral("won't")), -1);
    EXPECT_GE(LookupWord(bk, QStringLiteral("\u05d0\u05d4\u05d1\u05d4")), 0);
}

TEST(GetRefs, WordsPatternsAndMisses)
{
    const Book &bk = SearchBookFixture::book();
    QStringList all;
    EXPECT_TRUE(GetRefs(bk, QStringLiteral("*"), all).isEmpty());
    EXPECT_TRUE(GetRefs(bk, QStringLiteral("hate"), all).isEmpty());
    EXPECT_TRUE(all.isEmpty());

    const QList<int> love = GetRefs(bk, QStringLiteral("Love"), all);
    EXPECT_EQ(verseRefs(bk, love), (QStringList{"1:1", "1:2", "1:3", "1:4", "1:4", "1:6", "2:2", "2:7", "2:7", "2:7", "3:6"}));
    EXPECT_EQ(all, QStringList{"love"});

    // a pattern matches several words; their occurrences come sorted
    all.clear();
    const QList<int> lov = GetRefs(bk, QStringLiteral("lov*"), all);
    EXPECT_TRUE(std::is_sorted(lov.begin(), lov.end()));
    EXPECT_EQ(lov.size(), love.size() + 1);
    EXPECT_EQ(all, (QStringList{"love", "loving"}));
}

TEST(FindWords, ChainOrder)
{
    const Book &bk = SearchBookFixture::book();
    QStringList words;
    for (const WordIndex &w : FindWords(bk, QStringLiteral("f*")))
        words.append(w.word);
    EXPECT_EQ(words, (QStringList{"faileth", "far", "fear", "filler", "five", "four", "from"}));
    EXPECT_TRUE(FindWords(bk, QStringLiteral("zz*")).isEmpty());
    EXPECT_TRUE(BookHasWordLike(bk, QStringLiteral("LORD")));
    EXPECT_TRUE(BookHasWordLike(bk, QStringLiteral("don't")));
    EXPECT_FALSE(BookHasWordLike(bk, QStringLiteral("lov")));
    EXPECT_TRUE(BookHasWordLike(bk, QStringLiteral("lov?")));
}

TEST(Phrase, ResolveFindsAdjacentWordsInOneVerse)
{
    const Book &bk = SearchBookFixture::book();
    struct C {
        const char *text;
        QStringList verses;
    } cases[] = {
        {"the love of god", {"1:3", "1:4"}},
        {"love joy", {"1:1"}},
        {"loving kindness", {"1:6"}},
        {"love love", {"2:7", "2:7"}},
        {"peace joy", {}},   // the end of one verse and the start of the next
        {"joy love", {}},    // both words exist, never side by side
        {"love hatred", {}}, // a word the book lacks
    };
    for (const C &c : cases) {
        Phrase p(QString::fromLatin1(c.text));
        EXPECT_EQ(p.Resolve(bk), !c.verses.isEmpty()) << c.text;
        EXPECT_EQ(verseRefs(bk, p.found), c.verses) << c.text;
    }
    Phrase missing(QStringLiteral("love hatred"));
    missing.Resolve(bk);
    EXPECT_TRUE(missing.words.isEmpty());

    Phrase a(QStringLiteral("Love Joy")), b(QStringLiteral("x"));
    const QList<Phrase *> list = {&b, &a};
    EXPECT_EQ(Phrase::Find(QStringLiteral("love joy"), &list), &a);
    EXPECT_EQ(Phrase::Find(QStringLiteral("love"), &list), nullptr);
    EXPECT_EQ(Phrase::Find(QStringLiteral("x"), nullptr), nullptr);
}

TEST(GetWordOpts, Completion)
{
    const Book &bk = SearchBookFixture::book();
    auto words = [&](const QString &lead) {
        QStringList out;
        for (const WordIndex &w : GetWordOpts(bk, lead))
            out.append(w.word);
        return out;
    };
    EXPECT_TRUE(words(QStringLiteral("l")).isEmpty());
    EXPECT_EQ(words(QStringLiteral("lov")), (QStringList{"love", "loving"}));
    EXPECT_EQ(words(QStringLiteral("LOVI")), QStringList{"loving"});
    EXPECT_EQ(words(QStringLiteral("fi")), (QStringList{"filler", "five"}));
    EXPECT_TRUE(words(QStringLiteral("qq")).isEmpty());
}

TEST(FillAlts, PatternsSynonymsAndPhrases)
{
    const Book &bk = SearchBookFixture::book();
    MapThesaurus th;
    th.entries.insert(QStringLiteral("mercy"), {{QStringLiteral("mercies")},
                                                 {QStringLiteral("loving kindness"), QStringLiteral("grace"),
                                                  QStringLiteral("compassion of god")}});
    th.entries.insert(QStringLiteral("mercies"), {{}, {QStringLiteral("charity")}});
    QStringList altwords = {QStringLiteral("notwild"), QStringLiteral("notwild")};
    QList<Phrase *> phrases = {new Phrase(QStringLiteral("notwild")), new Phrase(QStringLiteral("notwild"))};
    const AltMap alts = FillAlts(bk, {QStringLiteral("f?ve"), QStringLiteral("mercy"), QStringLiteral("joy")}, altwords,
                                 phrases, SynonymType::stBroad, th);
    EXPECT_EQ(alts.value(QStringLiteral("f?ve")).keys(), QStringList{"five"});
    const QMap<QString, int> mercy = alts.value(QStringLiteral("mercy"));
    EXPECT_EQ(mercy.keys(), (QStringList{"charity", "loving kindness", "mercy"}));
    EXPECT_EQ(mercy.value(QStringLiteral("loving kindness")), -2);
    EXPECT_EQ(altwords.size(), 3);
    ASSERT_EQ(phrases.size(), 3);
    EXPECT_EQ(phrases[2]->word, QStringLiteral("loving kindness"));
    EXPECT_FALSE(alts.contains(QStringLiteral("joy")));

    // without synonyms only patterns have alternates
    const AltMap none = FillAlts(bk, {QStringLiteral("mercy")}, altwords, phrases, SynonymType::stNone, th);
    EXPECT_TRUE(none.isEmpty());
    // close synonyms: the word and its stems only
    const AltMap close = FillAlts(bk, {QStringLiteral("mercy")}, altwords, phrases, SynonymType::stClose, th);
    EXPECT_EQ(close.value(QStringLiteral("mercy")).keys(), QStringList{"mercy"});
    qDeleteAll(phrases);
}
