#pragma once
// The reference window's text form: one markup line per paragraph of its
// input ("<b>", "<i>", links "<a="tag">text</a>", markers "<A="tag"/>",
// comment lines), the request document made from it, and how a request is
// cut into the lines that are looked up.
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qv {

class RichDocument;

namespace refmarkup {

// Style numbers come in groups of nine: +1 bold, +2 italics, +8 the link style.
inline int WithBold(int style, bool on)
{
    return (style / 9) * 9 + (on ? (style % 9) | 1 : (style % 9) & ~1);
}
inline int WithItalic(int style, bool on)
{
    return (style / 9) * 9 + (on ? (style % 9) | 2 : (style % 9) & ~2);
}
inline int LinkStyleOf(int style)
{
    return (style / 9) * 9 + 8;
}

// One markup line read into doc: the first item starts paragraph 0 (when
// startParagraph), the others continue it.
void ReadMarkupLine(RichDocument &doc, const QString &line, bool startParagraph);

// Adds one markup line to a result view: text in style base (its group's
// link style for links), the first item in paragraph para, then continuing.
void AddMarkupLine(RichDocument &doc, int base, const QString &line, int para);

// The markup of a document, styles mapped through styleMap and capped at 92;
// hidden text only when showHidden.
QString GetRVText(const RichDocument &doc, const QMap<int, int> &styleMap, bool showHidden);

// The strings in order, sep before each once anything has been appended.
QString JoinList(const QString &sep, const QStringList &list);

// The "ref" request document's text for an input's markup.
QString RequestDocument(const QString &markup, bool tabPer);
// The document's values and its "tab" attribute; false when text is no document.
bool ParseRequest(const QString &text, QStringList &values, bool &tabPer);

// The lines of a retrieval: values joined, ";" splitting except where it
// ends an entity ("&amp;", "&quot;", "&gt;", "&lt;").
QStringList RetrievalLines(const QStringList &values);

// A line without its web links (each with its text up to "</a>").
QString StripWebLinks(QString line);
// The link of a line that starts "<a=": up to the first ">", one pair of
// enclosing quotes removed. Empty otherwise.
QString LineLink(const QString &line);
// A book link's request: after its first "(", up to the first ")", one pair
// of enclosing quotes removed.
QString LinkRequest(const QString &link);
// Never looked up: plain text starting "----" or holding ">----", or a line
// holding "<skip>" or a U+0006 marker.
bool IsCommentLine(const QString &line, const QString &plain);
// Lines the not-found lists leave out: comments and lines with links or markers.
bool IsUnlistedLine(const QString &line);

// The date itself on a Sunday, else the next Sunday.
QDate ComingSunday(const QDate &date);

} // namespace refmarkup
} // namespace qv
