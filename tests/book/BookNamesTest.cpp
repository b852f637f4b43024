/*
 * Checks the book-name tables and the reference parsing built on them. The Bible and Book of
 * Mormon tables are checked for size and sample lookups, and for being built once when eight
 * threads ask at the same time. GetBooks is checked for matching a typed name against chapter keys
 * under the name flags, and ParseRefContext for splitting a reference into book, chapter and
 * verse. ReferenceTokens and ApplySlashRule are checked for normalizing the parts of a reference.
 */
#include "book/search/BookNames.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace qv;

// aliases holds one name list per book, and names maps every lower-cased name to its zero-based
// book index. With 471 names in the lists and 471 keys in the map, no name is shared by two books.
TEST(BookNames, TablesHoldEveryBookAndName)
{
    const BookNameTable &bible = BibleBookNames();
    ASSERT_EQ(bible.aliases.size(), 66);
    qsizetype names = 0;
    for (const QStringList &l : bible.aliases)
        names += l.size();
    EXPECT_EQ(names, 471);
    EXPECT_EQ(bible.names.size(), 471);
    EXPECT_EQ(bible.aliases[0].first(), QStringLiteral("Genesis"));
    // Keys are lower case and keep their accents, so the accented spelling of Genesis finds book
    // 0.
    EXPECT_EQ(bible.names.value(QStringLiteral("g\u00e9nesis")), 0);
    EXPECT_EQ(bible.names.value(QStringLiteral("song of songs")), 21);
    EXPECT_EQ(bible.names.value(QStringLiteral("openbaring")), 65);

    const BookNameTable &bom = MormonBookNames();
    ASSERT_EQ(bom.aliases.size(), 15);
    names = 0;
    for (const QStringList &l : bom.aliases)
        names += l.size();
    EXPECT_EQ(names, 50);
    EXPECT_EQ(bom.names.value(QStringLiteral("words of mormon")), 6);
}

// Eight threads make the first call at once. Each must get the same table address as a later call,
// so the table is built once and shared.
TEST(BookNames, BuiltOnceAcrossThreads)
{
    QList<const BookNameTable *> seen(8, nullptr);
    // Joined: the thread checker sees a join, not the end of a QThread.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &BibleBookNames(); });
    for (std::thread &t : threads)
        t.join();
    for (const BookNameTable *t : seen)
        EXPECT_EQ(t, &BibleBookNames());
}

// Keys are matched in list order. A name without a chapter matches every chapter of that book, as
// "genesis" does with three keys.
TEST(GetBooks, AliasesAndChapterKeys)
{
    const QStringList keys = {QStringLiteral("Genesis 1"), QStringLiteral("Genesis 2"), QStringLiteral("Genesis 12"),
                              QStringLiteral("John 3"),    QStringLiteral("1 John 2"),  QStringLiteral("Isaiah 1"),
                              QStringLiteral("Alma 5"),    QStringLiteral("Mormon 9")};
    struct C {
        const char16_t *name;
        int flags;
        QStringList expected;
    } cases[] = {
        {u"GN 1", kFlagBibleNames, {QStringLiteral("Genesis 1")}},
        {u"G\u00c9NESIS 2", kFlagBibleNames, {QStringLiteral("Genesis 2")}},
        {u"genesis",
         kFlagBibleNames,
         {QStringLiteral("Genesis 1"), QStringLiteral("Genesis 2"), QStringLiteral("Genesis 12")}},
        {u"GEN 2", kFlagBibleNames, {QStringLiteral("Genesis 2")}}, // " 2" does not take chapter 12
        {u"1 JN 2", kFlagBibleNames, {QStringLiteral("1 John 2")}},
        {u"JN 3", kFlagBibleNames, {QStringLiteral("John 3")}},
        // without the alias flag only the start of a key serves
        {u"GN 1", 0, {}},
        {u"GENESIS 1", 0, {QStringLiteral("Genesis 1")}},
        {u"GENES 1", 0, {QStringLiteral("Genesis 1")}},
        // only 0x80 selects the Book of Mormon names
        {u"A 5", kFlagMormonNames, {QStringLiteral("Alma 5")}},
        {u"MN 9", kFlagMormonNames, {QStringLiteral("Mormon 9")}},
        {u"MN 9", 0x100, {}},
        {u"MN 9", 0x200, {}},
        // both tables: a name found only among the Book of Mormon names
        {u"MN 9", kFlagBibleNames | kFlagMormonNames, {QStringLiteral("Mormon 9")}},
        {u"12", kFlagBibleNames, {}},
    };
    // Results are compared as whole lists, so both the order and the absence of extra keys count.
    for (const C &c : cases)
        EXPECT_EQ(GetBooks(QString::fromUtf16(c.name), keys, c.flags), c.expected)
            << QString::fromUtf16(c.name).toStdString();
}

