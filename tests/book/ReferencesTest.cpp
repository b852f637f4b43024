/*
 * Checks how ByReference turns typed references into block and verse tags, going through byRef,
 * which reports the result as tag names. Books are compiled from inline sources and loaded once
 * each through function-local statics, then shared by every test. One source is loaded both with
 * and without the alias flag so that the two can be compared. The cases cover book names, ranges,
 * lists, context carried between calls, section keys and random input.
 */
#include "book/search/References.h"
#include "BookTestUtil.h"
#include "book/search/BookNames.h"
#include "tests/support/lib/BookRefs.h"

#include <QRandomGenerator>

using namespace qv;
using qvtest::byRef;
using qvtest::tagRefs;

namespace {

// The %1 placeholder takes the flags line: "bible" turns name aliases on and "0x0" leaves them
// off. John 3 has lettered verses 16a to 16c and an unlabelled continuation line, which results
// list as "John 3:-".
const char *kBibleSource = R"(@name Reference Test
@abbrev RFT
@flags %1
@tiers Books; Chapters
= Genesis | abbr=Gen
== Genesis 1 | abbr=1
[1] a
[2] b
[3] c
== Genesis 2 | abbr=2
[1] d
[2] e
== Genesis 3 | abbr=3
[1] f
= Psalms | abbr=Ps
== Psalms 23 | abbr=23
[1] g
[2] h
[3] i
[4] j
[5] k
[6] l
= Isaiah | abbr=Isa
== Isaiah 1 | abbr=1
[1] m
= John | abbr=Jn
== John 3 | abbr=3
[15] n
[16a] o
[16b] p
| q
[16c] r
[17] s
[18] t
== John 5 | abbr=5
[1] u
[2] v
= 1 John | abbr="1 Jn"
== 1 John 2 | abbr=2
[3] w
[4] x
)";

// A single section under the dckeys flag, whose chapter key becomes "D&C 76".
const char *kDCSource = R"(@name Covenants
@abbrev DC
@flags dckeys
@tiers Books; Sections
= Doctrine and Covenants | abbr=D&C
== Section 76 | abbr=76
[21] a
[22] b
)";

// Loads the book onto the heap and returns it by reference, and each caller keeps it in a static
// for the rest of the run. A load error fails the test, but the book is still returned.
Book &loadBook(const QString &source)
{
    auto *b = new Book(1);
    const QString err = qvtest::loadImage(*b, qvtest::compileSource(source));
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return *b;
}

Book &bible()
{
    static Book &b = loadBook(QString::fromUtf8(kBibleSource).arg(QStringLiteral("bible")));
    return b;
}

Book &plain()
{
    static Book &b = loadBook(QString::fromUtf8(kBibleSource).arg(QStringLiteral("0x0")));
    return b;
}

} // namespace

TEST(ByReference, NamesAndAliases)
{
    const QStringList gen11 = {"Genesis 1", "Genesis 1:1"};
    // Case, accents, a trailing period and extra spaces do not change the match.
    for (const char *req : {"Gn 1:1", "G\u00e9nesis 1:1", "GEN 1:1", "genesis 1:1", "Gen. 1:1", "  gen   1 : 1 "})
        EXPECT_EQ(byRef(bible(), QString::fromUtf8(req)), gen11) << req;
    const QStringList john23 = {"1 John 2", "1 John 2:3"};
    // A Roman "I" and a missing space after the number are accepted for numbered books.
    for (const char *req : {"1 John 2:3", "1John 2:3", "I John 2:3", "IJohn 2:3", "1 Jn 2:3"})
        EXPECT_EQ(byRef(bible(), QString::fromUtf8(req)), john23) << req;
    EXPECT_EQ(byRef(bible(), QStringLiteral("Isaiah 1:1")), (QStringList{"Isaiah 1", "Isaiah 1:1"}));
    EXPECT_EQ(byRef(bible(), QStringLiteral("Is 1:1")), (QStringList{"Isaiah 1", "Isaiah 1:1"}));
    EXPECT_EQ(byRef(bible(), QStringLiteral("John 5")), (QStringList{"John 5", "John 5:1", "John 5:2"}));

    // without the alias flag only the start of a chapter key serves
    EXPECT_TRUE(byRef(plain(), QStringLiteral("Gn 1:1")).isEmpty());
    EXPECT_EQ(byRef(plain(), QStringLiteral("Gen 1:1")), gen11);
}

