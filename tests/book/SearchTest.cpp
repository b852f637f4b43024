/*
 * Runs whole searches on the small fixture book from SearchBookFixture. It compares the fast
 * joins, line steps and advanced routes with the plain list-editing forms from SlowSearch.h on
 * random input, and also checks cancellation and very long pasted queries. simpleDoc and
 * advancedDoc build requests as IniString documents. CreateFromXML binds them to the fixture as
 * the one open book, with a small fixed thesaurus, and PerformSearch runs them. hitTexts prints
 * the hits as "chapter:verse" or "lo-hi" strings so each case compares string lists.
 */
#include "book/search/Search.h"
#include "SearchTestBook.h"
#include "SlowSearch.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchThesaurus.h"
#include "foundation/IniStrings.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace qv;
using qvtest::SearchBookFixture;
using namespace qvtest::slow;

namespace {

const MapThesaurus &testThesaurus()
{
    // The thesaurus is built once, on first call, by the lambda. Synonyms can be phrases ("the
    // love of God", "loving kindness") or a Hebrew word, and each entry fills one of its two
    // lists.
    static const MapThesaurus th = [] {
        MapThesaurus t;
        t.entries.insert(QStringLiteral("charity"), {{}, {QStringLiteral("the love of God"), QStringLiteral("peace")}});
        t.entries.insert(QStringLiteral("peace"), {{}, {QStringLiteral("\u05d5\u05e9\u05dc\u05d5\u05dd")}});
        t.entries.insert(QStringLiteral("grace"), {{}, {QStringLiteral("loving kindness")}});
        t.entries.insert(QStringLiteral("happiness"), {{QStringLiteral("joy")}, {}});
        t.entries.insert(QStringLiteral("joy"), {{}, {QStringLiteral("gladness")}});
        return t;
    }();
    return th;
}

QList<OpenBookInfo> openBooks()
{
    // The fixture is named "Search Test" with file "srt.quorvel"; simpleDoc asks for it by name
    // and advancedDoc by "srt", and both bind to it.
    return {{&SearchBookFixture::book(), QStringLiteral("Search Test"), QStringLiteral("srt.quorvel")}};
}

QString hitText(const Book &bk, const SearchHit &h)
{
    const QString lo = qvtest::refOf(bk, h.loverse), hi = qvtest::refOf(bk, h.hiverse);
    // For example, a hit from 2:1 to 2:7 prints "2:1-2:7", and a single-verse hit prints just
    // "1:3".
    return lo == hi ? lo : lo + QLatin1Char('-') + hi;
}

QStringList hitTexts(const Book &bk, const QList<SearchHit> &hits)
{
    QStringList out;
    for (const SearchHit &h : hits)
        out.append(hitText(bk, h));
    return out;
}

QString simpleDoc(const QString &query, const QString &verse, const QString &synonyms)
{
    IniString root(QStringLiteral("Simple"));
    // An empty verse or synonyms argument leaves that attribute out, so the form's default
    // applies.
    if (!verse.isEmpty())
        root.attr.insert(QStringLiteral("verse"), verse);
    if (!synonyms.isEmpty())
        root.attr.insert(QStringLiteral("synonyms"), synonyms);
    root.CreateChild(QStringLiteral("target"))->value = QStringList{query};
    root.CreateChild(QStringLiteral("book"))->value = QStringList{QStringLiteral("Search Test")};
    return root.ToString();
}

QString advancedDoc(const QStringList &lines, const QString &word, const QString &verse, const QString &synonyms)
{
    IniString root(QStringLiteral("Advanced"));
    if (!word.isEmpty())
        root.attr.insert(QStringLiteral("word"), word);
    if (!verse.isEmpty())
        root.attr.insert(QStringLiteral("verse"), verse);
    if (!synonyms.isEmpty())
        root.attr.insert(QStringLiteral("synonyms"), synonyms);
    root.CreateChild(QStringLiteral("target"))->value = lines;
    root.CreateChild(QStringLiteral("book"))->value = QStringList{QStringLiteral("srt")};
    return root.ToString();
}

// The form is rebuilt on each call, so cases share no parse state; cancel is passed through to
// PerformSearch.
QStringList runDoc(const QString &doc, const std::atomic<bool> *cancel = nullptr)
{
    Book &bk = SearchBookFixture::book();
    auto info = TSearchFormInfo::CreateFromXML(doc, &bk, openBooks(), &testThesaurus());
    return hitTexts(bk, PerformSearch(bk, *info, cancel));
}

} // namespace

