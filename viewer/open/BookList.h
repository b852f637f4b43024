#pragma once
// Rules of the Open tab's book list, kept apart from the widgets: which book
// files are listed, their captions, hints, sizes and bold state, the button
// layout of the utility panel and the merged word-completion candidates.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

// Where a book file was found.
enum class BookPlace { ProgramFolder, HomeFolder, AdditionalFolder };

struct BookFileEntry {
    QString fileName; // without folder
    QString path;     // full path
    BookPlace place = BookPlace::HomeFolder;
    bool operator==(const BookFileEntry &) const = default;
};

// Lists the book files of one folder (full paths).
using BookFolderLister = std::function<QStringList(const QString &folder)>;
// The Open tab's lister: regular files whose name ends in ".quorvel" (any
// case), so no backup copy, FIFO or device is offered as a book.
QStringList ListBookFolder(const QString &folder);

// The book files of the program folder (unless it is the home folder), the
// home folder and the additional folders (comma-separated), in that order.
// A folder that cannot be listed (or whose lister throws) adds nothing.
QList<BookFileEntry> GatherBookFiles(const QString &programPath, const QString &homePath,
                                     const QString &additionalFolders, const BookFolderLister &lister);

// Sorted by name, then path (case-insensitive), one entry per file name
// (case-insensitive): an additional folder's copy wins over the home
// folder's, which wins over the program folder's.
QList<BookFileEntry> MergeBookFiles(QList<BookFileEntry> entries);

// The caption of a book file: its known title, or its capital initials, "-"
// and its name, or its name ("&" not yet doubled).
QString BookCaption(const QString &fileName);
// The captions of the distributed books, abbreviation "-" title.
const QStringList &KnownBookTitles();

// The description of the first (name, description) pair whose name occurs
// in the caption (case-sensitive); empty when none does.
QString BookHint(const QString &caption, const QList<QPair<QString, QString>> &descriptions);

// A tooltip text that shows the given text literally (a description from
// the server is never read as markup).
QString PlainToolTip(const QString &text);

// Sizes of the book check boxes for the settings font size.
struct BookBoxMetrics {
    int height = 0;      // also the distance between boxes
    double fontSize = 0; // the boxes' font size
};
BookBoxMetrics BookBoxSizes(double settingsFontSize, bool enlargeLinks);

// True when a panel of the left tab control shows the book at bookPath
// (file names compared case-insensitively); such a book is not bold.
bool BookIsOpen(const QString &bookPath, const QStringList &openPanelFiles);

// Layout of the utility panel's four buttons for the panel width.
struct UtilityButtons {
    int leftX = 8;
    int rightX = 0;
    int width = 0;
    QString openCaption, byRefCaption;
};
UtilityButtons UtilityButtonLayout(int panelWidth);

// The completion candidates of all open books: first occurrence of each word
// (exact comparison), sorted case-insensitively when more than one.
QStringList MergeWordOpts(const QList<QStringList> &perBook);

} // namespace qv
