#pragma once
// Rendering lists of item tags (blocks, verses, concordance words) into
// rich-text tabs, a given document or a table column; book link requests and
// the names and creation record of a rendered tab.
#include "book/render/BookFormat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace qv {

class Book;
class BookHost;
class BookPanel;
class IniString;
class RichTable;

// A parsed book link request.
struct BookRequest {
    QList<qint32> render; // blocks with their verses, each block once
    QList<qint32> show;   // tags to highlight and scroll to
    qint32 from = -1;     // links to this tag are highlighted
    bool follow = true;
    bool compact = false;
};

// Parses a request in compact or text form. False (and nothing to do) for a
// request that does not parse: empty, or a non-numeric "R" or "#" part.
bool ParseRequest(const Book &bk, const QString &request, BookRequest *out);

// Cuts a tab name longer than limit to keep characters, then before the last
// " ", "," or "." within them, and appends "...".
QString CutTabName(const QString &name, int limit, int keep);

// Do two "Show" creation records name the same rendering? The book file and
// the tags must both match (the same chapter of two Bibles is two tabs).
bool ShowRecordsMatch(const IniString &a, const IniString &b);

// A block tag with all its own verses (each tag once in tags); other kinds
// add nothing. Returns the number added.
int WalkTreeTag(const Book &bk, qint32 tag, QList<qint32> &tags);
// Adds the nearest enclosing block that is no heading.
void InclParentsTag(const Book &bk, qint32 tag, QList<qint32> &tags);

class BookRenderer
{
public:
    BookRenderer(Book &bk, BookHost *host);

    // Renders tags into target (target.doc null: a new tab, or with chkifhave
    // an open tab showing the same tags is activated). Returns the panel
    // rendered into or activated (null when there is none or none was made).
    BookPanel *RVize(const RVTarget &target, bool &cancel, const QList<qint32> &tags, int minpara,
                     const QList<qint32> *show, qint32 from, const QStringList *hilight, bool befAftLinks, bool follow,
                     bool chkifhave);
    // Renders into column col of a table: a row per labelled verse; row 0 is
    // the caller's.
    void RVizeColumn(RichTable &table, BookPanel *panel, int col, bool &cancel, const QList<qint32> &tags, int minpara,
                     const QList<qint32> *show, qint32 from, const QStringList *hilight, bool befAftLinks, bool follow);

    // Follows a request: renders into rv when given, else into a new tab.
    // A request that does not parse does nothing.
    BookPanel *FromJS(const QString &request, BookPanel *rv = nullptr);

    // The neighbouring leaf block with verses, to the left or right.
    bool FindSibling(qint32 start, bool left, qint32 *sibling) const;

    QString FullName(const QList<qint32> &tags) const; // abbreviation + "~" + reference
    QString TabName(const QList<qint32> &tags) const;
    QString ShortName(const QList<qint32> &tags) const;
    std::unique_ptr<IniString> ShowRecord(const QList<qint32> &tags) const;

    BookFormatter &formatter() { return fmt_; }

private:
    bool followShortcut(const RVTarget &target, const QList<qint32> &tags, int minpara, BookPanel **result);
    int concordance(const RVTarget &rv, bool &cancel, qint32 word, const QStringList *hilight, QStringList &notes);
    void flushNotes(const RVTarget &rv, QStringList &notes, const QString &mark);
    bool validBlock(qint32 b) const;

    Book &bk_;
    BookHost *host_;
    BookFormatter fmt_;
    bool inCell_ = false; // rendering a table cell: the caller formats the view once
};

} // namespace qv
