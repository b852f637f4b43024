// Item tag text: fields, setters that keep the other fields, book tag lookup,
// flat item numbers, hyperlink import/export and hints.
#include "book/render/ItemTagText.h"
#include "book/file/Book.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/core/RichExport.h"
#include "platform/core/RichStyles.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {
// Separator code units for the hover, verse and book fields, the same values T substitutes for
// '|', '#' and '@'.
const QString kH = QString(QChar(3));
const QString kV = QString(QChar(4));
const QString kB = QString(QChar(5));
// Every '|', '#' and '@' in a fixture becomes a separator, so no fixture can hold those characters
// literally. For example "17#34" inside a FromJS call turns into a verse separator, which splits
// the link field.
QString T(const char *s)
{
    // '|' hover, '#' verse, '@' book separators in readable fixtures
    QString r = QString::fromUtf8(s);
    r.replace(u'|', QChar(3)).replace(u'#', QChar(4)).replace(u'@', QChar(5));
    return r;
}
} // namespace

// The fields come in the order link, hover, verse, book. Each field holds the text after its own
// separator up to the next separator present. For example "L|h#V@_1_:ABC" reads as link "L", hover
// "h", verse "V" and book "_1_:ABC". A missing field or a trailing separator yields an empty
// string.
TEST(ItemTagText, Getters)
{
    struct Case {
        const char *tag, *link, *hover, *verse, *book;
    };
    const Case cases[] = {
        {"", "", "", "", ""},
        {"L", "L", "", "", ""},
        {"L|h", "L", "h", "", ""},
        {"L|h#V@_1_:ABC", "L", "h", "V", "_1_:ABC"},
        {"#EOF@_1_:ABC", "", "", "EOF", "_1_:ABC"},
        {"@_2_:X", "", "", "", "_2_:X"},
        {"L#", "L", "", "", ""}, // ends in a separator: that field is empty
        {"L|", "L", "", "", ""},
        {"|h#V", "", "h", "V", ""},
    };
    for (const Case &c : cases) {
        // Names the failing fixture in the gtest output, since one test body runs every case.
        SCOPED_TRACE(c.tag);
        const QString t = T(c.tag);
        EXPECT_EQ(itemtag::Link(t), QString::fromUtf8(c.link));
        EXPECT_EQ(itemtag::Hover(t), QString::fromUtf8(c.hover));
        EXPECT_EQ(itemtag::VerseMark(t), QString::fromUtf8(c.verse));
        EXPECT_EQ(itemtag::BookField(t), QString::fromUtf8(c.book));
    }
}

// Each setter replaces one field and rewrites the tag in canonical field order. The other
// non-empty fields keep their values, and any other empty field is dropped together with its
// separator. The field being set always keeps its separator, even when the new value is empty.
TEST(ItemTagText, SettersKeepOtherFields)
{
    struct Case {
        const char *before;
        char which;
        const char *value;
        const char *after;
    };
    const Case cases[] = {
        {"L", 'h', "h", "L|h"},
        {"L|h", 'v', "V", "L|h#V"},
        {"L|h#V", 'l', "M", "M|h#V"},
        {"@_1_:ABC", 'v', "EOF", "#EOF@_1_:ABC"}, // the book tag item gets a verse mark
        {"L#", 'h', "x", "L|x"},                  // an empty verse field is dropped with its separator
        {"L#V@bk", 'h', "x", "L|x#V@bk"},
        {"L#V", 'l', "M", "M#V"},
        {"L@bk", 'l', "M", "M@bk"},
        {"L|h#V@bk", 'v', "W", "L|h#W@bk"},
        {"L|h#V@bk", 'b', "nb", "L|h#V@nb"},
        {"L", 'b', "bk", "L@bk"},
        {"L@", 'v', "V", "L#V"}, // an empty book field is dropped
        {"L", 'v', "", "L#"},    // setting empty still writes the separator
        {"", 'l', "x", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + c.which);
        const QString t = T(c.before), v = QString::fromUtf8(c.value);
        QString r;
        // Any letter other than 'l', 'h' or 'v' falls to the book field setter.
        switch (c.which) {
        case 'l':
            r = itemtag::SetLink(t, v);
            break;
        case 'h':
            r = itemtag::SetHover(t, v);
            break;
        case 'v':
            r = itemtag::SetVerseMark(t, v);
            break;
        default:
            r = itemtag::SetBookField(t, v);
            break;
        }
        EXPECT_EQ(r, T(c.after));
    }
}

