// Rendering tag lists into tabs: headings with sibling links, verses, notes,
// concordance listings, requests, names and the creation record.
#include "BookTestUtil.h"
#include "RenderFakes.h"
#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "foundation/IniStrings.h"

#include <QRegularExpression>

using namespace qv;
using qvtest::FakeHost;
using qvtest::FakePanel;

namespace {

// Blocks: 0 Genesis, 1 Gen 1 (tag 17, verses 0-2), 2 Gen 2 (tag 33, no links,
// verse 3), 3 Exodus (tag 49, a note), 4 Exo 1 (tag 65, verse 4), 5 a heading
// block (tag 81, verses 5-6).
const char *kBible = "@name Test Bible\n@abbrev ABC\n@tiers Books; Chapters\n"
                     "= Genesis | abbr=Gen\n"
                     "== 1\n"
                     "[1] In the beginning{fn:a|Note one} light and light\n"
                     "[2] And the earth{fn:b|Second note} <a=\"17\">self</a> was\n"
                     "[3] And God said light\n"
                     "== 2 | flags=nolinks\n"
                     "[1] Thus the heavens\n"
                     "= Exodus | abbr=Exo\n"
                     "@note See <a=\"17\">here</a> and more\n"
                     "== 1\n"
                     "[1] These are the names\n"
                     "== Heading | flags=heading\n"
                     "[1] heading verse\n"
                     "| <a=\"65\">go</a>\n";

// The expected numbers in these tests show the tag layout: BookTag(1) is 17, BookTag(5) is 81,
// VerseTag(0) is 2 and VerseTag(4) is 66. Each step of the index adds 16, and the type adds 1 or
// 2.
qint32 BookTag(qint32 i)
{
    return MakeTag(i, ttBook);
}
qint32 VerseTag(qint32 i)
{
    return MakeTag(i, ttVerse);
}

// Each fixture compiles and loads kBible afresh and expects an empty error string, so every test
// gets its own book and its own FakeHost. The host's panels list grows by one for each tab the
// renderer opens.
struct RVizeFixture {
    Book book;
    FakeHost host;
    // Declared after book and host, so both are built before the renderer receives them.
    BookRenderer r{book, &host};
    RVizeFixture()
    {
        EXPECT_EQ(qvtest::loadImage(book, qvtest::compileSource(QString::fromUtf8(kBible))), QString());
        // The source path feeds the Book attribute of the creation record and decides whether two
        // tabs show the same thing.
        book.SourceFile = QStringLiteral("/books/abc.quorvel");
    }
    // Precondition: at least one panel has been opened; the newest is last.
    FakePanel &lastPanel() { return *host.panels.back(); }
    // Item texts in document order, for comparing a whole rendering at once.
    static QStringList texts(const RichDocument &d)
    {
        QStringList t;
        for (int i = 0; i < d.count(); ++i)
            t << d.itemText(i);
        return t;
    }
    // Returns the first index at or after from whose text equals text exactly, or -1.
    static int find(const RichDocument &d, const QString &text, int from = 0)
    {
        for (int i = from; i < d.count(); ++i)
            if (d.itemText(i) == text)
                return i;
        return -1;
    }
    // Collects "text=mark" for every item that has a verse mark, with the text trimmed, e.g.
    // "light=W".
    static QStringList marks(const RichDocument &d)
    {
        QStringList m;
        for (int i = 0; i < d.count(); ++i) {
            const QString v = itemtag::VerseMark(d.itemTag(i));
            if (!v.isEmpty())
                m << d.itemText(i).trimmed() + u'=' + v;
        }
        return m;
    }
};

// Packs the tag into the low 20 bits and the count above them, then splits bits 0-29 into two
// characters of 15 bits each, with 0x8000 set on both. For VerseTag(2), which is 34, and a count
// of 2: v is 34 + 2097152, the first character is 0x8000|34 and the second is 0x8000|64. A count
// of 1024 or more loses its high bits.
QString compactPair(qint32 tag, int count)
{
    const quint32 v = quint32(tag) | (quint32(count) << 20);
    return QString(QChar(char16_t(0x8000 | (v & 0x7FFF)))) + QChar(char16_t(0x8000 | ((v >> 15) & 0x7FFF)));
}

} // namespace

