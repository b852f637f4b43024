// Searches and references on the sample Bibles (made by
// scripts/make-sample-books.sh); skipped when they have not been made.
#include "SlowSearch.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/search/References.h"
#include "book/search/Search.h"
#include "book/search/SearchRequest.h"
#include "book/search/SearchWords.h"
#include "book/search/WordMatch.h"
#include "foundation/IniStrings.h"
#include "tests/support/lib/BookRefs.h"
#include "tests/support/lib/SampleBooks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <map>
#include <memory>

using namespace qv;

namespace {

using qvtest::samplePath;

// The result is cached per name, including failure: a book that is not made (empty samplePath) or
// fails to load is stored as null, so each test skips and the load error is reported only once.
Book *sampleBook(const QString &name)
{
    // Loaded once per program, freed at its end.
    static std::map<QString, std::unique_ptr<Book>> books;
    if (const auto it = books.find(name); it != books.end())
        return it->second.get();
    std::unique_ptr<Book> b;
    const QString path = samplePath(name);
    if (!path.isEmpty()) {
        b = std::make_unique<Book>(1);
        QString error;
        if (!LoadBook(*b, path, QStringLiteral("_1_"), BookLoadSnapshot{}, {}, &error)) {
            ADD_FAILURE() << error.toStdString();
            b.reset();
        }
    }
    // emplace also stores a null pointer, so a later call finds the name and does not try to load
    // it again.
    return books.emplace(name, std::move(b)).first->second.get();
}

// Builds a "Simple" request with the one-verse range, the query as its only target and the book's
// own name, and binds it to this book as the only open one, named by its source file's name.
std::unique_ptr<TSearchFormInfo> simpleRequest(Book &bk, const QString &query)
{
    IniString root(QStringLiteral("Simple"));
    root.attr.insert(QStringLiteral("verse"), QStringLiteral("1"));
    root.CreateChild(QStringLiteral("target"))->value = QStringList{query};
    root.CreateChild(QStringLiteral("book"))->value = QStringList{bk.name()};
    return TSearchFormInfo::CreateFromXML(root.ToString(), &bk,
                                          {{&bk, bk.name(), QFileInfo(bk.SourceFile).fileName()}});
}

} // namespace

// The suite is parameterized by the sample book's name; instantiated below for two Bibles.
class SampleBible : public ::testing::TestWithParam<const char *>
{};

TEST_P(SampleBible, LoveFindsEveryVerseHoldingTheWord)
{
    Book *bk = sampleBook(QString::fromLatin1(GetParam()));
    if (!bk)
        GTEST_SKIP() << "sample book not made";
    auto req = simpleRequest(*bk, QStringLiteral("love"));
    QSet<int> found;
    // Under the one-verse range each hit covers a single verse, so loverse alone names it.
    for (const SearchHit &h : PerformSearch(*bk, *req)) {
        EXPECT_EQ(h.loverse, h.hiverse);
        found.insert(h.loverse);
    }
    // a plain scan of the verse texts
    QSet<int> scanned;
    QList<WordToken> tokens;
    // Each verse is tokenized as the search tokenizes it, and its lowered token text is compared
    // with "love", so forms such as "loved" do not count.
    for (int v = 0; v < int(bk->Verses.size()); ++v) {
        const QString text = bk->GetStr(bk->Verses[size_t(v)].text);
        tokens.clear();
        TokenizeVerse(text, tokens);
        for (const WordToken &t : std::as_const(tokens))
            if (LowerWord(text.mid(t.offset, t.length)) == QLatin1String("love"))
                scanned.insert(v);
    }
    // Requiring over 200 verses keeps the equality below from passing on two empty sets.
    EXPECT_GT(scanned.size(), 200);
    EXPECT_EQ(found, scanned);
}

TEST_P(SampleBible, RandomSearchesSameAsPlainForms)
{
    Book *bk = sampleBook(QString::fromLatin1(GetParam()));
    if (!bk)
        GTEST_SKIP() << "sample book not made";
    using namespace qvtest::slow;
    // Random simple and exact requests are checked against the plain forms (seeds 21 and 22, 150
    // rounds each); each call's returned count must exceed 40.
    EXPECT_GT(checkSimpleSearches(*bk, bk->name(), 21, 150, walkJoin, walkCombine), 40);
    EXPECT_GT(checkExactSearches(*bk, bk->name(), 22, 150), 40);
}

