/*
 * These functions ask a scheduler service for a Sunday's month and turn its HTML answer into
 * document lines. ParseSchedule reads the first table's first three rows (dates, themes, readings)
 * and takes the Sunday's column. Cells are cleaned first, and a cell holding several services is
 * split at kSep into paired theme and reading lines. AppendLines then adds those lines to a
 * RichDocument, turning the few tags CleanCell keeps into bold, italic, link and skip items,
 * within the paragraph, character and item limits.
 */
#include "search/reference/Lectionary.h"

#include "platform/core/RichDocument.h"
#include "search/reference/ReferenceMarkup.h"

#include <QUrl>

namespace qv::lectionary {

int TimeoutMs = 10000;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool keptTag(const QString &tag)
{
    // Tags are matched in lower case, so any capitalisation of these tags is kept.
    static const char *const exact[] = {"<strong>", "</strong>", "<b>", "</b>", "</a>", "<i>", "</i>", "<skip>"};
    const QString low = tag.toLower();
    for (const char *e : exact)
        if (low == QLatin1String(e))
            return true;
    return low.startsWith(QLatin1String("<a ")) || low.startsWith(QLatin1String("<a=\"\x06"));
}

// A link target from the service: only web addresses, without enclosing quotes.
QString webTarget(QString href)
{
    // The address runs to the first blank, so a quoted one may have lost its closing quote.
    if (href.startsWith(u'"') || href.startsWith(u'\''))
        href.remove(0, 1);
    if (href.endsWith(u'"') || href.endsWith(u'\''))
        href.chop(1);
    // The address must parse strictly as http or https with a host; anything else gives an empty
    // target.
    const QUrl url(href, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return href;
}

// The cells of a row: "<TD>" .. "</TD>" in order, until one is not closed.
QStringList rowCells(const QString &row)
{
    QStringList cells;
    qsizetype p = 0;
    for (;;) {
        // Only exact "<TD>" and "</TD>" match, which works because ParseSchedule upper-cases the
        // cell tags first; the first unclosed cell ends the row.
        const qsizetype s = row.indexOf(QLatin1String("<TD>"), p);
        if (s < 0)
            break;
        const qsizetype e = row.indexOf(QLatin1String("</TD>"), s + 4);
        if (e < 0)
            break;
        cells << CleanCell(row.mid(s + 4, e - s - 4));
        p = e + 5;
    }
    return cells;
}

// The next piece of a text walked at kSep from pos, which moves past its
// sep; empty when no sep follows.
QString takePiece(const QString &text, qsizetype &pos)
{
    // For A kSep B kSep the walk yields "A", then "B", then an empty piece with pos at the end.
    const qsizetype at = pos < text.size() ? text.indexOf(kSep, pos) : -1;
    if (at < 0) {
        pos = text.size();
        return {};
    }
    const QString piece = text.mid(pos, at - pos);
    pos = at + kSep.size();
    return piece;
}

bool hasSepFrom(const QString &text, qsizetype pos)
{
    return pos < text.size() && text.indexOf(kSep, pos) >= 0;
}

} // namespace

QString MonthName(int month)
{
    static const char *const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // A month outside 1..12 gives an empty name.
    return month >= 1 && month <= 12 ? QLatin1String(names[month - 1]) : QString();
}

QString DateKey(const QDate &sunday)
{
    // The key is the month name, the day, a comma and the year, the form it must match exactly in
    // the table's heading row.
    return MonthName(sunday.month()) + u' ' + QString::number(sunday.day()) + QLatin1String(", ") +
           QString::number(sunday.year());
}

QStringList RequestFields(const QDate &sunday)
{
    // A request asks for a whole month; the Sunday is chosen later by its column.
    return {QStringLiteral("screen=schedule"),
            QStringLiteral("action=") + MonthName(sunday.month()) + u' ' + QString::number(sunday.year())};
}

QString RequestUrl(const QString &service)
{
    // Trailing slashes are removed before the check, and a base that is not a web address gives an
    // empty request address.
    QString base = service.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return webTarget(base).isEmpty() ? QString() : base + QLatin1String("/cgi-bin/Scheduler");
}

QString CleanCell(const QString &cell)
{
    QString c = cell;
    // Line-break tags become CRLF before the other tags are stripped.
    for (const char *br : {"<br>", "<br/>", "</br>"})
        c.replace(QLatin1String(br), kCrLf, Qt::CaseInsensitive);
    QString out;
    qsizetype i = 0;
    while (i < c.size()) {
        // Text between tags is kept; of the tags, <hr> becomes kSep, kept tags stay, and all
        // others are dropped.
        const qsizetype lt = c.indexOf(u'<', i);
        if (lt < 0) {
            out += c.mid(i);
            break;
        }
        out += c.mid(i, lt - i);
        const qsizetype gt = c.indexOf(u'>', lt);
        if (gt < 0) {
            out += c.mid(lt); // no tag ends: the rest stays as it is
            break;
        }
        const QString tag = c.mid(lt, gt - lt + 1);
        if (tag.startsWith(QLatin1String("<hr"), Qt::CaseInsensitive))
            out += kSep;
        else if (keptTag(tag))
            out += tag;
        i = gt + 1;
    }
    // Figure, en, em and horizontal-bar dashes all become hyphens.
    for (char16_t dash : {u'\u2012', u'\u2013', u'\u2014', u'\u2015'})
        out.replace(QChar(dash), u'-');
    return out.trimmed();
}

bool ParseSchedule(QString answer, const QDate &sunday, QStringList &lines)
{
    // The replacement character also becomes a hyphen.
    answer.replace(QChar(0xFFFD), u'-');
    const QString upper = answer.toUpper();
    // Table tags are searched in an upper-cased copy, so their case does not matter.
    const qsizetype t0 = upper.indexOf(QLatin1String("<TABLE"));
    if (t0 < 0)
        return false;
    const qsizetype t1 = upper.indexOf(QLatin1String("</TABLE>"), t0);
    if (t1 < 0 || t1 < t0 + 7)
        return false;
    QString table = answer.mid(t0 + 7, t1 - t0 - 7);
    // Row and cell tags are upper-cased, so that the searches below and rowCells can use exact
    // tokens.
    for (const char *tag : {"<tr", "<td", "</tr", "</td"})
        table.replace(QLatin1String(tag), QString::fromLatin1(tag).toUpper(), Qt::CaseInsensitive);

    QList<QStringList> rows;
    qsizetype pos = 0;
    // Only the first three rows are read, and fewer than three means failure.
    while (rows.size() < 3) {
        const qsizetype s = table.indexOf(QLatin1String("<TR>"), pos);
        if (s < 0)
            break;
        const qsizetype e = table.indexOf(QLatin1String("</TR>"), s);
        if (e < 0)
            break;
        rows << rowCells(table.mid(s + 4, e - s - 4));
        pos = e + 5;
    }
    if (rows.size() < 3)
        return false;
    const QString key = DateKey(sunday);
    // The Sunday's column must be present in the heading row and must exist in both other rows.
    const qsizetype col = rows[0].indexOf(key);
    if (col < 0 || col >= rows[1].size() || col >= rows[2].size())
        return false;

    lines = {QStringLiteral("------Date: ") + key};
    const QString themes = rows[1][col];
    const QString readings = rows[2][col];
    // A column without separators gives just the date line, one theme line and the readings.
    if (!themes.contains(kSep) && !readings.contains(kSep)) {
        lines << QStringLiteral("----Theme: ") + themes << readings;
        return true;
    }
    // A trailing kSep lets the last piece be taken too; doubled line breaks are collapsed first.
    QString t = themes + kSep, r = readings + kSep;
    t.replace(kCrLf + kCrLf, kCrLf);
    r.replace(kCrLf + kCrLf, kCrLf);
    t.replace(QLatin1String(".rtf"), QLatin1String("download .rtf"));
    bool first = true;
    qsizetype tpos = 0, rpos = 0;
    // The walk goes on while either text still has a piece, up to kMaxParagraphs lines.
    while ((hasSepFrom(t, tpos) || hasSepFrom(r, rpos)) && lines.size() < kMaxParagraphs) {
        QString tp = takePiece(t, tpos);
        if (!tp.isEmpty()) {
            // In every piece after the first, the text before the first break becomes a date line
            // and the rest a theme. The +4 skips the "----" just inserted after that break.
            tp.replace(kCrLf, kCrLf + QLatin1String("----"));
            if (!first && tp.contains(kCrLf)) {
                const qsizetype at = tp.indexOf(kCrLf);
                lines << QStringLiteral("------Date: ") + tp.left(at) + kCrLf + QLatin1String("----Theme: ") +
                             tp.mid(at + kCrLf.size() + 4);
            } else {
                lines << QStringLiteral("----Theme: ") + tp;
            }
        }
        // first is cleared even when the first theme piece was empty.
        first = false;
        const QString rp = takePiece(r, rpos);
        if (!rp.isEmpty())
            lines << rp;
    }
    return true;
}

QString FailureLine(const QDate &sunday)
{
    // The failure line names only the month and year, since the request was for the month.
    return QStringLiteral("------Date: ") + MonthName(sunday.month()) + u' ' + QString::number(sunday.year()) +
           QLatin1String(" -- Not available now");
}

void AppendLines(RichDocument &doc, const QStringList &lines, bool inputEmpty)
{
    // Tags inside a link change saved rather than the link style, so the style restored after </a>
    // includes them.
    int saved = 0; // the style in effect around a link, kept from line to line
    int paragraphs = 0;
    qsizetype characters = 0;
    // Style changes and marks make items without text: they are bounded too.
    const int maxItems = doc.count() + 10 * kMaxParagraphs;
    auto full = [&] { return paragraphs >= kMaxParagraphs || characters >= kMaxCharacters || doc.count() >= maxItems; };
    for (qsizetype n = 0; n < lines.size() && !full(); ++n) {
        // para -1 continues the current paragraph and 0 starts one; with inputEmpty the first line
        // joins the document's current paragraph.
        int para = n == 0 && inputEmpty ? -1 : 0;
        int style = 0;
        bool inLink = false;
        QString target;
        QString text;
        auto flush = [&] {
            if (text.isEmpty() || full())
                return;
            if (para >= 0 || doc.count() == 0)
                ++paragraphs;
            // Text is cut to the characters still allowed, so the total never passes
            // kMaxCharacters.
            text.truncate(kMaxCharacters - characters);
            characters += text.size();
            const int i = doc.addText(text, style, para);
            if (inLink && !target.isEmpty() && style % 9 == 8)
                doc.setItemTag(i, target);
            para = -1;
            text.clear();
        };
        QString line = lines[n];
        line.replace(kCrLf, QStringLiteral("\n"));
        qsizetype i = 0;
        // Reusing the '>' found for an earlier '<' keeps the scan linear; once none is left, every
        // later '<' is plain text.
        qsizetype nextGt = -2; // the first '>' at or after i once sought; -1 when none is left
        while (i < line.size() && !full()) {
            const QChar ch = line.at(i);
            // A line break ends the text so far and starts a new paragraph.
            if (ch == u'\n') {
                flush();
                para = 0;
                ++i;
                continue;
            }
            if (ch == u'<' && nextGt != -1 && nextGt < i)
                nextGt = line.indexOf(u'>', i);
            // A '<' with no '>' after it is added as text.
            const qsizetype gt = ch == u'<' ? nextGt : -1;
            if (gt < 0) {
                text += ch;
                ++i;
                continue;
            }
            flush();
            const QString tag = line.mid(i, gt - i + 1);
            const QString up = tag.toUpper();
            // Inside a link, formatting tags change saved rather than the link style.
            int &changed = inLink ? saved : style;
            if (up == QLatin1String("<STRONG>") || up == QLatin1String("<B>")) {
                changed = refmarkup::WithBold(changed, true);
            } else if (up == QLatin1String("</STRONG>") || up == QLatin1String("</B>")) {
                changed = refmarkup::WithBold(changed, false);
            } else if (up == QLatin1String("<I>")) {
                changed = refmarkup::WithItalic(changed, true);
            } else if (up == QLatin1String("</I>")) {
                changed = refmarkup::WithItalic(changed, false);
            } else if (up.startsWith(QLatin1String("<A "))) {
                if (!inLink)
                    saved = style;
                inLink = true;
                const qsizetype h = up.indexOf(QLatin1String(" HREF="));
                // The target runs from after " HREF=" to before the closing '>', cut at its first
                // blank.
                QString href = h < 0 ? QString() : tag.mid(h + 6, tag.size() - 1 - (h + 6));
                const qsizetype blank = href.indexOf(u' ');
                if (blank >= 0)
                    href.truncate(blank);
                target = webTarget(href);
                // A link to anything but a web page stays plain text.
                style = target.isEmpty() ? saved : refmarkup::LinkStyleOf(saved);
            } else if (up == QLatin1String("</A>")) {
                // A stray </a> outside a link leaves the style alone.
                if (inLink)
                    style = saved;
                inLink = false;
                target.clear();
            } else if (up == QLatin1String("<SKIP>") && !full()) {
                if (para >= 0 || doc.count() == 0)
                    ++paragraphs;
                doc.setItemTag(doc.addText(QString(), style, para), QStringLiteral("\x06"));
                para = -1;
            }
            i = gt + 1;
        }
        flush();
    }
}

void AppendFailure(RichDocument &doc, const QDate &sunday)
{
    // The failure line goes in as a paragraph of its own, outside the limits AppendLines keeps.
    doc.addText(FailureLine(sunday), 1, 0);
}

} // namespace qv::lectionary