TEST(RVize, ChapterWithHeadingLinksVersesAndFootnotes)
{
    // Request "17" opens Genesis 1 in one new tab. The checks walk its items in order: the empty
    // book tag item, the heading that links to its own block, the sibling arrows, the inline note
    // marks and the note section after the separator.
    RVizeFixture f;
    ASSERT_NE(f.r.FromJS(QStringLiteral("17")), nullptr);
    ASSERT_EQ(f.host.panels.size(), 1u);
    const RichDocument &d = f.lastPanel().doc;
    // book tag item first
    EXPECT_EQ(d.itemText(0), QString());
    // The first item's tag ends with the book abbreviation, and RVFindBookTag reads the same text
    // back from the document.
    EXPECT_EQ(d.itemTag(0), QString(QChar(5)) + QStringLiteral("_1_:ABC"));
    EXPECT_EQ(RVFindBookTag(d), QStringLiteral("_1_:ABC"));
    // heading: a link to itself; the first block has no left link, only a right one
    EXPECT_EQ(d.itemText(1), QStringLiteral("1"));
    EXPECT_EQ(d.itemStyle(1), 8);
    EXPECT_EQ(itemtag::Link(d.itemTag(1)), QStringLiteral("vellik_ABC__1_:FromJS(\"17\")"));
    // Block 1 is the first block with verses, so it gets no left arrow.
    EXPECT_EQ(RVizeFixture::find(d, QStringLiteral("↖")), -1);
    const int right = RVizeFixture::find(d, QStringLiteral("↘"));
    ASSERT_GT(right, 0);
    // An empty item in paragraph style 2 comes just before the right arrow. The link after the
    // arrow asks for "33NF", which is the next chapter with follow turned off.
    EXPECT_EQ(d.itemText(right - 1), QString());
    EXPECT_EQ(d.itemPara(right - 1), 2);
    EXPECT_EQ(itemtag::Link(d.itemTag(right + 1)), QStringLiteral("vellik_ABC__1_:FromJS(\"33NF\")"));
    EXPECT_EQ(d.itemText(right + 1), QStringLiteral("2"));
    // footnotes after the separator, numbered, with the first line as hint
    const int sep = RVizeFixture::find(d, QStringLiteral("──────"));
    ASSERT_GT(sep, right);
    EXPECT_EQ(d.itemStyle(sep), 36);
    EXPECT_EQ(itemtag::VerseMark(d.itemTag(sep)), QStringLiteral("ABC!FOOTNOTES"));
    // Each note gets an inline numbered mark before the separator, and the mark's tag holds the
    // note text as its hint.
    const int m1 = RVizeFixture::find(d, QStringLiteral("[1]"));
    const int m2 = RVizeFixture::find(d, QStringLiteral("[2]"));
    ASSERT_GT(m1, 0);
    ASSERT_GT(m2, m1);
    EXPECT_LT(m2, sep);
    EXPECT_EQ(d.itemStyle(m1), 90);
    EXPECT_EQ(d.itemTag(m1), QStringLiteral("Note one"));
    const QStringList tail = RVizeFixture::texts(d).mid(sep + 1);
    // Below the separator, each note repeats as its mark, then the verse label, then the indented
    // note text.
    EXPECT_EQ(tail, (QStringList{"[1] ", "v1", "  Note one", "[2] ", "v2", "  Second note"}));
    EXPECT_EQ(d.itemStyle(sep + 2), 40); // small capitals in the footnote section
    EXPECT_TRUE(f.lastPanel().fnFlag);
    // each tag's first item is marked, and the verses carry their checkpoints
    EXPECT_EQ(itemtag::VerseMark(d.itemTag(1)), QStringLiteral("EOF"));
    for (qint32 v : {VerseTag(0), VerseTag(1), VerseTag(2)}) {
        // Checkpoints are named T plus the decimal tag, e.g. T2 for VerseTag(0).
        const int at = d.findCheckpoint(QLatin1Char('T') + QString::number(v));
        ASSERT_GE(at, 0) << v;
        EXPECT_EQ(itemtag::VerseMark(d.itemTag(at)), QStringLiteral("EOF"));
    }
    // One format pass, and no scroll, because the request names no verse to show.
    EXPECT_EQ(f.lastPanel().formats, 1);
    EXPECT_EQ(f.lastPanel().scrolledTo, -1);
}

