// The reference window's rules as tables: its markup both ways, the request
// document, how a request is cut into lines, link lines and comments, the
// coming Sunday.
#include "platform/core/RichDocument.h"
#include "search/reference/ReferenceMarkup.h"
#include "tests/support/lib/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::refmarkup;

namespace {

// Feeds each line to ReadMarkupLine in turn into one shared document, so the items of later lines
// follow those of earlier ones.
RichDocument readLines(const QStringList &lines)
{
    RichDocument doc;
    for (const QString &l : lines)
        ReadMarkupLine(doc, l, true);
    return doc;
}

// Only the three item fields these tables compare: the text, the style number and the link or
// anchor tag.
struct Item {
    QString text;
    int style;
    QString tag;
};

QList<Item> itemsOf(const RichDocument &doc)
{
    QList<Item> out;
    for (const RichItem &it : doc.items())
        out.append({it.text, it.style, it.tag});
    return out;
}

// Asserts the counts first so the loop never indexes past the shorter list; each mismatch names
// its item index.
void expectItems(const RichDocument &doc, const QList<Item> &want)
{
    const QList<Item> got = itemsOf(doc);
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "item " << i;
        EXPECT_EQ(got[i].style, want[i].style) << "item " << i;
        EXPECT_EQ(got[i].tag, want[i].tag) << "item " << i;
    }
}

} // namespace

// Each set of lines is read, then written back with an empty style map and the hidden-text flag
// set. The output must equal the input joined by CRLF, so bold, italic, nested tags, links holding
// entities, self-closing anchors and dashed comment lines all survive unchanged.
TEST(ReferenceMarkup, RoundTripKeepsEveryLine)
{
    const QStringList lines[] = {
        {QStringLiteral("John 3:16")},
        {QStringLiteral("Gen 1:1"), QStringLiteral("<b>Exod 2</b> and more"), QStringLiteral("<i>it<b>both</b></i>x")},
        {QStringLiteral("<a=\"vellik7:FromJS(&quot;R12&quot;)\">A link</a> after")},
        {QStringLiteral("<b>bold<a=\"t\">in</a>still bold</b> plain")},
        {QStringLiteral("<A=\"\x03MixedCase\"/>Ps 23")},
        {QStringLiteral("------Date: March 3, 2024"), QStringLiteral("----Theme: Light")},
    };
    for (const QStringList &l : lines) {
        const RichDocument doc = readLines(l);
        EXPECT_EQ(GetRVText(doc, {}, true), JoinList(QStringLiteral("\r\n"), l)) << l.join(u'|').toStdString();
    }
}

TEST(ReferenceMarkup, ReadingMakesStyledAndTaggedItems)
{
    // One line with every tag kind. As the table expects, bold text gets 1, italic 2, both
    // together 3, and link text 8 with the target as its tag. Italic opened inside bold outlives
    // the </b>, so "d" is still 2, and the self-closing anchor becomes an empty item carrying its
    // value as tag.
    expectItems(readLines({QStringLiteral("a<b>b<i>c</b>d</i><a=\"L\">link</a><A=\"\x04Hover\"/>e")}),
                {{QStringLiteral("a"), 0, {}},
                 {QStringLiteral("b"), 1, {}},
                 {QStringLiteral("c"), 3, {}},
                 {QStringLiteral("d"), 2, {}},
                 {QStringLiteral("link"), 8, QStringLiteral("L")},
                 {QString(), 0, QStringLiteral("\x04Hover")},
                 {QStringLiteral("e"), 0, {}}});
}

TEST(ReferenceMarkup, UnclosedOrUnknownTagsNeverStall)
{
    // A "<" without ">" is kept as text; unknown tags are dropped; a link
    // opening without "</a>" is dropped as a tag.
    const struct {
        QString line;
        QString text;
    } cases[] = {
        {QStringLiteral("Gen 1:1 < 2"), QStringLiteral("Gen 1:1 < 2")},
        {QStringLiteral("<"), QStringLiteral("<")},
        {QStringLiteral("a<font x>b</font>c"), QStringLiteral("abc")},
        {QStringLiteral("<a=\"x\">no close"), QStringLiteral("no close")},
    };
    // Both readers run on each case: ReadMarkupLine must give back the expected text, and
    // AddMarkupLine must return with at least one item.
    for (const auto &c : cases) {
        RichDocument doc;
        ReadMarkupLine(doc, c.line, true);
        QString all;
        for (const RichItem &it : doc.items())
            all += it.text;
        EXPECT_EQ(all, c.text) << c.line.toStdString();
        RichDocument added;
        AddMarkupLine(added, 10, c.line, 9);
        EXPECT_GE(added.count(), 1);
    }
}

