// Every malformed variant of a book fails with its section's text, and
// never crashes or loops.
#include "BookTestUtil.h"
#include "book/contents/QXTreeViewItem.h"
#include "tests/support/lib/TempDir.h"

#include <functional>

using namespace qv;

namespace {

// Compiles a small two-chapter book with the concordance on. Each test copies it or compiles it
// again, so every bend below starts from the same valid image.
BookImage baseImage()
{
    return qvtest::compileSource(QStringLiteral("@name Small\n@abbrev S\n@concordance on\n"
                                                "= Book | abbr=B\n== Book 1 | abbr=1\n[1] alpha beta\n[2] beta gamma\n"
                                                "== Book 2 | abbr=2\n[1] gamma delta alpha\n"));
}

// One malformed book. The name labels a failure, and bend changes a copy of the image and the raw
// writer options before the image is written. The section is the name the invalid-book text must
// carry.
struct Variant {
    const char *name;
    std::function<void(BookImage &, BookRawOptions &)> bend;
    const char *section;
};

} // namespace

TEST(BookMalformed, EachVariantFailsWithItsSectionText)
{
    const BookImage base = baseImage();
    // Counts come from the unbent base, so a bend can set an index to exactly one past the last
    // valid one. With nb blocks, indexes 0 to nb-1 are valid and nb is the first one that must
    // fail.
    const qint32 nb = qint32(base.blocks.size()), nv = qint32(base.verses.size());
    const qint32 nw = qint32(base.words.size()), nr = qint32(base.refs.size());
    // The word bends touch words[1] and words[2], and the ref bends use words[1].firstref, so the
    // table must be long enough for those indexes.
    ASSERT_GE(nw, 5);
    // Entries run from the framing of sections (element sizes, counts, truncation) to the header
    // counts, then to the links inside blocks, verses, words and refs. Lambdas that need a count
    // capture it by value. The cut before the last section serializes a fresh base and stops three
    // bytes short, which the expected text places in Refs.
    const Variant variants[] = {
        // element sizes and counts of the sections themselves
        {"header size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsHeader] = 48; }, "Header"},
        {"two headers", [](BookImage &, BookRawOptions &r) { r.elementCount[bsHeader] = 2; }, "Header"},
        {"char size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsChars] = 4; }, "Chars"},
        {"empty pool",
         [](BookImage &i, BookRawOptions &r) {
             // Count and header pointer are both zeroed so they agree with each other; what
             // remains is the empty pool itself, which must still be refused under Chars.
             r.elementCount[bsChars] = 0;
             i.ptrs.charnext = 0;
         },
         "Chars"},
        {"tier size 12", [](BookImage &, BookRawOptions &r) { r.elementSize[bsTiers] = 12; }, "Tiers"},
        {"no tiers",
         [](BookImage &i, BookRawOptions &r) {
             r.elementCount[bsTiers] = 0;
             i.ptrs.tiernext = 0;
         },
         "Tiers"},
        {"block size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsBlocks] = 36; }, "Blocks"},
        {"no blocks",
         [](BookImage &i, BookRawOptions &r) {
             // Same pattern for blocks, and below for verses: header and section both say zero,
             // and the loader must still name the owning section.
             r.elementCount[bsBlocks] = 0;
             i.ptrs.unitnext = 0;
         },
         "Blocks"},
        {"verse size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsVerses] = 20; }, "Verses"},
        {"no verses",
         [](BookImage &i, BookRawOptions &r) {
             r.elementCount[bsVerses] = 0;
             i.ptrs.versenext = 0;
         },
         "Verses"},
        {"word size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsWords] = 24; }, "Words"},
        {"ref size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsRefs] = 8; }, "Refs"},
        {"refs run off the end",
         [nr](BookImage &i, BookRawOptions &r) {
             // Header and section count agree on nr + 5 refs while only nr are written, so the
             // reader runs off the end of the data and must stop with Refs instead of reading on.
             r.elementCount[bsRefs] = nr + 5;
             i.ptrs.refnext = nr + 5;
         },
         "Refs"},
        {"negative count",
         [](BookImage &i, BookRawOptions &r) {
             // All bits set in the count, paired with unitnext -1, its signed reading. The count
             // must be refused whether it is taken as a huge unsigned value or as a negative one.
             r.elementCount[bsBlocks] = 0xFFFFFFFF;
             i.ptrs.unitnext = -1;
         },
         "Blocks"},
        {"cut inside header", [](BookImage &, BookRawOptions &r) { r.truncateInflatedAt = 30; }, "Header"},
        {"cut before last section",
         [](BookImage &, BookRawOptions &r) { r.truncateInflatedAt = SerializeBook(baseImage()).size() - 3; }, "Refs"},
        // header counts that disagree with the sections
        {"charnext", [](BookImage &i, BookRawOptions &) { i.ptrs.charnext += 1; }, "Chars"},
        {"tiernext", [](BookImage &i, BookRawOptions &) { i.ptrs.tiernext -= 1; }, "Tiers"},
        {"unitnext", [](BookImage &i, BookRawOptions &) { i.ptrs.unitnext += 100; }, "Blocks"},
        {"versenext", [](BookImage &i, BookRawOptions &) { i.ptrs.versenext += 1; }, "Verses"},
        {"wordnext", [](BookImage &i, BookRawOptions &) { i.ptrs.wordnext -= 1; }, "Words"},
        {"refnext", [](BookImage &i, BookRawOptions &) { i.ptrs.refnext = 0x7FFFFFFF; }, "Refs"},
        // block indexes
        {"parent self", [](BookImage &i, BookRawOptions &) { i.blocks[1].parent = 1; }, "Blocks"},
        {"parent beyond", [nb](BookImage &i, BookRawOptions &) { i.blocks[1].parent = nb; }, "Blocks"},
        {"child beyond", [nb](BookImage &i, BookRawOptions &) { i.blocks[0].child = nb; }, "Blocks"},
        {"child backwards", [](BookImage &i, BookRawOptions &) { i.blocks[1].child = 0; }, "Blocks"},
        {"next backwards", [](BookImage &i, BookRawOptions &) { i.blocks[2].next = 1; }, "Blocks"},
        {"prev -2", [](BookImage &i, BookRawOptions &) { i.blocks[2].prev = -2; }, "Blocks"},
        {"verse beyond", [nv](BookImage &i, BookRawOptions &) { i.blocks[1].verse = nv; }, "Blocks"},
        {"tier beyond", [](BookImage &i, BookRawOptions &) { i.blocks[1].tier = qint32(i.tiers.size()); }, "Blocks"},
        {"tier negative", [](BookImage &i, BookRawOptions &) { i.blocks[1].tier = -1; }, "Blocks"},
        // verse indexes and chains
        {"verse block beyond", [nb](BookImage &i, BookRawOptions &) { i.verses[0].block = nb; }, "Verses"},
        {"verse block -1", [](BookImage &i, BookRawOptions &) { i.verses[0].block = -1; }, "Verses"},
        {"verse next beyond", [nv](BookImage &i, BookRawOptions &) { i.verses[1].next = nv; }, "Verses"},
        {"verse chain loops", [](BookImage &i, BookRawOptions &) { i.verses[1].next = 0; }, "Verses"},
        {"verse chains shared", [](BookImage &i, BookRawOptions &) { i.blocks[2].verse = 1; }, "Verses"},
        // words
        {"word next beyond", [nw](BookImage &i, BookRawOptions &) { i.words[1].next = nw; }, "Words"},
        {"word chain loops", [](BookImage &i, BookRawOptions &) { i.words[2].next = 1; }, "Words"},
        {"word chain ends early", [](BookImage &i, BookRawOptions &) { i.words[2].next = -1; }, "Words"},
        {"wordlast unreachable", [](BookImage &i, BookRawOptions &) { i.ptrs.wordlast = 99999; }, "Words"},
        {"wordfirst negative", [](BookImage &i, BookRawOptions &) { i.ptrs.wordfirst = -5; }, "Words"},
        {"firstref beyond", [nr](BookImage &i, BookRawOptions &) { i.words[1].firstref = nr; }, "Words"},
        {"idxunit beyond", [nb](BookImage &i, BookRawOptions &) { i.words[1].idxunit = nb; }, "Words"},
        {"same word twice", [](BookImage &i, BookRawOptions &) { i.words[2].word = i.words[1].word; }, "Words"},
        // occurrences
        {"ref verse beyond", [nv](BookImage &i, BookRawOptions &) { i.refs[0].verse = nv; }, "Refs"},
        {"ref next beyond", [nr](BookImage &i, BookRawOptions &) { i.refs[0].next = nr; }, "Refs"},
        {"ref chain loops",
         [](BookImage &i, BookRawOptions &) { i.refs[size_t(i.words[1].firstref)].next = i.words[1].firstref; },
         "Refs"},
        {"ref chains shared", [](BookImage &i, BookRawOptions &) { i.words[2].firstref = i.words[1].firstref; },
         "Refs"},
    };
    // Each variant starts from a fresh copy and default raw options, so no bend leaks into the
    // next case.
    for (const Variant &v : variants) {
        BookImage image = base;
        BookRawOptions raw;
        v.bend(image, raw);
        Book book;
        // loadImage gives the load error text, and the streamed name tells which variant failed. A
        // crash or an endless loop in any one variant stops the whole test rather than failing one
        // entry.
        EXPECT_EQ(qvtest::loadImage(book, image, raw), qvtest::invalid(v.section)) << v.name;
    }
}

// A concordance with no words and no refs is accepted. The word indexes come out empty while the
// chapter keys are still built.
TEST(BookMalformed, EmptyWordsAndRefsLoad)
{
    BookImage image = baseImage();
    image.words.clear();
    image.refs.clear();
    image.ptrs.wordnext = image.ptrs.refnext = 0; // the concordance blocks stay, empty
    Book book;
    ASSERT_EQ(qvtest::loadImage(book, image), QString());
    EXPECT_TRUE(book.wordidx.isEmpty());
    EXPECT_TRUE(book.wordsortidx.isEmpty());
    // Two chapter keys, one each for Book 1 and Book 2 of the base source.
    EXPECT_EQ(book.chapters.size(), 2);
}

// Failures before parsing, in opening or inflating the file, report a state for that stage and an
// error that is not the invalid-book text. A file that inflates but has a bad section reports that
// text, with the state for reading extracted data.
TEST(BookMalformed, FileLevelFailures)
{
    qvtest::TempDir dir;
    const QByteArray good = WriteBookBytes(baseImage());
    struct Case {
        const char *name;
        QByteArray bytes;
        bool expectInvalidText;
    };
    BookRawOptions cut, flip, tiers12;
    // Half of the compressed size, so the stream ends in its middle.
    cut.truncateCompressedAt = good.size() / 2;
    // Damages the compressed bytes at offset 20; the expected state still places the failure in
    // decompression.
    flip.corruptCompressedAt = 20;
    // The only case whose stream inflates: its bad tier size is found while the sections are read.
    tiers12.elementSize[bsTiers] = 12;
    const Case cases[] = {
        {"truncated stream", WriteBookBytes(baseImage(), cut), false},
        {"corrupted stream", WriteBookBytes(baseImage(), flip), false},
        {"not zlib", QByteArray("plain text, not a book"), false},
        {"empty file", QByteArray(), false},
        {"tiers of 12", WriteBookBytes(baseImage(), tiers12), true},
    };
    for (const Case &c : cases) {
        // Each case gets its own file, named after the case.
        const QString path = dir.file(QString::fromUtf8(c.name) + QStringLiteral(".quorvel"));
        qvtest::writeFile(path, c.bytes);
        Book book;
        QString error, state;
        // The two empty brace arguments leave the snapshot and the load hooks at their defaults.
        EXPECT_FALSE(LoadBook(book, path, QStringLiteral("_1_"), {}, {}, &error, &state)) << c.name;
        // A failed load leaves neither a load result nor a contents tree on the book.
        EXPECT_FALSE(book.LoadResult);
        EXPECT_FALSE(book.contents);
        EXPECT_FALSE(error.isEmpty()) << c.name;
        if (c.expectInvalidText) {
            EXPECT_EQ(error, InvalidBookText(path, QStringLiteral("Tiers")));
            EXPECT_EQ(state, QStringLiteral("Reading extracted data"));
        } else {
            // Stream errors must not use the invalid-book wording, so a damaged file can be told
            // apart from a malformed one.
            EXPECT_FALSE(error.startsWith(QStringLiteral("Invalid"))) << error.toStdString();
            EXPECT_EQ(state, QStringLiteral("Decompressing input file")) << c.name;
        }
    }
    // Missing, a folder, or no name at all: the file cannot be opened.
    const std::pair<QString, QString> unopened[] = {
        {dir.file("missing.quorvel"), QStringLiteral("No such file or directory.")},
        {dir.path(), QStringLiteral("Is a directory.")},
        {QString(), QStringLiteral("No such file or directory.")},
    };
    // Missing, directory and empty paths all fail at open time, with the reason appended after
    // "not accessed.". The empty path reports the same reason as a missing file.
    for (const auto &[missing, why] : unopened) {
        Book book;
        QString error, state;
        EXPECT_FALSE(LoadBook(book, missing, QStringLiteral("_1_"), {}, {}, &error, &state));
        EXPECT_EQ(error, QStringLiteral("File ") + missing + QStringLiteral(" not accessed. ") + why);
        EXPECT_EQ(state, QStringLiteral("Reading input file"));
    }
    // The book-file mutex is free again after every failure.
    EXPECT_TRUE(BookFileMutex().tryLock());
    BookFileMutex().unlock();
}

// The loader asks the closing hook whether to stop. Here the hook answers yes once the state hook
// has reported the tree-view stage, and the load must then return false with "Aborted", with the
// state left at that checkpoint.
TEST(BookMalformed, AbortAtCheckpoint)
{
    qvtest::TempDir dir;
    const QString path = dir.file("a.quorvel");
    qvtest::writeFile(path, WriteBookBytes(baseImage()));
    QString lastState;
    BookLoadHooks hooks;
    hooks.state = [&](const QString &s) { lastState = s; };
    hooks.closing = [&] { return lastState == QStringLiteral("Adding Chapter/Verse to TreeView"); };
    Book book;
    QString error, state;
    EXPECT_FALSE(LoadBook(book, path, QStringLiteral("_1_"), {}, hooks, &error, &state));
    EXPECT_EQ(error, QStringLiteral("Aborted"));
    EXPECT_EQ(state, QStringLiteral("Adding Chapter/Verse to TreeView"));
}

namespace {

// baseImage with a chain of extra blocks, each the only child of the one
// before, hanging under the first block.
BookImage deepImage(qint32 extra)
{
    BookImage image = baseImage();
    // New blocks start after the existing ones: with F existing blocks and extra = 3 they are F,
    // F+1 and F+2.
    const qint32 first = qint32(image.blocks.size());
    for (qint32 k = 0; k < extra; ++k) {
        Block b;
        // The first new block hangs under block 0 and each later one under the block before it,
        // giving parents 0, F and F+1.
        b.parent = k == 0 ? 0 : first + k - 1;
        // Children point one index forward and the last has none, giving F+1, F+2 and -1.
        b.child = k + 1 < extra ? first + k + 1 : -1;
        // Title and tier are copied from block 0, so the new blocks differ from it only in their
        // links.
        b.title = image.blocks[0].title;
        b.tier = image.blocks[0].tier;
        image.blocks.push_back(b);
    }
    // The header block count is raised to match, so the image fails only if its depth is refused.
    image.ptrs.unitnext = qint32(image.blocks.size());
    return image;
}

} // namespace

// Block 0 plus the extra blocks make a chain extra + 1 deep. With kMaxBlockDepth - 1 extra blocks
// the chain is exactly kMaxBlockDepth levels and loads; one more block is refused under Blocks,
// and so is a chain of 300000.
TEST(BookMalformed, ImplausibleNestingIsRefused)
{
    struct Case {
        qint32 extra;
        bool loads;
    };
    const Case cases[] = {{kMaxBlockDepth - 1, true}, {kMaxBlockDepth, false}, {300000, false}};
    for (const Case &c : cases) {
        Book book;
        EXPECT_EQ(qvtest::loadImage(book, deepImage(c.extra)), c.loads ? QString() : qvtest::invalid("Blocks"))
            << c.extra;
    }
}

// Depths 0 to kMaxBlockDepth - 1 are accepted, matching the kMaxBlockDepth levels the loader
// takes. Depth kMaxBlockDepth returns a negative index and an error naming the limit.
TEST(BookMalformed, WriterRefusesNestingTheLoaderRefuses)
{
    BookBuilder b(QStringLiteral("Deep"), QStringLiteral("D"));
    QString error;
    for (int d = 0; d < kMaxBlockDepth; ++d)
        ASSERT_GE(b.addBlock(d, QStringLiteral("x"), {}, 0, &error), 0) << error.toStdString();
    EXPECT_LT(b.addBlock(kMaxBlockDepth, QStringLiteral("x"), {}, 0, &error), 0);
    EXPECT_TRUE(error.contains(QString::number(kMaxBlockDepth))) << error.toStdString();
}

// Only the root is owned here; every other item is created with new under its parent. Resetting
// the root must therefore release two million nested levels, and the test passes by finishing
// without a crash.
TEST(BookMalformed, DeepContentsTreeIsFreedWithoutRecursion)
{
    // Far deeper than any call stack holds one frame per level.
    auto root = std::make_unique<QXTreeViewItem>();
    QXTreeViewItem *tip = root.get();
    for (int k = 0; k < 2000000; ++k)
        tip = new QXTreeViewItem(tip);
    // A second child of the root, so the freeing has to cover a level with more than one child,
    // not only a single chain.
    new QXTreeViewItem(root.get()); // a sibling branch too
    root.reset();
    SUCCEED();
}

// Twenty labelled verses in one block. The lambda makes some of them share one long string
// appended to the char pool.
TEST(BookMalformed, VerseTextsBoundedByThePool)
{
    QString src = QStringLiteral("@name Shared\n= Book | abbr=B\n");
    for (int v = 1; v <= 20; ++v)
        src += QStringLiteral("[%1] text\n").arg(v);
    const BookImage base = qvtest::compileSource(src);
    // Every verse pointing at one string of len characters.
    auto shared = [&base](qint64 len, int verses) {
        BookImage image = base;
        // The index where the appended string starts, which is the old pool size.
        const qint32 at = qint32(image.chars.size());
        // len copies of 'x' and a terminating NUL, so the string read from at is exactly len
        // characters long.
        image.chars += QString(qsizetype(len), u'x') + QChar(0);
        // The header char count follows the grown pool.
        image.ptrs.charnext = qint32(image.chars.size());
        for (int v = 0; v < verses; ++v)
            image.verses[size_t(v)].text = at;
        return image;
    };
    struct Case {
        const char *name;
        qint64 len;
        int verses;
        bool loads;
    };
    // The first two cases bracket the per-verse limit. In the last two, each verse alone is 200000
    // characters, which the three-verse case shows is within that limit. Yet twenty verses fail:
    // 20 × 200000 = 4000000 characters of verse text from one shared string is refused, so the
    // total is bounded, not only each verse.
    const Case cases[] = {
        {"one verse at the limit", kMaxVerseChars, 1, true},
        {"one verse beyond the limit", kMaxVerseChars + 1, 1, false},
        {"a few verses share a string", 200000, 3, true},
        {"twenty verses share a long string", 200000, 20, false},
    };
    for (const Case &c : cases) {
        Book book;
        EXPECT_EQ(qvtest::loadImage(book, shared(c.len, c.verses)), c.loads ? QString() : qvtest::invalid("Verses"))
            << c.name;
    }
}
