#pragma once
// Side data of a hymnal: the licence list "HYX_License.csv", the video-link list
// "HYX_Links.txt" and the measured play times "HYX_PlayList.txt" (all in the home
// folder), and the small lookups built on them. Plain data and functions, so the
// book can hold them and tests can drive them without a loaded book.
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv::hymn {

// Watch addresses of hymn videos start with this; the id and group follow.
inline constexpr char kVideoWatchPrefix[] = "https://www.youtube.com/watch?v=";

inline constexpr char kLicenseFile[] = "HYX_License.csv";
inline constexpr char kLinksFile[] = "HYX_Links.txt";
inline constexpr char kPlayListFile[] = "HYX_PlayList.txt";

// The licence-highlight setting's value that turns hymn marks off.
inline constexpr char kNoLicenseMarks[] = "Don't highlight license issues";

// Lines of a UTF-8 text file (CR LF or LF) at the first place the file layer
// finds it; empty when it cannot be read.
QStringList ReadTextLines(const QString &path);

using LicenseTable = QMap<qint32, QString>;   // hymn -> its whole licence line
using VideoTable = QMap<qint32, QStringList>; // hymn -> its video lines, file order

// One measured media file.
struct PlayEntry {
    QString filename; // without folder
    qint64 len = 0;   // bytes
    qint32 secs = 0;  // play time
};
using PlayEntries = QMap<qint32, QList<PlayEntry>>; // by FileNumber of the name

// Side-file parsers. A line that does not fit its format is skipped; nothing fails.
void ParseLicenseLines(const QStringList &lines, LicenseTable &out);
void ParseLinkLines(const QStringList &lines, VideoTable &out);
// Appends the entries of the lines; an entry with the name and size of one
// already there is not added again. Linear in the number of lines.
void ParsePlayListLines(const QStringList &lines, PlayEntries &out);

// The largest play list read (bytes): about a million entries.
inline constexpr qint64 kPlayListCap = 64 * 1024 * 1024;
// The play list's lines. Only a regular file of at most kPlayListCap bytes is
// read (a FIFO or device never blocks the reader); otherwise empty.
QStringList ReadPlayList(const QString &path);

// The process-wide play-time table, shared by the hymnal loads (worker threads),
// the places that record play times and the play-time scan; made on first use and
// kept for the whole run. Every access goes through its own lock. Open hymnals
// count as users: the first one fills the table from the play list, and it
// empties only when the last one closes (a plain book never touches it).
class PlayTimeTable
{
public:
    static PlayTimeTable &shared();

    // A hymnal opens: reads the play list when the table is empty.
    void addUser(const QString &playListPath);
    // A hymnal closes: the last one leaving empties the table, so the next load
    // reads the (meanwhile grown) play list afresh.
    void removeUser();
    int users() const;

    // Records a measured file (unless one with its name and size is there).
    void record(const PlayEntry &e);
    // Play time of the file with this name (case-sensitive) and size.
    std::optional<qint32> seconds(const QString &filename, qint64 size) const;
    bool isEmpty() const;
    void clear();

    // What recordPlayed did with a measured file.
    enum class Recorded { Added, Known, Refused, WriteFailed };
    // The one recorder of play times (main window, play window, scan): under the
    // table's lock, fills the table from the play list when it is empty, then adds
    // the entry and appends its line to the play list unless a file of that name
    // (letter case aside) and size is there. Names holding a tab or line break
    // and play times below 2 s are refused. A failed append keeps the entry.
    Recorded recordPlayed(const QString &playListPath, const PlayEntry &e);
    // Whether a file of this name (letter case aside) and size has a play time;
    // fills the table from the play list first when it is empty.
    bool isRecorded(const QString &playListPath, const QString &filename, qint64 size);

private:
    bool knownLocked(const QString &filename, qint64 size) const;
    void fillLocked(const QString &playListPath);

    mutable QMutex mutex_;
    PlayEntries table_;
    int users_ = 0;
};

// The play-list line of an entry: name, size and seconds separated by tabs.
QString PlayListLine(const PlayEntry &e);

// "[m:ss]" or "[h:mm:ss]" for a play time, "[?:??]" when unknown or 0; each ends
// with a no-break space.
QString PlayLenLabel(std::optional<qint32> secs);
// The play-time label of a media file; empty when the file does not exist.
QString PlayLen(const QString &path, const PlayTimeTable &table = PlayTimeTable::shared());

// True when the hymn is to be marked "L" under the licence-highlight setting.
bool LicenseEval(const LicenseTable &copyright, qint32 hymn, const QString &opts);

// How much licence placeholders may add to one text in all. Values that name
// other placeholders are looked up in turn, and two that each name the other
// twice would double the text every round.
inline constexpr qsizetype kLicenceTextGrowth = 65536;

// Whether replacing every run in text with value keeps the text within limit.
bool LicenceFillFits(const QString &text, const QString &run, const QString &value, qsizetype limit);

// What the hymn-mark tag needs from the book and the settings.
struct MarkOptions {
    bool hymnal = false;    // the book is a hymnal
    bool hymnVideo = false; // highlight hymns that have video links
    QString hlLicense;      // the licence-highlight setting
};

// The side tables of one book and the lookups on them (a Book is one). The
// load fills copyright and urls for hymnals and paths for every book; links
// and dirfiles grow as link verses are resolved.
class HymnSideData
{
public:
    LicenseTable copyright;
    VideoTable urls;
    QHash<QString, QString> links;                   // link-verse key -> "display~target"
    QHash<QString, QMap<int, QStringList>> dirfiles; // folder -> number -> paths
    QHash<QString, QString> paths;                   // link kind ("EXE:") -> folders

    // Lists the files directly in a folder (full paths); the file layer's
    // cached listing of all the folder's locations by default.
    std::function<QStringList(const QString &folder)> listFolder;

    // Media files of the comma-separated folders whose number and name match mask.
    QStringList GetNames(const QString &dirName, const QString &mask);
    // Resolves a link verse "<Link:LABEL=KIND:ARG>": fills links and returns the
    // targets separated by TABs (empty when it names nothing).
    QString findlink(const QString &verse);
    // The value of "<cr=N:KEY>" in hymn N's licence line; "?" when there is none.
    QString CopyrightLkup(const QString &source) const;
    bool LicenseEval(qint32 hymn, const QString &opts) const { return hymn::LicenseEval(copyright, hymn, opts); }
    // str with its first hymn-mark tag "<v=N>" translated into the marks.
    QString XLateVTag(const QString &str, const MarkOptions &opts) const;
};

// Files under the program's own folders open through the shell only when they are
// media or pictures.
bool IsMediaOrPicture(const QString &path);

} // namespace qv::hymn
