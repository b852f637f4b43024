/*
 * Tests word lookup, word patterns, completion, phrase matching and synonym expansion against the
 * shared search test book, which every test takes from the lazily built fixture. Occurrence
 * results are records in the book's Refs list, so the tests turn them into "chapter:label" strings
 * of their verses and compare those with the source text. Two tests check a fast path against a
 * plain reference: FindWords against FindWordsByScan over a fixed pattern list, and
 * Phrase::Resolve against a chain walk on 2000 seeded random phrases. The synonym tests fill a
 * MapThesaurus in place, whose entries pair a list of stems with a list of synonyms.
 */
#include "book/search/SearchWords.h"
#include "SearchTestBook.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"

#include <QRandomGenerator>

using namespace qv;
using qvtest::SearchBookFixture;

namespace {

// Maps each occurrence record to the reference of its verse, keeping repeats, so a verse holding
// the word twice appears twice.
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
    // The test expects lookup to ignore case, to give -1 for a word the book lacks, and to let an
    // ASCII apostrophe or hyphen find the stored curly apostrophe or em dash.
    EXPECT_GE(LookupWord(bk, QStringLiteral("love")), 0);
    EXPECT_EQ(LookupWord(bk, QStringLiteral("LOVE")), LookupWord(bk, QStringLiteral("love")));
    EXPECT_EQ(LookupWord(bk, QStringLiteral("hate")), -1);
    // the book stores don’t with U+2019 and well—being with an em dash
    const int dont = LookupWord(bk, QStringLiteral("don't"));
    ASSERT_GE(dont, 0);
    // WordText gives the stored spelling, not the query's.
    EXPECT_EQ(WordText(bk, dont), QStringLiteral("don\u2019t"));
    EXPECT_GE(LookupWord(bk, QStringLiteral("well-being")), 0);
    EXPECT_EQ(LookupWord(bk, QStringLiteral("won't")), -1);
    EXPECT_GE(LookupWord(bk, QStringLiteral("\u05d0\u05d4\u05d1\u05d4")), 0);
}

TEST(GetRefs, WordsPatternsAndMisses)
{
    const Book &bk = SearchBookFixture::book();
    QStringList all;
    // Neither the lone "*" nor a missing word adds anything to all, which the next check confirms
    // after both calls.
    EXPECT_TRUE(GetRefs(bk, QStringLiteral("*"), all).isEmpty());
    EXPECT_TRUE(GetRefs(bk, QStringLiteral("hate"), all).isEmpty());
    EXPECT_TRUE(all.isEmpty());

    // Eleven occurrences: 1:4 holds love twice and 2:7 three times, while "loving" in 1:6 is
    // another word; all receives the lowercase form.
    const QList<int> love = GetRefs(bk, QStringLiteral("Love"), all);
    EXPECT_EQ(verseRefs(bk, love),
              (QStringList{"1:1", "1:2", "1:3", "1:4", "1:4", "1:6", "2:2", "2:7", "2:7", "2:7", "3:6"}));
    EXPECT_EQ(all, QStringList{"love"});

    // a pattern matches several words; their occurrences come sorted
    all.clear();
    const QList<int> lov = GetRefs(bk, QStringLiteral("lov*"), all);
    EXPECT_TRUE(std::is_sorted(lov.begin(), lov.end()));
    // The only extra occurrence is "loving" in 1:6.
    EXPECT_EQ(lov.size(), love.size() + 1);
    EXPECT_EQ(all, (QStringList{"love", "loving"}));
}

TEST(FindWords, ChainOrder)
{
    const Book &bk = SearchBookFixture::book();
    QStringList words;
    for (const WordIndex &w : FindWords(bk, QStringLiteral("f*")))
        words.append(w.word);
    // Each matching word appears once, in sorted order, though "filler" occurs in nine verses.
    EXPECT_EQ(words, (QStringList{"faileth", "far", "fear", "filler", "five", "four", "from"}));
    EXPECT_TRUE(FindWords(bk, QStringLiteral("zz*")).isEmpty());
    EXPECT_TRUE(BookHasWordLike(bk, QStringLiteral("LORD")));
    EXPECT_TRUE(BookHasWordLike(bk, QStringLiteral("don't")));
    // A bare prefix is not a match, while "?" stands for exactly one character, so "lov?" matches
    // love.
    EXPECT_FALSE(BookHasWordLike(bk, QStringLiteral("lov")));
    EXPECT_TRUE(BookHasWordLike(bk, QStringLiteral("lov?")));
}