// Book names come back upper-cased, and a letter after the verse number stays part of the verse. A
// trailing colon gives an empty verse, and text that does not start with a book name gives three
// empty fields.
TEST(RefContext, ReadsBookChapterVerse)
{
    struct C {
        const char16_t *text;
        const char *book, *chapter, *verse;
    } cases[] = {
        {u"John 3:16", "JOHN", "3", "16"},
        {u"1 John 2:3", "1 JOHN", "2", "3"},
        {u"Song of Solomon 2:1", "SONG OF SOLOMON", "2", "1"},
        {u"John 3:16a", "JOHN", "3", "16A"},
        {u"John 3:", "JOHN", "3", ""},
        {u"D&C 76:22", "D&C", "76", "22"},
        {u"", "", "", ""},
        {u"5 John", "", "", ""},
    };
    for (const C &c : cases) {
        const RefContext ctx = ParseRefContext(QString::fromUtf16(c.text));
        EXPECT_EQ(ctx.book, QString::fromLatin1(c.book)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(ctx.chapter, QString::fromLatin1(c.chapter)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(ctx.verse, QString::fromLatin1(c.verse)) << QString::fromUtf16(c.text).toStdString();
    }
}

// Book names come back as upper-cased parts. A digit or a roman I, II or III before the name, with
// or without a space, becomes a digit and a space, while ISAIAH keeps its leading I. An em dash
// becomes "-", the full name of D&C is shortened, a period after a book name is dropped, and a
// letter after a verse number stays in its token.
TEST(ReferenceTokens, TokenizingAndRewriting)
{
    struct C {
        const char16_t *part;
        QStringList tokens;
    } cases[] = {
        {u"JOHN 3:16", {"JOHN", "3", ":", "16"}},
        {u"1 JOHN 2:3", {"1 JOHN", "2", ":", "3"}},
        {u"1JOHN 2:3", {"1 JOHN", "2", ":", "3"}},
        {u"I JOHN 2:3", {"1 JOHN", "2", ":", "3"}},
        {u"IJOHN 2:3", {"1 JOHN", "2", ":", "3"}},
        {u"II KINGS 1", {"2 KINGS", "1"}},
        {u"IIIJOHN 1", {"3 JOHN", "1"}},
        {u"ISAIAH 1:1", {"ISAIAH", "1", ":", "1"}},
        {u"JOHN 3:16-18", {"JOHN", "3", ":", "16", "-", "18"}},
        {u"JOHN 3:16\u201418", {"JOHN", "3", ":", "16", "-", "18"}},
        {u"JOHN 3:16, 18", {"JOHN", "3", ":", "16", ",", "18"}},
        {u"JOHN3:16A", {"JOHN", "3", ":", "16A"}},
        {u"SONG OF SOLOMON 2", {"SONG OF SOLOMON", "2"}},
        {u"DOCTRINE AND COVENANTS 76:22", {"D&C", "76", ":", "22"}},
        {u"D&C 76", {"D&C", "76"}},
        {u"GEN. 1", {"GEN", "1"}},
        {u"B", {"B"}},
    };
    for (const C &c : cases)
        EXPECT_EQ(ReferenceTokens(QString::fromUtf16(c.part)), c.tokens) << QString::fromUtf16(c.part).toStdString();
}

// With no flag, the part before the slash is kept and the rest is dropped. kFlagSlashIV takes the
// part after the slash with the book name in front, but only when the text ends in " IV";
// otherwise the text comes back unchanged.
TEST(ReferenceTokens, SlashRule)
{
    EXPECT_EQ(ApplySlashRule(QStringLiteral("JOHN 1:1/1:5 IV"), 0), QStringLiteral("JOHN 1:1"));
    EXPECT_EQ(ApplySlashRule(QStringLiteral("JOHN 1:1/1:5 IV"), kFlagSlashIV), QStringLiteral("JOHN 1:5"));
    EXPECT_EQ(ApplySlashRule(QStringLiteral("JOHN 1:1/1:5"), kFlagSlashIV), QStringLiteral("JOHN 1:1/1:5"));
}
