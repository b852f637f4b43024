// Reference texts, short labels, verse and string lookups, chapter keys and
// contents-tree texts.
#include "BookTestUtil.h"
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"

#include <QMap>

using namespace qv;

namespace {

// Genesis (blocks 0-2: book, chapter 1 with verses 0-30, chapter 2 with
// verses 31-55), Exodus (blocks 3-4, verse 56), a word list.
QString genesisSource()
{
    // Chapters named "== 1" have no abbr. Exodus's title and its verse label both end in ".",
    // which the MakeRef cases expect to be dropped.
    QString s = QStringLiteral("@name Test Bible\n@abbrev TB\n@tiers Books; Chapters\n"
                               "= Genesis | abbr=Gen\n== 1\n");
    for (int v = 1; v <= 31; ++v)
        s += QStringLiteral("[%1] text\n").arg(v);
    s += QStringLiteral("== 2\n");
    for (int v = 1; v <= 25; ++v)
        s += QStringLiteral("[%1] more\n").arg(v);
    s += QStringLiteral("= Exodus. | abbr=Exo\n== 1 | abbr=1\n[1.] out\n");
    return s;
}

// Builds the Genesis book in its constructor; a load error is reported there as a test failure.
struct GenesisBook {
    Book book;
    GenesisBook() { EXPECT_EQ(qvtest::loadImage(book, qvtest::compileSource(genesisSource())), QString()); }
};

// Tag for block i. Blocks count in source order: Genesis 0, its chapters 1 and 2, Exodus 3, its
// chapter 4.
qint32 B(qint32 i)
{
    return MakeTag(i, ttBook);
}
// Tag for verse i, counted across the whole book: Genesis 1:1 is 0 and Exodus 1:1 is 56.
qint32 V(qint32 i)
{
    return MakeTag(i, ttVerse);
}
// Inclusive range; verses(0, 30) gives the 31 tags of Genesis 1.
QList<qint32> verses(qint32 from, qint32 to)
{
    QList<qint32> l;
    for (qint32 v = from; v <= to; ++v)
        l.append(V(v));
    return l;
}

} // namespace

TEST(BookText, MakeRef)
{
    GenesisBook g;
    // Looks up the word's index, which becomes a ttRef tag in the cases below.
    const qint32 textWord = g.book.wordidx.value(QStringLiteral("text"));
    struct Case {
        QList<qint32> tags;
        const char *ref;
    };
    // The book and chapter tags set the prefix, and consecutive verses merge into a range. For
    // example, verses 0, 1, 2 and 4 give "1:1-3,5". With no book tag only "chapter:verses" is
    // left, and with no chapter tag only the verse labels.
    const Case cases[] = {
        {{}, ""},
        {{B(0), B(1), V(0), V(1), V(2), V(4)}, "Genesis 1:1-3,5"},
        {QList<qint32>{B(0), B(1)} + verses(0, 30) + QList<qint32>{B(2)} + verses(31, 55), "Genesis 1:1-31; 2:1-25"},
        {{B(1), V(0), V(2)}, "1:1,3"},
        {{V(0), V(1)}, "1-2"},
        {{V(0), V(2), V(3)}, "1,3-4"},
        {{B(0)}, "Genesis"},
        {{B(3)}, "Exodus"}, // a title's final "." goes
        {{B(0), B(1), V(0), B(3), B(4), V(56)}, "Genesis 1:1; Exodus 1:1"},
        {{B(4), V(56)}, "1:1"}, // a verse label's final "." goes too
        {{MakeTag(textWord, ttRef)}, "text"},
        {{MakeTag(0, ttInvld), MakeTag(5, ttLinkEntry)}, ""},
        {{B(9999), V(99999)}, ""}, // indexes outside the book name nothing
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.book.MakeRef(c.tags), QString::fromUtf8(c.ref)) << c.ref;
}