// The RV accessors read and write fields of a document item's tag. Calling them out of field order
// still gives a canonical tag: hover and verse are added to "L", then the link is replaced, giving
// "M|h#V".
TEST(ItemTagText, DocumentAccessorsAndChain)
{
    RichDocument doc;
    // The style argument 8 is the same value ReadHyperlink reports for an imported link.
    doc.addText(QStringLiteral("x"), 8, 0);
    doc.setItemTag(0, QStringLiteral("L"));
    RVSetHoverTag(doc, 0, QStringLiteral("h"));
    RVSetVerseTag(doc, 0, QStringLiteral("V"));
    RVSetLinkTag(doc, 0, QStringLiteral("M"));
    EXPECT_EQ(RVGetLinkTag(doc, 0), QStringLiteral("M"));
    EXPECT_EQ(RVGetHoverTag(doc, 0), QStringLiteral("h"));
    EXPECT_EQ(RVGetVerseTag(doc, 0), QStringLiteral("V"));
    // The book field stays empty until it is set explicitly.
    EXPECT_EQ(RVGetBookTag(doc, 0), QString());
    RVSetBookTag(doc, 0, QStringLiteral("_1_:A"));
    EXPECT_EQ(doc.itemTag(0), T("M|h#V@_1_:A"));
}

// RVFindBookTag scans only items 0 to 2 and returns the book field of the earliest item that has
// one. An empty document, or an item with no tag, yields an empty string.
TEST(ItemTagText, FindBookTagLooksAtFirstThreeItems)
{
    RichDocument empty;
    EXPECT_EQ(RVFindBookTag(empty), QString());
    RichDocument one;
    one.addText(QString(), 0);
    EXPECT_EQ(RVFindBookTag(one), QString());
    RichDocument doc;
    for (int i = 0; i < 4; ++i)
        doc.addText(QStringLiteral("t"), 0);
    doc.setItemTag(3, T("@_9_:LATE"));
    EXPECT_EQ(RVFindBookTag(doc), QString()); // item 3 is beyond the look
    doc.setItemTag(1, T("x@_1_:ABC"));
    // The book field is found even when a link field precedes it in the tag.
    EXPECT_EQ(RVFindBookTag(doc), QStringLiteral("_1_:ABC"));
    doc.setItemTag(0, T("@_2_:XYZ"));
    // Item 0 now has a book field, so it wins over item 1.
    EXPECT_EQ(RVFindBookTag(doc), QStringLiteral("_2_:XYZ"));
}

namespace {
// A book with just enough pool to answer its abbreviation.
std::unique_ptr<Book> fakeBook(const char *id, const char *abbr)
{
    // The string pool holds "Name", NUL, the abbreviation and NUL. "Name" plus its NUL take
    // indices 0 to 4, so Abbrev = 5 points at the abbreviation.
    auto b = std::make_unique<Book>();
    b->id = QString::fromUtf8(id);
    b->Chars = QStringLiteral("Name") + QChar(0) + QString::fromUtf8(abbr) + QChar(0);
    b->Abbrev = 5;
    return b;
}
} // namespace

// RVGetBook splits the tag at its first colon into an id and an abbreviation. A book matching both
// wins. Failing that, the first book in list order with the abbreviation wins.
TEST(ItemTagText, GetBookPrefersIdThenAbbreviation)
{
    auto other = fakeBook("_7_", "ABC"), exact = fakeBook("_3_", "ABC"), xyz = fakeBook("_3_", "XYZ");
    const QList<Book *> books{xyz.get(), other.get(), exact.get()};
    EXPECT_EQ(RVGetBook(QStringLiteral("_3_:ABC"), books), exact.get());    // exact wins wherever it stands
    // No open book has id "_5_", so "other" is returned; it is the first "ABC" book in the list.
    EXPECT_EQ(RVGetBook(QStringLiteral("_5_:ABC"), books), other.get());    // earlier run: by abbreviation
    EXPECT_EQ(RVGetBook(QStringLiteral("_3_:abc"), books), nullptr);        // case matters
    EXPECT_EQ(RVGetBook(QStringLiteral("_3_ABC"), books), nullptr);         // no colon
    EXPECT_EQ(RVGetBook(QStringLiteral("_3_:XYZ:more"), books), xyz.get()); // abbreviation ends at the next ":"
    EXPECT_EQ(RVGetBook(QStringLiteral("_3_:ABC"), {}), nullptr);
}