TEST(RVize, SiblingLinksAndBlockFlags)
{
    struct Case {
        qint32 block;
        bool left;
        bool right;
        const char *leftReq;
        const char *rightReq;
    };
    // Block 1 has only a right link. Block 4 links left to 33, passing over Exodus (block 3),
    // which has no verses, and links right to 81.
    const Case cases[] = {
        {BookTag(1), false, true, "", "33NF"},
        {BookTag(2), false, false, "", ""}, // flag 4: neither link
        {BookTag(4), true, true, "33NF", "81NF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block);
        RVizeFixture f;
        ASSERT_NE(f.r.FromJS(QString::number(c.block)), nullptr);
        const RichDocument &d = f.lastPanel().doc;
        const int l = RVizeFixture::find(d, QStringLiteral("↖")), r = RVizeFixture::find(d, QStringLiteral("↘"));
        EXPECT_EQ(l >= 0, c.left);
        EXPECT_EQ(r >= 0, c.right);
        if (l >= 0) {
            EXPECT_EQ(itemtag::Link(d.itemTag(l + 1)),
                      QStringLiteral("vellik_ABC__1_:FromJS(\"%1\")").arg(QString::fromUtf8(c.leftReq)));
        }
        if (r >= 0) {
            EXPECT_EQ(itemtag::Link(d.itemTag(r + 1)),
                      QStringLiteral("vellik_ABC__1_:FromJS(\"%1\")").arg(QString::fromUtf8(c.rightReq)));
            // When both arrows are present, the item just before the right arrow is a two-space
            // gap.
            if (l >= 0) {
                EXPECT_EQ(d.itemText(r - 1), QStringLiteral("  "));
            }
        }
    }
}

TEST(RVize, FindSibling)
{
    RVizeFixture f;
    struct Case {
        qint32 start;
        bool left;
        bool found;
        qint32 sib;
    };
    // FindSibling returns true and writes the neighbour's index only when one is found. It skips
    // blocks without verses (from 2 to the right gives 4). The first block going left, the last
    // block going right and an index past the end give false. From Genesis to the right the result
    // is 4.
    const Case cases[] = {
        {1, true, false, -1},  {1, false, true, 2},   {2, false, true, 4},
        {4, true, true, 2},    {5, false, false, -1}, {0, false, true, 4}, // Genesis itself has no verses
        {99, true, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        qint32 s = -1;
        EXPECT_EQ(f.r.FindSibling(c.start, c.left, &s), c.found);
        if (c.found) {
            EXPECT_EQ(s, c.sib);
        }
    }
}

TEST(RVize, BlockNoteAndHeadingBlock)
{
    RVizeFixture f;
    ASSERT_NE(f.r.FromJS(QStringLiteral("49")), nullptr); // Exodus: no verses of its own, a note
    const RichDocument &d = f.lastPanel().doc;
    // The block note renders as its own paragraph in style 8. Its inline link becomes a separate
    // item carrying the FromJS link, with the surrounding text split into the items before and
    // after it.
    const int see = RVizeFixture::find(d, QStringLiteral("See "));
    ASSERT_GT(see, 0);
    EXPECT_EQ(d.itemPara(see), 8);
    EXPECT_TRUE(d.item(see).startsParagraph());
    EXPECT_EQ(d.itemText(see + 1), QStringLiteral("here"));
    EXPECT_EQ(itemtag::Link(d.itemTag(see + 1)), QStringLiteral("vellik_ABC__1_:FromJS(\"17\")"));
    EXPECT_EQ(d.itemText(see + 2), QStringLiteral(" and more"));

    // A heading block shows no heading, its verses still render.
    RVizeFixture g;
    bool cancel = false;
    RichDocument doc;
    FakePanel panel;
    // Rendering straight into a panel: the heading block's own item has empty text and is followed
    // by its verse.
    g.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {BookTag(5), VerseTag(5)}, 8, nullptr, -1, nullptr, true, true,
              false);
    EXPECT_EQ(RVizeFixture::texts(panel.doc), (QStringList{"", "1 heading verse"}));
}

TEST(RVize, RequestsParse)
{
    RVizeFixture f;
    const QList<qint32> gen1{BookTag(1), VerseTag(0), VerseTag(1), VerseTag(2)};
    struct Case {
        QString req;
        bool ok;
        QList<qint32> render;
        QList<qint32> show;
        qint32 from;
        bool follow;
    };
    // A request is a list of decimal block tags separated by commas. Each tag may be followed by
    // "NF" to clear follow, "#n" to add n to show, and "Rn" to set from. A block expands to itself
    // plus its verses. Repeats and unreadable entries such as "x" or "-1" are skipped. An empty
    // request, or "#" or "R" without digits, fails.
    const Case cases[] = {
        {"17", true, gen1, {}, -1, true},
        {"17NF", true, gen1, {}, -1, false},
        {"17#34R17", true, gen1, {34}, 17, true},
        {"17,17", true, gen1, {}, -1, true},
        {"x,17>", true, gen1, {}, -1, true},
        {"-1,17", true, gen1, {}, -1, true},
        {"34", true, {}, {}, -1, true},    // a verse tag is no block: nothing
        {"99999", true, {}, {}, -1, true}, // out of range
        {"17,33", true, gen1 + QList<qint32>{BookTag(2), VerseTag(3)}, {}, -1, true},
        {"", false, {}, {}, -1, true},
        {"17#x", false, {}, {}, -1, true},
        {"17Rx", false, {}, {}, -1, true},
        {"17R", false, {}, {}, -1, true},
        {"17#", false, {}, {}, -1, true},
        {compactPair(VerseTag(2), 2), true, {}, {VerseTag(2), VerseTag(3), VerseTag(4)}, -1, true},
        {compactPair(BookTag(1), 0) + compactPair(VerseTag(1), 0) + QStringLiteral("x"),
         true,
         gen1,
         {VerseTag(1)},
         -1,
         true},
        {compactPair(BookTag(1), 0) + QStringLiteral("ab") + compactPair(BookTag(1), 0), true, gen1, {}, -1, true},
    };
    // Compact pairs are read from characters with 0x8000 set, and plain characters between pairs
    // are skipped. A verse pair adds that verse and count following verses to show, a block pair
    // renders the block, and the same block given twice renders once.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.req.toStdString());
        BookRequest req;
        EXPECT_EQ(ParseRequest(f.book, c.req, &req), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(req.render, c.render);
        EXPECT_EQ(req.show, c.show);
        EXPECT_EQ(req.from, c.from);
        EXPECT_EQ(req.follow, c.follow);
    }
}

TEST(RVize, FollowingARequestHighlightsAndScrolls)
{
    RVizeFixture f;
    // Requests that fail to parse open no tab and return null.
    EXPECT_EQ(f.r.FromJS(QStringLiteral("17#x")), nullptr);
    EXPECT_EQ(f.r.FromJS(QString()), nullptr);
    EXPECT_TRUE(f.host.panels.empty());

    // Showing verse 34 with origin 17 scrolls to that verse's checkpoint and gives it style 9. The
    // link text pointing back to tag 17 gets style 17, and other verses keep style 0.
    BookPanel *p = f.r.FromJS(QStringLiteral("17#34R17"));
    ASSERT_NE(p, nullptr);
    const RichDocument &d = f.lastPanel().doc;
    const int target = d.findCheckpoint(QStringLiteral("T34"));
    ASSERT_GE(target, 0);
    EXPECT_EQ(f.lastPanel().scrolledTo, target);
    EXPECT_EQ(d.itemStyle(target), 9); // the shown verse in highlight styles
    const int self = RVizeFixture::find(d, QStringLiteral("self"));
    EXPECT_EQ(d.itemStyle(self), 17); // a link to the origin is highlighted
    const int other = d.findCheckpoint(QStringLiteral("T18"));
    EXPECT_EQ(d.itemStyle(other), 0);

    // the same link twice makes two tabs
    f.r.FromJS(QStringLiteral("17#34R17"));
    EXPECT_EQ(f.host.panels.size(), 2u);
}

TEST(RVize, ReusesATabShowingTheSameTags)
{
    RVizeFixture f;
    bool cancel = false;
    const QList<qint32> tags{BookTag(1), VerseTag(0), VerseTag(1), VerseTag(2)};
    // The second call with the same tags returns the first panel instead of opening a new one, and
    // the tab records a single activation.
    BookPanel *first = f.r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true);
    BookPanel *second = f.r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(f.host.panels.size(), 1u);
    EXPECT_EQ(f.host.panels[0]->activations, 1);
    // The same chapter of another book file is a tab of its own.
    RVizeFixture g;
    g.book.SourceFile = QStringLiteral("/books/other.quorvel");
    // ShowRecordsMatch tells records apart both by the book's source file and by the tag list.
    EXPECT_FALSE(ShowRecordsMatch(*g.r.ShowRecord(tags), *f.r.ShowRecord(tags)));
    EXPECT_TRUE(ShowRecordsMatch(*f.r.ShowRecord(tags), *f.r.ShowRecord(tags)));
    EXPECT_FALSE(ShowRecordsMatch(*f.r.ShowRecord(tags), *f.r.ShowRecord({BookTag(1)})));
    // A renderer over another file opens its own tab and leaves the first tab's activation count
    // at one.
    BookRenderer other(g.book, &f.host);
    other.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true);
    EXPECT_EQ(f.host.panels.size(), 2u);
    EXPECT_EQ(f.host.panels[0]->activations, 1);
}