// Four books with long titles. In a reference naming three of them, the third title is replaced by
// its abbreviation C3 while the first two stay whole.
TEST(BookText, MakeRefShortensLaterTitlesFirst)
{
    const QString src = QStringLiteral("@name T\n@tiers Books; Chapters\n"
                                       "= Alpha Long Title Number One Of The Set | abbr=A1\n== 1\n[1] a\n"
                                       "= Beta Long Title Number Two Of The Set | abbr=B2\n== 1\n[1] b\n"
                                       "= Gamma Long Title Number Three Of The Set | abbr=C3\n== 1\n[1] c\n"
                                       "= | abbr=E\n== 1\n[1] e\n");
    Book book;
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(src)), QString());
    // Three (book, chapter, verse) triples: blocks 0, 2 and 4 are books, 1, 3 and 5 their
    // chapters, and verses 0, 1 and 2.
    const QList<qint32> three = {B(0), B(1), V(0), B(2), B(3), V(1), B(4), B(5), V(2)};
    EXPECT_EQ(book.MakeRef(three), QStringLiteral("Alpha Long Title Number One Of The Set 1:1; "
                                                  "Beta Long Title Number Two Of The Set 1:1; C3 1:1"));
    // Only the first pair is left: never applied, so the text stays long.
    QList<qint32> one = {B(0), B(1), V(0)};
    // Repeats chapter 1 twenty times under one book, so the text exceeds 120 characters yet still
    // begins with the full title.
    for (int i = 0; i < 20; ++i)
        one += QList<qint32>{B(1), V(0)};
    EXPECT_GT(book.MakeRef(one).size(), 120);
    EXPECT_TRUE(book.MakeRef(one).startsWith(QStringLiteral("Alpha")));
    // A block without title but with an abbreviation ends the shortening.
    const QList<qint32> withEmpty = three + QList<qint32>{B(6), B(7), V(3)};
    const QString r = book.MakeRef(withEmpty);
    EXPECT_TRUE(r.contains(QStringLiteral("Gamma Long Title"))) << r.toStdString();
    EXPECT_LT(r.size(), 200);
}