// Patterns with a fixed end take the reversed-word lookup; each must find
// exactly what testing every word finds, in the same order. The cases probe
// the folding of the key: case, apostrophe and dash kinds, the unit right
// after a "*" (compared exactly), non-Latin text and the lone "*".
TEST(FindWords, FixedEndSameAsScan)
{
    const Book &bk = SearchBookFixture::book();
    const char16_t *patterns[] = {
        u"*eth", u"*ETH", u"*Eth", u"*th",  u"*h",   u"*love",   u"*lov?",   u"?oy",      u"j?y",      u"*o*e",
        u"l*e",  u"*’t",  u"*'t",  u"*n’t", u"*n't", u"*-being", u"*—being", u"*l—being", u"*l-being", u"*LORD",
        u"*ord", u"*爱",  u"*ה",   u"*בה",  u"*",    u"**",      u"*?",      u"?*e",      u"*zzz",     u"*e*",
        u"lov*", u"*thE", u"*ve",  u"*Ve",  u"*V",   u"love",    u"LOVE",    u"?",        u"*ng",      u"*-",
    };
    // Both the indices and the texts must agree, so the same words in another order would fail.
    for (const char16_t *p : patterns) {
        const QString pat = QString::fromUtf16(p);
        QList<int> fast, slow;
        QStringList fastText, slowText;
        for (const WordIndex &w : FindWords(bk, pat)) {
            fast.append(w.idx);
            fastText.append(w.word);
        }
        for (const WordIndex &w : FindWordsByScan(bk, pat)) {
            slow.append(w.idx);
            slowText.append(w.word);
        }
        EXPECT_EQ(fast, slow) << pat.toStdString();
        EXPECT_EQ(fastText, slowText) << pat.toStdString();
    }
    // Guards against both paths agreeing only because both returned nothing.
    EXPECT_FALSE(FindWords(bk, QStringLiteral("*eth")).isEmpty());
    EXPECT_FALSE(FindWords(bk, QStringLiteral("*n’t")).isEmpty());
}

TEST(Phrase, ResolveFindsAdjacentWordsInOneVerse)
{
    const Book &bk = SearchBookFixture::book();
    // One phrase and the verses where the test expects it, with one entry per match.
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
        // Resolve returns whether any match was found.
        EXPECT_EQ(p.Resolve(bk), !c.verses.isEmpty()) << c.text;
        EXPECT_EQ(verseRefs(bk, p.found), c.verses) << c.text;
    }
    Phrase missing(QStringLiteral("love hatred"));
    missing.Resolve(bk);
    // A word missing from the book leaves the phrase with no resolved words.
    EXPECT_TRUE(missing.words.isEmpty());

    Phrase a(QStringLiteral("Love Joy")), b(QStringLiteral("x"));
    const QList<Phrase *> list = {&b, &a};
    // Find compares the whole text without regard to case; "love" alone is not matched, and a null
    // list gives nullptr.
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
    // The test expects a one-letter lead to give no options, while two letters do.
    EXPECT_TRUE(words(QStringLiteral("l")).isEmpty());
    EXPECT_EQ(words(QStringLiteral("lov")), (QStringList{"love", "loving"}));
    EXPECT_EQ(words(QStringLiteral("LOVI")), QStringList{"loving"});
    // "faileth" starts with "f" but not with "fi", so it is left out.
    EXPECT_EQ(words(QStringLiteral("fi")), (QStringList{"filler", "five"}));
    EXPECT_TRUE(words(QStringLiteral("qq")).isEmpty());
}

