// A book compiled from a source with every feature reads back field by field
// through the real loader (file read, inflate, parse, indexes, model).
#include "BookTestUtil.h"
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"
#include "tests/support/lib/TempDir.h"

#include <string_view>
#include <sys/stat.h>

using namespace qv;

namespace {

// A source that uses each directive and inline form. It sets book flags by name and by number and
// names three tiers. It has blocks at three levels with abbr, id and flags, a block note,
// footnotes, ids, links, a refrain, a picture and a key command. It also has unlabelled "|" lines
// and an include resolved relative to this file.
const char *kMain = R"(# every feature of the source format
@name Every & Feature
@abbrev EVF
@flags bible, superscript, 0x100
@tiers Books; Chapters; Sections
@concordance on
= Genesis | abbr=Gen id=gen
@note The <i>first</i> book
== Genesis 1 | abbr=1 id=g1 flags=para
[1] In the beginning God created{fn:a|Hebrew: bara} the heaven.{id:v1}
[2] And the earth was o'er void; see {link:@v3|verse 3} and {link:@g2|chapter 2}.
| <b>Chapter</b> 3
=== Heading | flags=heading,nolinks
[3] Light{id:v3}
[4] {refrain:@v3}
| {img:pic.bin}
| Press {cmd:U|Customization} now.
@include more/ch2.qvs
)";

// The included chapter. Its quoted abbr keeps its space, and one word in three spellings folds
// into a single concordance entry with three occurrences.
const char *kInclude = R"(== Genesis 2 | abbr="2 x" id=g2
[1] God GOD god.
)";

// Writes both sources and the picture into a temporary folder and compiles main.qvs from there, so
// the include and picture paths resolve. It then writes the resulting book file; the folder lives
// as long as the fixture.
struct Fixture {
    qvtest::TempDir dir;
    QString bookPath;
    // An explicit length of 19 bytes, an odd count, checks that a picture whose size is not a
    // multiple of two survives the round trip.
    QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n-odd-length", 19);
    Fixture()
    {
        qvtest::writeFile(dir.file("main.qvs"), kMain);
        qvtest::writeFile(dir.file("more/ch2.qvs"), kInclude);
        qvtest::writeFile(dir.file("pic.bin"), picture);
        BookImage image;
        QString error;
        EXPECT_TRUE(CompileBookSourceFile(dir.file("main.qvs"), &image, &error)) << error.toStdString();
        bookPath = dir.file("every.quorvel");
        qvtest::writeFile(bookPath, WriteBookBytes(image));
    }
};

// text is an offset into the char pool, which GetStr turns into the verse string.
QString verseText(const Book &b, int v)
{
    return b.GetStr(b.Verses[size_t(v)].text);
}

} // namespace

