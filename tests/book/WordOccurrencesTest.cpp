// Each word's occurrence list, filled by the load, against the word's chain
// through the occurrence array, on books whose chains run forward (as the
// writer makes them), backward, or back and forth.
#include "BookTestUtil.h"
#include "SearchTestBook.h"
#include "SlowSearch.h"

#include "book/search/Occurrences.h"

#include <functional>
#include <map>

using namespace qv;

namespace {

std::vector<qint32> chainOf(const Book &bk, qint32 word)
{
    std::vector<qint32> out;
    for (qint32 r = bk.Words[size_t(word)].firstref; r >= 0; r = bk.Refs[size_t(r)].next)
        out.push_back(r);
    return out;
}

struct Shape {
    const char *name;
    std::function<void(std::vector<std::vector<qint32>> &)> bend;
    bool forward;  // every chain still runs forward through the array
    bool complete; // every occurrence is still in its word's chain
};

// The word's verses, each once, are listed only for a chain that runs
// forward through the occurrences and the verses.
void expectVersesListed(const Book &bk, qint32 w, const std::vector<qint32> &chain)
{
    std::vector<qint32> verses;
    bool forward = true;
    for (size_t i = 0; i < chain.size(); ++i) {
        const qint32 v = bk.Refs[size_t(chain[i])].verse;
        forward = forward && (i == 0 || (chain[i] > chain[i - 1] && v >= verses.back()));
        if (verses.empty() || verses.back() != v)
            verses.push_back(v);
    }
    std::span<const qint32> got;
    EXPECT_EQ(bk.versesOf(w, got), forward) << "word " << w;
    if (forward) {
        EXPECT_EQ(std::vector<qint32>(got.begin(), got.end()), verses) << "word " << w;
    } else {
        EXPECT_TRUE(got.empty());
    }
}

} // namespace

TEST(WordOccurrences, ListsFollowTheChainsInEveryOrder)
{
    const Shape shapes[] = {
        {"as written", [](auto &) {}, true, true},
        {"every chain backwards",
         [](auto &chains) {
             for (auto &c : chains)
                 std::reverse(c.begin(), c.end());
         },
         false, true},
        {"back and forth: the last occurrence first",
         [](auto &chains) {
             for (auto &c : chains)
                 if (c.size() > 2)
                     std::rotate(c.begin(), c.end() - 1, c.end());
         },
         false, true},
        {"a chain cut short leaves occurrences in no chain",
         [](auto &chains) {
             for (auto &c : chains)
                 if (c.size() > 3)
                     c.resize(2);
         },
         true, false},
    };
    const BookImage written = qvtest::compileSource(QString::fromUtf8(qvtest::kSearchSource));
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        BookImage image = written;
        auto chains = qvtest::imageChains(image);
        shape.bend(chains);
        qvtest::relink(image, chains);
        Book bk;
        ASSERT_EQ(qvtest::loadImage(bk, image), QString());
        ASSERT_EQ(bk.wordRefStart.size(), bk.Words.size() + 1);

        std::vector<int> all;
        for (qint32 w = 0; w < qint32(bk.Words.size()); ++w) {
            const std::vector<qint32> chain = chainOf(bk, w);
            std::vector<qint32> listed;
            for (const WordRef &o : bk.occurrencesOf(w)) {
                listed.push_back(o.ref);
                // what the searches read of the occurrence, as the record has it
                const Ref &x = bk.Refs[size_t(o.ref)];
                EXPECT_EQ(o.verse, x.verse);
                EXPECT_EQ(o.seq_offset, x.seq_offset);
            }
            EXPECT_EQ(listed, chain) << "word " << w;
            EXPECT_EQ(bk.refCount[size_t(w)], qint32(chain.size()));
            expectVersesListed(bk, w, chain);
            all.push_back(w);
        }
        EXPECT_TRUE(bk.occurrencesOf(-1).empty());
        std::span<const qint32> none;
        EXPECT_FALSE(bk.versesOf(-1, none));
        EXPECT_FALSE(bk.versesOf(qint32(bk.Words.size()), none));
        EXPECT_TRUE(bk.occurrencesOf(qint32(bk.Words.size())).empty());

        // Walked together (a few words, and more than a few): each word's
        // occurrences in its chain's order; in array order where every
        // chain runs forward.
        for (const std::vector<int> &words : {std::vector<int>(all.begin(), all.begin() + 3), all}) {
            std::map<int, std::vector<qint32>> seen;
            std::vector<qint32> order;
            ForEachOccurrence(bk, words.data(), int(words.size()), [&](int i, const WordRef &o) {
                seen[words[size_t(i)]].push_back(o.ref);
                order.push_back(o.ref);
            });
            for (int w : words)
                EXPECT_EQ(seen[w], chainOf(bk, w)) << "word " << w;
            if (shape.forward) {
                EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
            }
        }

        // Whole searches still agree with the plain forms, which walk the
        // chains themselves (a phrase's neighbours are told by their text,
        // so an occurrence outside the chains counts there).
        if (shape.complete) {
            EXPECT_GT(qvtest::slow::checkSimpleSearches(bk, QStringLiteral("Search Test"), 41, 400,
                                                        qvtest::slow::slowJoinPhrase, qvtest::slow::slowCombine),
                      50);
        }
    }
}

