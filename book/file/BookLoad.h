#pragma once
// The book load as plain code: read and inflate under the book-file mutex,
// parse and validate the sections, build the word maps, the link-kind table
// copy, the contents model (book/contents/ContentsModel.h) and the chapter
// keys. No threads, no widgets; the threaded loader calls these steps and
// does the panel work around them.
#include "book/contents/ContentsModel.h"
#include "book/hymn/HymnData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>

class QDateTime;

namespace qv {

class Book;
class QXTreeViewItem;

// How refrain-option verses show (settings: show first only, hint, all).
enum class HyxRefrain { hyxrFirst, hyxrHint, hyxrShow };

// What a load needs from the settings and the main window, taken on the main
// thread before the load starts so the worker never reads a widget.
struct BookLoadSnapshot {
    QStringList linkKindLines; // the main window's link-kind lines ("HYXAudio:folder,folder")
    int treeTextChars = 100;   // TVChars: length of contents-tree texts
    HyxRefrain refrain = HyxRefrain::hyxrFirst;
    bool hymnVideo = false;                                         // HYXHymnVideo
    QString hymnLicenseOpts = QLatin1String(hymn::kNoLicenseMarks); // HYXHlLicense
    QString programPath;                                            // program folder
    QString homePath;                                               // shared home folder (hymn side files live here)
    QString userPath;                                               // per-user folder
    QString versionText;                                            // replaces "<version>"
    QString buildText;                                              // replaces "<buildinfo>"
    QStringList openTreeViewNames;                                  // tree view names of the books already open
};

// A load failure; what() is not used, message() is the text shown to the user.
class BookLoadError : public std::exception
{
public:
    explicit BookLoadError(QString message) : message_(std::move(message)) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return "book load error"; }

private:
    QString message_;
};

// Progress and cancellation seams for the threaded loader.
struct BookLoadHooks {
    std::function<void(const QString &state)> state; // each state text as it is entered
    std::function<void(int value)> progress;         // progress values (5..95)
    std::function<bool()> closing;                   // checkpoint: true aborts with "Aborted"
    // Asked often inside the long steps, from several threads at once: true
    // stops the step, which then ends with "Aborted" (the closing flag read
    // as it is, no checkpoint counted).
    std::function<bool()> stopping;
    // Called before the concordance, which needs the occurrence counts: waits
    // for a WordIndexing that makes them alongside.
    std::function<void()> wordsReady;
};

// "Invalid .QUORVEL file--" + path + "--" + section + " invalid".
QString InvalidBookText(const QString &path, const QString &section);

// What reading a book file found wrong with its sections, for the loader to
// report at its own time: the header and string pool before the book's panel
// exists, the other sections after.
struct StreamedBook {
    const char *headFailure = nullptr; // "Header" or "Chars"
    const char *failure = nullptr;     // the first later section that could not be read
};

// Reads the file through the file layer and inflates it (capped) straight
// into the book's sections, holding BookFileMutex() from opening to the end of
// the stream. Size, date and resolved path are those of the first place the
// file layer found it. The whole stream is read and checked before any
// section is judged, so a damaged file reports the damage. Throws
// BookLoadError: NotAccessedText(path), "File " + path + " not accessed." for
// a read that fails later, or the inflater's message.
// state, when given, hears "Decompressing input file" once the file is open.
StreamedBook ReadBookStream(Book &book, const QString &path, qint64 *fileSize = nullptr, QDateTime *fileDate = nullptr,
                            const std::function<void(const QString &)> &state = {}, QString *resolvedPath = nullptr);
// Throws the header or string pool failure of a read.
void CheckBookHead(const StreamedBook &read, const QString &path);
// Throws the first section failure of a read, then checks every index and
// chain as ParseBook does, but those of the occurrences, which WordIndexing
// checks as it makes their lists.
void CheckBookRecords(Book &book, const StreamedBook &read, const QString &path);

// Parses the inflated sections into book and checks every index and chain.
// Sets Name, Abbrev and LinkID (from book.id). Throws BookLoadError with the
// failing section's text: Header, Chars, Tiers, Blocks, Verses, Words, Refs.
void ParseBook(Book &book, const QByteArray &data, const QString &path);

// A hymnal's side data, once its header is read: the mark settings from the
// snapshot, the licence and video lists from its home folder into the book,
// and the book joins the shared play-time table (read from the play list when
// empty). Announces "Loading HYX_License.csv", "Loading HYX_Links.txt" and
// "Loading HYX_PlayList.txt". Missing files are skipped. Only for hymnals:
// other books never touch the side files or the play-time table.
void LoadHymnSideData(Book &book, const BookLoadSnapshot &snap, const BookLoadHooks &hooks = {});

// Word maps: wordsortidx, wordidx, wordidxsubs. Throws on duplicate words.
void BuildWordMaps(Book &book, const QString &path);
// The occurrences' checks and lists (refCount, wordRefs) and the word maps of
// a book CheckBookRecords passed, made on threads of their own while the load
// goes on with the link kinds and the contents model; nothing else may touch
// those members until wait() returns. Their failures ("Refs" or a duplicate
// word) belong to earlier steps than anything the load does meanwhile, so
// they are the ones raised, after failing(state) names the step.
class WordIndexing
{
public:
    WordIndexing(Book &book, const QString &path, std::function<void(const char *state)> failing = {});
    ~WordIndexing(); // waits
    WordIndexing(const WordIndexing &) = delete;
    WordIndexing &operator=(const WordIndexing &) = delete;
    // Waits for the lists and maps; throws what making them threw.
    void wait();
    // Runs fn here meanwhile, then waits; when fn throws, the lists' own
    // failure wins over fn's.
    template <class Fn>
    void alongside(Fn &&fn)
    {
        try {
            fn();
        } catch (...) {
            wait();
            throw;
        }
        wait();
    }

private:
    struct State;
    std::unique_ptr<State> d;
};

// paths and hyxdtlicense from the snapshot. Throws on a duplicate kind.
void CopyLinkKinds(Book &book, const BookLoadSnapshot &snap);
// Chapter keys (chapters, chap_block).
void BuildChapterKeys(Book &book);

// Everything after the file read: parse, validate, word maps, link kinds,
// contents model (into book.contents), chapter keys. Throws BookLoadError.
void LoadBookData(Book &book, QByteArray data, const QString &path, const BookLoadSnapshot &snap,
                  const BookLoadHooks &hooks = {});

// The whole pipeline. On success the book has LoadResult true and its
// contents model in book.contents. On failure returns false and sets *error
// to the message and *state to the state text in progress at the time.
bool LoadBook(Book &book, const QString &path, const QString &loadId, const BookLoadSnapshot &snap,
              const BookLoadHooks &hooks = {}, QString *error = nullptr, QString *state = nullptr);

} // namespace qv
