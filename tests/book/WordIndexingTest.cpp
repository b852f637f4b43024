// The occurrence lists and word maps are made alongside the contents model:
// the same lists as one step after another, and their failures still reported
// before anything the load did meanwhile.
#include "BookTestUtil.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "book/writer/BookWriter.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

const char *kListsSource = "@name Lists\n@abbrev LI\n@concordance on\n= One | abbr=O\n== One 1 | abbr=1\n"
                           "[1] the word and the other word\n[2] and the last <i>word</i>\n"
                           "== One 2 | abbr=2\n[1] word of the end\n";

bool sameOccurrenceLists(const Book &a, const Book &b)
{
    if (a.refCount != b.refCount || a.wordRefStart != b.wordRefStart || a.wordRefs.size() != b.wordRefs.size())
        return false;
    for (size_t i = 0; i < a.wordRefs.size(); ++i) {
        const WordRef &x = a.wordRefs[i], &y = b.wordRefs[i];
        if (x.ref != y.ref || x.verse != y.verse || x.seq_offset != y.seq_offset)
            return false;
    }
    // the chapters the searches look up: each verse's block
    if (a.verseBlocks.size() != a.Verses.size())
        return false;
    for (size_t v = 0; v < a.Verses.size(); ++v)
        if (a.verseBlocks[v] != a.Verses[v].block)
            return false;
    for (qint32 w = 0; w < qint32(a.Words.size()); ++w) {
        std::span<const qint32> x, y;
        if (a.versesOf(w, x) != b.versesOf(w, y) || !std::equal(x.begin(), x.end(), y.begin(), y.end()))
            return false;
    }
    return a.verseBlocks == b.verseBlocks && a.wordidx == b.wordidx && a.wordsortidx == b.wordsortidx;
}

} // namespace

// A full load (lists made alongside) gives what parsing step by step gives.
TEST(WordIndexing, ListsMatchTheStepByStepParse)
{
    const BookImage image = qvtest::compileSource(QLatin1String(kListsSource));
    Book loaded;
    ASSERT_EQ(qvtest::loadImage(loaded, image), QString());
    Book parsed;
    ParseBook(parsed, SerializeBook(image), QStringLiteral("mem.quorvel"));
    BuildWordMaps(parsed, QStringLiteral("mem.quorvel"));
    ASSERT_FALSE(loaded.wordRefs.empty());
    EXPECT_TRUE(sameOccurrenceLists(loaded, parsed));
    EXPECT_EQ(loaded.refCount[size_t(loaded.wordidx.value(QStringLiteral("word")))], 4);
}

// Which failure a load reports, and in which state, when the lists fail while
// the load has gone on: theirs, in the state of their own step.
TEST(WordIndexing, TheirFailuresComeFirstInTheirOwnState)
{
    struct Case {
        const char *name;
        void (*bend)(BookImage &);
        const char *closeAt; // the state at whose checkpoint the tab is closed, if any
        const char *section; // nullptr: "Aborted"
        const char *state;
    };
    const Case cases[] = {
        {"shared chains", [](BookImage &i) { i.words[2].firstref = i.words[1].firstref; }, nullptr, "Refs",
         "Reading extracted data"},
        {"duplicate word", [](BookImage &i) { i.words[1].word = i.words[2].word; }, nullptr, "Words",
         "Building word dictionaries"},
        {"both: the occurrences were checked first",
         [](BookImage &i) {
             i.words[2].firstref = i.words[1].firstref;
             i.words[1].word = i.words[2].word;
         },
         nullptr, "Refs", "Reading extracted data"},
        {"closed meanwhile, duplicate word", [](BookImage &i) { i.words[1].word = i.words[2].word; },
         "Adding Chapter/Verse to TreeView", "Words", "Building word dictionaries"},
        {"closed meanwhile, sound lists", [](BookImage &) {}, "Adding Chapter/Verse to TreeView", nullptr,
         "Adding Chapter/Verse to TreeView"},
    };
    qvtest::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookImage image = qvtest::compileSource(QLatin1String(kListsSource));
        c.bend(image);
        const QString path = dir.file(QStringLiteral("b.quorvel"));
        ASSERT_TRUE(qvtest::writeFile(path, WriteBookBytes(image)));
        QString last;
        BookLoadHooks hooks;
        hooks.state = [&last](const QString &s) { last = s; };
        if (c.closeAt)
            hooks.closing = [&last, &c] { return last == QLatin1String(c.closeAt); };
        Book book;
        QString error, state;
        EXPECT_FALSE(LoadBook(book, path, QStringLiteral("_1_"), {}, hooks, &error, &state));
        EXPECT_EQ(error, c.section ? InvalidBookText(path, QLatin1String(c.section)) : QStringLiteral("Aborted"));
        EXPECT_EQ(state, QLatin1String(c.state));
        EXPECT_FALSE(book.contents);
    }
}
