#pragma once
// The text tag every rich-view item carries: link target, then U+0003 and the
// hover text, then U+0004 and the verse mark, then U+0005 and the book tag
// ("_N_:ABBR"). Getters and setters keep the other fields; they work on plain
// strings so the engine, the viewer and the search reports share one rule.
#include <QList>
#include <QString>

namespace qv {

class Book;
class RichDocument;
enum class RichSaveFormat;

namespace itemtag {

inline constexpr QChar kHover = QChar(0x0003);
inline constexpr QChar kVerse = QChar(0x0004);
inline constexpr QChar kBook = QChar(0x0005);
inline constexpr QChar kSkip = QChar(0x0006); // the reference window's skip mark

QString Link(const QString &t);
QString Hover(const QString &t);
QString VerseMark(const QString &t);
QString BookField(const QString &t);

QString SetLink(const QString &t, const QString &value);
QString SetHover(const QString &t, const QString &value);
QString SetVerseMark(const QString &t, const QString &value);
QString SetBookField(const QString &t, const QString &value);

// Text from outside (imported hyperlinks) must not forge fields: drops
// U+0003 to U+0006.
QString StripSeparators(const QString &s);

// The read-hyperlink rule of a foreign-format import. Returns false (nothing
// changes) for an empty target; else sets the link style 8 and the item tag.
bool ReadHyperlink(const QString &target, const QString &extras, int *styleNo, QString *itemTag);

// The write-hyperlink rule of an export: rewrites target and extras of the
// item tagged tag. Extras for RTF are the field switch with the hover text
// escaped for RTF; for HTML a title attribute with the hover text escaped.
void WriteHyperlink(const QString &tag, RichSaveFormat format, QString &target, QString &extras);

// The hint of an item: its hover text, else a web or file link target; false
// leaves the hint as it was.
bool ItemHint(const QString &tag, QString *hint);

} // namespace itemtag

// The rich view's hyperlink hooks, in the shape the view and the writers take.
void RVReadHyperlink(const QString &target, const QString &extras, int &styleNo, QString &itemTag);
void RVWriteHyperlink(const RichDocument &doc, int itemNo, RichSaveFormat format, QString &target, QString &extras);

// Field accessors on a document's items (the index must be valid).
QString RVGetLinkTag(const RichDocument &crv, int itemNo);
void RVSetLinkTag(RichDocument &crv, int itemNo, const QString &value);
QString RVGetHoverTag(const RichDocument &crv, int itemNo);
void RVSetHoverTag(RichDocument &crv, int itemNo, const QString &value);
QString RVGetVerseTag(const RichDocument &crv, int itemNo);
void RVSetVerseTag(RichDocument &crv, int itemNo, const QString &value);
QString RVGetBookTag(const RichDocument &crv, int itemNo);
void RVSetBookTag(RichDocument &crv, int itemNo, const QString &value);

// The first non-empty book field among items 0..2 of the view's root document.
QString RVFindBookTag(const RichDocument &root);
// The open book a book field names: same id and abbreviation first, else the
// first with the abbreviation; null when none (or the tag has no ":").
Book *RVGetBook(const QString &tag, const QList<Book *> &books);
// Flat number of item itemNo of document crvd (root or a cell of a table one
// level down) across the view; -1 when crvd is not found.
int RVOffset(const RichDocument &root, const RichDocument *crvd, int itemNo);

} // namespace qv
