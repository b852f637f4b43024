/*
 * Checks the exporters that turn a rich document into plain text, HTML and RTF. A fixture builds a
 * short document with a link whose tag holds a target and hover text, and it supplies a hyperlink
 * hook that splits the tag for each format. The tests look for escaped targets and hover text,
 * paragraph breaks, hidden footnotes, tables and embedded pictures in the output, and they check
 * RTF character escaping on its own.
 */
#include "platform/core/RichExport.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichStyles.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A paragraph with a web link carrying a hover field, a hidden footnote and a
// second paragraph; the hook plays the part of the viewer's hyperlink writer.
struct LinkDoc : ::testing::Test {
    RichDocument doc;
    RichStyleSheet sheet = RichStyleSheet::standard(false);
    RichExportOptions opts;

    void SetUp() override
    {
        doc.addText(QStringLiteral("See "), 0, 8);
        // Braces and a backslash are special in RTF and é is non-ASCII, so the link text exercises
        // every kind of escaping.
        doc.addText(QStringLiteral("Gen {1} \\ \u00e9"), 8, -1);
        doc.setItemTag(1, QStringLiteral("http://x.test/a?b=1&c=\"q\"") + QChar(3) + QStringLiteral("G\u00f6 \"in\""));
        doc.addText(QStringLiteral("[1]"), 90, -1);
        doc.addText(QStringLiteral("Next"), 0, 9);
        // The hook splits the tag at character 3, with the target before it and the hover after
        // it. For HTML it returns an escaped title attribute. For RTF it returns a \o switch
        // holding the hover unescaped, which leaves RTF escaping to the exporter.
        opts.writeHyperlink = [](const RichDocument &d, int i, RichSaveFormat f, QString &target, QString &extras) {
            const QString tag = d.itemTag(i);
            const int sep = int(tag.indexOf(QChar(3)));
            target = tag.left(sep);
            const QString hover = tag.mid(sep + 1);
            if (f == RichSaveFormat::Html)
                extras = QStringLiteral("title=\"") + hover.toHtmlEscaped() + QLatin1Char('"');
            else if (f == RichSaveFormat::Rtf)
                extras = QStringLiteral("\\o \"") + hover + QLatin1Char('"');
        };
    }
};

} // namespace

TEST_F(LinkDoc, PlainTextBreaksParagraphsAndCanLeaveHiddenTextOut)
{
    // By default the hidden footnote "[1]" (style 90) is kept and paragraphs end with CRLF; with
    // includeHidden off it disappears and the chosen break is used.
    EXPECT_EQ(richToPlainText(doc, sheet, opts), QStringLiteral("See Gen {1} \\ \u00e9[1]\r\nNext"));
    opts.includeHidden = false;
    opts.lineBreak = QStringLiteral("\n");
    EXPECT_EQ(richToPlainText(doc, sheet, opts), QStringLiteral("See Gen {1} \\ \u00e9\nNext"));
}

TEST_F(LinkDoc, HtmlCarriesTargetAndHoverTitleEscaped)
{
    const QString html = richToHtml(doc, sheet, opts);
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"http://x.test/a?b=1&amp;c=&quot;q&quot;\" "
                                             "title=\"G\u00f6 &quot;in&quot;\">")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Gen {1} \\ \u00e9</span></a>")));
    EXPECT_EQ(html.count(QStringLiteral("<p ")), 2);
}

TEST_F(LinkDoc, RtfWritesAHyperlinkFieldWithEscapedHover)
{
    const QByteArray rtf = richToRtf(doc, sheet, opts);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://x.test/a?b=1&c=\\\\\"q\\\\\"\" "
                             "\\\\o \"G\\u246? \"in\"\"}}{\\fldrslt{"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Gen \\{1\\} \\\\ \\u233?}"));
    EXPECT_TRUE(rtf.contains("\\v ")); // hidden footnote marker stays hidden
    // Braces balance: the output is one well-formed group.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(RichExport, RtfEscapeTable)
{
    struct Case {
        QString in;
        QByteArray out;
    };
    const Case cases[] = {
        {QStringLiteral("a\\b{c}"), "a\\\\b\\{c\\}"},
        {QStringLiteral("\u00e9\u05d0"), "\\u233?\\u1488?"},
        {QString(QChar(0xFFFD)), "\\u-3?"},
        {QString(QChar(0xD800)), "\\u-10240?"},
        {QStringLiteral("t\tx") + QChar(3), "t\\tab x\\u3?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rtfEscape(c.in), c.out) << c.in.toStdString();
}

TEST(RichExport, TablesAndPicturesExport)
{
    RichDocument doc;
    doc.addText(QStringLiteral("top"), 0, 0);
    const int t = doc.addTable(1, 2);
    doc.table(t)->cell(0, 0).addText(QStringLiteral("A"), 0, 0);
    doc.table(t)->cell(0, 1).addText(QStringLiteral("B"), 0, 0);
    doc.addPicture(QByteArray("\x89PNG\r\n", 6), 10, 20, 0);
    const RichStyleSheet sheet = RichStyleSheet::standard(false);
    // The two cells are joined by a tab and the row ends with CRLF; the picture adds nothing to
    // plain text.
    EXPECT_EQ(richToPlainText(doc, sheet), QStringLiteral("top\r\nA\tB\r\n"));
    const QString html = richToHtml(doc, sheet);
    EXPECT_TRUE(html.contains(QStringLiteral("<td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("data:image/png;base64,iVBORw0K")));
    const QByteArray rtf = richToRtf(doc, sheet);
    EXPECT_TRUE(rtf.contains("\\cell"));
    // RTF picture goals are in twips, 15 per pixel at 96 dpi: 10 px gives 150 and 20 px gives 300.
    EXPECT_TRUE(rtf.contains("\\pngblip\\picwgoal150\\pichgoal300"));
}
