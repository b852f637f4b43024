/*
 * Converts between one-line markup and RichDocument items, in both directions. scanMarkup reads a
 * line into text items, carrying bold and italics in a style number through WithBold and
 * WithItalic. GetRVText writes the items back as markup, recursing into table cells, and opens or
 * closes "<b>" and "<i>" only when the variant changes. RequestDocument and ParseRequest wrap the
 * lines in a "ref" IniString with an optional tab="per". RetrievalLines cuts values at semicolons
 * that do not end an entity; the other helpers classify or take apart single lines.
 */
#include "search/reference/ReferenceMarkup.h"

#include "book/contents/ContentsModel.h"
#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"

namespace qv::refmarkup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// True when the tag's first character lies in U+0003..U+0006; GetRVText writes such tags back as
// "<A=\"tag\"/>" markers instead of as links.
bool isMarkerTag(const QString &tag)
{
    return !tag.isEmpty() && tag.at(0).unicode() >= 3 && tag.at(0).unicode() <= 6;
}

// Mapped styles that GetRVText leaves out unless showHidden: 36 through 53, then 90 and 91.
bool isHiddenStyle(int style)
{
    return (style >= 36 && style <= 53) || style == 90 || style == 91;
}

// Bold and italic tags change the style; false for any other tag.
bool styleTag(const QString &lowerTag, int &style)
{
    // The tag is compared lowercased, so "<B>" works too. The style keeps its group of nine and
    // only bit 1 or bit 2 changes: e.g. style 10 with "<b>" stays 9 + (1|1) = 10, and with "</b>"
    // becomes 9.
    if (lowerTag == QLatin1String("<b>"))
        style = WithBold(style, true);
    else if (lowerTag == QLatin1String("</b>"))
        style = WithBold(style, false);
    else if (lowerTag == QLatin1String("<i>"))
        style = WithItalic(style, true);
    else if (lowerTag == QLatin1String("</i>"))
        style = WithItalic(style, false);
    else
        return false;
    return true;
}

// One pair of enclosing single or double quotes removed.
QString unquote(const QString &s)
{
    // A lone quote or a mismatched pair, e.g. 'abc", comes back unchanged.
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
        return s.mid(1, s.size() - 2);
    return s;
}

} // namespace

namespace {

// One markup line into doc, the first item in paragraph para (-1: continuing).
// Reading the input keeps "<A=..."/>" markers and drops a link that never
// closes; a result view takes such a link's whole rest as its text.
void scanMarkup(RichDocument &doc, int base, const QString &line, int para, bool input)
{
    // a is the current style, changed by each bold or italic tag met; p is the paragraph for the
    // next item, and it turns -1 after the first add so that the rest continue that paragraph.
    int a = base;
    int p = para;
    bool added = false;
    // added records whether anything was written, so an empty line, or one made only of tags,
    // still yields one empty text item in its paragraph.
    auto add = [&](const QString &text, int style, const QString &tag) {
        const int i = doc.addText(text, style, p);
        if (!tag.isEmpty())
            doc.setItemTag(i, tag);
        p = -1;
        added = true;
    };
    QString s = line;
    for (;;) {
        // Each pass emits the text before the next "<" and then consumes one tag, so s shrinks
        // until no "<" is left.
        const qsizetype lt = s.indexOf(u'<');
        if (lt < 0) {
            if (!s.isEmpty() || !added)
                add(s, a, {});
            return;
        }
        if (lt > 0) {
            add(s.left(lt), a, {});
            s = s.mid(lt);
        }
        const qsizetype gt = s.indexOf(u'>');
        if (gt < 0) {
            add(s, a, {}); // an unclosed "<" is text, not a tag
            return;
        }
        const QString tag = s.left(gt + 1);
        const QString low = tag.toLower();
        // Links and markers are recognised only in the double-quoted form (case ignored); any
        // other tag, single-quoted links included, is dropped and only the text around it is kept.
        const bool quoted = low.startsWith(QLatin1String("<a=\""));
        if (styleTag(low, a)) {
            // bold or italics changed
        } else if (input && quoted && tag.endsWith(QLatin1String("\"/>")) && tag.size() >= 7) {
            // Markers are kept only when reading the input; a result view drops them. E.g.
            // <A="xyz"/> has 10 characters, so mid(4, 3) gives xyz as the empty item's tag.
            add(QString(), a, tag.mid(4, tag.size() - 7)); // the marker's tag as written
        } else if (quoted && tag.endsWith(QLatin1String("\">")) && tag.size() >= 6) {
            // E.g. <a="t"> has 7 characters, so mid(4, 1) is t.
            const QString target = tag.mid(4, tag.size() - 6);
            // The search starts at gt, so only a "</a>" after this tag closes it; the text between
            // the two tags takes the link style of the current group.
            const qsizetype close = s.indexOf(QLatin1String("</a>"), gt, Qt::CaseInsensitive);
            if (close >= 0) {
                add(s.mid(gt + 1, close - gt - 1), LinkStyleOf(a), target);
                // The + 4 skips "</a>" itself; the scan goes on with the style unchanged.
                s = s.mid(close + 4);
                continue;
            }
            if (!input) {
                add(s.mid(gt + 1), LinkStyleOf(a), target);
                return;
            }
        }
        // Any other tag is dropped here, and the scan resumes after its ">". This includes a
        // marker in a result view and, in the input, an unclosed link tag, whose text then follows
        // as plain text.
        s = s.mid(gt + 1);
    }
}

} // namespace

