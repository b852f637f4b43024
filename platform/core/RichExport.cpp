/*
 * Turns a RichDocument into plain text, HTML or RTF. Each format has a writer that walks the items
 * in order, skips hidden text unless the options include it, and calls itself for each table cell.
 * richStyleOf resolves an item's style number against the sheet and the document's extra styles.
 * Text in a jump style can be wrapped in a link whose target starts as the item's tag and may be
 * rewritten by the writeHyperlink hook. The RTF writer gathers fonts and colors while it writes
 * the body, and richToRtf puts those tables ahead of the body.
 */
#include "platform/core/RichExport.h"

#include "platform/core/RichDocument.h"
#include "platform/core/RichStyles.h"

#include <QMap>

namespace qv {

// Sheet styles come first, then the document's extra styles, then sheet style 0 as the fallback.
// Negative numbers such as picture and table styles skip the sheet.
const RichTextStyle &richStyleOf(const RichDocument &doc, const RichStyleSheet &sheet, int n)
{
    if (n >= 0 && n < sheet.text.size())
        return sheet.text.at(n);
    const auto it = doc.extraStyles().constFind(n);
    if (it != doc.extraStyles().cend())
        return it.value();
    return sheet.textStyle(0);
}

// Recognized only by leading bytes; an empty result means unknown, and callers choose their own
// default.
QString richPictureType(const QByteArray &b)
{
    if (b.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (b.startsWith("\xff\xd8"))
        return QStringLiteral("jpeg");
    if (b.startsWith("II*\0") || b.startsWith("MM\0*"))
        return QStringLiteral("tiff");
    if (b.startsWith("GIF8"))
        return QStringLiteral("gif");
    if (b.startsWith("BM"))
        return QStringLiteral("bmp");
    return {};
}

namespace {

bool shown(const RichItem &it, const RichTextStyle &st, const RichExportOptions &o)
{
    // Pictures and tables are always shown; text in a hidden style is shown only with
    // includeHidden.
    return it.kind != RichItemKind::Text || !st.hidden || o.includeHidden;
}

void linkFor(const RichDocument &doc, int i, RichSaveFormat f, const RichExportOptions &o, QString &target,
             QString &extras)
{
    // The target starts as the item's tag; the hook may rewrite it or fill extras, and an empty
    // target means no link.
    target = doc.item(i).tag;
    extras.clear();
    if (o.writeHyperlink)
        o.writeHyperlink(doc, i, f, target, extras);
}

// ---- plain text
void plain(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &o, QString &out,
           bool &lineOpen)
{
    // first and out.isEmpty together keep a break from preceding the very first text written.
    bool first = true;
    for (int i = 0; i < doc.count(); ++i) {
        const RichItem &it = doc.item(i);
        if (!shown(it, richStyleOf(doc, sheet, it.style), o))
            continue;
        // A break comes before an item that starts a line, before a table, and after a table
        // closed the line. Items "A" (Paragraph), "B" (Continue), "C" (NewLine) give "AB", a line
        // break, then "C". A picture writes no text but still takes its break.
        if ((it.startsLine() || it.kind == RichItemKind::Table || !lineOpen) && !(first && out.isEmpty()))
            out += o.lineBreak;
        first = false;
        lineOpen = true;
        if (it.kind == RichItemKind::Text) {
            out += it.text;
        } else if (it.kind == RichItemKind::Table) {
            const RichTable &t = *it.table;
            // Rows are separated by line breaks and cells by tabs.
            for (int r = 0; r < t.rows(); ++r) {
                if (r)
                    out += o.lineBreak;
                for (int c = 0; c < t.columns(); ++c) {
                    if (c)
                        out += QLatin1Char('\t');
                    QString cell;
                    bool open = true;
                    // Each cell renders into its own string, so its first item gets no leading
                    // break; later lines in a cell keep their breaks.
                    plain(t.cell(r, c), sheet, o, cell, open);
                    out += cell;
                }
            }
            // Closing the line makes the next item start on a new line after the table.
            lineOpen = false;
        }
    }
}

// ---- HTML
QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

QString cssColor(quint32 c)
{
    // Only the low 24 bits are used, as six hex digits: 0x00FF8000 gives "#ff8000".
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString cssOf(const RichTextStyle &s)
{
    // The family is HTML-escaped before it goes inside the quoted CSS string.
    QString css = QStringLiteral("font-family:'%1';font-size:%2pt").arg(esc(s.family)).arg(s.size);
    if (s.bold)
        css += QStringLiteral(";font-weight:bold");
    if (s.italic)
        css += QStringLiteral(";font-style:italic");
    if (s.underline)
        css += QStringLiteral(";text-decoration:underline");
    if (s.script == RichScript::Super)
        css += QStringLiteral(";vertical-align:super");
    else if (s.script == RichScript::Sub)
        css += QStringLiteral(";vertical-align:sub");
    // A color of 0 means none, so it adds no CSS.
    if (s.color)
        css += QStringLiteral(";color:") + cssColor(s.color);
    if (s.backColor)
        css += QStringLiteral(";background-color:") + cssColor(s.backColor);
    return css;
}

QString paraCss(const RichParaStyle &p)
{
    static const char *const aligns[] = {"left", "center", "right", "justify"};
    // Masking with 3 keeps any align value inside the four-entry table.
    return QStringLiteral("margin:%1pt 0 0 %2pt;text-indent:%3pt;text-align:%4")
        .arg(p.spaceBefore)
        .arg(p.leftIndent)
        .arg(p.firstIndent)
        .arg(QLatin1String(aligns[int(p.align) & 3]));
}

void html(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &o, QString &out)
{
    bool open = false;
    for (int i = 0; i < doc.count(); ++i) {
        const RichItem &it = doc.item(i);
        const RichTextStyle &st = richStyleOf(doc, sheet, it.style);
        if (!shown(it, st, o))
            continue;
        // A table closes any open paragraph and is written in full, with each cell rendered
        // recursively into a td.
        if (it.kind == RichItemKind::Table) {
            if (open)
                out += QStringLiteral("</p>\n");
            open = false;
            const RichTable &t = *it.table;
            out +=
                QStringLiteral("<table border=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\"%4>\n")
                    .arg(t.style().borderWidth)
                    .arg(t.style().cellPadding)
                    .arg(t.style().cellSpacing)
                    .arg(t.style().color ? QStringLiteral(" bgcolor=\"") + cssColor(t.style().color) + QLatin1Char('"')
                                         : QString());
            for (int r = 0; r < t.rows(); ++r) {
                out += QStringLiteral("<tr>");
                for (int c = 0; c < t.columns(); ++c) {
                    out += QStringLiteral("<td>");
                    html(t.cell(r, c), sheet, o, out);
                    out += QStringLiteral("</td>");
                }
                out += QStringLiteral("</tr>\n");
            }
            out += QStringLiteral("</table>\n");
            continue;
        }
        // A paragraph opens for the first item after a table or at a paragraph start, and closes
        // the one open before it. NewLine items inside a paragraph get a br; Continue items run
        // on.
        if (!open || it.startsParagraph()) {
            if (open)
                out += QStringLiteral("</p>\n");
            out += QStringLiteral("<p style=\"") + paraCss(sheet.paraStyle(it.para)) + QStringLiteral("\">");
            open = true;
        } else if (it.brk == RichBreak::NewLine) {
            out += QStringLiteral("<br>");
        }
        QString body;
        if (it.kind == RichItemKind::Picture) {
            const QString type = richPictureType(it.picture->bytes);
            // The picture is embedded as a base64 data URI and is typed png when its bytes are not
            // recognized.
            body = QStringLiteral("<img src=\"data:image/%1;base64,%2\"")
                       .arg(type.isEmpty() ? QStringLiteral("png") : type,
                            QString::fromLatin1(it.picture->bytes.toBase64()));
            // Sizes go out only when explicit; 0 leaves the image at its natural size.
            if (it.picture->width > 0)
                body += QStringLiteral(" width=\"%1\"").arg(it.picture->width);
            if (it.picture->height > 0)
                body += QStringLiteral(" height=\"%1\"").arg(it.picture->height);
            body += QStringLiteral(">");
        } else {
            body = QStringLiteral("<span style=\"") + cssOf(st) + QStringLiteral("\">") + esc(it.text) +
                   QStringLiteral("</span>");
        }
        // Only text items in a jump style become links; pictures in such a style are written
        // plain.
        if (st.jump && it.kind == RichItemKind::Text) {
            QString target, extras;
            linkFor(doc, i, RichSaveFormat::Html, o, target, extras);
            if (target.isEmpty()) { // the hook found nothing another program can follow
                out += body;
            } else {
                // The target is escaped; extras go into the tag as the hook returned them.
                out += QStringLiteral("<a href=\"") + esc(target) + QLatin1Char('"');
                if (!extras.isEmpty())
                    out += QLatin1Char(' ') + extras;
                out += QLatin1Char('>') + body + QStringLiteral("</a>");
            }
        } else {
            out += body;
        }
    }
    // Closes the last paragraph, so every p written is closed.
    if (open)
        out += QStringLiteral("</p>\n");
}

// ---- RTF
struct RtfTables {
    // Font names mapped to their index, in the order they were first used.
    QMap<QString, int> fonts;
    // Low 24 bits of each distinct color.
    QList<quint32> colors; // index + 1 in \colortbl
    // Returns the existing index or appends the name; the first font registered becomes \f0.
    int font(const QString &f)
    {
        auto it = fonts.constFind(f);
        if (it != fonts.cend())
            return it.value();
        const int n = int(fonts.size());
        fonts.insert(f, n);
        return n;
    }
    int color(quint32 c)
    {
        // 0 means no color, and 0 is also what the caller tests to omit \cf or \highlight.
        if (!c)
            return 0;
        int i = int(colors.indexOf(c & 0xFFFFFF));
        if (i < 0) {
            colors.append(c & 0xFFFFFF);
            i = int(colors.size()) - 1;
        }
        return i + 1;
    }
};

// RTF control words take integers, so values are rounded: 10.5 gives 11.
QByteArray num(double v)
{
    return QByteArray::number(qRound(v));
}

QByteArray rtfRun(const RichTextStyle &s, RtfTables &t)
{
    // \fs counts half points: size 10.5 gives \fs21 and size 11 gives \fs22.
    QByteArray r = "\\f" + QByteArray::number(t.font(s.family)) + "\\fs" + num(s.size * 2);
    if (s.bold)
        r += "\\b";
    if (s.italic)
        r += "\\i";
    if (s.underline)
        r += "\\ul";
    if (s.script == RichScript::Super)
        r += "\\super";
    else if (s.script == RichScript::Sub)
        r += "\\sub";
    if (s.hidden)
        r += "\\v";
    if (const int c = t.color(s.color))
        r += "\\cf" + QByteArray::number(c);
    if (const int c = t.color(s.backColor))
        r += "\\highlight" + QByteArray::number(c);
    return r + ' ';
}

QByteArray rtfPara(const RichParaStyle &p)
{
    static const char *const aligns[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    // Indents and spacing go from points to twips at 20 per point: a 12 pt left indent gives
    // \li240.
    return "\\pard\\plain\\fi" + num(p.firstIndent * 20) + "\\li" + num(p.leftIndent * 20) + "\\sb" +
           num(p.spaceBefore * 20) + aligns[int(p.align) & 3] + ' ';
}

// inCell marks a cell's content: its paragraphs become \line breaks and no paragraph style or
// closing \par is written, so the cell's text ends at the caller's \cell.
void rtf(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &o, RtfTables &tabs,
         QByteArray &out, bool inCell)
{
    bool open = false;
    for (int i = 0; i < doc.count(); ++i) {
        const RichItem &it = doc.item(i);
        const RichTextStyle &st = richStyleOf(doc, sheet, it.style);
        if (!shown(it, st, o))
            continue;
        if (it.kind == RichItemKind::Table) {
            if (open)
                out += "\\par\n";
            open = false;
            const RichTable &t = *it.table;
            for (int r = 0; r < t.rows(); ++r) {
                // \trgaph is in twips: a padding of 2 gives \trgaph40.
                out += "\\trowd\\trgaph" + QByteArray::number(t.style().cellPadding * 20);
                for (int c = 0; c < t.columns(); ++c)
                    out += "\\cellx" + QByteArray::number((c + 1) * 2400);
                out += '\n';
                for (int c = 0; c < t.columns(); ++c) {
                    out += "\\pard\\intbl ";
                    rtf(t.cell(r, c), sheet, o, tabs, out, true);
                    out += "\\cell\n";
                }
                out += "\\row\n";
            }
            // Resets paragraph properties after the last row so later text is not in the table.
            out += "\\pard\n";
            continue;
        }
        if (!open || it.startsParagraph()) {
            // Inside a cell a new paragraph becomes a \line, so the cell stays one paragraph.
            if (open)
                out += inCell ? "\\line " : "\\par\n";
            if (!inCell)
                out += rtfPara(sheet.paraStyle(it.para));
            open = true;
        } else if (it.brk == RichBreak::NewLine) {
            out += "\\line ";
        }
        QByteArray body;
        if (it.kind == RichItemKind::Picture) {
            const QString type = richPictureType(it.picture->bytes);
            // Only PNG and JPEG are embedded. Other pictures leave body empty and write nothing,
            // although they may already have opened a paragraph above.
            if (type == QLatin1String("png") || type == QLatin1String("jpeg")) {
                body = "{\\pict" + QByteArray(type == QLatin1String("png") ? "\\pngblip" : "\\jpegblip");
                // Width times 15 in 64 bits, so large widths cannot overflow: 200 gives
                // \picwgoal3000.
                if (it.picture->width > 0)
                    body += "\\picwgoal" + QByteArray::number(qint64(it.picture->width) * 15);
                if (it.picture->height > 0)
                    body += "\\pichgoal" + QByteArray::number(qint64(it.picture->height) * 15);
                // The picture bytes go in as hex text.
                body += '\n' + it.picture->bytes.toHex() + "}";
            }
        } else {
            body = '{' + rtfRun(st, tabs) + rtfEscape(it.text) + '}';
        }
        if (st.jump && it.kind == RichItemKind::Text) {
            QString target, extras;
            linkFor(doc, i, RichSaveFormat::Rtf, o, target, extras);
            if (target.isEmpty()) { // the hook found nothing another program can follow
                out += body;
            } else {
                // A quote inside the quoted target would end it early.
                target.replace(QLatin1Char('"'), QStringLiteral("\\\""));
                out += "{\\field{\\*\\fldinst{HYPERLINK \"" + rtfEscape(target) + '"';
                if (!extras.isEmpty())
                    out += ' ' + rtfEscape(extras);
                out += "}}{\\fldrslt" + body + "}}";
            }
        } else {
            out += body;
        }
    }
    // In a cell the caller's \cell ends the text instead.
    if (open && !inCell)
        out += "\\par\n";
}

} // namespace

QByteArray rtfEscape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        // Backslash and braces are RTF syntax, so each is escaped with a backslash.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QString richToPlainText(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &opts)
{
    QString out;
    // open starts true; the first item still gets no break because out is empty.
    bool open = true;
    plain(doc, sheet, opts, out, open);
    return out;
}

QString richToHtml(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &opts)
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n");
    html(doc, sheet, opts, out);
    out += QStringLiteral("</body></html>\n");
    return out;
}

QByteArray richToRtf(const RichDocument &doc, const RichStyleSheet &sheet, const RichExportOptions &opts)
{
    RtfTables tabs;
    // Registered before the body so the sheet's base family is font 0, which \deff0 makes the
    // default.
    tabs.font(sheet.textStyle(0).family);
    QByteArray body;
    // The body is written first so that every font and color it uses is known before the tables
    // are written.
    rtf(doc, sheet, opts, tabs, body, false);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    // fonts maps name to index; this list puts each name at its index so the \fonttbl entries
    // appear in order as \f0, \f1 and so on.
    QList<QString> fonts(tabs.fonts.size());
    for (auto i = tabs.fonts.cbegin(); i != tabs.fonts.cend(); ++i)
        fonts[i.value()] = i.key();
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + ' ' + rtfEscape(fonts[i]) + ";}";
    // The empty entry before the first semicolon is color 0, the automatic color, which is why
    // RtfTables::color returns index + 1.
    out += "}\n{\\colortbl;";
    for (quint32 c : tabs.colors)
        out += "\\red" + QByteArray::number((c >> 16) & 255) + "\\green" + QByteArray::number((c >> 8) & 255) +
               "\\blue" + QByteArray::number(c & 255) + ';';
    out += "}\n" + body + "}\n";
    return out;
}

} // namespace qv
