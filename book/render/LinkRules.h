#pragma once
// The rules of following a link, as plain functions: the target of a link,
// command links, which open book receives a book link, where a web address
// opens, and the checks on addresses and files that come from outside.
#include <QList>
#include <QString>

#include <memory>

class QUrl;

namespace qv {

class Book;
class IniString;

namespace links {

// How a link opens: as the settings say, inside the program, or by the shell.
enum class OpenType { otLogic, otInternal, otExternal };

// Watch addresses of the public video site start with this; they always open
// in the shell's browser.
inline constexpr char kVideoWatchPrefix[] = "https://www.youtube.com/watch?";

// The target of a link: a book link's argument, a web or file link itself,
// else empty. ext tells whether the result is a web or file address.
QString ParseLink(const QString &link, bool *ext = nullptr);

// "Key:Ctrl" + one of "ORSUIH" (+ one optional character): the letter and
// the extra character (null when none). False for anything else.
bool CommandLink(const QString &target, QChar *letter, QChar *extra);

// Does a book link belong to bk, among the open books?
bool BookMatch(const QString &link, const Book &bk, const QList<Book *> &books);

// The book that receives a book link: by link id (an exact match wins over
// the first match by abbreviation), else the panel's book, else the book
// named by the view's book tag when the link names its abbreviation.
Book *ChooseBook(const QString &link, const QList<Book *> &books, Book *panelBook, Book *bookTagBook);

// "Unable to locate 'ABC', please open the resource and try the link again."
QString MissingBookMessage(const QString &link);

// True when a web address opens in a tab of the program.
bool OpenInside(const QString &url, OpenType force, bool extBrowserOverride);
// Short name of a web tab: the address before "?", after its last "/".
QString WebShortName(const QString &url);

// Creation record "Web" of a web tab: Name "Web~" + short name, ShortName,
// and url unchanged.
std::unique_ptr<IniString> WebRecord(const QString &url);

// A web address from outside: after a leading "ext", the scheme must be
// exactly http or https with a host. Fills the parsed address.
bool SafeWebAddress(const QString &url, QUrl *out);

// A file link to hand to the shell: an existing regular file of a media,
// picture or document type, as a canonical local-file address.
bool ExternalFileAddress(const QString &fileLink, QUrl *out);

// What following a link does.
struct LinkAction {
    enum Kind { None, File, Web, Command, BookRequest, Missing };
    Kind kind = None;
    QString target;       // file link, web address or book request
    QChar letter, extra;  // Command
    Book *book = nullptr; // BookRequest: the book whose FromJS gets target
    QString message;      // Missing: the text to show
};

// The decision of a click on an item whose link field is link. bookTagBook is
// the open book named by the view's book tag (or null). Web addresses that do
// not pass SafeWebAddress do nothing.
LinkAction DispatchLink(const QString &link, const QList<Book *> &books, Book *panelBook, Book *bookTagBook);

// ---- link items in a view (styles already mapped through the style map) ----
// 8, 17, ... 89: below 90 with number mod 9 = 8.
bool IsLinkStyle(int style);
// A link that Follow Link and the N/P keys take: the footnote group's links
// (44, 53) only while hidden text shows.
bool IsFollowableLink(int style, bool showHidden);
// The jump number of item current (links counted from item 0), -1 when it is
// no link.
int JumpNumber(const QList<int> &styles, int current);
// N and P: from current, forwards or backwards with wrap-around, the first
// other item that is highlighted, bold or a followable link; -1 when none.
int StepToMarked(const QList<int> &styles, int current, bool forward, bool showHidden);

} // namespace links
} // namespace qv
