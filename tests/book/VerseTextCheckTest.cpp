// The load measures each verse text to its string end, a share of the
// verses per thread: verses in any pool order must measure the same.
#include "BookTestUtil.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

using namespace qv;

namespace {

// Compiles a one-book source with n verses, the v-th reading "verse number v of the book", so
// every verse has a text of its own.
BookImage versesBook(int n)
{
    QString src = QStringLiteral("@name Order\n= Book | abbr=B\n");
    for (int v = 1; v <= n; ++v)
        src += QStringLiteral("[%1] verse number %1 of the book\n").arg(v);
    return qvtest::compileSource(src);
}

} // namespace

TEST(VerseTextCheck, AnyPoolOrderLoadsAndAnOverlongTextFailsWherever)
{
    const BookImage base = versesBook(300);
    const qint32 nv = qint32(base.verses.size());
    QRandomGenerator rng(7);
    struct Order {
        const char *name;
        void (*arrange)(std::vector<qint32> &, QRandomGenerator &);
    };
    // Each order rearranges which text offset goes to which verse, and the load must accept all of
    // them.
    const Order orders[] = {
        {"as written", [](std::vector<qint32> &, QRandomGenerator &) {}},
        {"backwards", [](std::vector<qint32> &t, QRandomGenerator &) { std::reverse(t.begin(), t.end()); }},
        {"shuffled",
         [](std::vector<qint32> &t, QRandomGenerator &g) {
             // Fisher–Yates shuffle: for i from the size down to 2, slot i-1 swaps with a random
             // slot below i.
             for (size_t i = t.size(); i > 1; --i)
                 std::swap(t[i - 1], t[size_t(g.bounded(int(i)))]);
         }},
        {"far and near by turns",
         [](std::vector<qint32> &t, QRandomGenerator &) {
             std::vector<qint32> out;
             // Takes from both ends in turn, so five texts give t0, t4, t1, t3, t2. The j != i
             // test keeps the middle of an odd count once, and j < t.size() ends the loop when j
             // wraps below zero.
             for (size_t i = 0, j = t.size() - 1; i <= j && j < t.size(); ++i, --j) {
                 out.push_back(t[i]);
                 if (j != i)
                     out.push_back(t[j]);
             }
             t = out;
         }},
    };
    for (const Order &o : orders) {
        SCOPED_TRACE(o.name);
        BookImage image = base;
        std::vector<qint32> texts;
        for (const Verse &v : image.verses)
            texts.push_back(v.text);
        std::vector<qint32> arranged = texts;
        o.arrange(arranged, rng);
        for (qint32 v = 0; v < nv; ++v)
            image.verses[size_t(v)].text = arranged[size_t(v)];
        Book book;
        ASSERT_EQ(qvtest::loadImage(book, image), QString());
        // Checks every 37th verse, nine of the 300, each of which must read back the text its slot
        // was given.
        for (qint32 v = 0; v < nv; v += 37) {
            DecodeResult how;
            qint32 block = -1;
            EXPECT_EQ(book.GetVerse(v, how, block), book.GetStr(arranged[size_t(v)]));
        }

        // One verse moved onto a text one character over the limit.
        BookImage overlong = image;
        // The overlong text goes past the existing characters with its terminating null, and
        // charnext moves to the new end so the text lies inside the character area.
        const qint32 at = qint32(overlong.chars.size());
        overlong.chars += QString(qsizetype(kMaxVerseChars + 1), u'x') + QChar(0);
        overlong.ptrs.charnext = qint32(overlong.chars.size());
        // The first, middle and last verse each take the text in turn, so it must fail wherever in
        // the verse range it is measured.
        for (const qint32 victim : {0, nv / 2, nv - 1}) {
            BookImage bent = overlong;
            bent.verses[size_t(victim)].text = at;
            Book failing;
            EXPECT_EQ(qvtest::loadImage(failing, bent), qvtest::invalid("Verses")) << victim;
        }
    }
}