TEST(BookText, MakeAbbrev)
{
    GenesisBook g;
    const qint32 w = g.book.wordidx.value(QStringLiteral("more"));
    struct Case {
        QList<qint32> tags;
        const char *abbrev;
    };
    // A chapter block gives its book's abbreviation plus its own label, verse tags give nothing,
    // and a ref gives its word. Parts are joined with ", " in the order given, so B(4) between
    // B(1) and B(2) comes out in the middle.
    const Case cases[] = {
        {{V(0), V(1)}, ""},
        {{B(1)}, "Gen 1"},
        {{B(0)}, ""}, // a block with children stands for nothing here
        {{B(1), B(2)}, "Gen 1, 2"},
        {{B(4)}, "Exo 1"},
        {{B(1), B(4), B(2)}, "Gen 1, Exo 1, Gen 2"},
        {{MakeTag(w, ttRef)}, "more"},
        {{B(1), MakeTag(w, ttRef)}, "Gen 1, more"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.book.MakeAbbrev(c.tags), QString::fromUtf8(c.abbrev)) << c.abbrev;

    Book colon;
    ASSERT_EQ(qvtest::loadImage(colon, qvtest::compileSource(QStringLiteral("@name C\n= P:1\n== a:b\n[1] x\n"))),
              QString());
    // Colons are dropped from labels: title "P:1" with chapter "a:b" gives "P1 ab".
    EXPECT_EQ(colon.MakeAbbrev({B(1)}), QStringLiteral("P1 ab"));
}

TEST(BookText, GetStrGetVerseAndHymnMarks)
{
    GenesisBook g;
    Book &b = g.book;
    // An index below 0, or at the pool's end, yields an empty string.
    EXPECT_EQ(b.GetStr(-1), QString());
    EXPECT_EQ(b.GetStr(qint32(b.Chars.size())), QString());
    EXPECT_EQ(b.GetStr(b.Abbrev - 1), QString()); // the name's NUL
    EXPECT_EQ(b.GetStr(b.Abbrev), QStringLiteral("TB"));

    struct Case {
        qint32 verse;
        DecodeResult how;
        qint32 block;
        const char *text;
    };
    // A verse outside 0..56 gives drInvalid with block -1. A valid verse gives its label and text,
    // and its chapter block. Verse 56's label keeps its "." here.
    const Case cases[] = {
        {-1, drInvalid, -1, ""},
        {57, drInvalid, -1, ""},
        {0, drPlainBook, 1, "1 text"},
        {56, drPlainBook, 4, "1. out"},
    };
    for (const Case &c : cases) {
        // Both outputs start at values the cases never expect, so each check shows the call
        // overwrote them.
        DecodeResult how = drPlainBook;
        qint32 block = 99;
        EXPECT_EQ(b.GetVerse(c.verse, how, block), QString::fromUtf8(c.text)) << c.verse;
        EXPECT_EQ(how, c.how) << c.verse;
        EXPECT_EQ(block, c.block) << c.verse;
    }
    b.Verses[3].text = b.ptrs.charnext; // text outside the pool
    DecodeResult how;
    qint32 block;
    EXPECT_EQ(b.GetVerse(3, how, block), QString());
    EXPECT_EQ(how, drInvalid);

    // Outside a hymnal the first "<v=..>" tag goes, marks or not.
    b.hymnVideo = true;
    b.hymnLicenseOpts.clear();
    // Only the first complete <v=..> tag is removed; the second stays.
    EXPECT_EQ(b.XLateVTag(QStringLiteral("Hymn <v=12> one <v=13>")), QStringLiteral("Hymn  one <v=13>"));
    // With no closing ">" the text is returned unchanged.
    EXPECT_EQ(b.XLateVTag(QStringLiteral("open <v=12")), QStringLiteral("open <v=12"));
}

TEST(BookText, Pictures)
{
    Book b;
    // Packs each byte pair, low byte first, into one 16-bit unit, so GetPicture's offsets count
    // units. An odd last byte is dropped.
    auto units = [](const QByteArray &bytes) {
        QString s;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            s += QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)));
        return s;
    };
    // offset 1: short form, 3 bytes; offset 5: long form (0, then 2); offset 10: length past the pool.
    b.Chars = units(QByteArray("xx", 2) + QByteArray("\0\0\0\3abc\0", 8) + QByteArray("\0\0\0\0\0\0\0\2hi", 10) +
                    QByteArray("\0\0\1\0zz", 6) + QByteArray("\xff\xff\xff\xff", 4));
    struct Case {
        qint32 offset;
        bool ok;
        QByteArray bytes;
    };
    // Offsets 1 and 5 must yield the bytes shown. Offsets 10 and 13, a negative offset and one
    // past the pool must fail.
    const Case cases[] = {
        {1, true, "abc"}, {5, true, "hi"}, {10, false, {}}, {13, false, {}}, {-1, false, {}}, {100, false, {}},
    };
    for (const Case &c : cases) {
        QByteArray got;
        EXPECT_EQ(b.GetPicture(c.offset, &got), c.ok) << c.offset;
        if (c.ok) {
            EXPECT_EQ(got, c.bytes) << c.offset;
        }
    }
}

TEST(BookText, ChapterKeys)
{
    const QString src = QStringLiteral("@name K\n@tiers A; B\n= Book | abbr=Bk\n== Book 1 | abbr=1\n[1] a\n"
                                       "== Book 1 | abbr=1b\n[1] dup\n== Intro | abbr=i\n| unlabelled only\n"
                                       "== Book 2 | abbr=2\n| first unlabelled\n[1] b\n");
    struct Case {
        const char *flags;
        QStringList keys;
        QList<qint32> blocks;
    };
    // Plain books key chapters by title. Of the two "Book 1" chapters only block 1 keeps the key,
    // and the Intro chapter with only an unlabelled line gets none. The hymnal and dckeys flags
    // key by "HYX " or "D&C " plus the abbreviation, so the duplicate title stays apart as 1b.
    const Case cases[] = {
        {"", {"Book 1", "Book 2"}, {1, 4}},
        {"@flags hymnal\n", {"HYX 1", "HYX 1b", "HYX 2"}, {1, 2, 4}},
        {"@flags dckeys\n", {"D&C 1", "D&C 1b", "D&C 2"}, {1, 2, 4}},
    };
    for (const Case &c : cases) {
        Book book;
        ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(QString::fromUtf8(c.flags) + src)), QString());
        EXPECT_EQ(book.chapters, c.keys) << c.flags;
        for (qsizetype i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(book.chap_block.value(c.keys[i]), c.blocks[i]) << c.flags << i;
    }
}

