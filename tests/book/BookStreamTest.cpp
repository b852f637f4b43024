// Books read straight from their zlib stream: the same sections, the same
// errors and the same contents model as the whole inflated image, damage
// reported before any section fault, and large books whose tree texts are
// worked out side by side still in reading order.
#include "BookTestUtil.h"
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"
#include "foundation/ZlibStream.h"
#include "tests/support/lib/TempDir.h"

#include <cstring>
#include <functional>
#include <random>

using namespace qv;

namespace {

// The source has two chapters, a bold tag, a footnote, a <sep> and the concordance turned on. This
// gives the loader markup, word and ref sections to compare.
BookImage smallImage()
{
    return qvtest::compileSource(
        QStringLiteral("@name Stream\n@abbrev ST\n@concordance on\n= One | abbr=O\n== One 1 | abbr=1\n"
                       "[1] first <b>word</b>{fn:a|note} here\n[2] second line <sep> more\n"
                       "== One 2 | abbr=2\n[1] third verse of two\n[2] fourth and last\n"));
}

// Node texts, tags and bold marks of a book's contents model, depth first.
QStringList flatten(const Book &book, const QXTreeViewItem *n)
{
    // The walk is depth first: a node's own line comes before its children's. A null node yields
    // an empty list.
    QStringList out;
    if (!n)
        return out;
    bool bold = false;
    const QString text = ContentsNodeText(&book, *n, &bold);
    // Each entry is "tag|bold|text". Two models match only if tags, bold flags and texts all agree
    // node by node.
    out.append(QStringLiteral("%1|%2|%3").arg(n->Tag).arg(bold).arg(text));
    for (const QXTreeViewItem *c : n->Children)
        out += flatten(book, c);
    return out;
}

template <class A>
bool sameRecords(const A &a, const A &b)
{
    // Equal when the sizes match and the raw bytes match. Empty containers count as equal without
    // reading data().
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// Letters for a number (the book writer's words are letters only).
QString lettersFor(int n)
{
    // Writes n as base-26 digits a to z, most significant first. For example, 0 gives "a", 26
    // gives "ba" and 27 gives "bb". The do-while makes sure 0 still yields one letter.
    QString s;
    do {
        s.prepend(QChar(u'a' + n % 26));
        n /= 26;
    } while (n > 0);
    return s;
}

} // namespace

// Runs 400 mutations of one serialized book. Each one is deflated to a file and loaded two ways:
// by LoadBook from the file and by LoadBookData from the raw bytes. Both must report the same
// error text. LoadBook must succeed exactly when the in-memory load threw nothing.
TEST(BookStream, FileLoadsMatchTheWholeImageForMutatedBooks)
{
    qvtest::TempDir dir;
    const QByteArray base = SerializeBook(smallImage());
    const QString path = dir.file("m.quorvel");
    // A fixed seed makes the mutations, and any failing iteration, repeatable.
    std::mt19937 rng(1214);
    int loaded = 0;
    for (int iter = 0; iter < 400; ++iter) {
        QByteArray data = base;
        if (iter % 3 == 0) {
            // Every third iteration cuts the data to a random length from 0 up to one byte short.
            data.truncate(qsizetype(rng() % data.size()));
        } else {
            // The offset is a multiple of 4 below size/4*4, so the 4-byte write at it always stays
            // inside the data.
            const qsizetype at = qsizetype(rng() % (data.size() / 4)) * 4;
            const qint32 planted[] = {-1, 0, 1, 7, 0x7FFFFFFF, 100000000};
            // When iter % 3 == 1, a value from the planted list is written. Otherwise the existing
            // word is read back and stored plus one.
            writeLE32(data.data() + at,
                      iter % 3 == 1 ? planted[rng() % std::size(planted)] : readLE32(data.constData() + at) + 1);
        }
        ASSERT_TRUE(qvtest::writeFile(path, deflateZlib(data)));

        Book fromFile, fromImage;
        QString fileError, state;
        const bool fileOk = LoadBook(fromFile, path, QStringLiteral("_1_"), {}, {}, &fileError, &state);
        QString imageError;
        try {
            fromImage.id = QStringLiteral("_1_");
            LoadBookData(fromImage, data, path, {});
        } catch (const BookLoadError &e) {
            imageError = e.message();
        }
        // The errors are compared before success, so a mismatch reports the iteration that
        // produced it.
        ASSERT_EQ(fileError, imageError) << "iteration " << iter;
        ASSERT_EQ(fileOk, imageError.isEmpty());
        if (!fileOk)
            continue;
        ++loaded;
        EXPECT_EQ(fromFile.Chars, fromImage.Chars);
        EXPECT_TRUE(sameRecords(fromFile.Tiers, fromImage.Tiers));
        EXPECT_TRUE(sameRecords(fromFile.Blocks, fromImage.Blocks));
        EXPECT_TRUE(sameRecords(fromFile.Verses, fromImage.Verses));
        EXPECT_TRUE(sameRecords(fromFile.Words, fromImage.Words));
        EXPECT_TRUE(sameRecords(fromFile.Refs, fromImage.Refs));
        // Contents trees are compared through flatten, so node order, tags, bold marks and texts
        // must all agree.
        EXPECT_EQ(flatten(fromFile, fromFile.contents.get()), flatten(fromImage, fromImage.contents.get()));
    }
    // Requires more than 20 of the 400 mutated books to load, so the contents models actually get
    // compared.
    EXPECT_GT(loaded, 20); // some mutations must load, or the comparison of models goes untested
}

// In the first two cases a section is damaged and the compressed stream is damaged too. The
// reported error must be the inflate one, with state "Decompressing input file", not the section
// fault.
TEST(BookStream, StreamFaultsComeBeforeSectionFaults)
{
    qvtest::TempDir dir;
    struct Case {
        const char *name;
        std::function<void(BookImage &, BookRawOptions &)> bend;
        const char *error; // part of the message
        const char *state;
    } cases[] = {
        {"bad blocks, cut stream",
         [](BookImage &i, BookRawOptions &r) {
             // A parent value that would be a section fault if the stream were whole.
             i.blocks[1].parent = 5;
             // Cuts the compressed stream at byte 60, so inflating fails before the blocks are
             // read.
             r.truncateCompressedAt = 60;
         },
         "inflate: stream is truncated", "Decompressing input file"},
        {"bad header, corrupt stream",
         [](BookImage &, BookRawOptions &r) {
             r.elementSize[bsHeader] = 48;
             r.corruptCompressedAt = 30;
         },
         "inflate: ", "Decompressing input file"},
        {"refs far past the size cap",
         [](BookImage &i, BookRawOptions &r) { r.elementCount[bsRefs] = i.ptrs.refnext = 100000000; }, "--Refs invalid",
         "Reading extracted data"},
        {"pool far past the size cap",
         [](BookImage &i, BookRawOptions &r) { r.elementCount[bsChars] = i.ptrs.charnext = 0x7FFFFFFF; },
         "--Chars invalid", "Reading extracted data"},
        {"bytes after the last section", [](BookImage &, BookRawOptions &r) { r.trailing = "tail"; }, nullptr, nullptr},
    };
    // The two size-cap cases set both the raw count and the matching ptrs value; they fail as
    // "--Chars/--Refs invalid" while "Reading extracted data". The trailing-bytes case has a null
    // error, so its load must succeed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookImage image = smallImage();
        BookRawOptions raw;
        c.bend(image, raw);
        // Each case writes its own file, named after the case.
        const QString path = dir.file(QStringLiteral("%1.quorvel").arg(QLatin1String(c.name)));
        ASSERT_TRUE(qvtest::writeFile(path, WriteBookBytes(image, raw)));
        Book book;
        QString error, state;
        const bool ok = LoadBook(book, path, QStringLiteral("_1_"), {}, {}, &error, &state);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error) {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            EXPECT_EQ(state, QLatin1String(c.state));
        }
    }
}