// A book of many occurrences has its lists filled a piece of the array per
// thread, and its verse lists a half of the words per thread: each list
// must still be its chain, for chains that run forward and for every other
// one that does not.
TEST(WordOccurrences, LargeBookListsFollowTheChains)
{
    QString source = QStringLiteral("@name Many\n@abbrev MNY\n= One | abbr=O\n");
    int n = 0;
    for (int c = 1; c <= 200; ++c) {
        source += QStringLiteral("== One %1 | abbr=%1\n").arg(c);
        for (int v = 1; v <= 100; ++v, ++n)
            source += QStringLiteral("[%1] the word w%2 and the other x%3 then the w%4 of y%5 again\n")
                          .arg(v)
                          .arg(n % 97)
                          .arg(n % 13)
                          .arg(n % 7)
                          .arg(n % 1000);
    }
    const BookImage written = qvtest::compileSource(source);
    BookImage image = written;
    auto chains = qvtest::imageChains(image);
    for (size_t w = 0; w < chains.size(); w += 2)
        if (chains[w].size() > 2)
            std::rotate(chains[w].begin(), chains[w].end() - 1, chains[w].end());
    qvtest::relink(image, chains);
    for (const BookImage *im : {&written, const_cast<const BookImage *>(&image)}) {
        Book bk;
        ASSERT_EQ(qvtest::loadImage(bk, *im), QString());
        ASSERT_GT(bk.Refs.size(), size_t(65536) * 2); // enough for pieces on several threads
        for (qint32 w = 0; w < qint32(bk.Words.size()); ++w) {
            std::vector<qint32> listed;
            for (const WordRef &o : bk.occurrencesOf(w))
                listed.push_back(o.ref);
            ASSERT_EQ(listed, chainOf(bk, w)) << "word " << w;
            expectVersesListed(bk, w, listed);
        }
    }
    // Links checked a share of the array per thread: two links far apart
    // into one occurrence, or a link far from a word's first occurrence into
    // it, still fail.
    const size_t nr = written.refs.size();
    size_t early = 0, late = nr - 1;
    while (written.refs[early].next < 0)
        ++early;
    while (written.refs[late].next < 0)
        --late;
    ASSERT_LT(early, nr / 4);
    ASSERT_GT(late, nr / 2);
    BookImage twoLinks = written;
    twoLinks.refs[late].next = twoLinks.refs[early].next;
    BookImage linkIntoHead = written;
    size_t head = 0;
    while (linkIntoHead.words[head].firstref < 0)
        ++head;
    linkIntoHead.refs[late].next = linkIntoHead.words[head].firstref;
    for (const BookImage *bent : {&twoLinks, &linkIntoHead}) {
        Book bk;
        EXPECT_EQ(qvtest::loadImage(bk, *bent), qvtest::invalid("Refs")) << (bent == &twoLinks ? "two links" : "head");
    }
}

TEST(WordOccurrences, BookWithoutOccurrences)
{
    Book bk;
    ASSERT_EQ(qvtest::loadImage(bk, qvtest::compileSource(QStringLiteral("@name Empty\n= C\n| \n"))), QString());
    EXPECT_EQ(bk.wordRefStart.size(), bk.Words.size() + 1);
    EXPECT_TRUE(bk.wordRefs.empty());
    for (qint32 w = 0; w < qint32(bk.Words.size()); ++w)
        EXPECT_TRUE(bk.occurrencesOf(w).empty());
}
