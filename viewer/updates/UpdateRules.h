#pragma once
// Rules of the background status check and the update tab: version
// comparison, when a check is due, the notices of the status record, and the
// server's lists as the check reads them. Pure functions.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv {

class IniString;

namespace updates {

inline constexpr char kNewVersion[] = "New version";
inline constexpr char kNewBooks[] = "New books";
inline constexpr char kNewHyx[] = "New HYX information";

// 2 when the server's version text is newer than own, 0 when not, 1 when
// either cannot be read ("Version: v3.12" against "v3.9" gives 2).
int CheckVersion(const QString &own, const QString &available);

// Local clock time with a trailing "Z", and back (invalid when unreadable).
QString StatusTimeText(const QDateTime &local);
QDateTime StatusTimeFromText(const QString &text);

// A check is due unless the record was written by this version and its time
// (one value) plus ten days is not yet passed.
bool StatusCheckDue(const IniString &record, const QDateTime &now, const QString &version);

// The notices text without every ", notice": ", " put in front, each removed,
// and the first two characters dropped when more than one is left.
QString RemoveNotice(const QString &status, const QString &notice);

// The server's book list as stored: carriage returns dropped (a lone one would
// split the settings line), line feeds turned into "|".
QString StoredBookList(const QString &answer);

// One line "size name" of a server's list: the file's size on the server
// and its name there.
struct SizedName {
    qint64 size = 0;
    QString name;
};
// The lines "size name" of a server's list (the book list, the hymn-resource
// list), each ended by a line feed, a carriage return or both. A line without
// a blank or whose size is not decimal digits is skipped; the name is the
// rest of the line after the first blank, unchecked.
QList<SizedName> SizeNameLines(const QString &answer);

// One file of the hymn-resource list: its size on the server and its name
// inside the home folder.
using HyxListEntry = SizedName;
// The list's lines whose name is a plain file name (no separators, "..",
// control characters).
QList<HyxListEntry> HyxList(const QString &answer);
// A plain file name for the home folder: not empty, no separators, no
// control characters, no drive colon, not "." or "..".
bool PlainFileName(const QString &name);
// A size as the server's lists give it: decimal digits only.
bool SizeFromText(const QString &text, qint64 &size);
// A local file counts as the server's when the sizes differ by 3 bytes at most.
bool SameHyxSize(qint64 server, qint64 local);

// What the check's thread brought back: one answer per request that succeeded.
struct CheckAnswers {
    std::optional<QString> version;
    std::optional<QString> books;
    std::optional<QString> hyx;
};

// Applies the answers to the record on the main thread. localSize gives a
// home-folder file's size, or -1 when it does not exist.
void ApplyCheckAnswers(IniString &record, const CheckAnswers &answers, const QString &version, const QDateTime &now,
                       const std::function<qint64(const QString &name)> &localSize);

// "Quorvellanthine", with " -- " + status + " PENDING" when there are notices.
QString UpdateCaption(const QString &status);

// The update tab's markup paragraphs for the notices. base: the update
// server's address ending in "/".
QStringList UpdateTabParagraphs(const QString &status, const QString &base, bool sharedInstall);

} // namespace updates
} // namespace qv