TEST(BookTreeText, PureRules)
{
    const QString long120 = QString(69, u'a') + u' ' + QString(50, u'b');
    struct Shorten {
        QString in;
        int tv;
        QString out;
    };
    // Texts longer than tv are cut at their last blank when that blank lies far enough in;
    // otherwise they are cut hard at tv. For example, the blank at 69 of 80 is used, while one at
    // 30 is not, giving 30 x, a blank and 49 y.
    const Shorten shorten[] = {
        {long120, 80, QString(69, u'a')},
        {QString(80, u'x') + QStringLiteral(" tail"), 80, QString(80, u'x')},
        {QString(100, u'x'), 80, QString(80, u'x')},
        {QString(30, u'x') + u' ' + QString(69, u'y'), 80,
         QString(30, u'x') + u' ' + QString(49, u'y')}, // blank below 61
        {QString(20, u'x') + u' ' + QString(30, u'y'), 40, QString(20, u'x') + u' ' + QString(19, u'y')},
        {QStringLiteral("short"), 80, QStringLiteral("short")},
    };
    for (const Shorten &c : shorten)
        EXPECT_EQ(ShortenTreeText(c.in, c.tv), c.out) << c.in.toStdString();

    struct Pair {
        const char *in;
        const char *out;
    };
    // A tag between letters becomes one blank, but none is added next to an existing blank or
    // before ";". Runs of tags give one blank. An <sc> pair leaves nothing, and a "<" without ">"
    // stays.
    const Pair tags[] = {
        {"a<b>b", "a b"},        {"a <b>b", "a b"}, {"a<b> b", "a b"},    {"a<i>;b", "a;b"},
        {"x<sc>y</sc>z", "xyz"}, {"a<b", "a<b"},    {"<p>Text", " Text"}, {"a<x><y>b", "a b"},
    };
    for (const Pair &c : tags)
        EXPECT_EQ(RemoveTreeTags(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Blanks become underscores and the brackets and dots go. A name already taken gets _2, and
    // the next free suffix after that.
    EXPECT_EQ(TreeViewName(QStringLiteral("Psalms and Hymns (2nd ed.)"), {}),
              QStringLiteral("Psalms_and_Hymns_2nd_ed"));
    EXPECT_EQ(TreeViewName(QStringLiteral("Psalms and Hymns (2nd ed.)"), {QStringLiteral("Psalms_and_Hymns_2nd_ed")}),
              QStringLiteral("Psalms_and_Hymns_2nd_ed_2"));
    EXPECT_EQ(TreeViewName(QStringLiteral("A"), {QStringLiteral("A"), QStringLiteral("A_2")}), QStringLiteral("A_3"));

    struct Progress {
        qint64 n, v, w;
        int value;
    };
    // The first case gives 15. The case with n = 20 against v = 10 reaches 95. For v = 100, w =
    // 59, n of 1 and 3 both give 16, and 5 gives 18.
    const Progress progress[] = {{0, 10, 9, 15}, {20, 10, 9, 95}, {1, 100, 59, 16}, {3, 100, 59, 16}, {5, 100, 59, 18}};
    for (const Progress &c : progress)
        EXPECT_EQ(PacedProgress(c.n, c.v, c.w), c.value) << c.n;
}

namespace {

struct TreeCase {
    const char *line;  // verse line of the source
    QStringList texts; // node texts under the chapter, in order (empty: no node)
    bool bold = false;
};

// Loads a one-chapter book made of the case lines after a target verse and
// returns the texts of the chapter's verse nodes after the target's.
QStringList treeTexts(const QStringList &lines, const BookLoadSnapshot &snap, QList<bool> *bolds = nullptr,
                      QList<qint32> *tags = nullptr, Book *use = nullptr)
{
    QString src = QStringLiteral("@name T\n= C\n| filler\n| Target: refrain text{id:t}\n"
                                 "| {refrain:@r3}\n| {refrain:@t}{id:r3}\n");
    for (const QString &l : lines)
        src += l + u'\n';
    Book local;
    Book &book = use ? *use : local;
    EXPECT_EQ(qvtest::loadImage(book, qvtest::compileSource(src), {}, snap), QString());
    QStringList out;
    // Child 1 of the root is taken as the chapter. The loop's null check yields an empty list when
    // it is missing.
    const QXTreeViewItem *chapter = book.contents->Children.value(1);
    for (qsizetype i = 0; chapter && i < chapter->Children.size(); ++i) {
        const QXTreeViewItem *n = chapter->Children[i];
        if (TagIndexOf(n->Tag) < 4)
            continue;
        bool bold = false;
        out.append(ContentsNodeText(&book, *n, &bold));
        if (bolds)
            bolds->append(bold);
        if (tags)
            tags->append(n->Tag);
    }
    return out;
}

} // namespace

TEST(BookTreeText, VerseNodes)
{
    BookLoadSnapshot snap;
    snap.versionText = QStringLiteral("1.2.3");
    snap.treeTextChars = 100;
    struct Case {
        const char *line;
        QStringList texts;
        bool bold;
    };
    const Case cases[] = {
        {"| <b>Chapter</b> 3", {"Chapter 3"}, true},
        {"| God{fn:a|a note} said", {"God said"}, false},
        {"| A & B", {"A && B"}, false},
        {"| one<sep>two", {"one; two"}, false},
        {"| v<version>", {"v1.2.3"}, false},
        {"| a&nbsp;b", {"a b"}, false},
        {"|   padded  text  ", {"padded text"}, false},
        {"| <cr=12:Author> wrote", {"? wrote"}, false},
        {"| open <cr=12:Author", {"open <cr=12:Author"}, false}, // no ">": the loop ends
        {"| <HYXDTLicense> here", {}, false},                    // no licence text: no node
        {"| <image=0> after", {"[image content]"}, false},
        {"| <p><i>Sub</i>heading", {"Sub heading"}, false},
        {"| <refrainopt:abc>", {}, false}, // a damaged refrain reference skips the verse
    };
    for (const Case &c : cases) {
        QList<bool> bolds;
        EXPECT_EQ(treeTexts({QString::fromUtf8(c.line)}, snap, &bolds), c.texts) << c.line;
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(bolds.value(0), c.bold) << c.line;
        }
    }
    snap.linkKindLines = {QStringLiteral("HYXDTLicense:Licence CC")};
    // Once a link-kind line names the licence tag, the text after its colon replaces the tag.
    EXPECT_EQ(treeTexts({QStringLiteral("| <HYXDTLicense> here")}, snap), (QStringList{"Licence CC here"}));
}

// Placeholders whose values name themselves twice would double the verse
// text once per placeholder in it; the text stops growing at its allowance.
TEST(BookTreeText, SelfDoublingLicenceValuesStopGrowing)
{
    BookLoadSnapshot snap;
    Book book;
    // The entry for 12 contains its own placeholder twice, so each expansion adds two more
    // placeholders.
    book.copyright.insert(12, QStringLiteral("X:a<cr=12:X>b<cr=12:X>"));
    QString line = QStringLiteral("| ");
    for (int i = 0; i < 40; ++i)
        line += QStringLiteral("<cr=12:X>");
    const QStringList texts = treeTexts({line}, snap, nullptr, nullptr, &book);
    ASSERT_EQ(texts.size(), 1);
    // Exactly one node must come back. Its text starts with "aaaa", so the placeholders were
    // expanded several times before growth stopped.
    EXPECT_TRUE(texts[0].startsWith(QLatin1String("aaaa"))) << texts[0].toStdString();
}

TEST(BookTreeText, RefrainShowsThePrePassTextOfItsTarget)
{
    BookLoadSnapshot snap;
    snap.refrain = HyxRefrain::hyxrShow;
    snap.versionText = QStringLiteral("1.2.3");
    snap.treeTextChars = 100;
    QList<qint32> tags;
    const QStringList texts = treeTexts(
        {QStringLiteral("| <hl>Copyright Holder(s) Hymn <version> <cr=12:X>{id:c}"), QStringLiteral("| {refrain:@c}"),
         QStringLiteral("| <Link:Watch=urls:12>{id:l}"), QStringLiteral("| {refrain:@l}")},
        snap, nullptr, &tags);
    QMap<qint32, QString> byVerse;
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (TagTypeOf(tags[i]) == ttVerse)
            byVerse.insert(TagIndexOf(tags[i]), texts[i]);
    // Verse 4 shows its full text, with the version filled in and "?" for the placeholder.
    EXPECT_EQ(byVerse.value(4), QStringLiteral("Copyright Holder(s) Hymn 1.2.3 ?"));
    EXPECT_EQ(byVerse.value(5), QStringLiteral("Hymn 1.2.3 ?"));
    ASSERT_TRUE(byVerse.contains(7)); // a refrain of a link verse keeps an empty entry
    EXPECT_EQ(byVerse.value(7), QString());
}

TEST(BookTreeText, RefrainOptions)
{
    // Verse 2 refers to verse 3, itself a refrain of verse 1: one level only.
    struct Case {
        HyxRefrain opt;
        QStringList texts;
    };
    // With hyxrFirst, the refrain verses 2 and 3 get no nodes. With hint or show, verse 2, which
    // points at a refrain, gets an empty text. Verse 3 gets "Target" under hint and the target's
    // full text under show.
    const Case cases[] = {
        {HyxRefrain::hyxrFirst, {}},
        {HyxRefrain::hyxrHint, {"", "Target"}},
        {HyxRefrain::hyxrShow, {"", "Target: refrain text"}},
    };
    for (const Case &c : cases) {
        BookLoadSnapshot snap;
        snap.refrain = c.opt;
        Book book;
        treeTexts({}, snap, nullptr, nullptr, &book);
        QStringList got;
        for (const QXTreeViewItem *n : book.contents->Children.value(1)->Children)
            if (TagIndexOf(n->Tag) >= 2)
                got.append(ContentsNodeText(&book, *n));
        EXPECT_EQ(got, c.texts) << int(c.opt);
    }
}

TEST(BookTreeText, FullTreeFlagKeepsLongTexts)
{
    const QString longText = QString(30, u'w') + QStringLiteral(" ") + QString(150, u'z');
    BookLoadSnapshot snap;
    snap.treeTextChars = 40;
    // The snapshot's 40-character limit applies to the 181-character text.
    EXPECT_EQ(treeTexts({QStringLiteral("| ") + longText}, snap).value(0).size(), 40);
    Book book;
    const QString src = QStringLiteral("@name T\n@flags fulltree\n= C\n| ") + longText + u'\n';
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(src), {}, snap), QString());
    // With the fulltree flag, the same 181 characters come back uncut despite the snapshot limit.
    EXPECT_EQ(ContentsNodeText(&book, *book.contents->Children[1]->Children[0]), longText);
}