TEST(RVize, NamesAndCreationRecord)
{
    RVizeFixture f;
    const QList<qint32> tags{BookTag(1), VerseTag(0), VerseTag(1)};
    // The record stores the source path, the reference prefixed with the abbreviation and "~", and
    // the tags as decimals joined by commas. For block 1 and its first two verses that is 17,2,18.
    const auto rec = f.r.ShowRecord(tags);
    EXPECT_EQ(rec->name, QStringLiteral("Show"));
    EXPECT_EQ(rec->attr.value(QStringLiteral("Book")), QStringLiteral("/books/abc.quorvel"));
    EXPECT_EQ(rec->attr.value(QStringLiteral("Ref")), QStringLiteral("ABC~") + f.book.MakeRef(tags));
    EXPECT_EQ(rec->attr.value(QStringLiteral("Tags")), QStringLiteral("17,2,18"));
    EXPECT_EQ(f.r.TabName(tags), QStringLiteral("ABC~") + f.book.MakeRef(tags));
    bool cancel = false;
    // The new panel takes its name, short name and record text from the same renderer helpers.
    f.r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, false);
    EXPECT_EQ(f.lastPanel().name, f.r.TabName(tags));
    EXPECT_EQ(f.lastPanel().shortName, f.r.ShortName(tags));
    EXPECT_EQ(f.lastPanel().record, rec->ToString());
}

