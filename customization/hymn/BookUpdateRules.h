#pragma once
// Rules of the hymn-resource and book updates: the server's book list, the
// names a book may be saved under, what counts as a downloaded book, and the
// folder "+" buttons' picker requests. Pure functions.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::bookupdates {

inline constexpr char kBookExtension[] = ".quorvel";

// The most a book download may bring, whatever size the list gives: the most
// the loader inflates (256 MiB). Deflate never makes a book file noticeably
// larger than its content, so a larger answer is no book the program could open.
inline constexpr qint64 kMaxBookDownload = 256LL * 1024 * 1024;

// One book the server offers: its listed size, its name on the server and the
// local name (language words in the local language).
struct BookOffer {
    qint64 size = 0;
    QString serverName;
    QString localName;
};

// A book name the server may give: a plain base name ending in ".quorvel",
// with something before it, no separators, "..", control characters or
// leading dot.
bool SafeBookFileName(const QString &name);

// "French", "Spanish", "Dutch" in their own language, every occurrence.
QString LocalBookName(const QString &serverName);

// The lines "size name" of the server's list whose name is a safe book name;
// other lines are skipped.
QList<BookOffer> BookListOffers(const QString &list);

// The books not present: present is a file of the local name with the listed
// size in one of the folders (empty entries skipped). fileSize gives -1 for a
// missing file. Sorted by local name, ordinal.
QList<BookOffer> BooksToOffer(const QList<BookOffer> &listed, const QStringList &folders,
                              const std::function<qint64(const QString &path)> &fileSize);

// The folders searched: home, each comma-separated additional path, program.
QStringList BookFolders(const QString &home, const QString &additional, const QString &program);

// The request path of a book: "books/" + the name percent-encoded.
QString BookRequestPath(const QString &serverName);

// The path to save a book under: the local name inside the home folder,
// checked again on the canonical home path; empty when it would land outside.
QString BookPathInHome(const QString &home, const QString &localName);

// A downloaded book is kept only when it has the listed size and begins with
// a zlib stream header (and then opens as a book).
bool LooksLikeBook(const QByteArray &bytes, qint64 listedSize);
// The first two bytes form a zlib stream header.
bool ZlibHeader(const QByteArray &head);

// Why an offered name may not be what it seems, or empty: letters of scripts
// that are not normally written together (Latin with Cyrillic or Greek, as in
// a look-alike "Versi\u043en"), or characters that look like a slash or
// backslash. Latin with one other script, and Han with the Japanese or Korean
// scripts, are normal.
QString NameWarning(const QString &name);

// Height and font size of an offer's check box.
struct OfferBoxMetrics {
    double height = 0;
    double fontSize = 0;
};
OfferBoxMetrics OfferBoxSizes(double fontSize, bool enlargeLinks);

// What a folder "+" button asks of the directory picker.
struct FolderPick {
    QString caption;
    QString edit; // object name of the edit it fills
    QString pattern;
    QString extensions;
};
// By the button's object name; an unknown name counts as the first button.
FolderPick FolderPickFor(const QString &buttonName);

} // namespace qv::bookupdates