// The reversed-word lookup against testing every word, on patterns made from
// the book's own words: their ends, with "?" and "*" put in, case changed and
// apostrophes and dashes swapped for other kinds.
TEST_P(SampleBible, PatternWordsSameAsScan)
{
    Book *bk = sampleBook(QString::fromLatin1(GetParam()));
    if (!bk)
        GTEST_SKIP() << "sample book not made";
    QRandomGenerator rng(35);
    const qint32 n = qint32(bk->Words.size());
    // Replacements for apostrophes and dashes: the right single quotation mark, the ASCII
    // apostrophe, the em dash and the hyphen-minus.
    const QChar others[] = {QChar(0x2019), QChar(0x27), QChar(0x2014), QChar(0x2D)};
    int nonEmpty = 0;
    for (int i = 0; i < 400; ++i) {
        QString w = bk->GetStr(bk->Words[size_t(rng.bounded(n))].word);
        if (w.isEmpty())
            continue;
        // The pattern starts as the last 1 to min(length, 5) characters of the word; for "loveth",
        // bounded giving 2 yields "eth".
        QString pat = w.right(1 + rng.bounded(qMin<qsizetype>(w.size(), 5)));
        for (QChar &c : pat) {
            // Each character has a 1-in-10 chance of becoming '?' and a 1-in-10 chance of being
            // uppercased; an apostrophe or dash also has a 1-in-10 chance of being swapped for one
            // of the four kinds above.
            const int r = rng.bounded(10);
            if (r == 0)
                c = QLatin1Char('?');
            else if (r == 1)
                c = c.toUpper();
            else if (r == 2 && (IsApostropheChar(c) || IsDashChar(c)))
                c = others[rng.bounded(4)];
        }
        // Every pattern gets a leading wildcard. The default case also inserts a second '*' after
        // the leading one, at a random place: "*eth" has size 4, so it becomes "**eth", "*e*th",
        // "*et*h" or "*eth*".
        switch (rng.bounded(4)) {
        case 0:
            pat.prepend(QLatin1Char('*'));
            break;
        case 1:
            pat.prepend(QLatin1String("?*"));
            break;
        case 2:
            pat.prepend(w.left(1) + QLatin1Char('*'));
            break;
        default:
            pat.prepend(QLatin1Char('*')).insert(1 + rng.bounded(pat.size()), QLatin1Char('*'));
        }
        QList<int> fast, slow;
        // The two lists are compared in order, so the index lookup must give the same words in the
        // same order as the scan of every word.
        for (const WordIndex &x : FindWords(*bk, pat))
            fast.append(x.idx);
        for (const WordIndex &x : FindWordsByScan(*bk, pat))
            slow.append(x.idx);
        ASSERT_EQ(fast, slow) << pat.toStdString();
        nonEmpty += fast.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(nonEmpty, 100);
}

TEST_P(SampleBible, AllLinesSameAsLineByLine)
{
    Book *bk = sampleBook(QString::fromLatin1(GetParam()));
    if (!bk)
        GTEST_SKIP() << "sample book not made";
    // words of a few hundred to a few thousand places, so chapters hold many
    // hits at once
    QList<int> words;
    // Only words with 200 to 3000 references are kept, so each chapter holds many hits at once.
    for (size_t w = 0; w < bk->Words.size(); ++w)
        if (WordRefCount(*bk, int(w)) >= 200 && WordRefCount(*bk, int(w)) <= 3000)
            words.append(int(w));
    ASSERT_FALSE(words.isEmpty());
    QRandomGenerator rng(23);
    const qint64 distances[] = {0, 4, 9, 99999999};
    int nonEmpty = 0;
    for (int round = 0; round < 60; ++round) {
        QList<QList<int>> lines;
        // Each round uses 2 or 3 lines. A line is the verse of every reference of one chosen word,
        // read by following next from firstref until it is negative.
        for (int l = 2 + rng.bounded(2); l > 0; --l) {
            QList<int> verses;
            for (qint32 r = bk->Words[size_t(words[rng.bounded(int(words.size()))])].firstref; r >= 0;
                 r = bk->Refs[size_t(r)].next)
                verses.append(bk->Refs[size_t(r)].verse);
            lines.append(verses);
        }
        const qint64 d = distances[rng.bounded(4)];
        QList<int> first = lines[0];
        // Repeats next to each other collapse, so each verse starts one single-verse hit.
        first.erase(std::unique(first.begin(), first.end()), first.end());
        QList<SearchHit> hits;
        for (int v : std::as_const(first))
            hits.append(SearchHit{v, v, 1});
        // Expected result: the hits are extended line by line, each line given its number from 2,
        // and the loop stops once no hit remains.
        for (qsizetype l = 1; l < lines.size() && !hits.isEmpty(); ++l)
            hits = NextLineHits(*bk, hits, lines[l], int(l) + 1, d);
        const QList<SearchHit> want = FinishHits(*bk, hits);
        // LinesHits over all lines at once must give exactly the finished line-by-line hits.
        ASSERT_EQ(LinesHits(*bk, lines, d), want) << round << " distance " << d;
        nonEmpty += !want.isEmpty();
    }
    EXPECT_GT(nonEmpty, 20);
}

INSTANTIATE_TEST_SUITE_P(Bibles, SampleBible, ::testing::Values("King James Version", "World English Bible"));

TEST(SampleKJV, PhraseAndReferences)
{
    Book *bk = sampleBook(QStringLiteral("King James Version"));
    if (!bk)
        GTEST_SKIP() << "sample book not made";
    // The quoted phrase must match exactly these twelve verses, in this order.
    auto req = simpleRequest(*bk, QStringLiteral("\"the love of God\""));
    QStringList names;
    for (const SearchHit &h : PerformSearch(*bk, *req))
        names.append(qvtest::verseName(*bk, h.loverse));
    EXPECT_EQ(names, (QStringList{"Luke 11:42", "John 5:42", "Romans 5:5", "Romans 8:39", "2 Corinthians 13:14",
                                  "2 Thessalonians 3:5", "1 John 2:5", "1 John 3:16", "1 John 3:17", "1 John 4:9",
                                  "1 John 5:3", "Jude 1:21"}));

    QString ctx;
    // A reference list with a semicolon and a verse range; non-verse tags are dropped before the
    // names are compared.
    const QList<qint32> tags = ByReference(*bk, ctx, QStringLiteral("John 3:16; Gen 1:1-3"));
    QStringList verses;
    for (qint32 t : tags)
        if (TagTypeOf(t) == ttVerse)
            verses.append(qvtest::verseName(*bk, TagIndexOf(t)));
    EXPECT_EQ(verses, (QStringList{"John 3:16", "Genesis 1:1", "Genesis 1:2", "Genesis 1:3"}));
}

// 20,000 words pasted: the search walks the places of its two distinct words,
// not each word as often as it was typed (each "the" once walked every place
// of the word: seconds). The search gives the caller a turn between its
// terms and within its long walks, so the turns count its work. (How long it
// takes is the case "pasted_the_lord" of bench/search.)
TEST(SampleKJV, LongRepeatedQuerySearchesEachWordOnceAndGivesTheProgramTurns)
{
    Book *bk = sampleBook(QStringLiteral("King James Version"));
    if (!bk)
        GTEST_SKIP() << "sample book not made";
    QString query;
    // 10,000 repetitions make 20,000 words, but only two distinct ones.
    for (int i = 0; i < 10000; ++i)
        query += QStringLiteral("the lord ");
    auto once = simpleRequest(*bk, QStringLiteral("the lord"));
    int turnsOnce = 0;
    // The turns for "the lord" searched once set the scale for the bound checked below.
    const QList<SearchHit> want = PerformSearch(*bk, *once, nullptr, [&] { ++turnsOnce; });
    ASSERT_GT(want.size(), 5000);

    // The caller's turns handle its messages, as the search run's do: a
    // timer started before the search fires during it.
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { fired = true; });
    // A zero-interval single-shot timer fires only when events are processed, which here happens
    // only in the turn callback.
    timer.start(0);
    int turns = 0;
    auto req = simpleRequest(*bk, query);
    const QList<SearchHit> got = PerformSearch(*bk, *req, nullptr, [&] {
        ++turns;
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(got, want);
    EXPECT_GT(turns, 0);
    // Allowing ten times the single search's turns plus ten would still catch each repeated word
    // being searched again.
    EXPECT_LE(turns, 10 * turnsOnce + 10)
        << "the words typed again were searched again (" << turnsOnce << " turns for the two words once)";
    EXPECT_TRUE(fired);
}
