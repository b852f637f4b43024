// The plain road to a verse's tree text (one pass, worked out when the node is
// shown) against the general steps written out literally: tags out, ends
// trimmed, blank pairs made one, the text shortened.
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "tests/support/lib/SampleBooks.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace qv;

namespace {

// Spells out the steps in the order the fast road must match: bold read from the raw text, tags
// removed, any unit up to 0x20 trimmed from both ends, double blanks joined, then shortening to
// tvChars unless fullTree.
QString slowTreeText(const QString &raw, int tvChars, bool fullTree, bool *bold)
{
    QString text = raw;
    *bold = raw.contains(QLatin1String("<b>"));
    // RemoveTreeTags is called only when a '<' is present, so a text with stray '>' alone, such as
    // ">>> only closers", goes on to the trimming untouched.
    if (text.contains(u'<'))
        text = RemoveTreeTags(text);
    qsizetype a = 0, b = text.size();
    // Tabs and controls such as \x01 count as blanks here: "  padded\t" trims to "padded", and an
    // all-blank text ends with a == b and an empty result.
    while (a < b && text[a].unicode() <= 0x20)
        ++a;
    while (b > a && text[b - 1].unicode() <= 0x20)
        --b;
    text = text.mid(a, b - a);
    // This is one left-to-right pass without overlap, so "two  blanks and   three" becomes "two
    // blanks and  three", and the run of three keeps two blanks.
    text.replace(QLatin1String("  "), QLatin1String(" "));
    if (!fullTree)
        text = ShortenTreeText(text, tvChars);
    if (text.isEmpty())
        *bold = false;
    return text;
}

void expectSameAsSlow(const QString &raw, int tvChars, bool fullTree)
{
    QString fast;
    bool fastBold = false, slowBold = false;
    // ASSERT_TRUE in this void helper returns from the helper only, and the caller's loops go on
    // with the next case.
    ASSERT_TRUE(PlainVerseTreeText(raw, tvChars, fullTree, &fast, &fastBold)) << raw.toStdString();
    const QString slow = slowTreeText(raw, tvChars, fullTree, &slowBold);
    EXPECT_EQ(fast, slow) << raw.toStdString() << " tv " << tvChars << " full " << fullTree;
    if (!fast.isEmpty()) {
        EXPECT_EQ(fastBold, slowBold) << raw.toStdString();
    }
}

} // namespace

TEST(TreeTextRoads, PlainTextsMatchTheGeneralSteps)
{
    // Each half is well over 60 characters, so the doubled text is longer than every limit tried
    // below, up to 120.
    const QString longWords = QStringLiteral("In the beginning God created the heaven and the earth, and the "
                                             "earth was without form and void; and darkness was upon the deep");
    const char *const cases[] = {
        "",
        "   ",
        "plain verse",
        "  padded\t",
        "two  blanks and   three",
        "<i>was</i> upon",
        "word<i>joined</i>word",
        "semi<br>;colon",
        "ends <b>bold</b>",
        "<b></b>",
        "<sc>Lord</sc> God",
        "open < never closed",
        "a <x> <y> b",
        "<<b>nested>",
        ">>> only closers",
        "\x01\x02 controls \x03",
    };
    for (const char *c : cases) {
        for (const int tv : {0, 10, 70, 100, 200}) {
            expectSameAsSlow(QString::fromLatin1(c), tv, false);
            expectSameAsSlow(QString::fromLatin1(c), tv, true);
        }
    }
    // Cuts at a blank before the limit, at the limit, or hard at it.
    for (const int tv : {61, 62, 80, 99, 100, 101, 120})
        expectSameAsSlow(longWords + longWords, tv, false);
    expectSameAsSlow(QString(150, u'x'), 100, false);
}

TEST(TreeTextRoads, TextsTheTreeActsOnTakeTheGeneralRoad)
{
    const char *const cases[] = {
        "fish &amp; chips",    "a&nbsp;b",     "<v=12>hymn",      "one<sep>two",       "<Link:Listen=HYXAudio:1*>",
        "<refrainopt:  12  >", "<image=4>pic", "<cr=12>licence>", "x<f=\"1\">[1]</a>", "<HYXDTLicense>",
        "<version>",           "<buildinfo>",
    };
    for (const char *c : cases) {
        // Both outputs start non-empty and true, so the check below shows that a refusal empties
        // the text.
        QString shown = QStringLiteral("left");
        bool bold = true;
        EXPECT_FALSE(PlainVerseTreeText(QString::fromLatin1(c), 100, false, &shown, &bold)) << c;
        EXPECT_TRUE(shown.isEmpty()) << c;
    }
}

TEST(TreeTextRoads, RandomTextsMatchTheGeneralSteps)
{
    QRandomGenerator rng(20261214);
    // The blank is listed twice so it is drawn twice as often. '<', '>', '/', ';', 's' and 'c' let
    // random runs form tag-like pieces, and U+2014 adds a character beyond Latin-1.
    const char16_t alphabet[] = {u' ', u' ', u'a', u'b', u'<', u'>', u'/', u';', u's', u'c', u'\t', u'\x01', u'\x2014'};
    for (int i = 0; i < 20000; ++i) {
        QString raw;
        const int len = int(rng.bounded(90));
        for (int k = 0; k < len; ++k)
            raw += QChar(alphabet[rng.bounded(int(std::size(alphabet)))]);
        if (raw.contains(QLatin1String("<v=")))
            continue;
        const int tv = int(rng.bounded(80));
        expectSameAsSlow(raw, tv, false);
        // Stops at the first mismatch instead of reporting up to 20000 of them.
        if (HasFailure())
            return;
    }
}

// Every verse entry of the sample Bibles: the text the tree shows is the one
// the general steps give for the verse's own text.
TEST(TreeTextRoads, SampleBiblesShowTheGeneralStepsTexts)
{
    int books = 0;
    for (const char *name : {"King James Version", "World English Bible"}) {
        const QString path = qvtest::samplePath(QLatin1String(name));
        if (path.isEmpty())
            continue;
        ++books;
        Book book(1);
        QString error;
        ASSERT_TRUE(LoadBook(book, path, QStringLiteral("_1_"), BookLoadSnapshot{}, {}, &error)) << error.toStdString();
        int lazy = 0;
        // Depth-first walk with an explicit stack from the contents root. Children are queued
        // before the node itself is tested, so verses under every kind of node are reached.
        std::vector<const QXTreeViewItem *> todo{book.contents.get()};
        while (!todo.empty()) {
            const QXTreeViewItem *n = todo.back();
            todo.pop_back();
            for (const QXTreeViewItem *c : n->Children)
                todo.push_back(c);
            if (!n->LazyText || TagTypeOf(n->Tag) != ttVerse)
                continue;
            ++lazy;
            DecodeResult how;
            qint32 block = -1;
            // The verse's stored text, run through the slow steps with the book's treeTextChars
            // and fullTree false, must give exactly what the node shows and the same bold flag.
            const QString raw = book.GetVerse(TagIndexOf(n->Tag), how, block);
            bool bold = false, slowBold = false;
            const QString shown = ContentsNodeText(&book, *n, &bold);
            ASSERT_EQ(shown, slowTreeText(raw, book.treeTextChars, false, &slowBold)) << raw.toStdString();
            ASSERT_EQ(bold, slowBold) << raw.toStdString();
        }
        EXPECT_GT(lazy, 20000) << name;
    }
    if (books == 0)
        GTEST_SKIP() << "the sample Bibles have not been made";
}