TEST(FillAlts, PatternsSynonymsAndPhrases)
{
    const Book &bk = SearchBookFixture::book();
    MapThesaurus th;
    // For mercy the stem is mercies and the synonyms are a phrase, grace and another phrase; the
    // book holds none of mercies, grace or compassion.
    th.entries.insert(QStringLiteral("mercy"), {{QStringLiteral("mercies")},
                                                {QStringLiteral("loving kindness"), QStringLiteral("grace"),
                                                 QStringLiteral("compassion of god")}});
    th.entries.insert(QStringLiteral("mercies"), {{}, {QStringLiteral("charity")}});
    // The two entries already in each list make what FillAlts appends land at index 2.
    QStringList altwords = {QStringLiteral("notwild"), QStringLiteral("notwild")};
    QList<Phrase *> phrases = {new Phrase(QStringLiteral("notwild")), new Phrase(QStringLiteral("notwild"))};
    const AltMap alts = FillAlts(bk, {QStringLiteral("f?ve"), QStringLiteral("mercy"), QStringLiteral("joy")}, altwords,
                                 phrases, SynonymType::stBroad, th);
    EXPECT_EQ(alts.value(QStringLiteral("f?ve")).keys(), QStringList{"five"});
    const QMap<QString, int> mercy = alts.value(QStringLiteral("mercy"));
    // charity comes from the synonyms of the stem mercies, which broad adds; mercy stays as itself
    // and the missing words drop out.
    EXPECT_EQ(mercy.keys(), (QStringList{"charity", "loving kindness", "mercy"}));
    // The test expects -2 for the phrase alternative, and the Phrase made for it becomes the third
    // element of phrases.
    EXPECT_EQ(mercy.value(QStringLiteral("loving kindness")), -2);
    EXPECT_EQ(altwords.size(), 3);
    ASSERT_EQ(phrases.size(), 3);
    EXPECT_EQ(phrases[2]->word, QStringLiteral("loving kindness"));
    // A plain word with no thesaurus entry gets no key.
    EXPECT_FALSE(alts.contains(QStringLiteral("joy")));

    // without synonyms only patterns have alternates
    const AltMap none = FillAlts(bk, {QStringLiteral("mercy")}, altwords, phrases, SynonymType::stNone, th);
    // Without synonyms mercy has no key, since it is not a pattern.
    EXPECT_TRUE(none.isEmpty());
    // close synonyms: the word and its stems only
    const AltMap close = FillAlts(bk, {QStringLiteral("mercy")}, altwords, phrases, SynonymType::stClose, th);
    // mercies is absent from the book, so close leaves mercy alone.
    EXPECT_EQ(close.value(QStringLiteral("mercy")).keys(), QStringList{"mercy"});
    // The test deletes every Phrase in the list, including the one FillAlts appended.
    qDeleteAll(phrases);
}

TEST(Phrase, SameAsWalkingEachChainAgain)
{
    // The plain form: for each place of the first word, walk each later
    // word's chain from its start.
    const Book &bk = SearchBookFixture::book();
    // A phrase starts at record a when word i has an occurrence at record a+i in a's verse; each
    // chain is walked from its start, skipping records below a+i, which presumes ascending chains.
    // For "love joy" at 1:1, love at r needs joy at r+1.
    auto slow = [&bk](const QList<int> &words) {
        QList<int> found;
        for (qint32 a = bk.Words[size_t(words[0])].firstref; a >= 0; a = bk.Refs[size_t(a)].next) {
            bool ok = true;
            for (qsizetype i = 1; i < words.size() && ok; ++i) {
                qint32 c = bk.Words[size_t(words[i])].firstref;
                while (c >= 0 && c < a + i)
                    c = bk.Refs[size_t(c)].next;
                ok = c == a + i && bk.Refs[size_t(c)].verse == bk.Refs[size_t(a)].verse;
            }
            if (ok)
                found.append(a);
        }
        return found;
    };
    // the words of the sorted chain (the record it stops at is no word)
    QHash<int, QString> byIndex;
    QList<int> chain;
    // byIndex turns a word index back into its text for the phrase string.
    for (const WordIndex &w : FindWords(bk, QStringLiteral("*"))) {
        byIndex.insert(w.idx, w.word);
        chain.append(w.idx);
    }
    // The fixed seed makes the 2000 rounds repeatable.
    QRandomGenerator rng(3);
    int nonEmpty = 0;
    for (int round = 0; round < 2000; ++round) {
        QStringList parts;
        QList<int> words;
        // Two or three random words, which seldom stand side by side, so odd rounds below supply
        // phrases from the book.
        for (int k = 2 + rng.bounded(2); k > 0; --k) {
            const int w = chain[rng.bounded(int(chain.size()))];
            parts.append(byIndex.value(w));
            words.append(w);
        }
        // favour real neighbours: take a phrase straight from the book now and then
        if (round % 2) {
            // bounded(size-1) keeps r+1 inside Refs; a pair across a verse boundary is skipped,
            // because the slow form never matches it.
            const int r = rng.bounded(int(bk.Refs.size()) - 1);
            if (bk.Refs[size_t(r)].verse != bk.Refs[size_t(r + 1)].verse)
                continue;
            words.clear();
            parts.clear();
            // Recovers the word at each of the two positions by searching every word's chain.
            for (int x = r; x <= r + 1; ++x)
                for (int w : std::as_const(chain))
                    for (qint32 c = bk.Words[size_t(w)].firstref; c >= 0; c = bk.Refs[size_t(c)].next)
                        if (c == x) {
                            words.append(w);
                            parts.append(byIndex.value(w));
                        }
        }
        Phrase p(parts.join(QLatin1Char(' ')));
        const bool ok = p.Resolve(bk);
        const QList<int> want = slow(words);
        // ASSERT stops at the first mismatch and prints the phrase and its length.
        ASSERT_EQ(p.found, want) << p.word.toStdString() << " " << words.size();
        ASSERT_EQ(ok, !want.isEmpty());
        nonEmpty += ok;
    }
    // Fewer than 100 matches would leave the comparison checking mostly empty results.
    EXPECT_GT(nonEmpty, 100); // the comparison saw real phrases
}