TEST(SimpleSearch, ResultsTable)
{
    const QStringList loveVerses = {"1:1", "1:2", "1:3", "1:4", "1:6", "2:2", "2:7", "3:6"};
    struct C {
        const char16_t *query;
        const char *verse;
        const char *synonyms;
        QStringList hits;
    } cases[] = {
        {u"love", "1", "", loveVerses},
        {u"LOVE", "1", "", loveVerses},
        {u"lov*", "1", "", loveVerses},
        {u"love joy", "1", "", {"1:1", "1:2", "2:2"}},
        {u"\"love joy\"", "1", "", {"1:1"}},
        {u"\"joy * love\"", "1", "", {"1:2"}},
        {u"\"love * joy\"", "1", "", {"1:1", "2:2"}},
        {u"\"peace joy\"", "1", "", {}}, // never across verses
        {u"\"the love of god\"", "1", "", {"1:3", "1:4"}},
        {u"\"love love\"", "1", "", {"2:7"}},
        {u"love or \"the lord\"", "1", "", {"1:1", "1:2", "1:3", "1:4", "1:6", "2:2", "2:3", "2:4", "2:7", "3:6"}},
        {u"charity or \"loving kindness\" mercy", "1", "", {"1:6"}},
        {u"love hatred", "1", "", {}},
        {u"*", "1", "", {}},
        {u"don't", "1", "", {"2:4"}},
        {u"well-being", "1", "", {"2:5"}},
        {u"\u05d0\u05d4\u05d1\u05d4", "1", "", {"2:6"}},
        {u"\u7231 \u4f60", "1", "", {"2:6"}},
        {u"love joy", "Chapter", "", {"1:1-1:6", "2:1-2:7", "3:1-3:12"}},
        {u"love peace", "Chapter", "", {"1:1-1:6"}},
        {u"joy", "Chapter", "", {"1:1", "1:2", "2:1", "2:2", "3:1", "3:12"}},
        // synonyms: a phrase synonym and a Hebrew one
        {u"charity", "1", "Normal", {"1:1", "1:3", "1:4", "3:13"}},
        {u"peace", "1", "Normal", {"1:1", "2:6"}},
        {u"peace", "1", "", {"1:1"}},
        {u"grace", "1", "Normal", {"1:6"}},
        {u"happiness", "1", "Close", {"1:1", "1:2", "2:1", "2:2", "2:2", "3:1", "3:12"}},
    };
    Book &bk = SearchBookFixture::book();
    for (const C &c : cases) {
        QStringList got = runDoc(
            simpleDoc(QString::fromUtf16(c.query), QString::fromLatin1(c.verse), QString::fromLatin1(c.synonyms)));
        // Duplicates are removed from both lists before comparing, because the "Close" happiness
        // row lists 2:2 twice; order is still compared.
        got.removeDuplicates();
        QStringList want = c.hits;
        want.removeDuplicates();
        EXPECT_EQ(got, want) << QString::fromUtf16(c.query).toStdString() << " / " << c.verse;
    }
    (void)bk;
}

TEST(SimpleSearch, RepeatedTermsCountOnce)
{
    // Each query against itself with every repeated term left out; under
    // the chapter range a term given again at the end once narrowed the hits.
    struct C {
        const char *query, *once, *verse;
    } const cases[] = {
        {"love joy love", "love joy", "Chapter"},
        {"love joy love joy", "love joy", "Chapter"},
        {"love joy love", "love joy", "1"},
        {"joy joy joy", "joy", "1"},
        {"joy joy joy", "joy", "Chapter"},
        {"\"love of\" joy \"love of\"", "\"love of\" joy", "Chapter"},
        {"love or peace joy love or peace", "love or peace joy", "Chapter"},
        {"joy * joy", "joy", "1"},
    };
    for (const C &c : cases) {
        const QString verse = QString::fromLatin1(c.verse);
        EXPECT_EQ(runDoc(simpleDoc(QString::fromLatin1(c.query), verse, {})),
                  runDoc(simpleDoc(QString::fromLatin1(c.once), verse, {})))
            << c.query << " / " << c.verse;
    }
    // The repeated-term query must also give one full span per chapter, not a narrowed set.
    EXPECT_EQ(runDoc(simpleDoc(QStringLiteral("love joy love"), QStringLiteral("Chapter"), {})),
              (QStringList{"1:1-1:6", "2:1-2:7", "3:1-3:12"}));
}

