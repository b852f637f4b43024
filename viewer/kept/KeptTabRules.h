#pragma once
// Pure rules of the kept tabs: the key of a new entry, the kind of panel an
// entry re-opens as, the saved document's name and which files a release may
// delete.
#include "viewer/panels/PanelRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class IniString;
class RichDocument;

// One [OpenPanels] line: its key and the stored record's text.
struct KeptEntry {
    QString key;
    QString value;
};
// The entries of "key=value" lines in their order: with books, those whose
// record is a book ("Book="), else all the others; lines without "=" are skipped.
QList<KeptEntry> KeptEntries(const QStringList &lines, bool books);

// The key of a new [OpenPanels] entry: 1 + the largest key that is an
// integer when that one is at least 1, else 1.
QString NextKeptKey(const QStringList &keys);

// The panel kind a stored "ini" record re-opens as (child: its only child or null).
PanelType KeptPanelKind(const IniString &record, const IniString *child);

// The saved document's base name: the time as "yyyymmddhhnnsszzz".
QString SavedTabStamp(const QDateTime &when);

// What a kept document costs to show (richLayoutCost): its items and table
// cells, each counted three times over for every table around it.
qint64 KeptDocumentParts(const RichDocument &doc);

// Why a kept document is not shown (empty when it is): it costs more than
// maxParts, or one step of laying it out (an item, or a row of a table with
// the tables in it) costs more than maxStep, which no piece could break up.
// A row past maxStep is said to be nested too deeply only when it would
// fit were its tables not nested; else it is too large.
QString KeptDocumentRefusal(const RichDocument &doc, qint64 maxParts, qint64 maxStep);

// True when file lies directly inside folder (after resolving "..", links and case
// where the file system ignores it); a release deletes nothing else.
bool IsInsideFolder(const QString &file, const QString &folder);

// True when the two paths name one book file: the same text, or the same
// existing file once relative paths, "..", and links are resolved.
bool SameBookFile(const QString &a, const QString &b);

} // namespace qv