TEST(AddSynonyms, AlternativesOfEachNode)
{
    // Taken non-const because SimpleSearchParse takes a Book pointer.
    Book &bk = SearchBookFixture::book();
    MapThesaurus th;
    // Stems charities (absent) and love; synonyms include hatred, which the book lacks, and Love,
    // which repeats the stem love.
    th.entries.insert(QStringLiteral("charity"), {{QStringLiteral("charities"), QStringLiteral("love")},
                                                  {QStringLiteral("the love of God"), QStringLiteral("hatred"),
                                                   QStringLiteral("Love"), QStringLiteral("peace")}});
    th.entries.insert(QStringLiteral("love"), {{}, {QStringLiteral("joy")}});
    th.entries.insert(QStringLiteral("lord"), {{}, {QStringLiteral("God")}});
    // Renders each wanted term as its alternatives joined by " | ", nodes of an alternative by
    // spaces, synonym nodes prefixed "~", and the alternatives of any node but the first in
    // brackets.
    auto parse = [&](const QString &raw, SynonymType type) {
        TSearchFormInfo info;
        info.thesaurus = &th;
        info.ssi = std::make_unique<SimpleSearchInfo>();
        info.ssi->raw = raw;
        info.ssi->synonyms = type;
        info.SimpleSearchParse(&bk);
        QStringList out;
        for (const SimpleSearchWord *t : std::as_const(info.ssi->wants)) {
            QStringList alts;
            for (const SimpleSearchWord *a = t; a; a = a->or_word) {
                QStringList words;
                for (const SimpleSearchWord *n = a; n; n = n->next) {
                    QString w = (n->syn ? QStringLiteral("~") : QString()) + n->word;
                    QStringList sub;
                    // The first node's or_word chain is the list of alternatives that the outer
                    // loop already walks, so it is not repeated in brackets.
                    for (const SimpleSearchWord *o = n->or_word; o && n != a; o = o->or_word)
                        sub.append((o->syn ? QStringLiteral("~") : QString()) + o->word);
                    if (!sub.isEmpty())
                        w += QLatin1Char('[') + sub.join(QLatin1Char('|')) + QLatin1Char(']');
                    words.append(w);
                }
                alts.append(words.join(QLatin1Char(' ')));
            }
            out.append(alts.join(QStringLiteral(" | ")));
        }
        return out;
    };
    // close: stems that are thesaurus entries; normal adds synonyms the book
    // has (hatred is dropped, Love repeats love, phrases kept); broad adds the
    // synonyms of the stems
    EXPECT_EQ(parse(QStringLiteral("charity"), SynonymType::stClose), QStringList{"charity | ~love"});
    // The phrase synonym becomes a chain of four synonym nodes, and joy, a synonym of the stem
    // love, waits for broad.
    EXPECT_EQ(parse(QStringLiteral("charity"), SynonymType::stNormal),
              QStringList{"charity | ~love | ~the ~love ~of ~God | ~peace"});
    EXPECT_EQ(parse(QStringLiteral("charity"), SynonymType::stBroad),
              QStringList{"charity | ~love | ~the ~love ~of ~God | ~peace | ~joy"});
    // every node of a phrase gets its own alternatives
    EXPECT_EQ(parse(QStringLiteral("\"the lord\""), SynonymType::stNormal), QStringList{"the lord[~God]"});
    // With no synonyms the term keeps no alternatives.
    EXPECT_EQ(parse(QStringLiteral("charity"), SynonymType::stNone), QStringList{"charity"});
}