TEST(ReferenceMarkup, AddMarkupLineUsesTheBaseGroup)
{
    RichDocument doc;
    // The link's 17 is the group 9 plus the 8 a link gets in the plain read of
    // ReadingMakesStyledAndTaggedItems; the bold text keeps 10 because 10 is already its bold
    // style.
    AddMarkupLine(doc, 10, QStringLiteral("x <b>y</b> <a=\"T\">lk</a>"), 9);
    // Style 10 is the bold variant of its group: "</b>" leaves 9.
    expectItems(doc, {{QStringLiteral("x "), 10, {}},
                      {QStringLiteral("y"), 10, {}},
                      {QStringLiteral(" "), 9, {}},
                      {QStringLiteral("lk"), 17, QStringLiteral("T")}});
    // The last argument, 9 here, becomes the first item's paragraph, and the later items on the
    // line continue it rather than starting paragraphs of their own.
    EXPECT_EQ(doc.item(0).para, 9);
    EXPECT_FALSE(doc.item(1).startsParagraph());
    // A link that never closes takes the rest of the line.
    RichDocument open;
    // A paragraph argument of 1 leaves the link's style at 17, and the unclosed link keeps the
    // later <b> tags as literal text.
    AddMarkupLine(open, 10, QStringLiteral("<a=\"T\">rest <b>of</b> it"), 1);
    expectItems(open, {{QStringLiteral("rest <b>of</b> it"), 17, QStringLiteral("T")}});
}

TEST(ReferenceMarkup, WritingSkipsHiddenTextAndPicturesAndReadsTables)
{
    // "hidden" (style 36) and the picture use paragraph -1, so they continue the line of "seen".
    // Style 100 is mapped to 1 by the map passed to GetRVText.
    RichDocument doc;
    doc.addText(QStringLiteral("seen"), 0, 0);
    doc.addText(QStringLiteral("hidden"), 36, -1);
    doc.addPicture(QByteArray("png"), 1, 1, -1);
    const int t = doc.addTable(1, 2, 0);
    doc.table(t)->cell(0, 0).addText(QStringLiteral("left"), 0, 0);
    doc.table(t)->cell(0, 1).addText(QStringLiteral("right"), 0, 0);
    doc.addText(QStringLiteral("mapped"), 100, 0);
    // With the hidden flag off, "hidden" and the picture are left out. Each table cell comes out
    // as a line of its own, and mapped style 100 writes as an unclosed <b> at the end.
    EXPECT_EQ(GetRVText(doc, {{100, 1}}, false), QStringLiteral("seen\r\nleft\r\nright\r\n<b>mapped"));
    // With the flag on, only "hidden" comes back, joined to "seen" because it continues that
    // paragraph; the picture is still skipped.
    EXPECT_EQ(GetRVText(doc, {{100, 1}}, true), QStringLiteral("seenhidden\r\nleft\r\nright\r\n<b>mapped"));
}

TEST(ReferenceMarkup, RequestDocument)
{
    QStringList values;
    bool tabPer = false;
    // A document built with the per-item flag true reads back with tabPer true. Each value is
    // trimmed at both ends, and the blank middle line is kept as an empty value.
    ASSERT_TRUE(
        ParseRequest(RequestDocument(QStringLiteral("  Gen  1:1 \r\n\r\n John   3:16  "), true), values, tabPer));
    EXPECT_TRUE(tabPer);
    EXPECT_EQ(values, (QStringList{QStringLiteral("Gen 1:1"), QString(), QStringLiteral("John  3:16")}));
    // Semicolons, equals signs, commas and quotes inside a value come back as one unchanged value,
    // with tabPer false.
    ASSERT_TRUE(ParseRequest(RequestDocument(QStringLiteral("a;b=c,\"d\""), false), values, tabPer));
    EXPECT_FALSE(tabPer);
    EXPECT_EQ(values, QStringList{QStringLiteral("a;b=c,\"d\"")});
}