TEST(RVize, TabNameCuts)
{
    // As these cases show, CutTabName leaves a name that fits the first limit unchanged. A longer
    // name is cut at a comma or space within the second limit, or cut hard at that limit, and
    // "..." is added. Here 200 characters against 123 are cut at the comma after 99.
    QString longName = QString(99, u'a') + u',' + QString(100, u'b');
    EXPECT_EQ(CutTabName(longName, 123, 120), QString(99, u'a') + QStringLiteral("..."));
    const QString noBreak(44, u'x');
    EXPECT_EQ(CutTabName(noBreak, 43, 40), QString(40, u'x') + QStringLiteral("..."));
    EXPECT_EQ(CutTabName(QString(43, u'x'), 43, 40), QString(43, u'x'));
    QString spaced = QString(30, u'y') + u' ' + QString(13, u'z');
    EXPECT_EQ(CutTabName(spaced, 43, 40), QString(30, u'y') + QStringLiteral("..."));
}

TEST(RVize, ConcordanceListing)
{
    RVizeFixture f;
    // The word index gives the word's number, and a ttRef tag built from that number asks for the
    // word's concordance listing.
    const qint32 w = f.book.wordidx.value(QStringLiteral("light"), -1);
    ASSERT_GE(w, 0);
    bool cancel = false;
    FakePanel panel;
    f.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {MakeTag(w, ttRef)}, -1, nullptr, -1, nullptr, false, false, false);
    const RichDocument &d = panel.doc;
    // "light" stands twice in verse 1 and once in verse 3, so the count is three.
    const int count = RVizeFixture::find(d, QStringLiteral(" -- 3 References available"));
    ASSERT_GT(count, 0);
    EXPECT_EQ(d.itemStyle(count), 10);
    const QStringList m = RVizeFixture::marks(d);
    EXPECT_EQ(m.count(QStringLiteral("Test Bible=B")), 1);
    EXPECT_EQ(m.count(QStringLiteral("light=W")), 1);
    // one chapter heading; two verses (the last one's first item carries the tag's "EOF")
    EXPECT_EQ(m.filter(QRegularExpression("=T$")).size(), 1) << m.join(u'|').toStdString();
    EXPECT_EQ(m.filter(QRegularExpression("^1 In the beginning=V$")).size(), 1);
    EXPECT_EQ(m.filter(QRegularExpression("^3 And God said=EOF$")).size(), 1);
    // the word is marked in the listed verses
    int bold = 0;
    // Every occurrence is its own item in a bold style, three in all.
    for (int i = 0; i < d.count(); ++i)
        if (d.itemText(i) == QStringLiteral("light") && TextAttr::Create(d.itemStyle(i)).bold)
            ++bold;
    EXPECT_EQ(bold, 3);
    // the verse's footnote joins the final section
    EXPECT_GE(RVizeFixture::find(d, QStringLiteral("──────")), 0);
}