TEST(BookIndexes, WordMapsAndLinkKinds)
{
    Book book;
    BookLoadSnapshot snap;
    snap.programPath = QStringLiteral("/p");
    snap.homePath = QStringLiteral("/h");
    snap.userPath = QStringLiteral("/u");
    snap.linkKindLines = {QStringLiteral("HYXAudio:/a,/b"), QStringLiteral("no colon here"),
                          QStringLiteral("hyxvideo:/v:x")};
    ASSERT_EQ(qvtest::loadImage(
                  book, qvtest::compileSource(QStringLiteral("@name W\n= C\n| I o'er the well-known x\n")), {}, snap),
              QString());
    // Words are keyed in lower case, so "I" is found as "i".
    EXPECT_TRUE(book.wordidx.contains(QStringLiteral("i")));
    EXPECT_FALSE(book.wordsortidx.contains(QStringLiteral("i"))); // one letter: no sort entry
    // The sort index keys "we" to the same word index as "well-known".
    EXPECT_EQ(book.wordsortidx.value(QStringLiteral("we")), book.wordidx.value(QStringLiteral("well-known")));
    QStringList subs;
    for (const auto &p : book.wordidxsubs)
        subs.append(p.first);
    // Only words with an apostrophe or hyphen are listed as subs, in this order.
    EXPECT_EQ(subs, (QStringList{"o'er", "well-known"}));
    // PGM: joins the program, home and user paths with commas. Link kinds are stored in upper case
    // with a colon. A line without a colon adds nothing, and a value keeps any later colons.
    EXPECT_EQ(book.paths.value(QStringLiteral("PGM:")), QStringLiteral("/p,/h,/u"));
    EXPECT_EQ(book.paths.value(QStringLiteral("HYXAUDIO:")), QStringLiteral("/a,/b"));
    EXPECT_EQ(book.paths.value(QStringLiteral("HYXVIDEO:")), QStringLiteral("/v:x"));

    snap.linkKindLines = {QStringLiteral("Exe:/elsewhere")};
    Book dup;
    // A link kind named EXE makes the load fail with a message that names "EXE:".
    EXPECT_TRUE(qvtest::loadImage(dup, qvtest::compileSource(QStringLiteral("@name W\n= C\n| x\n")), {}, snap)
                    .contains(QStringLiteral("EXE:")));
}