TEST(ByReference, VersesRangesAndContext)
{
    struct C {
        const char *request;
        QStringList tags;
    } cases[] = {
        {"John 3:16-18", {"John 3", "John 3:16a", "John 3:16b", "John 3:-", "John 3:16c", "John 3:17", "John 3:18"}},
        {"John 3:16, 18", {"John 3", "John 3:16a", "John 3:16b", "John 3:-", "John 3:16c", "John 3:18"}},
        {"John 3:16; 18", {"John 3", "John 3:16a", "John 3:16b", "John 3:-", "John 3:16c", "John 3:18"}},
        // no verse 5 in John 3, so 5 is read as the chapter
        {"John 3:17; 5", {"John 3", "John 3:17", "John 5", "John 5:1", "John 5:2"}},
        {"John 3:16a; b", {"John 3", "John 3:16a", "John 3:16b"}},
        {"John 3; 5",
         {"John 3", "John 3:15", "John 3:16a", "John 3:16b", "John 3:-", "John 3:16c", "John 3:17", "John 3:18",
          "John 5", "John 5:1", "John 5:2"}},
        {"Gen 1 - 3",
         {"Genesis 1", "Genesis 1:1", "Genesis 1:2", "Genesis 1:3", "Genesis 2", "Genesis 2:1", "Genesis 2:2",
          "Genesis 3", "Genesis 3:1"}},
        {"Gen 3 - 1", {"Genesis 3", "Genesis 3:1", "Genesis 1", "Genesis 1:1", "Genesis 1:2", "Genesis 1:3"}},
        {"Gen 1:2-2:1", {"Genesis 1", "Genesis 1:2", "Genesis 1:3", "Genesis 2", "Genesis 2:1"}},
        {"Psalm 23:99", {"Psalms 23", "Psalms 23:6"}},
        {"Ps 23:2-4", {"Psalms 23", "Psalms 23:2", "Psalms 23:3", "Psalms 23:4"}},
        {"Xyz 1:1; Gen 2:2", {"Genesis 2", "Genesis 2:2"}},
        {"John 3:",
         {"John 3", "John 3:15", "John 3:16a", "John 3:16b", "John 3:-", "John 3:16c", "John 3:17", "John 3:18"}},
        {"Gen 1:1; Gen 1:1", {"Genesis 1", "Genesis 1:1"}},
        {"", {}},
        {";;", {}},
    };
    // Each result lists its chapter tag before that chapter's verses. A reversed range keeps the
    // typed order, and a verse past the end of Psalms 23 gives its last verse. Unknown names are
    // skipped, repeats are dropped, and a trailing colon gives the whole chapter.
    for (const C &c : cases)
        EXPECT_EQ(byRef(bible(), QString::fromUtf8(c.request)), c.tags) << c.request;
}

TEST(ByReference, ContextCarriesOver)
{
    // After each call, the context holds the last reference in abbreviated form, and a bare number
    // or chapter:verse that follows is read against it.
    QString ctx;
    EXPECT_EQ(byRef(bible(), QStringLiteral("John 3:17"), &ctx), (QStringList{"John 3", "John 3:17"}));
    EXPECT_EQ(ctx, QStringLiteral("Jn 3:17"));
    EXPECT_EQ(byRef(bible(), QStringLiteral("18"), &ctx), (QStringList{"John 3", "John 3:18"}));
    EXPECT_EQ(byRef(bible(), QStringLiteral("5:2"), &ctx), (QStringList{"John 5", "John 5:2"}));
    EXPECT_EQ(ctx, QStringLiteral("Jn 5:2"));
    // When a whole chapter was named, the new context also ends in a colon.
    ctx = QStringLiteral("Jn 3:");
    EXPECT_EQ(byRef(bible(), QStringLiteral("5"), &ctx), (QStringList{"John 5", "John 5:1", "John 5:2"}));
    EXPECT_EQ(ctx, QStringLiteral("Jn 5:"));
}

TEST(ByReference, DoctrineAndCovenants)
{
    static Book &dc = loadBook(QString::fromUtf8(kDCSource));
    // The chapter list holds the key "D&C 76", and a book name without a section gives nothing.
    EXPECT_EQ(dc.chapters, QStringList{"D&C 76"});
    EXPECT_EQ(byRef(dc, QStringLiteral("Doctrine and Covenants 76:22")), (QStringList{"Section 76", "Section 76:22"}));
    EXPECT_EQ(byRef(dc, QStringLiteral("D&C 76:21")), (QStringList{"Section 76", "Section 76:21"}));
    EXPECT_TRUE(byRef(dc, QStringLiteral("D&C")).isEmpty());
    EXPECT_TRUE(byRef(dc, QStringLiteral("Doctrine and Covenants")).isEmpty());
}

TEST(ByReference, AnyTypedTextIsSafe)
{
    // The fixed seed makes the 3000 rounds repeatable. Each request has up to 15 characters drawn
    // from name letters, digits and separators, and every other round starts from a John 3:16a
    // context.
    QRandomGenerator rng(5);
    const QString chars = QStringLiteral("gGenJohn1234567890:;,-\u2014 /IV&aB.");
    for (int round = 0; round < 3000; ++round) {
        QString req;
        for (int k = rng.bounded(16); k > 0; --k)
            req += chars[rng.bounded(chars.size())];
        QString ctx = round % 2 ? QStringLiteral("Jn 3:16a") : QString();
        const QList<qint32> tags = ByReference(bible(), ctx, req);
        // Every returned tag must be a block or verse tag and must appear only once.
        for (qint32 t : tags) {
            ASSERT_TRUE(TagTypeOf(t) == ttBook || TagTypeOf(t) == ttVerse) << req.toStdString();
            ASSERT_EQ(tags.count(t), 1) << req.toStdString();
        }
    }
}