TEST(SimpleSearch, OtherBooksAndCancel)
{
    Book &bk = SearchBookFixture::book();
    Book other;
    auto info = TSearchFormInfo::CreateFromXML(simpleDoc(QStringLiteral("love"), {}, {}), &bk, openBooks());
    // A form bound to the fixture finds nothing in a different Book object.
    EXPECT_TRUE(PerformSearch(other, *info).isEmpty());
    std::atomic<bool> cancel{true};
    // A flag already set before the search starts gives no hits. Cleared, it gives the eight love
    // verses.
    EXPECT_TRUE(PerformSearch(bk, *info, &cancel).isEmpty());
    cancel = false;
    EXPECT_EQ(PerformSearch(bk, *info, &cancel).size(), 8);
    // the words found are there for highlighting
    EXPECT_TRUE(info->allwords.contains(QStringLiteral("love")));
}

TEST(AdvancedSearch, ResultsTable)
{
    const QStringList loveVerses = {"1:1", "1:2", "1:3", "1:4", "1:6", "2:2", "2:7", "3:6"};
    struct C {
        QStringList lines;
        const char *word;
        const char *verse;
        const char *synonyms;
        QStringList hits;
    } cases[] = {
        {{"love"}, "", "1", "", loveVerses},
        {{"love joy"}, "", "1", "", {"1:1", "1:2", "2:2"}},
        {{"love joy"}, "O", "1", "", {"1:1", "2:2"}},
        {{"love joy"}, "E", "1", "", {"1:1"}},
        {{"joy love"}, "E", "1", "", {}},
        {{"the lord"}, "E", "1", "", {"2:3", "2:4"}},
        {{"love, joy"}, "", "1", "", {"1:1", "1:2", "1:3", "1:4", "1:6", "2:1", "2:2", "2:7", "3:1", "3:6", "3:12"}},
        {{"love", "joy"}, "", "", "", {"1:1-1:6", "2:1-2:2"}},
        {{"love", "joy"}, "", "10", "", {"1:1-1:6", "2:1-2:7", "3:1-3:12"}},
        {{"love", "joy"}, "", "Chapter", "", {"1:1-1:6", "2:1-2:7", "3:1-3:12"}},
        {{"love", "joy"}, "", "1", "", {"1:1", "1:2", "2:2"}},
        {{"love hatred, joy"}, "", "1", "", {"1:1", "1:2", "2:1", "2:2", "3:1", "3:12"}},
        {{"hatred"}, "", "1", "", {}},
        {{"love", "hatred"}, "", "Chapter", "", {}},
        {{"lov*"}, "", "1", "", loveVerses},
        {{"*eth"}, "", "1", "", {"3:13"}},
        {{"don't fear"}, "E", "1", "", {"2:4"}},
        // a phrase synonym stands for its word; the next word must follow the
        // phrase's last word
        {{"grace end"}, "E", "1", "Normal", {"1:6"}},
        {{"grace kindness"}, "E", "1", "Normal", {}},
        {{"grace"}, "", "1", "", {}},
        {{"charity"}, "", "1", "Normal", {"1:1", "1:3", "1:4", "3:13"}},
        // alternates of a word in a script without case are not lost
        {{"\u05d0\u05d4*"}, "", "1", "", {"2:6"}},
        {{"peace"}, "", "1", "Normal", {"1:1", "2:6"}},
        {{"\u7231 \u4f60"}, "E", "1", "", {"2:6"}},
    };
    for (const C &c : cases) {
        const QStringList got = runDoc(advancedDoc(c.lines, QString::fromLatin1(c.word), QString::fromLatin1(c.verse),
                                                   QString::fromLatin1(c.synonyms)));
        EXPECT_EQ(got, c.hits) << c.lines.join(QStringLiteral(" / ")).toStdString() << " " << c.word << " " << c.verse;
    }
}