// RVOffset gives a flat item number. A table takes one number, and its cells' items follow in
// row-major order before the next root item. Trace: a=0, table=1, c00=2, c00b=3, c01=4, c11=5,
// b=6. A container that is not part of the root yields -1.
TEST(ItemTagText, OffsetCountsTableCells)
{
    RichDocument root;
    root.addText(QStringLiteral("a"), 0); // 0
    const int t = root.addTable(2, 2);    // 1
    root.addText(QStringLiteral("b"), 0); // after 1 + cells
    RichTable *tab = root.table(t);
    tab->cell(0, 0).addText(QStringLiteral("c00"), 0);
    tab->cell(0, 0).addText(QStringLiteral("c00b"), 0);
    tab->cell(0, 1).addText(QStringLiteral("c01"), 0);
    tab->cell(1, 1).addText(QStringLiteral("c11"), 0);
    EXPECT_EQ(RVOffset(root, &root, 0), 0);
    EXPECT_EQ(RVOffset(root, &root, 1), 1);
    EXPECT_EQ(RVOffset(root, &tab->cell(0, 0), 1), 3);
    EXPECT_EQ(RVOffset(root, &tab->cell(0, 1), 0), 4);
    EXPECT_EQ(RVOffset(root, &tab->cell(1, 1), 0), 5); // the empty cell (1,0) adds nothing
    EXPECT_EQ(RVOffset(root, &root, 2), 6);
    RichDocument stranger;
    EXPECT_EQ(RVOffset(root, &stranger, 0), -1);
}

// ReadHyperlink builds a tag of the form url, hover separator, title. It reports the link style
// through its out-parameter.
TEST(ItemTagText, ImportStripsSeparatorsAndTakesTitle)
{
    int style = 0;
    QString tag;
    // An empty URL fails and leaves the style untouched.
    EXPECT_FALSE(itemtag::ReadHyperlink(QString(), QStringLiteral("title=\"x\""), &style, &tag));
    EXPECT_EQ(style, 0);
    ASSERT_TRUE(
        itemtag::ReadHyperlink(QStringLiteral("https://a.test/"), QStringLiteral("title=\"Go\""), &style, &tag));
    EXPECT_EQ(style, 8);
    EXPECT_EQ(tag, T("https://a.test/|Go"));
    // A pasted link must not forge a book tag or a verse mark.
    ASSERT_TRUE(itemtag::ReadHyperlink(T("http://x#EOF@_1_:KJV"), T("\"a@b\""), &style, &tag));
    EXPECT_EQ(tag, T("http://xEOF_1_:KJV|ab"));
    EXPECT_EQ(itemtag::BookField(tag), QString());
    // A URL made only of separators becomes empty once they are stripped, so the call fails.
    EXPECT_FALSE(itemtag::ReadHyperlink(T("#@"), QString(), &style, &tag));
}