// Loads 3 chapters of 3000 verses and checks every verse node's text, bold mark and type. Tags
// must strictly rise, so the tree stays in reading order however its texts were computed.
TEST(BookStream, LargeBookTreeKeepsReadingOrder)
{
    // Enough verses and words for the tree texts to be worked out in pieces.
    constexpr int kChapters = 3, kVerses = 3000;
    QString src = QStringLiteral("@name Big\n@abbrev BG\n@concordance on\n= Book | abbr=B\n");
    for (int c = 1; c <= kChapters; ++c) {
        src += QStringLiteral("== Book %1 | abbr=%1\n").arg(c);
        for (int v = 1; v <= kVerses; ++v) {
            // c*10000+v gives each verse its own first word, such as "q" plus lettersFor(10001)
            // for chapter 1, verse 1.
            const QString w = QStringLiteral("q") + lettersFor(c * 10000 + v);
            // Every other verse has markup, every fifth an "&", so both text roads run.
            src += QStringLiteral("[%1] %2 %3%4\n")
                       .arg(v)
                       .arg(w, v % 2 ? QStringLiteral("<b>bold</b>") : QStringLiteral("plain"),
                            v % 5 ? QString() : QStringLiteral(" & more"));
        }
    }
    Book book;
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(src)), QString());
    // value(1) yields null rather than failing when the root has fewer children, which the next
    // assertion catches.
    const QXTreeViewItem *bookNode = book.contents->Children.value(1);
    ASSERT_TRUE(bookNode);
    ASSERT_EQ(bookNode->Children.size(), kChapters);
    for (int c = 1; c <= kChapters; ++c) {
        const QXTreeViewItem *chapter = bookNode->Children[c - 1];
        ASSERT_EQ(chapter->Children.size(), kVerses);
        qint32 lastTag = -1;
        for (int v = 1; v <= kVerses; ++v) {
            const QXTreeViewItem *n = chapter->Children[v - 1];
            const QString w = QStringLiteral("q") + lettersFor(c * 10000 + v);
            // The expected text is the verse number, the word, and then bold or plain. Every fifth
            // verse adds " && more", because the source's "&" appears doubled in the tree text.
            const QString want = QString::number(v) + u' ' + w +
                                 (v % 2 ? QStringLiteral(" bold") : QStringLiteral(" plain")) +
                                 (v % 5 ? QString() : QStringLiteral(" && more"));
            bool bold = false;
            ASSERT_EQ(ContentsNodeText(&book, *n, &bold), want) << c << ":" << v;
            EXPECT_EQ(bold, v % 2 == 1);
            EXPECT_EQ(TagTypeOf(n->Tag), ttVerse);
            EXPECT_GT(n->Tag, lastTag);
            lastTag = n->Tag;
        }
    }
    // The concordance lists the words in their sorted order, each once.
    QStringList listed;
    // Collects the texts of ttRef nodes in depth-first order, which is how the concordance appears
    // in the tree.
    std::function<void(const QXTreeViewItem *)> collect = [&](const QXTreeViewItem *n) {
        if (TagTypeOf(n->Tag) == ttRef)
            listed.append(ContentsNodeText(&book, *n));
        for (const QXTreeViewItem *ch : n->Children)
            collect(ch);
    };
    collect(book.contents.get());
    QStringList want;
    // Follows the words' next links from wordfirst up to, but not including, wordlast. Only words
    // with idxunit >= 0 are kept. Each gives "word  count", with two spaces, built from refCount.
    for (qint32 w = book.ptrs.wordfirst; w != book.ptrs.wordlast; w = book.Words[size_t(w)].next) {
        if (book.Words[size_t(w)].idxunit >= 0)
            want.append(book.GetStr(book.Words[size_t(w)].word) + QStringLiteral("  ") +
                        QString::number(book.refCount[size_t(w)]));
    }
    // Each verse brings its own q-word, so the list must hold more entries than the 9000 verses.
    EXPECT_GT(want.size(), kChapters * kVerses);
    EXPECT_EQ(listed, want);
}