TEST(ReferenceMarkup, RetrievalLinesSplitAtSemicolonsButNotEntities)
{
    // Each value splits at its semicolons, keeping the space after a split, as in " John 3:16". A
    // semicolon that ends &amp;, &quot;, &gt; or &lt; in either case stays in its line, while
    // &nbsp; is not among them and splits. Runs of spaces become one.
    const struct {
        QStringList values;
        QStringList lines;
    } cases[] = {
        {{QStringLiteral("Gen 1:1; John 3:16")}, {QStringLiteral("Gen 1:1"), QStringLiteral(" John 3:16")}},
        {{QStringLiteral("a"), QStringLiteral("b;c")}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {{QStringLiteral("Tom &amp; Jerry, a long line of text; next")},
         {QStringLiteral("Tom &amp; Jerry, a long line of text"), QStringLiteral(" next")}},
        {{QStringLiteral("&QUOT;x&quot;;&gt;;&LT;")},
         {QStringLiteral("&QUOT;x&quot;"), QStringLiteral("&gt;"), QStringLiteral("&LT;")}},
        {{QStringLiteral("x&nbsp;y")}, {QStringLiteral("x&nbsp"), QStringLiteral("y")}},
        {{QStringLiteral("a  b")}, {QStringLiteral("a b")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RetrievalLines(c.values), c.lines) << c.values.join(u'|').toStdString();
}

TEST(ReferenceMarkup, LinkLinesAndComments)
{
    // Anchors to http or exthttp targets are removed with their text, whether the target is in
    // double, single or no quotes. The last one, never closed, takes the rest of the line with it.
    EXPECT_EQ(StripWebLinks(QStringLiteral("a<a=\"http://x\">web</a>b<a='exthttp://y'>z</a>c<a=http://q>open")),
              QStringLiteral("abc"));
    // A vellik link is not a web link and is kept exactly as written.
    EXPECT_EQ(StripWebLinks(QStringLiteral("<a=\"vellik1:FromJS(R1)\">Gen</a>")),
              QStringLiteral("<a=\"vellik1:FromJS(R1)\">Gen</a>"));
    // LineLink returns the anchor's target without its quotes, or an empty string when the line
    // has none. LinkRequest takes what is inside FromJS(...) and drops single or double quotes.
    EXPECT_EQ(LineLink(QStringLiteral("<a=\"vellik1:FromJS('R1')\">Gen</a>")), QStringLiteral("vellik1:FromJS('R1')"));
    EXPECT_EQ(LineLink(QStringLiteral("Gen 1")), QString());
    EXPECT_EQ(LinkRequest(QStringLiteral("vellik1:FromJS('R1,V2')")), QStringLiteral("R1,V2"));
    EXPECT_EQ(LinkRequest(QStringLiteral("vellik1:FromJS(\"R1\")")), QStringLiteral("R1"));

    // IsCommentLine is given the line with every tag removed and trimmed, so "<b>----Theme: x</b>"
    // counts by its leading dashes. A vellik link line is not a comment but is still unlisted, and
    // only the bare reference is neither.
    const struct {
        QString line;
        bool comment, unlisted;
    } cases[] = {
        {QStringLiteral("---- a note"), true, true},
        {QStringLiteral("<b>----Theme: x</b>"), true, true},
        {QStringLiteral("x <skip> y"), true, true},
        {QStringLiteral("<A=\"\x06\"/>Gen 1"), true, true},
        {QStringLiteral("<a=\"vellik1:FromJS(R1)\">Gen</a>"), false, true},
        {QStringLiteral("Gen 1:1"), false, false},
    };
    for (const auto &c : cases) {
        QString plain = c.line;
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        EXPECT_EQ(IsCommentLine(c.line, plain.trimmed()), c.comment) << c.line.toStdString();
        EXPECT_EQ(IsUnlistedLine(c.line), c.unlisted) << c.line.toStdString();
    }
}

TEST(ReferenceMarkup, ComingSunday)
{
    // ComingSunday returns a Sunday unchanged and any other day the next Sunday, also when that
    // falls in the next month.
    const struct {
        QDate from, to;
    } cases[] = {
        {QDate(2024, 3, 6), QDate(2024, 3, 10)},  // Wednesday: four days on
        {QDate(2024, 3, 9), QDate(2024, 3, 10)},  // Saturday: one day on
        {QDate(2024, 3, 10), QDate(2024, 3, 10)}, // a Sunday stays
        {QDate(2024, 2, 29), QDate(2024, 3, 3)},  // across a month
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComingSunday(c.from), c.to) << c.from.toString(Qt::ISODate).toStdString();
}