TEST(RVize, ConcordanceHeadingPerChapterAndNotesPerChapter)
{
    // "the" stands in Genesis 1 (verses 1 and 2), Genesis 2 and Exodus 1: four times.
    RVizeFixture f;
    const qint32 w = f.book.wordidx.value(QStringLiteral("the"), -1);
    ASSERT_GE(w, 0);
    bool cancel = false;
    FakePanel panel;
    f.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {MakeTag(w, ttRef)}, -1, nullptr, -1, nullptr, false, false, false);
    const QStringList m = RVizeFixture::marks(panel.doc);
    // One heading per chapter with a hit: Genesis 1, Genesis 2 and Exodus 1 give three.
    EXPECT_EQ(m.filter(QRegularExpression("=T$")).size(), 3) << m.join(u'|').toStdString();
    // Genesis 1's two notes are flushed before the next chapter's heading
    EXPECT_EQ(m.filter(QRegularExpression("^──────=F$")).size(), 1) << m.join(u'|').toStdString();
    // A listing closes its notes per chapter, so the book-wide footnote item never appears.
    EXPECT_EQ(RVizeFixture::find(panel.doc, QStringLiteral("ABC!FOOTNOTES")), -1);
    EXPECT_GE(RVizeFixture::find(panel.doc, QStringLiteral(" -- 4 References available")), 0);
}