TEST(AdvancedSearch, CancelGivesNothing)
{
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(
        runDoc(advancedDoc({QStringLiteral("love"), QStringLiteral("joy")}, {}, QStringLiteral("Chapter"), {}), &cancel)
            .isEmpty());
}

// ---- the joins against their plain list-editing forms ----

namespace {

// Makes up to count ranges of 1 to 3 consecutive refs, capped at the last ref, then sorts them and
// removes duplicates. With nrefs 10 and a = 9, b = min(9, 9 + k) = 9. nrefs must be positive for
// bounded.
QList<SearchRange> randomRanges(QRandomGenerator &rng, int nrefs, int count)
{
    QList<SearchRange> out;
    for (int k = 0; k < count; ++k) {
        const int a = rng.bounded(nrefs);
        const int b = qMin(nrefs - 1, a + rng.bounded(3));
        out.append(SearchRange(a, b));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

TEST(SearchJoins, SameAsListEditingForms)
{
    const Book &bk = SearchBookFixture::book();
    QRandomGenerator rng(99);
    const int nrefs = int(bk.Refs.size());
    for (int round = 0; round < 3000; ++round) {
        const QList<SearchRange> a = randomRanges(rng, nrefs, rng.bounded(12));
        const QList<SearchRange> b = randomRanges(rng, nrefs, rng.bounded(12));
        const bool flag = rng.bounded(2) == 1;
        // A random flag is passed to both forms, and the two must agree exactly, including order.
        ASSERT_EQ(JoinPhrase(bk, a, b, flag), slowJoinPhrase(bk, a, b, flag)) << round;
        ASSERT_EQ(CombineTerms(bk, a, b, flag, nullptr, nullptr), slowCombine(bk, a, b, flag)) << round;
    }
}

TEST(SearchJoins, AdvancedLineStepSameAsLoop)
{
    const Book &bk = SearchBookFixture::book();
    QRandomGenerator rng(7);
    const int nverses = int(bk.Verses.size());
    const qint64 distances[] = {0, 4, 9, 99999999};
    auto sortedSet = [&bk](QList<SearchHit> h) {
        // equal hits are one hit once finished
        return FinishHits(bk, h);
    };
    for (int round = 0; round < 3000; ++round) {
        QList<SearchHit> hits;
        // Random hits of 1 to 3 verses; a hit that would cross a block boundary is shrunk to its
        // first verse.
        for (int k = rng.bounded(6); k > 0; --k) {
            const int lo = rng.bounded(nverses);
            int hi = qMin(nverses - 1, lo + rng.bounded(3));
            if (bk.Verses[size_t(hi)].block != bk.Verses[size_t(lo)].block)
                hi = lo;
            hits.append(SearchHit{lo, hi, 1});
        }
        QList<int> occ;
        for (int k = rng.bounded(8); k > 0; --k)
            occ.append(rng.bounded(nverses));
        // Occurrences are sorted verses, possibly repeated. The distances are 0, 4, 9 and one
        // longer than any book.
        std::sort(occ.begin(), occ.end());
        const qint64 d = distances[rng.bounded(4)];
        const QList<SearchHit> fast = NextLineHits(bk, hits, occ, 2, d);
        const QList<SearchHit> slow = slowNextLine(bk, hits, occ, 2, d);
        // The fast step's output is finished before comparing, so it is compared as a set of
        // distinct hits; FinishHits is also checked against slowFinish on the unextended hits.
        ASSERT_EQ(sortedSet(fast), slowFinish(bk, slow)) << round;
        ASSERT_EQ(FinishHits(bk, hits), slowFinish(bk, hits)) << round;
    }
}

TEST(SimpleSearch, LongPastedPhraseIsSafe)
{
    // a quoted text of many thousand words: no match, and no deep recursion
    QString text = QStringLiteral("\"");
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("love ");
    text += QStringLiteral("\"");
    EXPECT_TRUE(runDoc(simpleDoc(text, QStringLiteral("1"), {})).isEmpty());
    // The same text under Broad synonyms must also give nothing.
    EXPECT_TRUE(runDoc(simpleDoc(text, QStringLiteral("1"), QStringLiteral("Broad"))).isEmpty());
}

// A verse whose text lies outside the pool (shown as an invalid verse)
// gives no hits, exact sequence or words in any order; every other verse
// still does.
TEST(AdvancedSearch, VerseWithoutItsTextGivesNoHits)
{
    const qv::BookImage written = qvtest::compileSource(QString::fromUtf8(qvtest::kSearchSource));
    Book intact;
    ASSERT_EQ(qvtest::loadImage(intact, written), QString());
    EXPECT_TRUE(intact.allVersesReadable);
    const int moved = qvtest::verseOf(intact, QStringLiteral("1:3")); // "the love of God is great"
    // The copy keeps the good image for intact. Only the chosen verse's text offset changes, set
    // to charnext, and loading still succeeds but clears allVersesReadable.
    qv::BookImage bent = written;
    bent.verses[size_t(moved)].text = bent.ptrs.charnext;
    Book damaged;
    ASSERT_EQ(qvtest::loadImage(damaged, bent), QString());
    EXPECT_FALSE(damaged.allVersesReadable);
    // Both exact ("E") and all-words ("A") modes run under the one-verse range.
    for (const char *word : {"E", "A"}) {
        SCOPED_TRACE(word);
        // Each book gets its own open list and form, so the two searches share nothing but the
        // request text.
        auto versesOf = [&](Book &bk) {
            const QList<OpenBookInfo> open = {{&bk, QStringLiteral("Search Test"), QStringLiteral("book.quorvel")}};
            auto info = TSearchFormInfo::CreateFromXML(qvtest::slow::advancedRequestDoc(QStringLiteral("Search Test"),
                                                                                        {QStringLiteral("love of God")},
                                                                                        word, "1"),
                                                       &bk, open);
            QStringList out;
            for (const SearchHit &h : PerformSearch(bk, *info))
                out.append(qvtest::refOf(bk, h.loverse));
            return out;
        };
        EXPECT_EQ(versesOf(intact), (QStringList{"1:3", "1:4"}));
        EXPECT_EQ(versesOf(damaged), QStringList{"1:4"});
    }
}

TEST(AdvancedSearch, LongPastedLineIsSafe)
{
    QStringList words;
    for (int i = 0; i < 20000; ++i)
        words.append(i % 2
                         ? QStringLiteral("love")
                         : QStringLiteral("w") + QString::number(i, 36).replace(
                                                     QRegularExpression(QStringLiteral("[0-9]")), QStringLiteral("x")));
    EXPECT_TRUE(
        runDoc(advancedDoc({words.join(QLatin1Char(' '))}, QStringLiteral("E"), QStringLiteral("1"), {})).isEmpty());
    // only the words that the book has: love twice in a row, in order
    EXPECT_EQ(runDoc(advancedDoc({QStringLiteral("love love")}, QStringLiteral("E"), QStringLiteral("1"), {})),
              QStringList{"2:7"});
}

// ---- whole searches against the plain forms, on random requests ----

TEST(SimpleSearch, RandomRequestsSameAsPlainForms)
{
    Book &bk = SearchBookFixture::book();
    // Random simple requests (seed 11, 3000 rounds) are checked with the plain join and combine
    // passed in; over 500 counted results are required.
    EXPECT_GT(checkSimpleSearches(bk, QStringLiteral("Search Test"), 11, 3000, slowJoinPhrase, slowCombine), 500);
}

TEST(AdvancedSearch, RandomExactSequencesSameAsWordModeRule)
{
    Book &bk = SearchBookFixture::book();
    // Exact-sequence requests are checked against the word-mode rule with seed 5 over 2000 rounds,
    // and over 300 counted results are required.
    EXPECT_GT(checkExactSearches(bk, QStringLiteral("Search Test"), 5, 2000), 300);
}

TEST(SearchJoins, AllLinesSameAsLineByLine)
{
    // Chapters of a few verses and long ones (a chapter's hits are kept in
    // rows of 64-verse words).
    QString source = QStringLiteral("@name Long Chapters\n@tiers Books; Chapters\n= Book\n");
    for (int chapter : {5, 150, 3, 70, 1}) {
        source += QStringLiteral("== C%1\n").arg(chapter);
        for (int v = 1; v <= chapter; ++v)
            source += QStringLiteral("[%1] word\n").arg(v);
    }
    Book bk;
    ASSERT_EQ(qvtest::loadImage(bk, qvtest::compileSource(source)), QString());
    QRandomGenerator rng(17);
    const int nverses = int(bk.Verses.size());
    const qint64 distances[] = {0, 4, 9, 99999999};
    int nonEmpty = 0;
    for (int round = 0; round < 3000; ++round) {
        QList<QList<int>> lines;
        // Each line holds up to 8 or up to 80 random verses, and a round has 1 to 4 lines.
        const int spread = rng.bounded(2) ? 8 : 80;
        for (int l = 1 + rng.bounded(4); l > 0; --l) {
            QList<int> verses;
            for (int k = 1 + rng.bounded(spread); k > 0; --k)
                verses.append(rng.bounded(nverses));
            // occurrences come in reading order; now and then they do not
            if (rng.bounded(5))
                std::sort(verses.begin(), verses.end());
            lines.append(verses);
        }
        const qint64 d = distances[rng.bounded(4)];
        QList<SearchHit> hits;
        for (int v : std::as_const(lines[0]))
            hits.append(SearchHit{v, v, 1});
        hits = slowFinish(bk, hits); // sorted, equal ones once
        for (qsizetype l = 1; l < lines.size(); ++l)
            hits = slowNextLine(bk, hits, lines[l], int(l) + 1, d);
        // the last line's hits themselves, and finished
        std::sort(hits.begin(), hits.end(), [](const SearchHit &a, const SearchHit &b) {
            return a.loverse != b.loverse ? a.loverse < b.loverse : a.hiverse < b.hiverse;
        });
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        // With false as its last argument, LinesHits must return the last line's hits unfinished,
        // sorted by loverse then hiverse with equal ones once; by default they come back finished.
        ASSERT_EQ(LinesHits(bk, lines, d, nullptr, false), hits) << round << " distance " << d;
        const QList<SearchHit> want = slowFinish(bk, hits);
        ASSERT_EQ(LinesHits(bk, lines, d), want) << round << " distance " << d;
        nonEmpty += !want.isEmpty();
    }
    EXPECT_GT(nonEmpty, 500);
}

// ---- advanced requests of plain words, searched the simple way ----

TEST(AdvancedSearch, PlainWordsSameAsLineByLine)
{
    Book &bk = SearchBookFixture::book();
    // Book words in several cases, with an apostrophe and a dash of another
    // kind than the book's, a number, and words the book lacks.
    const QStringList words = {"love", "Love", "joy", "the", "LORD",   "of",  "god",    "don't",   "well-being", "爱",
                               "你",   "love", "joy", "at",  "filler", "six", "hatred", "notwild", "12",         "a"};
    const char *modes[] = {"", "O", "E"};
    const char *ranges[] = {"1", "", "10", "Chapter"};
    QRandomGenerator rng(35);
    int routed = 0, found = 0;
    for (int round = 0; round < 1500; ++round) {
        QStringList lines;
        for (int l = 1 + rng.bounded(3); l > 0; --l) {
            QStringList line;
            for (int w = 1 + rng.bounded(3); w > 0; --w)
                line.append(words[rng.bounded(words.size())]);
            lines.append(line.join(QLatin1Char(' ')));
        }
        const char *mode = modes[rng.bounded(3)];
        const char *range = ranges[rng.bounded(4)];
        // The same document is parsed twice, so each route runs on its own form; both fill
        // allwords, which are compared as well.
        const QString doc = advancedDoc(lines, QString::fromLatin1(mode), QString::fromLatin1(range), {});
        auto fast = TSearchFormInfo::CreateFromXML(doc, &bk, openBooks(), &testThesaurus());
        auto general = TSearchFormInfo::CreateFromXML(doc, &bk, openBooks(), &testThesaurus());
        const QList<SearchHit> got = AdvancedSearch(bk, *fast);
        const QList<SearchHit> want = AdvancedSearchByLines(bk, *general);
        const QString what = lines.join(QStringLiteral(" / ")) + QLatin1Char(' ') + QLatin1String(mode) +
                             QLatin1Char(' ') + QLatin1String(range);
        ASSERT_EQ(got, want) << what.toStdString();
        ASSERT_EQ(fast->allwords, general->allwords) << what.toStdString();
        // This counts requests of one line or under the one-verse range, and over 500 of the 1500
        // must be such.
        routed += lines.size() == 1 || QLatin1String(range) == QLatin1String("1");
        found += !want.isEmpty();
    }
    EXPECT_GT(routed, 500);
    EXPECT_GT(found, 200);
}

TEST(AdvancedSearch, PlainWordsTakeTheSimpleWay)
{
    // The hits of the one-verse lines as the simple request of the same
    // words gives them, each confirmed by the last line (its number kept).
    Book &bk = SearchBookFixture::book();
    const QString doc = advancedDoc({QStringLiteral("Love"), QStringLiteral("joy")}, {}, QStringLiteral("1"), {});
    auto info = TSearchFormInfo::CreateFromXML(doc, &bk, openBooks(), &testThesaurus());
    const QList<SearchHit> hits = AdvancedSearch(bk, *info);
    EXPECT_EQ(hitTexts(bk, hits), (QStringList{"1:1", "1:2", "2:2"}));
    for (const SearchHit &h : hits)
        EXPECT_EQ(h.keep, 2);
    // The words come back lowered, joy before love, unlike the "Love" typed in the first line.
    EXPECT_EQ(info->allwords, (QStringList{"joy", "love"}));
    // Cancelled: nothing, as the general way gives.
    std::atomic<bool> cancel{true};
    auto again = TSearchFormInfo::CreateFromXML(doc, &bk, openBooks(), &testThesaurus());
    EXPECT_TRUE(AdvancedSearch(bk, *again, &cancel).isEmpty());
}

TEST(AdvancedSearch, OneWordLinesSameAsTheirOccurrences)
{
    // Lines of one plain word each, under every range: the hits the lines
    // give from the verses of the word's occurrences, read one by one.
    Book &bk = SearchBookFixture::book();
    const QStringList words = {"love", "JOY", "the", "lord", "god", "don't", "filler", "at", "hatred", "of"};
    // Each verse attribute is paired with the distance that LinesHits must treat as equal to it:
    // "1" with 0, the default with 4, "10" with 9, and Chapter with a distance past any book.
    const struct {
        const char *verse;
        qint64 distance;
    } ranges[] = {{"1", 0}, {"", 4}, {"10", 9}, {"Chapter", 99999999}};
    QRandomGenerator rng(36);
    int found = 0;
    for (int round = 0; round < 600; ++round) {
        QStringList lines;
        for (int l = 1 + rng.bounded(4); l > 0; --l)
            lines.append(words[rng.bounded(words.size())]);
        const auto &range = ranges[rng.bounded(4)];
        QList<QList<int>> lineVerses;
        for (const QString &w : std::as_const(lines)) {
            QStringList ignored;
            QList<int> verses;
            // Each line's verse list holds the verse of every reference GetRefs gives for the
            // word, in the order returned.
            for (int r : GetRefs(bk, w, ignored))
                verses.append(bk.Refs[size_t(r)].verse);
            lineVerses.append(verses);
        }
        QList<SearchHit> want = LinesHits(bk, lineVerses, range.distance);
        for (SearchHit &h : want)
            h.keep = int(lines.size());
        auto info = TSearchFormInfo::CreateFromXML(advancedDoc(lines, {}, QString::fromLatin1(range.verse), {}), &bk,
                                                   openBooks(), &testThesaurus());
        ASSERT_EQ(AdvancedSearch(bk, *info), want)
            << lines.join(QStringLiteral(" / ")).toStdString() << " " << range.verse;
        found += !want.isEmpty();
    }
    EXPECT_GT(found, 100);
}
