// Random and mutated books through the loader: each load ends with a book or
// a load error, never a crash, a hang or another exception. Fixed seed,
// bounded number of books.
#include "BookTestUtil.h"
#include "book/contents/QXTreeViewItem.h"
#include "foundation/ZlibStream.h"
#include "tests/support/lib/TempDir.h"

#include <random>

using namespace qv;

namespace {

BookImage richImage()
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir.file("p.bin"), QByteArray("\0\0\0\0\0\0\0\3abc", 11));
    const QString src =
        QStringLiteral("@name Fuzz Base\n@abbrev FZ\n@flags superscript\n@tiers A; B; C\n@concordance on\n"
                       "= One | abbr=O id=one\n@note a note\n== One 1 | abbr=1\n[1] first word{fn:a|note} here{id:f}\n"
                       "[2] second <b>bold</b> o'er well-known {link:@two|two}\n| {img:p.bin}\n[3] {refrain:@f}\n"
                       "=== Head | flags=heading\n[4] <cr=12:Author> <v=12> line\n"
                       "= Two | id=two\n== Two 1 | abbr=1\n[1] last verse <sep> with <version>\n");
    BookImage image;
    QString error;
    EXPECT_TRUE(CompileBookSourceText(src, QStringLiteral("f.qvs"), dir.path(), &image, &error)) << error.toStdString();
    return image;
}

// Sets one random index-like field of the image to a value near its range.
void bendField(BookImage &im, std::mt19937 &rng)
{
    auto near = [&rng](size_t n) { return qint32(rng() % (n + 5)) - 2; };
    const size_t nb = im.blocks.size(), nv = im.verses.size(), nw = im.words.size(), nr = im.refs.size();
    switch (rng() % 5) {
    case 0: {
        Block &b = im.blocks[rng() % nb];
        qint32 *f[] = {&b.prev, &b.next, &b.parent, &b.child, &b.verse, &b.tier, &b.title, &b.note, &b.abbrev};
        *f[rng() % std::size(f)] = near(nb);
        break;
    }
    case 1: {
        Verse &v = im.verses[rng() % nv];
        qint32 *f[] = {&v.block, &v.next, &v.ref, &v.text};
        *f[rng() % std::size(f)] = rng() % 4 == 0 ? qint32(rng() % (im.chars.size() + 10)) : near(nv);
        break;
    }
    case 2: {
        bookWord &w = im.words[rng() % nw];
        qint32 *f[] = {&w.prev, &w.next, &w.firstref, &w.idxunit, &w.word};
        *f[rng() % std::size(f)] = near(std::max(nw, nr));
        break;
    }
    case 3: {
        Ref &r = im.refs[rng() % nr];
        if (rng() & 1)
            r.next = near(nr);
        else
            r.verse = near(nv);
        break;
    }
    default: {
        qint32 *f[] = {&im.ptrs.wordfirst, &im.ptrs.wordlast, &im.ptrs.flags};
        *f[rng() % std::size(f)] = near(nw) | (rng() % 8 == 0 ? bfHymnal | bfFullTree : 0);
        break;
    }
    }
}

enum class Outcome { Escaped, Refused, Loaded };

// Runs the loader over data: Escaped when something other than a load error
// escaped it.
Outcome loadOnce(const QByteArray &data, std::mt19937 &rng)
{
    Book book;
    book.id = QStringLiteral("_1_");
    BookLoadSnapshot snap;
    snap.refrain = HyxRefrain(rng() % 3);
    snap.treeTextChars = int(rng() % 120);
    try {
        LoadBookData(book, data, QStringLiteral("fuzz"), snap);
    } catch (const BookLoadError &e) {
        return e.message() == QStringLiteral("Aborted") ? Outcome::Escaped : Outcome::Refused;
    } catch (...) {
        return Outcome::Escaped;
    }
    // A book that loads must also survive the read operations on every tag.
    QList<qint32> tags;
    for (size_t b = 0; b < book.Blocks.size(); ++b)
        tags.append(MakeTag(qint32(b), ttBook));
    for (size_t v = 0; v < book.Verses.size(); ++v) {
        tags.append(MakeTag(qint32(v), ttVerse));
        DecodeResult how;
        qint32 blk;
        book.GetVerse(qint32(v), how, blk);
    }
    for (size_t w = 0; w < book.Words.size(); ++w)
        tags.append(MakeTag(qint32(w), ttRef));
    book.MakeRef(tags);
    book.MakeAbbrev(tags);
    for (int i = 0; i < 8; ++i)
        book.GetPicture(qint32(rng() % (book.Chars.size() + 4)) - 2, nullptr);
    return Outcome::Loaded;
}

} // namespace

TEST(BookFuzz, MutatedAndRandomBooksNeverCrash)
{
    const BookImage image = richImage();
    const QByteArray base = SerializeBook(image);
    ASSERT_GT(base.size(), 200);
    std::mt19937 rng(20261214);
    {
        Book book; // the base itself loads
        ASSERT_EQ(qvtest::loadImage(book, image), QString());
    }
    const qint32 interesting[] = {-1, 0, 1, 2, 7, 15, 16, 0x7FFFFFFF, qint32(0x80000000), 40, 52, 1000000};
    int loaded = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        QByteArray data = base;
        switch (rng() % 4) {
        case 0: // flip a few bytes
            for (int k = 1 + int(rng() % 6); k > 0; --k)
                data[qsizetype(rng() % data.size())] = char(rng());
            break;
        case 1: { // plant an interesting integer
            const qsizetype at = qsizetype(rng() % (data.size() - 4));
            writeLE32(data.data() + at, interesting[rng() % std::size(interesting)]);
            break;
        }
        case 2: // cut
            data.truncate(qsizetype(rng() % data.size()));
            break;
        default: { // nudge one aligned integer by one
            const qsizetype at = qsizetype(rng() % (data.size() / 4)) * 4;
            writeLE32(data.data() + at, readLE32(data.constData() + at) + ((rng() & 1) ? 1 : -1));
            break;
        }
        }
        const Outcome o = loadOnce(data, rng);
        ASSERT_NE(o, Outcome::Escaped) << "iteration " << iter;
        loaded += o == Outcome::Loaded;
    }
    // The mutations must leave some books loadable, or the deeper steps go untested.
    EXPECT_GT(loaded, 1000);

    // Index fields bent one or two at a time, record by record.
    int fieldLoads = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        BookImage bent = image;
        for (int k = 1 + int(rng() % 2); k > 0; --k)
            bendField(bent, rng);
        const QByteArray data = SerializeBook(bent);
        const Outcome o = loadOnce(data, rng);
        ASSERT_NE(o, Outcome::Escaped) << "field iteration " << iter;
        fieldLoads += o == Outcome::Loaded;
    }
    EXPECT_GT(fieldLoads, 1000);

    for (int iter = 0; iter < 500; ++iter) {
        QByteArray data(qsizetype(rng() % 600), '\0');
        for (char &c : data)
            c = char(rng());
        ASSERT_NE(loadOnce(data, rng), Outcome::Escaped) << "random " << iter;
    }

    // Damaged zlib streams: the inflater refuses them or they fail as books.
    const QByteArray z = deflateZlib(base);
    for (int iter = 0; iter < 300; ++iter) {
        QByteArray bent = z;
        bent[qsizetype(rng() % bent.size())] = char(rng());
        QByteArray out;
        QString err;
        if (inflateZlib(bent, out, kBookInflateCap, &err))
            ASSERT_NE(loadOnce(out, rng), Outcome::Escaped);
        else
            EXPECT_FALSE(err.isEmpty());
    }
}