TEST(RVize, ConcordanceChapterLinkOpensAtTheVerseOfTheHit)
{
    // "god" stands only in Gen 1:3 (verse 2).
    RVizeFixture f;
    const qint32 w = f.book.wordidx.value(QStringLiteral("god"), -1);
    ASSERT_GE(w, 0);
    bool cancel = false;
    FakePanel panel;
    f.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {MakeTag(w, ttRef)}, -1, nullptr, -1, nullptr, false, false, false);
    QString request;
    static const QRegularExpression js(QStringLiteral("FromJS\\(\"([^\"]*)\"\\)"));
    // Takes the request from the first item whose link calls FromJS.
    for (int i = 0; i < panel.doc.count() && request.isEmpty(); ++i) {
        const auto m = js.match(itemtag::Link(panel.doc.itemTag(i)));
        if (m.hasMatch())
            request = m.captured(1);
    }
    ASSERT_FALSE(request.isEmpty());
    BookPanel *opened = f.r.FromJS(request);
    ASSERT_NE(opened, nullptr);
    FakePanel &tab = f.lastPanel();
    // Opening that request renders all of Genesis 1 but scrolls to the checkpoint of verse 2,
    // which is tag 34.
    const int at = tab.doc.findCheckpoint(QStringLiteral("T%1").arg(VerseTag(2)));
    ASSERT_GE(at, 0) << request.toStdString();
    EXPECT_EQ(tab.scrolledTo, at) << request.toStdString();
    EXPECT_GE(tab.doc.findCheckpoint(QStringLiteral("T%1").arg(VerseTag(0))), 0); // the whole chapter
}

TEST(RVize, CancelStillFormats)
{
    RVizeFixture f;
    // With cancel already set, the document ends up with one item, yet the view is still formatted
    // once.
    bool cancel = true;
    FakePanel panel;
    f.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {BookTag(1), VerseTag(0)}, -1, nullptr, -1, nullptr, true, true,
              false);
    EXPECT_EQ(panel.doc.count(), 1);
    EXPECT_EQ(panel.formats, 1);
    // a show list of only -2 leaves formatting to the caller
    bool go = false;
    // A show list holding only -2 adds no format pass, so the count stays at 1.
    const QList<qint32> minus2{-2};
    f.r.RVize(RVTarget{&panel.doc, &panel}, go, {BookTag(1), VerseTag(0)}, -1, &minus2, -1, nullptr, true, true, false);
    EXPECT_EQ(panel.formats, 1);
}

TEST(RVize, VerseParagraphs)
{
    RVizeFixture f;
    bool cancel = false;
    FakePanel panel;
    // Two items are already in the document, and the first verse still starts a new paragraph
    // rather than joining them.
    panel.doc.addText(QStringLiteral("a"), 0, 0);
    panel.doc.addText(QStringLiteral("b"), 0, 0);
    f.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {VerseTag(0), VerseTag(1), VerseTag(4)}, 8, nullptr, -1, nullptr,
              false, false, false);
    const RichDocument &d = panel.doc;
    // Checkpoints 2, 18 and 66 belong to verses 0, 1 and 4.
    const int v0 = d.findCheckpoint(QStringLiteral("T2")), v1 = d.findCheckpoint(QStringLiteral("T18")),
              v4 = d.findCheckpoint(QStringLiteral("T66"));
    ASSERT_GE(v0, 0);
    EXPECT_TRUE(d.item(v0).startsParagraph());
    EXPECT_EQ(d.itemPara(v0), 8);
    EXPECT_FALSE(d.item(v1).startsParagraph()); // consecutive: same paragraph
    EXPECT_TRUE(d.item(v4).startsParagraph());  // a gap: new paragraph
    EXPECT_EQ(d.itemPara(v4), 8);
}