void ReadMarkupLine(RichDocument &doc, const QString &line, bool startParagraph)
{
    scanMarkup(doc, 0, line, startParagraph ? 0 : -1, true);
}

void AddMarkupLine(RichDocument &doc, int base, const QString &line, int para)
{
    scanMarkup(doc, base, line, para, false);
}

QString GetRVText(const RichDocument &doc, const QMap<int, int> &styleMap, bool showHidden)
{
    QString out;
    bool firstText = true;
    int openVariant = 0; // bold and italics as the markup written so far leaves them
    for (const RichItem &it : doc.items()) {
        // A table's cells are written row by row, each non-empty cell's markup coming from a
        // recursive call on a line of its own.
        if (it.kind == RichItemKind::Table && it.table) {
            const RichTable &t = *it.table;
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.columns(); ++c) {
                    const QString cell = GetRVText(t.cell(r, c), styleMap, showHidden);
                    if (cell.isEmpty())
                        continue;
                    if (!out.isEmpty())
                        out += kCrLf;
                    out += cell;
                }
            continue;
        }
        if (it.kind != RichItemKind::Text || it.style < 0)
            continue;
        // A style goes through styleMap when mapped, else stays as it is, and is capped at 92.
        // E.g. a style mapped to 100 becomes 92, and a style of 92 gets no bold or italic tags
        // below.
        const int style = qMin(styleMap.value(it.style, it.style), 92);
        if (style < 0 || (isHiddenStyle(style) && !showHidden))
            continue;
        // A line break comes before each item that starts a paragraph, and before the first text
        // item when table text was already written.
        if (!out.isEmpty() && (it.startsLine() || firstText))
            out += kCrLf;
        firstText = false;
        QString tag = it.tag;
        // A marker is written as "<A=\"tag\"/>" ahead of the item, and the item's text then
        // follows as styled text, not as a link.
        if (isMarkerTag(tag)) {
            out += QLatin1String("<A=\"") + tag + QLatin1String("\"/>");
            tag.clear();
        }
        if (!tag.isEmpty()) {
            out += QLatin1String("<a=\"") + tag + QLatin1String("\">") + it.text + QLatin1String("</a>");
            continue;
        }
        // style % 9 is the variant: bit 1 for bold, bit 2 for italics. Tags are written only where
        // the variant differs from openVariant: e.g. variant 3 after 1 adds only "<i>", and
        // variant 0 after 3 adds "</b></i>". Link items skip this step and leave openVariant as it
        // was.
        if (style <= 91) {
            const int v = style % 9;
            if (v & 1)
                out += QLatin1String(openVariant & 1 ? "" : "<b>");
            else if (openVariant & 1)
                out += QLatin1String("</b>");
            if (v & 2)
                out += QLatin1String(openVariant & 2 ? "" : "<i>");
            else if (openVariant & 2)
                out += QLatin1String("</i>");
            openVariant = v & 3;
        }
        out += it.text;
    }
    return out.trimmed();
}

// sep goes in only once out is non-empty, so leading empty strings leave no separator: {"", "x"}
// gives "x".
QString JoinList(const QString &sep, const QStringList &list)
{
    QString out;
    for (const QString &s : list) {
        if (!out.isEmpty())
            out += sep;
        out += s;
    }
    return out;
}

QString RequestDocument(const QString &markup, bool tabPer)
{
    IniString doc(QStringLiteral("ref"));
    if (tabPer)
        doc.attr.insert(QStringLiteral("tab"), QStringLiteral("per"));
    QString m = markup;
    // CRLF becomes LF before splitting, so each input line becomes one value. One replace pass
    // halves runs of spaces in non-overlapping pairs, e.g. four spaces become two.
    m.replace(kCrLf, QStringLiteral("\n"));
    for (const QString &line : m.trimmed().split(u'\n'))
        doc.value << line.trimmed().replace(QLatin1String("  "), QLatin1String(" "));
    return doc.ToString();
}

