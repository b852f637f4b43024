/*
 * Turns HTML into a RichDocument by letting a QTextDocument parse it and then walking its blocks
 * and fragments. A link takes the sheet's first visible link style of normal script and then goes
 * through readHyperlink. A plain run takes a base style matched on weight and slant. Pictures are
 * dropped by removing their placeholder character. The first item of every block after the first
 * starts a new paragraph, and line separators inside a run become new-line items.
 */
#include "platform/ui/RichViewHtmlImport.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace qv {

namespace {

// The item-tag separators (U+0003-U+0006) never come in from outside.
QString stripTagSeparators(QString s)
{
    // Applied alike to fragment text, link targets and link titles.
    s.removeIf([](QChar c) { return c.unicode() >= 3 && c.unicode() <= 6; });
    return s;
}

// Pasted HTML is parsed without fetching anything it names (pictures, style
// sheets, local files).
class InertDocument : public QTextDocument
{
protected:
    // An empty variant for every resource leaves images and style sheets unloaded while the HTML
    // is still parsed.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

RichDocument richDocumentFromHtml(const QString &html, const RichStyleSheet &sheet,
                                  const RichReadHyperlink &readHyperlink)
{
    InertDocument tmp;
    tmp.setHtml(html);
    // linkStyle stays 0 when the sheet has no visible link style of normal script.
    int linkStyle = 0;
    for (int n = 0; n < sheet.text.size(); ++n)
        if (sheet.text[n].jump && !sheet.text[n].hidden && sheet.text[n].script == RichScript::Normal) {
            linkStyle = n;
            break;
        }
    auto plainStyle = [&sheet](bool bold, bool italic) {
        // Only the first kRichBaseTextStyles styles are searched, or fewer when the sheet is
        // shorter. A match also needs style 0's size and family and no back colour; with no match,
        // style 0 is used.
        for (int n = 0; n < qMin<int>(int(sheet.text.size()), kRichBaseTextStyles); ++n) {
            const RichTextStyle &s = sheet.text[n];
            if (s.bold == bold && s.italic == italic && !s.jump && !s.hidden && s.script == RichScript::Normal &&
                !s.backColor && s.size == sheet.textStyle(0).size && s.family == sheet.textStyle(0).family)
                return n;
        }
        return 0;
    };
    RichDocument out;
    bool firstBlock = true;
    for (QTextBlock b = tmp.begin(); b.isValid(); b = b.next()) {
        bool firstInBlock = true;
        for (auto fi = b.begin(); !fi.atEnd(); ++fi) {
            const QTextFragment fr = fi.fragment();
            const QTextCharFormat f = fr.charFormat();
            QString text = stripTagSeparators(fr.text());
            // U+FFFC stands for a picture in Qt's text document; removing it drops the picture,
            // and a fragment that held only one becomes empty and is skipped below.
            text.remove(QChar(0xFFFC));
            int style;
            QString tag;
            if (f.isAnchor() && !f.anchorHref().isEmpty()) {
                const QString target = stripTagSeparators(f.anchorHref());
                const QString title = stripTagSeparators(f.toolTip());
                const QString extras =
                    title.isEmpty() ? QString() : QStringLiteral("title=\"") + title + QLatin1Char('"');
                style = linkStyle;
                tag = target;
                if (readHyperlink)
                    readHyperlink(target, extras, style, tag);
            } else {
                style = plainStyle(f.fontWeight() >= QFont::Bold, f.fontItalic());
            }
            // An empty fragment skips the firstInBlock reset at the end of the loop, so the next
            // run still opens the block's paragraph.
            if (text.isEmpty())
                continue;
            // Qt's HTML reader turns <br> into a line separator.
            const QStringList lines = text.split(QChar(QChar::LineSeparator));
            for (int l = 0; l < lines.size(); ++l) {
                // Runs split only by something dropped (a picture) join again.
                if (l == 0 && !firstInBlock && out.itemStyle(out.count() - 1) == style &&
                    out.itemTag(out.count() - 1) == tag) {
                    out.item(out.count() - 1).text += lines[l];
                    continue;
                }
                // Lines after the first become new-line items. The first line passes 0 when it
                // opens a block after the first block and -1 otherwise, which is how block breaks
                // reach the document.
                const int n = l > 0 ? out.addTextNewLine(lines[l], style)
                                    : out.addText(lines[l], style, firstInBlock && !firstBlock ? 0 : -1);
                out.setItemTag(n, tag);
            }
            firstInBlock = false;
        }
        firstBlock = false;
    }
    return out;
}

} // namespace qv