TEST(RVize, FollowShortcutRendersTheLinkTarget)
{
    RVizeFixture f;
    bool cancel = false;
    FakePanel panel;
    // Entry 6, the link line at the end of kBible, points to tag 65. Rendering that entry gives
    // Exodus 1's verse and names the tab "ABC-" plus the target's reference, and the link text
    // itself does not appear.
    f.r.RVize(RVTarget{&panel.doc, &panel}, cancel, {BookTag(5), MakeTag(6, ttLinkEntry)}, -1, nullptr, -1, nullptr,
              true, true, false);
    EXPECT_EQ(panel.name, QStringLiteral("ABC-") + f.book.MakeRef({BookTag(4), VerseTag(4)}));
    EXPECT_GE(RVizeFixture::find(panel.doc, QStringLiteral("1 These are the names")), 0);
    EXPECT_EQ(RVizeFixture::find(panel.doc, QStringLiteral("go")), -1);
}

TEST(RVize, TableColumnRowPerLabelledVerse)
{
    RVizeFixture f;
    RichTable table(1, 2);
    FakePanel panel;
    bool cancel = false;
    // RVizeColumn grows the one-row table to four rows. In the target column, row 0 stays empty,
    // the heading shares row 1 with the first verse, and each further labelled verse gets its own
    // row; the other column stays empty.
    f.r.RVizeColumn(table, &panel, 1, cancel, {BookTag(1), VerseTag(0), VerseTag(1), VerseTag(2)}, -1, nullptr, -1,
                    nullptr, false, false);
    ASSERT_EQ(table.rows(), 4);
    EXPECT_TRUE(table.cell(0, 1).isEmpty());
    EXPECT_GE(RVizeFixture::find(table.cell(1, 1), QStringLiteral("1")), 0); // heading and first verse
    EXPECT_GE(table.cell(1, 1).findCheckpoint(QStringLiteral("T2")), 0);
    EXPECT_GE(table.cell(2, 1).findCheckpoint(QStringLiteral("T18")), 0);
    EXPECT_GE(table.cell(3, 1).findCheckpoint(QStringLiteral("T34")), 0);
    EXPECT_TRUE(table.cell(2, 0).isEmpty());
}

TEST(RVize, TableColumnFormatsTheViewOnceWithTheSameRows)
{
    RVizeFixture f;
    const QList<qint32> show{VerseTag(1)};
    RichTable table(1, 2);
    FakePanel panel;
    bool cancel = false;
    f.r.RVizeColumn(table, &panel, 1, cancel, {BookTag(1), VerseTag(0), VerseTag(1), VerseTag(2)}, -1, &show, -1,
                    nullptr, false, false);
    // With a show list, the view is formatted exactly once, not once per row.
    EXPECT_EQ(panel.formats, 1);

    // Each row as a rendering of its own gives the same cells.
    const QList<QList<qint32>> rows{{BookTag(1), VerseTag(0)}, {VerseTag(1)}, {VerseTag(2)}};
    ASSERT_EQ(table.rows(), 4);
    // Row r+1 must equal a separate RVize of that row's tags, because row 0 is the table's
    // original empty row.
    for (int r = 0; r < rows.size(); ++r) {
        FakePanel alone;
        f.r.RVize(RVTarget{&alone.doc, &alone}, cancel, rows[r], -1, &show, -1, nullptr, false, false, false);
        EXPECT_EQ(table.cell(r + 1, 1), alone.doc) << "row " << r + 1;
    }

    FakePanel none;
    // A panel with editor off is not formatted at all.
    none.editor = false;
    RichTable other(1, 1);
    f.r.RVizeColumn(other, &none, 0, cancel, {BookTag(1), VerseTag(0)}, -1, nullptr, -1, nullptr, false, false);
    EXPECT_EQ(none.formats, 0);
}
