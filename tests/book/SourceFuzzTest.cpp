// Random and mutated book sources through the writer: each either compiles
// to a book that loads and reads back, or is refused naming the source (and
// its line, where there is one). Fixed seed, bounded in time.
#include "BookTestUtil.h"

#include <QRegularExpression>

#include <cstring>
#include <random>

using namespace qv;

namespace {

// Starts from a small valid source with headers, a note, a footnote, an id, a link, bold markup, a
// plain paragraph and a refrain, so mutations land beside real syntax and still reach deep parser
// branches.
const char *const kBase =
    "@name Fuzz Source\n@abbrev FS\n@tiers A; B\n@concordance on\n"
    "= One | abbr=O id=one\n@note a note\n== One 1 | abbr=1\n[1] first word{fn:a|note} here{id:f}\n"
    "[2] second <b>bold</b> o'er {link:@two|two}\n| plain paragraph\n[3] {refrain:@f}\n"
    "= Two | id=two\n== Two 1 | abbr=1\n[1] last verse with words\n";

// Pieces that steer mutations towards the parser's branches.
const char *const kSourcePieces[] = {"\n",
                                     "\r",
                                     "\r\n",
                                     "[",
                                     "]",
                                     "|",
                                     "=",
                                     "==",
                                     "{",
                                     "}",
                                     "{fn:",
                                     "{link:@",
                                     "{id:",
                                     "{refrain:@",
                                     "{img:",
                                     "@include ",
                                     "@name ",
                                     "@flags ",
                                     "<",
                                     ">",
                                     "</a>",
                                     " ",
                                     "\t",
                                     "@",
                                     "#",
                                     "\xC3\xA9",
                                     "\xE2\x80\xAE",
                                     "\xEE\x80\x80",
                                     "\x00",
                                     "\xFF"};

QByteArray mutateSource(QByteArray s, std::mt19937 &rng)
{
    // Each call makes one to six edits; each edit deletes up to eight bytes, inserts a piece,
    // overwrites one byte with any value, or copies up to twenty bytes of the source into itself.
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        // An empty source would make the modulo divide by zero, so position 0 is used instead.
        const qsizetype at = s.isEmpty() ? 0 : qsizetype(rng() % quint32(s.size()));
        switch (rng() % 4) {
        case 0:
            s.remove(at, 1 + qsizetype(rng() % 8));
            break;
        case 1: {
            const char *p = kSourcePieces[rng() % std::size(kSourcePieces)];
            // The "\x00" piece has strlen 0, so a length of 1 is used to insert a real NUL byte;
            // every other piece is inserted at its full length.
            s.insert(at, p, qsizetype(*p ? std::strlen(p) : 1));
            break;
        }
        case 2:
            if (!s.isEmpty())
                s[at] = char(rng() % 256);
            break;
        default:
            // Taking the modulo over size + 1 keeps this valid on an empty source; a start equal
            // to size copies nothing.
            s.insert(at, s.mid(qsizetype(rng() % quint32(s.size() + 1)), 20));
            break;
        }
    }
    return s;
}

QByteArray randomSourceText(std::mt19937 &rng)
{
    QByteArray s;
    // The count can be zero, which gives an empty source.
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) {
        const char *p = kSourcePieces[rng() % std::size(kSourcePieces)];
        s.append(p, qsizetype(*p ? std::strlen(p) : 1));
        // In one piece out of three, "word" follows the piece, so some tokens carry text after
        // them.
        if (rng() % 3 == 0)
            s.append("word");
    }
    return s;
}

} // namespace

TEST(SourceFuzz, EverySourceCompilesAndLoadsOrIsRefusedWithItsName)
{
    // A refusal must start with the source name, may add ":" and a line number, and then needs ":
    // " and a non-blank character, as in "fz.qvs:3: ...".
    static const QRegularExpression named(QStringLiteral("^fz\\.qvs(:\\d+)?: \\S"));
    std::mt19937 rng(1517);
    int compiled = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        // Every fourth round uses a source made of pieces alone; the other rounds mutate kBase.
        const QByteArray bytes = i % 4 == 0 ? randomSourceText(rng) : mutateSource(QByteArray(kBase), rng);
        BookImage image;
        QString error;
        if (!CompileBookSourceText(DecodeBookSource(bytes), QStringLiteral("fz.qvs"), QStringLiteral("/nonexistent"),
                                   &image, &error)) {
            EXPECT_TRUE(named.match(error).hasMatch()) << error.toStdString() << "\n" << bytes.toStdString();
            ++refused;
            continue;
        }
        ++compiled;
        Book book;
        ASSERT_EQ(qvtest::loadImage(book, image), QString()) << bytes.toStdString();
        ASSERT_EQ(book.Verses.size(), image.verses.size());
        for (size_t v = 0; v < image.verses.size(); ++v)
            ASSERT_EQ(book.GetStr(book.Verses[v].text), image.chars.mid(image.verses[v].text).section(QChar(0), 0, 0));
    }
    // Both outcomes must occur at least once, so neither the compile path nor the refusal path
    // goes untested.
    EXPECT_GT(compiled, 0);
    EXPECT_GT(refused, 0);
}