TEST(BookIndexes, OccurrenceCountsFollowChainsInAnyOrder)
{
    BookImage image = qvtest::compileSource(QStringLiteral("@name O\n@concordance on\n= C\n| a b a\n| a c\n| b a\n"));
    // Reverse the chain of "a" so it runs backwards through the array.
    qint32 wa = -1;
    for (size_t w = 0; w < image.words.size(); ++w)
        if (image.chars.mid(image.words[w].word, 2) == QStringLiteral("a\0"))
            wa = qint32(w);
    ASSERT_GE(wa, 0);
    std::vector<qint32> chain;
    for (qint32 r = image.words[size_t(wa)].firstref; r >= 0; r = image.refs[size_t(r)].next)
        chain.push_back(r);
    ASSERT_EQ(chain.size(), 4u);
    image.words[size_t(wa)].firstref = chain.back();
    // Walks the chain backwards so each ref points at the one before it. The old last ref becomes
    // the head, and the old head ends the chain with -1.
    for (size_t i = chain.size(); i-- > 0;)
        image.refs[size_t(chain[i])].next = i > 0 ? chain[i - 1] : -1;

    Book book;
    ASSERT_EQ(qvtest::loadImage(book, image), QString());
    // The count must still be 4 even though the chain now runs backwards through the refs array.
    EXPECT_EQ(book.refCount[size_t(wa)], 4);
    EXPECT_EQ(book.refCount[size_t(book.wordidx.value(QStringLiteral("b")))], 2);
    QStringList concordance;
    // The concordance is the root's last child, with one child per letter and each word's "word
    // count" under it.
    for (const QXTreeViewItem *letter : book.contents->Children.last()->Children)
        for (const QXTreeViewItem *w : letter->Children)
            concordance.append(ContentsNodeText(&book, *w));
    EXPECT_EQ(concordance, (QStringList{"a  4", "b  2", "c  1"}));
}