bool ParseRequest(const QString &text, QStringList &values, bool &tabPer)
{
    // When parsing fails, values and tabPer are left untouched.
    const std::unique_ptr<IniString> doc = IniString::FromString(text);
    if (!doc)
        return false;
    values = doc->value;
    tabPer = doc->attr.value(QStringLiteral("tab")) == QLatin1String("per");
    return true;
}

QStringList RetrievalLines(const QStringList &values)
{
    // All values are joined by CRLF first, so a line break ends a line just as a splitting ";"
    // does. E.g. "a&amp;b;c": at the first ";" the five characters before it, "a&amp", contain
    // "&amp", so the ";" is kept. At the second, "amp;b" has no "&", so the text splits into
    // "a&amp;b" and "c". Empty pieces stay in the list.
    QString t = JoinList(kCrLf, values);
    t.replace(QLatin1String("  "), QLatin1String(" "));
    QString out;
    out.reserve(t.size() + 16);
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) != u';') {
            out += t.at(i);
            continue;
        }
        const qsizetype from = qMax<qsizetype>(0, i - 5);
        const QString before = t.mid(from, i - from);
        const qsizetype amp = before.indexOf(u'&');
        if (amp >= 0) {
            const QString entity = before.mid(amp).toLower();
            if (entity == QLatin1String("&quot") || entity == QLatin1String("&amp") || entity == QLatin1String("&gt") ||
                entity == QLatin1String("&lt")) {
                out += u';';
                continue;
            }
        }
        out += kCrLf;
    }
    return out.split(kCrLf);
}

QString StripWebLinks(QString line)
{
    // Single-quoted, double-quoted and unquoted http and exthttp openings are matched with case
    // ignored. Each pass removes one occurrence of the first pattern in this list that still
    // appears, through its "</a>", or to the end of the line when nothing closes it.
    static const char *const starts[] = {"<a='http",    "<a=\"http",    "<a=http",
                                         "<a='exthttp", "<a=\"exthttp", "<a=exthttp"};
    for (;;) {
        qsizetype at = -1;
        for (const char *s : starts) {
            at = line.indexOf(QLatin1String(s), 0, Qt::CaseInsensitive);
            if (at >= 0)
                break;
        }
        if (at < 0)
            return line;
        const qsizetype close = line.indexOf(QLatin1String("</a>"), at, Qt::CaseInsensitive);
        line.remove(at, close < 0 ? line.size() - at : close + 4 - at);
    }
}

QString LineLink(const QString &line)
{
    if (!line.startsWith(QLatin1String("<a="), Qt::CaseInsensitive))
        return {};
    // The ">" is searched from index 3, just past "<a="; with no ">" the whole rest is the link.
    // E.g. <a="Gen(1:1)">x</a> gives Gen(1:1).
    const qsizetype gt = line.indexOf(u'>', 3);
    return unquote(gt < 0 ? line.mid(3) : line.mid(3, gt - 3));
}

QString LinkRequest(const QString &link)
{
    // E.g. Gen("1:1") gives 1:1; with no "(" the result is empty, and with no ")" the rest of the
    // link is taken.
    const qsizetype open = link.indexOf(u'(');
    if (open < 0)
        return {};
    QString r = link.mid(open + 1);
    const qsizetype close = r.indexOf(u')');
    if (close >= 0)
        r.truncate(close);
    return unquote(r);
}

bool IsCommentLine(const QString &line, const QString &plain)
{
    // The last test catches a marker whose tag starts with U+0006, as GetRVText writes it.
    return plain.startsWith(QLatin1String("----")) || plain.contains(QLatin1String(">----")) ||
           line.contains(QLatin1String(">----")) || line.contains(QLatin1String("<skip>"), Qt::CaseInsensitive) ||
           line.contains(QLatin1String("<A=\"\x06"), Qt::CaseInsensitive);
}

bool IsUnlistedLine(const QString &line)
{
    // Unlike IsCommentLine, it works on the raw line, removes the HTML itself, and also counts any
    // "<a=" link or marker (case ignored) as unlisted.
    return line.startsWith(QLatin1String("----")) || DeHTML(line).trimmed().startsWith(QLatin1String("----")) ||
           line.contains(QLatin1String(">----")) || line.contains(QLatin1String("<a="), Qt::CaseInsensitive) ||
           line.contains(QLatin1String("<skip>"), Qt::CaseInsensitive);
}

QDate ComingSunday(const QDate &date)
{
    // dayOfWeek gives Monday 1 through Sunday 7, so % 7 + 1 puts Sunday at 1. E.g. Wednesday 3
    // becomes 4 and moves 8 - 4 = 4 days ahead, to Sunday; Saturday becomes 7 and moves 1 day
    // ahead.
    const int weekday = date.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
    return weekday > 1 ? date.addDays(8 - weekday) : date;
}

} // namespace qv::refmarkup
