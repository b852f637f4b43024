#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The directory picker's rules, free of widgets and of the file system.
namespace qv::picker {

// Starting points as "display|path": "/" first, then every mounted volume of
// the mount-table text that is not a pseudo file system, labelled by its
// volume label (labelOf(device), may be empty) or else its mount folder.
QStringList RootsFromMounts(const QByteArray &mountTable, const std::function<QString(const QString &)> &labelOf);

// Mount points of the mount-table text whose file systems are the kernel's
// own (proc, sysfs, devtmpfs, cgroup, ...): a search never goes into them.
QSet<QString> SkippedMounts(const QByteArray &mountTable);

// A file name's bytes as text and back, without loss: valid UTF-8 decodes as
// itself; each byte of anything else stands as U+DC80..U+DCFF (a lone low
// surrogate, which valid UTF-8 never gives), and goes back as that byte.
QString NameFromNative(QByteArrayView bytes);
QByteArray NativeFromName(QStringView name);

// Why a folder cannot go into the caller's folder list (comma-separated, one a
// line in the memo, kept as UTF-8 text): a comma, a line break or other
// control character, or a name that is not valid UTF-8. Empty when it can.
QString NotPickableReason(const QString &path);
// A folder's name as a tree node shows it: line breaks and other control
// characters as a visible mark, bytes that are no UTF-8 as U+FFFD.
QString ShownName(const QString &name);

// A starting point entry split into its display text and path: without "|"
// both are the entry; with it, the text before the first "|" and the rest.
struct RootEntry {
    QString text;
    QString path;
};
RootEntry SplitRoot(const QString &entry);

// Sibling order of folders: a to z fold to A to Z, every other character
// compares by code, so "_x" comes after "beta".
bool FolderLess(const QString &a, const QString &b);

// "," + item + "," occurs, case-blind, in "," + list + ",".
bool InCommaList(const QString &item, const QString &list);

// The caller's edit after "Add": the memo lines in order, empty lines and
// case-blind duplicates dropped, joined by commas.
QString JoinFolders(const QStringList &lines);

// The memo lines a caller's edit text gives: its comma-separated entries.
QStringList MemoLinesOf(const QString &editText);

// The chosen search depth: `text` read as an integer within [low, high], else def.
int DepthFrom(const QString &text, int low, int high, int def);

// The extension list "mp3,wav" (or "*") as lower-case entries, empty ones dropped.
QStringList SplitExts(const QString &exts);
// How many entries of `exts` (from SplitExts) a file name matches, as the
// pattern "*." + entry would with case ignored ("*" takes every file).
int ExtMatches(const QString &fileName, const QStringList &exts);

// The file list: sort keys that put up to five leading digits (also after
// "HYX ") in numeric order, then the lines shown for them, in order.
QString FileListKey(const QString &name);
QStringList FileListLines(const QStringList &names);

// A splitter position held within [lo, hi] fractions of `total`.
int ClampSplit(int pos, int total, double lo, double hi);

// A node's text once N matching files were counted.
QString CountedText(const QString &name, int count);

} // namespace qv::picker