TEST(BookIndexes, ProgressRisesFrom13To95)
{
    QList<int> values;
    BookLoadHooks hooks;
    hooks.progress = [&](int v) { values.append(v); };
    Book book;
    book.id = QStringLiteral("_1_");
    // The progress hook records every value reported during one load.
    LoadBookData(book, SerializeBook(qvtest::compileSource(genesisSource())), QStringLiteral("p"), {}, hooks);
    ASSERT_GE(values.size(), 4);
    // The reported values must start at 13, end at 95 and rise strictly in between.
    EXPECT_EQ(values.first(), 13);
    EXPECT_EQ(values.last(), 95);
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_LT(values[i - 1], values[i]);
}

TEST(BookText, DeHTMLRemovesCompleteRunsOnly)
{
    struct Pair {
        const char *in;
        const char *out;
    };
    // Each "<" is removed through the next ">" after it; text without a later ">" is left as it
    // is.
    const Pair cases[] = {
        {"", ""},
        {"<b>", ""},
        {"<>", ""},
        {"<b>x</b>", "x"},
        {"a<b>c</b>d", "acd"},
        {"<<a>b", "b"}, // the first "<" runs to the first ">"
        {"x<y", "x<y"}, // lone opening bracket stays with all after it
        {"a<b>c<d", "ac<d"},
        {"a>b<c>d", "a>bd"}, // a ">" before any "<" stays
        {"<a><b><c>", ""},
    };
    for (const Pair &c : cases)
        EXPECT_EQ(DeHTML(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
