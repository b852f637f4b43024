/*
 * Checks the small record helpers the book file is built from. These are packing an index and a
 * tag type into one 32-bit tag, the fixed word-letter sets, and lower-casing one code unit at a
 * time. The tests also cover splitting verse text into words around markup, and little-endian
 * 32-bit reads and writes.
 */
#include "book/file/BookRecords.h"

#include <gtest/gtest.h>

using namespace qv;

// The cases fit the index shifted left four bits, with the type in the low four: 5 × 16 + 2 = 82
// and 3 × 16 + 3 = 51. The largest index, (1 << 27) - 1, gives 0x7FFFFFF4, which is still a
// positive tag.
TEST(BookTags, PackAndUnpack)
{
    struct Case {
        qint32 index;
        TagType tt;
        qint32 tag;
    };
    const Case cases[] = {
        {5, ttVerse, 82}, {0, ttInvld, 0}, {0, ttBook, 1}, {3, ttLinkEntry, 51}, {(1 << 27) - 1, ttRef, 0x7FFFFFF4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MakeTag(c.index, c.tt), c.tag) << c.index;
        EXPECT_EQ(TagTypeOf(c.tag), c.tt) << c.tag;
        EXPECT_EQ(TagIndexOf(c.tag), c.index) << c.tag;
    }
    // The index is read unsigned: a tag with the top bit set stays positive.
    EXPECT_EQ(TagIndexOf(qint32(0x80000012)), 0x08000001);
}

// Letters come from fixed code ranges, not from Unicode categories. The multiplication and
// division signs count as letters, while U+00FF, digits, hyphen, apostrophe, space and a lone
// surrogate do not.
TEST(BookWordLetters, FixedSets)
{
    struct Case {
        char16_t c;
        bool letter;
    };
    const Case cases[] = {
        {u'a', true},    {u'Z', true},    {0x00E9, true}, {0x00D7, true},  {0x00F7, true}, {0x00FE, true},
        {0x00FF, false}, {0x00BF, false}, {0x0113, true}, {0x0112, false}, {0x0430, true}, {0x0434, false},
        {0x05D0, true},  {0x05D6, false}, {0x0B85, true}, {0x0C4B, true},  {0x3002, true}, {0x9ED1, true},
        {0x4E00, false}, {u'0', false},   {u'-', false},  {u'\'', false},  {u' ', false},  {0xD800, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsWordLetter(QChar(c.c)), c.letter) << std::hex << int(c.c);
}

TEST(BookLowerWord, MapsEachCodeUnitAlone)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("GOD"), QStringLiteral("god")},
        {QStringLiteral("O'Er"), QStringLiteral("o'er")},
        {QStringLiteral("ÉTÉ"), QStringLiteral("été")},
        {QStringLiteral("ΣΟΦΙΑ"), QStringLiteral("σοφια")}, // no final-sigma context rule
        {QStringLiteral("ДОМ"), QStringLiteral("дом")},
        {QStringLiteral("𝐀b"), QStringLiteral("𝐀b")}, // surrogates stay as they are
    };
    // Each case also checks the length: one code unit in gives one code unit out, so offsets taken
    // in the original text also hold in the lowered one.
    for (const Case &c : cases) {
        const QString got = LowerWord(c.in);
        EXPECT_EQ(got, c.out) << c.in.toStdString();
        EXPECT_EQ(got.size(), c.in.size()) << c.in.toStdString();
    }
    // Full lower-casing turns U+0130 into two units; word matching must not.
    EXPECT_EQ(LowerWord(QString(QChar(0x0130))).size(), 1);
}

// Words are cut from the source text by offset and length. Leading verse numbers, footnote callers
// and a lone "--" give no word, and apostrophes and hyphens count only inside a word. Text inside
// ordinary tags counts, and nothing after an image tag is taken.
TEST(BookTokenizer, WordsOutsideMarkup)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {QStringLiteral("1 In the beginning"), {"In", "the", "beginning"}},
        {QStringLiteral("o'er the well-watered land -- now"), {"o'er", "the", "well-watered", "land", "now"}},
        {QStringLiteral("'quoted' end-"), {"quoted", "end"}},
        {QStringLiteral("<b>Bold</b> word<i>s</i>"), {"Bold", "word", "s"}},
        {QStringLiteral("God<f=\"12\">[a]</a> created"), {"God", "created"}},
        {QStringLiteral("see <a=\"17\">there</a>"), {"see", "there"}},
        {QStringLiteral("before <image=40> after"), {"before"}},
        {QStringLiteral("a&nbsp;b"), {"a", "b"}},
        {QStringLiteral("x < y and"), {"x", "y", "and"}},
        {QStringLiteral("<sc>lord</sc>"), {"lord"}},
    };
    for (const Case &c : cases) {
        QList<WordToken> toks;
        TokenizeVerse(c.text, toks);
        QStringList got;
        for (const WordToken &t : toks)
            got.append(c.text.mid(t.offset, t.length));
        EXPECT_EQ(got, c.words) << c.text.toStdString();
    }
}

// -2 is written as FE FF FF FF, lowest byte first, and 0x01020304 puts 4 in the first byte; both
// read back unchanged.
TEST(BookRecords, LittleEndianHelpers)
{
    char b[4];
    writeLE32(b, -2);
    EXPECT_EQ(quint8(b[0]), 0xFE);
    EXPECT_EQ(quint8(b[3]), 0xFF);
    EXPECT_EQ(readLE32(b), -2);
    writeLE32(b, 0x01020304);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(readLE32(b), 0x01020304);
}
