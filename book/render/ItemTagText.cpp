/*
 * Reads and rewrites the fields of an item tag: the link, then optional hover, verse-mark and book
 * fields, each introduced by its own separator character. The getters cut a field out by finding
 * its separator and the end of the field. The setters rebuild the string so that the other fields
 * survive. The hyperlink import and export rules and the hint are built on these getters. The RV
 * functions apply the same rules to an item of a RichDocument by index: they read the item's tag,
 * transform it and store it back.
 */
#include "book/render/ItemTagText.h"

#include "book/file/Book.h"
#include "foundation/TextRules.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichExport.h"

namespace qv {
namespace itemtag {

namespace {

bool isSep(QChar c)
{
    // kSkip is not a field separator here, so it stays inside whatever field contains it.
    return c == kHover || c == kVerse || c == kBook;
}

qsizetype firstSep(const QString &t, qsizetype from)
{
    for (qsizetype i = from; i < t.size(); ++i)
        if (isSep(t.at(i)))
            return i;
    return -1;
}

// Returns everything after the first c, to the end of the string, or empty when c is absent; it
// serves the book field, which is last, and SetLink, which keeps every field from c on.
QString after(const QString &t, QChar c)
{
    const qsizetype at = t.indexOf(c);
    return at < 0 ? QString() : t.mid(at + 1);
}

} // namespace

// The link is everything before the first separator of any kind, so a tag with no separators is
// all link; e.g. "abc" + kHover + "hint" gives "abc".
QString Link(const QString &t)
{
    const qsizetype at = firstSep(t, 0);
    return at < 0 ? t : t.left(at);
}

QString Hover(const QString &t)
{
    const qsizetype at = t.indexOf(kHover);
    if (at < 0)
        return {};
    // The hover ends at the next separator of any kind, or at the end of the string.
    const qsizetype end = firstSep(t, at + 1);
    return t.mid(at + 1, end < 0 ? -1 : end - at - 1);
}

QString VerseMark(const QString &t)
{
    const qsizetype at = t.indexOf(kVerse);
    if (at < 0)
        return {};
    // The verse mark stops at the next verse or book separator; a hover separator after it stays
    // inside the mark.
    qsizetype end = at + 1;
    while (end < t.size() && t.at(end) != kVerse && t.at(end) != kBook)
        ++end;
    return t.mid(at + 1, end - at - 1);
}

QString BookField(const QString &t)
{
    // A book separator with nothing after it gives empty, the same as no book field.
    return after(t, kBook);
}

QString SetLink(const QString &t, const QString &value)
{
    // Replaces only the text before the first field that is present, checking hover, verse and
    // book in that order; e.g. "a" + kVerse + "v" with value "b" gives "b" + kVerse + "v".
    for (QChar c : {kHover, kVerse, kBook})
        if (t.contains(c))
            return value + c + after(t, c);
    return value;
}

QString SetHover(const QString &t, const QString &value)
{
    // Rebuilds the tag from its parsed fields, so an empty verse or book field loses its
    // separator, while the hover separator is written even for an empty value.
    QString r = Link(t) + kHover + value;
    const QString verse = VerseMark(t);
    if (!verse.isEmpty())
        r += kVerse + verse;
    const QString book = BookField(t);
    if (!book.isEmpty())
        r += kBook + book;
    return r;
}

QString SetVerseMark(const QString &t, const QString &value)
{
    QString cut = t, book;
    // Splits off the book field first so the verse mark can replace everything from the verse
    // separator up to it; an empty book field is dropped with its separator.
    const qsizetype b = t.indexOf(kBook);
    if (b >= 0) {
        book = t.mid(b + 1);
        cut = t.left(b);
    }
    const qsizetype v = cut.indexOf(kVerse);
    cut = (v >= 0 ? cut.left(v) : cut) + kVerse + value;
    if (!book.isEmpty())
        cut += kBook + book;
    return cut;
}

QString SetBookField(const QString &t, const QString &value)
{
    const qsizetype b = t.indexOf(kBook);
    // Book is the last field, so everything from the first book separator on is replaced; the
    // separator is written even for an empty value.
    return (b >= 0 ? t.left(b) : t) + kBook + value;
}

QString StripSeparators(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() < 3 || c.unicode() > 6)
            r += c;
    return r;
}

bool ReadHyperlink(const QString &target, const QString &extras, int *styleNo, QString *itemTag)
{
    // Cleaning first means a target made only of separators counts as empty and is rejected before
    // any output changes.
    const QString clean = StripSeparators(target);
    if (clean.isEmpty())
        return false;
    *styleNo = 8;
    const qsizetype q1 = extras.indexOf(u'"');
    if (q1 < 0) {
        *itemTag = clean;
        return true;
    }
    const qsizetype q2 = extras.indexOf(u'"', q1 + 1);
    const QString title = extras.mid(q1 + 1, q2 < 0 ? -1 : q2 - q1 - 1);
    *itemTag = clean + kHover + StripSeparators(title);
    return true;
}

namespace {

// The hover text as a quoted argument of a hyperlink field's "\o" switch, in
// field syntax; the RTF writer escapes the whole instruction text after us.
QString fieldSwitchText(const QString &s)
{
    QString r;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // A quote or backslash gets a backslash so it cannot end the quoted argument early;
        // control characters become spaces.
        if (u == u'"' || u == u'\\')
            r += QLatin1Char('\\') + c;
        else if (u < 0x20)
            r += u' ';
        else
            r += c;
    }
    return r;
}

} // namespace