// Loads the compiled file through LoadBook with a state hook. It then checks the header, blocks,
// verses, words, chapter keys and contents tree in turn.
TEST(BookRoundTrip, EveryFeatureReadsBack)
{
    Fixture fx;
    Book book(7);
    QString error, state;
    QStringList states;
    BookLoadHooks hooks;
    hooks.state = [&](const QString &s) { states.append(s); };
    ASSERT_TRUE(LoadBook(book, fx.bookPath, QStringLiteral("_7_"), BookLoadSnapshot{}, hooks, &error, &state))
        << error.toStdString();
    EXPECT_TRUE(book.LoadResult);
    EXPECT_EQ(states.first(), QStringLiteral("Reading input file"));
    EXPECT_TRUE(states.contains(QStringLiteral("Creating word concordance")));

    // Header and identity.
    EXPECT_EQ(book.name(), QStringLiteral("Every & Feature"));
    EXPECT_EQ(book.Abbrev, 16);
    EXPECT_EQ(book.abbreviation(), QStringLiteral("EVF"));
    // The link id is "_" and the abbreviation joined to the "_7_" suffix passed to LoadBook.
    EXPECT_EQ(book.LinkID, QStringLiteral("_EVF__7_"));
    EXPECT_EQ(book.SourceFile, fx.bookPath);
    EXPECT_EQ(book.filesize, QFileInfo(fx.bookPath).size());
    EXPECT_EQ(book.filedate, QFileInfo(fx.bookPath).lastModified());
    EXPECT_EQ(book.ptrs.flags, bfBible | bfSuperscript | bfFullTree);
    ASSERT_EQ(book.Tiers.size(), 5u); // the concordance has two tiers of its own
    // Tier indexes 0 to 2 are the three named in @tiers. The concordance adds tiers 3 and 4, with
    // 4 as the letter tier.
    EXPECT_EQ(book.GetStr(book.Tiers[2].desc), QStringLiteral("Sections"));
    EXPECT_EQ(book.GetStr(book.Tiers[4].desc), QStringLiteral("Concordance letters"));

    // Blocks in pre-order with sibling and parent links; concordance last.
    struct B {
        const char *title;
        const char *abbrev;
        int parent, prev, next, child, tier, flags;
    };
    // Expected rows for blocks 0 to 4, with -1 meaning no link. Genesis 2 comes from the include
    // and follows Genesis 1 as its sibling. Concordance is a second top-level block after Genesis,
    // and its first child, block 5, is the first letter block.
    const B blocks[] = {
        {"Genesis", "Gen", -1, -1, 4, 1, 0, 0},
        {"Genesis 1", "1", 0, -1, 3, 2, 1, blPara},
        {"Heading", "", 1, -1, -1, -1, 2, blHeading | blNoLinks},
        {"Genesis 2", "2 x", 0, 1, -1, -1, 1, 0},
        {"Concordance", "", -1, 0, -1, 5, 3, 0},
    };
    ASSERT_GT(book.Blocks.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const Block &b = book.Blocks[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(book.GetStr(b.title), QString::fromUtf8(blocks[i].title));
        EXPECT_EQ(book.GetStr(b.abbrev), QString::fromUtf8(blocks[i].abbrev));
        EXPECT_EQ(b.parent, blocks[i].parent);
        EXPECT_EQ(b.prev, blocks[i].prev);
        EXPECT_EQ(b.next, blocks[i].next);
        EXPECT_EQ(b.child, blocks[i].child);
        EXPECT_EQ(b.tier, blocks[i].tier);
        EXPECT_EQ(b.flags, blocks[i].flags);
    }
    EXPECT_EQ(book.GetStr(book.Blocks[0].note), QStringLiteral("The <i>first</i> book"));
    // A block with no note stores a negative pool offset.
    EXPECT_LT(book.Blocks[1].note, 0);
    EXPECT_LT(book.Blocks[4].abbrev, 1); // no abbreviation: MakeRef records no pair

    // Verses: chains per block, labels at the start of the text, markup.
    ASSERT_EQ(book.Verses.size(), 8u);
    EXPECT_EQ(book.Blocks[1].verse, 0);
    EXPECT_EQ(book.Verses[0].next, 1);
    EXPECT_EQ(book.Verses[2].next, -1);
    EXPECT_EQ(book.Blocks[2].verse, 3);
    EXPECT_EQ(book.Verses[6].next, -1);
    EXPECT_EQ(book.Blocks[3].verse, 7);
    EXPECT_EQ(book.GetStr(book.Verses[0].ref), QStringLiteral("1"));
    // Lines starting with "|" carry no label, so their ref is -1.
    EXPECT_EQ(book.Verses[2].ref, -1);
    const QString v0 = verseText(book, 0);
    EXPECT_TRUE(v0.startsWith(QStringLiteral("1 In the beginning God created<f=\""))) << v0.toStdString();
    // The footnote is written as <f="N">[a]</a>, where N is the pool offset of the note text; N is
    // read back from between the first pair of quotes.
    const int noteAt = v0.section(u'"', 1, 1).toInt();
    EXPECT_EQ(book.GetStr(noteAt), QStringLiteral("Hebrew: bara"));
    EXPECT_TRUE(v0.endsWith(QStringLiteral("\">[a]</a> the heaven.")));
    EXPECT_EQ(verseText(book, 1), QStringLiteral("2 And the earth was o'er void; see <a=\"33#50\">verse 3</a> and "
                                                 "<a=\"49\">chapter 2</a>."));
    // The refrain names @v3, which is verse 3, written as six zero-padded digits. The refrain
    // verse keeps its own label, 4, in ref.
    EXPECT_EQ(verseText(book, 4), QStringLiteral("<refrainopt:000003>"));
    EXPECT_EQ(book.GetStr(book.Verses[4].ref), QStringLiteral("4"));
    const QString img = verseText(book, 5);
    ASSERT_TRUE(img.startsWith(QStringLiteral("<image=")));
    QByteArray pic;
    // Strips "<image=" and the closing ">" to get the picture id for GetPicture.
    ASSERT_TRUE(book.GetPicture(img.mid(7).chopped(1).toInt(), &pic));
    EXPECT_EQ(pic, fx.picture);
    EXPECT_EQ(verseText(book, 6), QStringLiteral("Press <a=\"Key:CtrlU\">Customization</a> now."));

    // Words: one per lower-cased form, chained in order, occurrences in
    // reading order with consecutive positions.
    EXPECT_EQ(book.ptrs.wordfirst, 1);
    EXPECT_EQ(book.ptrs.wordlast, qint32(book.Words.size()) - 1);
    ASSERT_TRUE(book.wordidx.contains(QStringLiteral("god")));
    EXPECT_FALSE(book.wordidx.contains(QStringLiteral("God")));
    EXPECT_FALSE(book.wordidx.contains(QStringLiteral("a")));            // footnote caller is no word
    EXPECT_FALSE(book.wordidx.contains(QStringLiteral("bara")));         // note text is no verse word
    EXPECT_TRUE(book.wordidx.contains(QStringLiteral("customization"))); // link text is
    const bookWord &god = book.Words[size_t(book.wordidx.value(QStringLiteral("god")))];
    EXPECT_EQ(book.GetStr(god.word), QStringLiteral("god"));
    QList<QPair<int, int>> godAt; // verse, position
    // Follows the ref chain from firstref until next is negative. Each occurrence's offset must
    // land on a case-folded "god" in the verse text.
    for (qint32 r = god.firstref; r >= 0; r = book.Refs[size_t(r)].next) {
        const Ref &ref = book.Refs[size_t(r)];
        godAt.append({ref.verse, int(ref.position())});
        EXPECT_EQ(LowerWord(verseText(book, ref.verse).mid(int(ref.offset()), 3)), QStringLiteral("god"));
    }
    // Verse 0 has God at word 3 (In 0, the 1, beginning 2, God 3; the label is no word), and verse
    // 7 has it at words 0, 1 and 2.
    EXPECT_EQ(godAt, (QList<QPair<int, int>>{{0, 3}, {7, 0}, {7, 1}, {7, 2}}));
    // Refs are stored in reading order: the next ref is in a later verse, or at the next position
    // in the same verse.
    for (size_t r = 1; r < book.Refs.size(); ++r) {
        const Ref &a = book.Refs[r - 1], &b = book.Refs[r];
        EXPECT_TRUE(a.verse < b.verse || (a.verse == b.verse && b.position() == a.position() + 1)) << r;
    }
    QString prev;
    // Walks the word chain up to, but not including, wordlast. Strictly rising keys mean the chain
    // is sorted with no duplicates. Each word's idxunit is a tier-4 letter block titled with the
    // word's first letter in upper case.
    for (qint32 w = book.ptrs.wordfirst; w != book.ptrs.wordlast; w = book.Words[size_t(w)].next) {
        const QString k = LowerWord(book.GetStr(book.Words[size_t(w)].word));
        EXPECT_LT(prev, k);
        prev = k;
        const qint32 unit = book.Words[size_t(w)].idxunit;
        ASSERT_GE(unit, 5);
        EXPECT_EQ(book.Blocks[size_t(unit)].tier, 4);
        EXPECT_EQ(book.GetStr(book.Blocks[size_t(unit)].title), k.left(1).toUpper());
    }
    EXPECT_EQ(book.wordidxsubs.size(), 1);
    EXPECT_EQ(book.wordidxsubs.value(0).first, QStringLiteral("o'er"));

    // Chapter keys: blocks with a labelled verse, by their reference text.
    EXPECT_EQ(book.chapters, (QStringList{"Genesis 1", "Heading", "Genesis 2"}));
    EXPECT_EQ(book.chap_block.value(QStringLiteral("Genesis 2")), 3);

    // Contents model: title, blocks, verses, concordance.
    ASSERT_TRUE(book.contents);
    const QXTreeViewItem *root = book.contents.get();
    ASSERT_EQ(root->Children.size(), 3);
    // The & in the book name is doubled, the Qt way of showing a literal ampersand in item text.
    EXPECT_EQ(root->Children[0]->Text, QStringLiteral("Every && Feature"));
    EXPECT_TRUE(root->Children[0]->Bold);
    const QXTreeViewItem *gen = root->Children[1];
    // The block title and note are joined, with the note's markup removed.
    EXPECT_EQ(gen->Text, QStringLiteral("Genesis The first book"));
    EXPECT_EQ(gen->Tag, MakeTag(0, ttBook));
    const QXTreeViewItem *ch1 = gen->Children[0];
    ASSERT_EQ(ch1->Children.size(), 4); // heading block first, then the three verses
    EXPECT_EQ(ch1->Children[0]->Tag, MakeTag(2, ttBook));
    bool bold = false;
    // Node text drops the footnote markup and its caller.
    EXPECT_EQ(ContentsNodeText(&book, *ch1->Children[1]), QStringLiteral("1 In the beginning God created the heaven."));
    // Bold is reported for text that carried <b> markup.
    EXPECT_EQ(ContentsNodeText(&book, *ch1->Children[3], &bold), QStringLiteral("Chapter 3"));
    EXPECT_TRUE(bold);
    const QXTreeViewItem *heading = ch1->Children[0];
    ASSERT_EQ(heading->Children.size(), 3); // refrain verse: no node with the default option
    EXPECT_EQ(ContentsNodeText(&book, *heading->Children[1]), QStringLiteral("[image content]"));
    EXPECT_EQ(ContentsNodeText(&book, *heading->Children[2]), QStringLiteral("Press Customization now."));
    const QXTreeViewItem *conc = root->Children[2];
    EXPECT_EQ(conc->Text, QStringLiteral("Concordance"));
    const QXTreeViewItem *letterG = nullptr;
    for (const QXTreeViewItem *c : conc->Children)
        if (c->Text == QStringLiteral("G"))
            letterG = c;
    ASSERT_TRUE(letterG);
    ASSERT_EQ(letterG->Children.size(), 1);
    // A concordance entry shows the word, two spaces and its occurrence count, here the four refs
    // found above.
    EXPECT_EQ(ContentsNodeText(&book, *letterG->Children[0]), QStringLiteral("god  4"));
    EXPECT_EQ(TagTypeOf(letterG->Children[0]->Tag), ttRef);
}

// Each error names its place as file:line: message, or names only the file for whole-book errors.
// Using /nonexistent as the base folder makes picture and include reads fail.
TEST(BookRoundTrip, SourceErrorsNameFileAndLine)
{
    struct Case {
        std::string_view source;
        const char *error;
    };
    using namespace std::string_view_literals;
    // The sv literals keep the embedded NUL inside the string_view's length. Built from a plain
    // char pointer, the source would end at the NUL and the error could not be seen.
    const Case cases[] = {
        {"@name X\n= A\n[1] x {link:@nowhere|y}\n", "test.qvs:3: unknown id \"@nowhere\""},
        {"@name X\n[1] x\n", "test.qvs:2: verse before the first block"},
        {"@name X\n= A\n=== C\n", "test.qvs:3: block is 2 levels deeper than its parent"},
        {"@name X\n@flags bible, nonsense\n", "test.qvs:2: unknown book flag \"nonsense\""},
        {"@name X\n= A | flags=para,odd\n", "test.qvs:2: unknown block flag \"odd\""},
        {"@name X\n= A | id=a\n= B | id=a\n", "test.qvs:3: id \"a\" defined twice"},
        {"@name X\n= A\nstray text\n", "test.qvs:3: unrecognized line"},
        {"@name X\n= A\n[1] {img:missing.png}\n", "test.qvs:3: cannot read picture \"missing.png\": no such file"},
        {"@name X\n= A | id=a\n[1] {refrain:@a}\n", "test.qvs:3: refrain target \"@a\" is not a verse"},
        {"@name X\n@include nothere.qvs\n", "test.qvs:2: cannot read include \"nothere.qvs\": no such file"},
        {"= A\n[1] x\n", "test.qvs: no @name line"},
        {"@name X\n= A\n", "test.qvs: a book needs at least one block and one verse"},
        // what the writer would otherwise rewrite silently
        {"@name X\n= A | abbr=A\n[1] one\n[2] two\0 words\n"sv, "test.qvs:4: NUL character"},
        {"@name X\0Y\n"sv, "test.qvs:1: NUL character"},
        {"@name X\n= A\n[1] x \xEE\x80\x80P0\xEE\x80\x81\n", "test.qvs:3: reserved character U+E000"},
        {"@name X\n= A\n[1] x \xEE\x80\x81\n", "test.qvs:3: reserved character U+E001"},
    };
    for (const Case &c : cases) {
        BookImage image;
        QString error;
        EXPECT_FALSE(CompileBookSourceText(QString::fromUtf8(c.source.data(), qsizetype(c.source.size())),
                                           QStringLiteral("test.qvs"), QStringLiteral("/nonexistent"), &image, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.source;
    }
}

// a.qvs and b.qvs include each other. The compiler stops at its nesting limit with an error saying
// so, instead of recursing without end.
TEST(BookRoundTrip, IncludeCycleStops)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir.file("a.qvs"), "@name X\n= A\n[1] x\n@include b.qvs\n");
    qvtest::writeFile(dir.file("b.qvs"), "@include a.qvs\n");
    BookImage image;
    QString error;
    EXPECT_FALSE(CompileBookSourceFile(dir.file("a.qvs"), &image, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nested too deeply"))) << error.toStdString();
}

// The same source as LF, CR LF and CR text in UTF-8, and as UTF-16 in both byte orders with a
// byte-order mark. Each must compile to two verses and load with the name's ë intact.
TEST(BookRoundTrip, LineEndsAndUtf16SourcesRead)
{
    const QString text = QStringLiteral("@name Zoë\n= A | abbr=A\n[1] alpha beta\n[2] gamma\n");
    QString crlf = text, cr = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    cr.replace(u'\n', u'\r');
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // UTF-16 bytes are built by hand from each code unit after the mark: low byte first for LE,
    // high byte first for BE.
    for (QChar c : crlf) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"LF", text.toUtf8()}, {"CR LF", crlf.toUtf8()}, {"CR", cr.toUtf8()}, {"UTF-16LE", le}, {"UTF-16BE", be},
    };
    qvtest::TempDir dir;
    for (const Case &c : cases) {
        // One path is reused, with each case overwriting the file before compiling it.
        const QString path = dir.file(QStringLiteral("src.qvs"));
        ASSERT_TRUE(qvtest::writeFile(path, c.bytes));
        BookImage image;
        QString error;
        ASSERT_TRUE(CompileBookSourceFile(path, &image, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(image.verses.size(), 2u) << c.name;
        Book book;
        ASSERT_EQ(qvtest::loadImage(book, image), QString()) << c.name;
        EXPECT_EQ(book.name(), QStringLiteral("Zoë")) << c.name;
        EXPECT_TRUE(book.wordidx.contains(QStringLiteral("gamma"))) << c.name;
    }
}

// Opening a FIFO for reading would wait for a writer, so the compiler must refuse it as not a
// regular file. As an include, the error carries the include's line; as the top-level file, it
// carries no line.
TEST(BookRoundTrip, OnlyRegularFilesAreIncludedOrCompiled)
{
    qvtest::TempDir dir;
    const QString fifo = dir.file(QStringLiteral("pipe.qvs"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("a.qvs")), "@name X\n= A\n[1] x\n@include pipe.qvs\n"));
    BookImage image;
    QString error;
    EXPECT_FALSE(CompileBookSourceFile(dir.file(QStringLiteral("a.qvs")), &image, &error));
    EXPECT_EQ(error, dir.file(QStringLiteral("a.qvs")) +
                         QStringLiteral(":4: cannot read include \"pipe.qvs\": not a regular file"));
    EXPECT_FALSE(CompileBookSourceFile(fifo, &image, &error));
    EXPECT_EQ(error, fifo + QStringLiteral(": cannot read: not a regular file"));
}

TEST(BookRoundTrip, VerseLimitsNameTheVerseLine)
{
    QString many;
    // Iterations 0 through kMaxRefPosition + 1 add kMaxRefPosition + 2 words, so the last word's
    // position is kMaxRefPosition + 1.
    for (int i = 0; i <= int(kMaxRefPosition) + 1; ++i)
        many += QStringLiteral(" w");
    // A single word ten characters longer than kMaxRefOffset, so the word after it starts past the
    // largest offset.
    const QString longRun(int(kMaxRefOffset) + 10, u'x');
    struct Case {
        QString source;
        const char *error;
    };
    const Case cases[] = {
        {QStringLiteral("@name X\n= A\n[1] a\n\n[2]") + many + u'\n',
         "test.qvs:5: verse has too many words for the word index"},
        {QStringLiteral("@name X\n= A\n[1] a\n[2] ") + longRun + QStringLiteral(" tail\n"),
         "test.qvs:4: verse is too long for the word index"},
    };
    for (const Case &c : cases) {
        BookImage image;
        QString error;
        EXPECT_FALSE(CompileBookSourceText(c.source, QStringLiteral("test.qvs"), QString(), &image, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

TEST(BookRoundTrip, TerminalTextEscapesControls)
{
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("plain Zoë"), QStringLiteral("plain Zoë")},
        {QStringLiteral("a\nb\r\tc\\"), QStringLiteral("a\\nb\\r\\tc\\\\")},
        {QStringLiteral("\x1b]0;title\x07"), QStringLiteral("\\x1b]0;title\\x07")},
        {QString(QChar(0x9B)) + QChar(0x7F), QStringLiteral("\\x9b\\x7f")},
        {QString(QChar(0x202E)) + u'x' + QChar(0x2028), QStringLiteral("\\u202ex\\u2028")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeForTerminal(c.in), c.out);
}