// WriteHyperlink replaces the target only when the link field yields an address. It unwraps FromJS
// calls, turning "&&" into "&". In extras it writes the hover as an HTML title attribute or an RTF
// \o switch, escaped for each format.
TEST(ItemTagText, ExportTargetsAndExtras)
{
    struct Case {
        const char *tag;
        RichSaveFormat fmt;
        const char *target;
        const char *extras;
    };
    const Case cases[] = {
        {"", RichSaveFormat::Html, "orig", ""},
        {"https://a.test/x|Go", RichSaveFormat::Html, "https://a.test/x", "title=\"Go\""},
        {"https://a.test/x|a<b\"", RichSaveFormat::Html, "https://a.test/x", "title=\"a&lt;b&quot;\""},
        {"https://a.test/x|Go", RichSaveFormat::Rtf, "https://a.test/x", "\\o \"Go\""},
        {"https://a.test/x|a\"{b}\\", RichSaveFormat::Rtf, "https://a.test/x", "\\o \"a\\\"{b}\\\\\""},
        {"vellik_A_1_:FromJS(\"https://v.test/?a&&src=b\")", RichSaveFormat::Html, "https://v.test/?a&src=b", ""},
        {"vellik_A_1_:FromJS('file:///m/a.mp3')", RichSaveFormat::Html, "file:///m/a.mp3", ""},
        {"vellik_A_1_:FromJS(\"17#34\")", RichSaveFormat::Html, "orig", ""},
        {"Key:CtrlU", RichSaveFormat::Html, "orig", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // The target is preset to "orig" so the test can tell whether WriteHyperlink left it
        // unchanged.
        QString target = QStringLiteral("orig"), extras;
        itemtag::WriteHyperlink(T(c.tag), c.fmt, target, extras);
        EXPECT_EQ(target, QString::fromUtf8(c.target));
        EXPECT_EQ(extras, QString::fromUtf8(c.extras));
    }
}

// ItemHint returns the hover when one is present, or else a plain address link. A FromJS link
// without a hover, or an empty link field, gives no hint. In that case the function returns false
// and the output string stays untouched.
TEST(ItemTagText, Hints)
{
    struct Case {
        const char *tag;
        bool set;
        const char *hint;
    };
    const Case cases[] = {
        {"https://a.test/", true, "https://a.test/"},
        {"https://a.test/|Go", true, "Go"},
        {"vellik_A_1_:FromJS(\"17\")", false, ""},
        {"vellik_A_1_:FromJS(\"17\")|note", true, "note"},
        {"x:FromJS(1)", false, ""},
        {"", false, ""},
        {"#EOF", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        QString hint = QStringLiteral("old");
        EXPECT_EQ(itemtag::ItemHint(T(c.tag), &hint), c.set);
        EXPECT_EQ(hint, c.set ? QString::fromUtf8(c.hint) : QStringLiteral("old"));
    }
}

// richToHtml calls the writeHyperlink hook for link items. The href may appear with '&' escaped or
// unescaped, so both forms are accepted. The title must be fully escaped, and no book separator
// may leak into the output.
TEST(ItemTagText, ExportThroughTheWriters)
{
    RichDocument doc;
    doc.addText(QStringLiteral("Go there"), 8, 0);
    doc.setItemTag(0, T("vellik_A__1_:FromJS(\"https://a.test/?x=1&&src=2\")|Say \"hi\" & <go>#EOF@_1_:A"));
    RichExportOptions opts;
    opts.writeHyperlink = RVWriteHyperlink;
    const QString html = richToHtml(doc, RichStyleSheet::standard(false), opts);
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://a.test/?x=1&amp;src=2\"")) ||
                html.contains(QStringLiteral("href=\"https://a.test/?x=1&src=2\"")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("title=\"Say &quot;hi&quot; &amp; &lt;go&gt;\""))) << html.toStdString();
    EXPECT_FALSE(html.contains(QChar(5)));
}

TEST(ItemTagText, TagsWithCompactRequestsSurviveTheDocumentFile)
{
    // Compact requests are code units with bit 15 set: lone surrogates among them.
    const QString request = QString(QChar(char16_t(0xD812))) + QChar(char16_t(0x8001)) + QChar(char16_t(0xDC00));
    const QString tag = QStringLiteral("vellik_A__1_:FromJS(\"") + request + QStringLiteral("\")") + itemtag::kHover +
                        QStringLiteral("h") + itemtag::kVerse + QStringLiteral("EOF");
    RichDocument doc;
    doc.addText(QStringLiteral("x"), 8, 0);
    doc.setItemTag(0, tag);
    RichDocument back;
    QString error;
    ASSERT_TRUE(loadRichDocument(saveRichDocument(doc), back, &error)) << error.toStdString();
    EXPECT_EQ(back.itemTag(0), tag);
    // The prefix vellik_A__1_:FromJS(" is 21 code units long, so the three request units start at
    // index 21.
    EXPECT_EQ(itemtag::Link(back.itemTag(0)).mid(21, 3), request);
}

// The hover text of a copied link reaches RTF as a field switch that Word-like
// readers parse back: field quoting by the tag writer, RTF escaping by the exporter.
TEST(ItemTagText, RtfLinkCarriesItsHoverOnceEscaped)
{
    RichDocument doc;
    doc.addText(QStringLiteral("Gen 1"), 8, 0);
    doc.setItemTag(0, T("https://a.test/x|G\u00f6 \"in\" \\ {b}"));
    RichExportOptions opts;
    opts.writeHyperlink = RVWriteHyperlink;
    const QByteArray rtf = richToRtf(doc, RichStyleSheet::standard(false), opts);
    EXPECT_TRUE(rtf.contains(
        "{\\field{\\*\\fldinst{HYPERLINK \"https://a.test/x\" \\\\o \"G\\u246? \\\\\"in\\\\\" \\\\\\\\ \\{b\\}\"}}"))
        << rtf.toStdString();
}
