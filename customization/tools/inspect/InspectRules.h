#pragma once
// The file inspector's rules as plain functions: the dump line, which views a
// file offers, the order of the file list, the folder list, the view read
// back as text and the heading navigation.

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

class RichDocument;

namespace inspect {

// Text styles of the shared numbering and paragraph styles the views use.
inline constexpr int kStyleNormal = 0;
inline constexpr int kStyleBold = 1;
inline constexpr int kStyleBoldHL = 10;
inline constexpr int kStyleFixed = 54;
inline constexpr int kParaLeft = 0;
inline constexpr int kParaIndented = 8;

// Lines of the dump (and of a long text) handed to the view at a time.
inline constexpr int kLinesPerPiece = 128;
// Above this many bytes the user is told to be patient.
inline constexpr qint64 kLargeFile = 99999;

inline const QString kHeadingMark = QStringLiteral("****** ");
inline const QString kHeadingRule = QString(40, QLatin1Char('*'));
inline const QString kBePatient = QStringLiteral("***Be patient, large files format slowly***");
inline const QString kErrorProcessing = QStringLiteral("Error processing content");

// ---- hexadecimal dump ----

// The line width in bytes for a requested width: 32 above 16, else 16.
int DumpWidth(int width);
// One line of the dump: the offset in upper-case hexadecimal (at least four
// digits), two blanks, the bytes as hexadecimal pairs with a blank after every
// fourth (and one more after the sixteenth of 32), a blank, then the bytes
// 32..126 as themselves and others as "." (a blank after the sixteenth of 32).
// A short line is padded to the full width.
void AppendDumpLine(QString &out, qint64 offset, QByteArrayView bytes, int width);
QString DumpLine(qint64 offset, QByteArrayView bytes, int width);
// The dump of a run of bytes that starts at offset: its lines joined by LF.
QString FormatBytes(qint64 offset, QByteArrayView bytes, int width);
// Lines the dump of size bytes takes.
qint64 DumpLineCount(qint64 size, int width);

// ---- views offered for a file ----

struct OfferedViews {
    bool unpack = false; // "Unpack"
    bool text = false;   // "Text display"
    bool remove = false; // "Delete"
    bool operator==(const OfferedViews &) const = default;
};
// Extensions compare ignoring case; "Styles_" and "Thesaurus" are looked for
// anywhere in the path, with exact case. Both dumps are always offered.
OfferedViews ViewsFor(const QString &path, bool unpackChecked);
// Text files we write and may write back.
bool IsEditableName(const QString &path);
// Book files, kept tabs and ".aux" files may be deleted; nothing else.
bool IsDeletableName(const QString &path);

// ---- file and folder lists ----

// File names with a hymn number first, numbered ones by number, the rest
// (and equal numbers) by name with a to z folded to A to Z.
bool FileListLess(const QString &a, const QString &b);
// Full paths sorted by their file names.
QStringList SortedFileList(QStringList paths);

struct ConfiguredFolders {
    QString label;   // "HYX Audio:"
    QString folders; // comma-separated
};
struct FolderSources {
    QString program;
    QString home;
    QString user;
    QString savedTabs;                   // empty when that folder does not exist
    QList<ConfiguredFolders> configured; // empty without a settings model
};
// The entries of the folder list, each a label, ": " and a folder. A
// configured folder gives one entry per location that `locations` finds.
QStringList FolderEntries(const FolderSources &sources, const std::function<QStringList(const QString &)> &locations);
// The folder of an entry: the text after its first ": ", less one trailing
// separator; empty when there is no ": ".
QString FolderOfEntry(const QString &entry);

// ---- header lines ----

QString ModifiedLine(const QDateTime &when);
QString SizeLine(qint64 bytes);

// ---- the view as text ----

// The view's content as text: text items joined, a CR LF before an item that
// starts a paragraph or repeats the style of the item before it; table cells
// each on their own lines. Styles are mapped through styleMap when it holds
// them (above 91 counts as 92). With lines >= 0 the text stops once more than
// that many line breaks were added. Trimmed at both ends.
QString GetRVText(const RichDocument &doc, int lines, const QMap<int, int> &styleMap = {});
// The same split into lines (line separators of edited text count as breaks).
QStringList GetRVLines(const RichDocument &doc, int lines, const QMap<int, int> &styleMap = {});
// The view holds an editable text file: more than four items, the first four
// lines a path ending in ".txt", ".ini" or ".csv", "Modified: ...",
// "Size: ..." and an empty line.
bool HoldsEditableText(const RichDocument &doc, const QMap<int, int> &styleMap = {});
// The lines to write back: everything after the four header lines.
QStringList ContentLines(const RichDocument &doc, const QMap<int, int> &styleMap = {});

// ---- headings ----

// The item to select for N (forward) or P: from the item before caretItem,
// step through the items (wrapping) to the next one that reads exactly
// "****** " and take the item after it. -1 when a full round finds none.
int NextHeading(const RichDocument &doc, int caretItem, bool forward);

} // namespace inspect
} // namespace qv