void WriteHyperlink(const QString &tag, RichSaveFormat format, QString &target, QString &extras)
{
    QString link = Link(tag);
    const QString hover = Hover(tag);
    // An empty link leaves target and extras as they were, and no hover leaves extras as it was.
    if (link.isEmpty())
        return;
    // A book link's request is cut out of ":FromJS(...)": from after the 8-character marker up to
    // the last ")", then one pair of matching outer quotes is removed.
    const qsizetype js = link.indexOf(QLatin1String(":FromJS("));
    if (js > 0) {
        const qsizetype open = js + 8;
        const qsizetype close = link.lastIndexOf(u')');
        link = close >= open ? link.mid(open, close - open) : link.mid(open);
        if (link.size() >= 2 &&
            ((link.startsWith(u'"') && link.endsWith(u'"')) || (link.startsWith(u'\'') && link.endsWith(u'\''))))
            link = link.mid(1, link.size() - 2);
    }
    // Only file and web targets are written, with each "&&src=" collapsed to "&src="; any other
    // link leaves target unchanged.
    if (link.startsWith(QLatin1String("file:")) || link.startsWith(QLatin1String("http")) ||
        link.startsWith(QLatin1String("exthttp")))
        target = QString(link).replace(QLatin1String("&&src="), QLatin1String("&src="));
    if (hover.isEmpty())
        return;
    // Formats other than HTML and RTF leave extras unchanged.
    if (format == RichSaveFormat::Html)
        extras = QLatin1String("title=\"") + hover.toHtmlEscaped() + u'"';
    else if (format == RichSaveFormat::Rtf)
        extras = QLatin1String("\\o \"") + fieldSwitchText(hover) + u'"';
}

bool ItemHint(const QString &tag, QString *hint)
{
    // Hover text wins; otherwise the link is used unless it is a book link (starting "vellik" or
    // containing "FromJS"). Either value passes through WithDirectionsClosed.
    const QString hover = Hover(tag);
    if (!hover.isEmpty()) {
        *hint = WithDirectionsClosed(hover);
        return true;
    }
    const QString link = Link(tag);
    if (!link.isEmpty() && !link.startsWith(QLatin1String("vellik")) && !link.contains(QLatin1String("FromJS"))) {
        *hint = WithDirectionsClosed(link);
        return true;
    }
    return false;
}

} // namespace itemtag

void RVReadHyperlink(const QString &target, const QString &extras, int &styleNo, QString &itemTag)
{
    // The result is ignored: on an empty target, styleNo and itemTag keep the values the caller
    // passed in.
    itemtag::ReadHyperlink(target, extras, &styleNo, &itemTag);
}

void RVWriteHyperlink(const RichDocument &doc, int itemNo, RichSaveFormat format, QString &target, QString &extras)
{
    // An out-of-range item index leaves target and extras untouched.
    if (itemNo >= 0 && itemNo < doc.count())
        itemtag::WriteHyperlink(doc.itemTag(itemNo), format, target, extras);
}

QString RVGetLinkTag(const RichDocument &crv, int itemNo)
{
    return itemtag::Link(crv.itemTag(itemNo));
}
QString RVGetHoverTag(const RichDocument &crv, int itemNo)
{
    return itemtag::Hover(crv.itemTag(itemNo));
}
QString RVGetVerseTag(const RichDocument &crv, int itemNo)
{
    return itemtag::VerseMark(crv.itemTag(itemNo));
}
QString RVGetBookTag(const RichDocument &crv, int itemNo)
{
    return itemtag::BookField(crv.itemTag(itemNo));
}

void RVSetLinkTag(RichDocument &crv, int itemNo, const QString &value)
{
    crv.setItemTag(itemNo, itemtag::SetLink(crv.itemTag(itemNo), value));
}
void RVSetHoverTag(RichDocument &crv, int itemNo, const QString &value)
{
    crv.setItemTag(itemNo, itemtag::SetHover(crv.itemTag(itemNo), value));
}
void RVSetVerseTag(RichDocument &crv, int itemNo, const QString &value)
{
    crv.setItemTag(itemNo, itemtag::SetVerseMark(crv.itemTag(itemNo), value));
}
void RVSetBookTag(RichDocument &crv, int itemNo, const QString &value)
{
    crv.setItemTag(itemNo, itemtag::SetBookField(crv.itemTag(itemNo), value));
}

QString RVFindBookTag(const RichDocument &root)
{
    // Looks at no more than the first three items of root, and never inside tables.
    for (int i = 0; i < 3 && i < root.count(); ++i) {
        const QString b = RVGetBookTag(root, i);
        if (!b.isEmpty())
            return b;
    }
    return {};
}

Book *RVGetBook(const QString &tag, const QList<Book *> &books)
{
    // The id is the text before the first ":" and the abbreviation runs to the next ":" or the
    // end; e.g. "_1_:ABC" gives id "_1_" and abbreviation "ABC". Null entries in books are
    // skipped.
    const qsizetype colon = tag.indexOf(u':');
    if (colon < 0)
        return nullptr;
    const QString id = tag.left(colon);
    const qsizetype next = tag.indexOf(u':', colon + 1);
    const QString abbr = tag.mid(colon + 1, next < 0 ? -1 : next - colon - 1);
    for (Book *b : books)
        if (b && b->id == id && b->abbreviation() == abbr)
            return b;
    for (Book *b : books)
        if (b && b->abbreviation() == abbr)
            return b;
    return nullptr;
}

int RVOffset(const RichDocument &root, const RichDocument *crvd, int itemNo)
{
    // Counts items in view order: each root item counts as one, and a table item is followed by
    // all its cells' items, row by row, left to right. E.g. if root item 0 is a table with two
    // cells of 3 and 2 items, item 1 of the second cell gives 1+3+1 = 5 and root item 1 gives 6.
    int s = 0;
    for (int i = 0; i < root.count(); ++i) {
        if (crvd == &root && i == itemNo)
            return s;
        ++s;
        if (const RichTable *t = root.table(i)) {
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const RichDocument &cell = t->cell(r, c);
                    if (crvd == &cell)
                        return s + itemNo;
                    s += cell.count();
                }
        }
    }
    return -1;
}

} // namespace qv
