#pragma once
// The rules of the video-download script builder: group lines, links-file
// date-times, file names of a video, the stored options record and the script
// texts. Pure functions over texts, no widgets and no disk.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class IniString;

namespace video {

// One video group of a run: a line "Group (count) : SubFolder or SKIP [: Abbrev]".
struct Group {
    QString name; // empty when the line did not parse
    int count = 0;
    QString dir;
    QString abbrev;
    QMap<int, QStringList> files; // files already in the group's folder, by hymn number

    // Parses a group line; a line that does not parse, or whose name is not a
    // plain name, leaves `name` empty.
    static Group Create(const QString &input);
    bool Skipped() const;
};

// The date-time of a links-file line: "month/day/year hour:minute:second AM|PM".
struct DateTime {
    int yr = 0, mo = 0, da = 0, hr = 0, mn = 0, sc = 0;
    bool valid = false;

    static DateTime Create(const QString &input);
    // Below, equal to or above zero; 0 when either is not valid.
    int Compare(const DateTime &dt) const;
    int YMCompare(const DateTime &dt) const;
};

QString MonthAbbrev(int month);
QString OrdinalText(int n);

// A name used as a script's file name and a default folder: no separators, no
// quotes or control characters, not "." or "..".
bool IsPlainName(const QString &name);
// A video id the scripts may carry: [A-Za-z0-9_-]{1,64}.
bool IsVideoId(const QString &id);

struct NameOptions {
    bool moveNum = true;
    bool incId = true;
    bool incGroup = true;
    bool addDate = true;
    QStringList remove; // "pattern" or "pattern|replacement"
};

// The links-file lines of a run by title, upper-cased and trimmed.
using SourceNames = QMap<QString, QStringList>;

// The 33 file names of one video: 0-15 the option combinations (bits 8 move
// number, 4 id, 2 group, 1 date), 16-31 the same after the remove rules, 32 the
// chosen one. `parts` are the six fields of the video's line.
QStringList MakeNames(const Group &g, int hymn, const QStringList &parts, const SourceNames &sourcenames,
                      const NameOptions &opt);
// A file of that video, under any of `names`, is already in the group's folder.
bool DoWeHave(const Group &g, int hymn, const QStringList &names);

// Remembered group definitions: key upper-cased and trimmed -> (folder, abbreviation).
using Predef = QMap<QString, QPair<QString, QString>>;
Predef ParsePredef(const QStringList &groupsEntries);

// Merges the group lines of the links file into the group memo's lines.
QStringList MergeLinksGroups(const QStringList &memo, const QStringList &linksLines, const Predef &predef);

// The window's options, as [Options] "VideoDownload" keeps them.
struct VideoOptions {
    QString videoPath, foreign, ytdlpPath, ytdlpParms, ejs;
    bool mp4 = false, mkv = false;
    bool bat = false; // shell scripts are this platform's own

    bool skip = true, moveNum = true, incId = true, incGrp = true, addDate = true;
    QStringList groups;  // name:dir:abbrev
    QStringList remRepl; // lines of the remove rules
};
// Applies a stored record onto `o` (attributes that are absent leave it as it is).
void ReadOptions(const IniString &node, VideoOptions &o);
std::unique_ptr<IniString> StoreOptions(const VideoOptions &o);

enum class ScriptKind { Batch, Shell };

// `text` as one quoted script argument; nullopt when it cannot be quoted safely.
std::optional<QString> QuoteArg(const QString &text, ScriptKind kind);

struct ScriptSettings {
    ScriptKind kind = ScriptKind::Shell;
    QString program; // empty: "yt-dlp"
    QString params;  // written as typed
    bool mp4 = false, mkv = false;
    QString ejs;
};

// The header lines of a group's script; nullopt when the folder cannot be quoted.
std::optional<QStringList> GroupHeader(const ScriptSettings &s, const QString &target, bool hasDir);
// The parameters as the words the user meant: blanks part them, double or
// single quotes group them; nullopt when a quote is not closed.
std::optional<QStringList> ParamWords(const QString &params);
// The download command up to the output name: the program, each parameter word
// and the runtime, each bare only when it holds nothing either interpreter
// reads, otherwise quoted; nullopt (and *why) when one cannot be written safely.
std::optional<QString> CommandPrefix(const ScriptSettings &s, QString *why = nullptr);
// The download line of one video; nullopt when an argument cannot be quoted.
std::optional<QString> DownloadLine(const ScriptSettings &s, const QString &target, const QString &name,
                                    const QString &id);
// The master script's lines calling the group scripts of those file names, in order.
std::optional<QStringList> MasterLines(ScriptKind kind, const QStringList &scriptNames);
// The file name of a group's script and of the master script.
QString ScriptName(ScriptKind kind, const QString &group);
QString MasterName(ScriptKind kind);
// The script file names of those groups: none equals the master's or another's,
// ignoring case and Unicode composition; a group that would collide gets "-2",
// "-3", ... after its name, and *renamed says so.
QStringList ScriptNames(ScriptKind kind, const QStringList &groups, QStringList *renamed = nullptr);
// UTF-8 without byte-order mark; CR LF for batch, LF for shell; every line ended.
QByteArray ScriptBytes(ScriptKind kind, const QStringList &lines);

// One "&Create Scripts" run over parsed groups and the links file's lines.
struct RunInput {
    QList<Group> groups;    // parsed groups with names, in memo order
    QStringList groupLines; // the group memo's lines as typed, those that do not parse too
    QStringList links;      // the links file's lines
    QString parent;         // edParent
    QString foreign;        // edForeign
    ScriptSettings script;
    NameOptions names;
    bool skipIfHave = true;
};
struct ScriptFile {
    QString name; // file name in the parent folder
    QByteArray bytes;
};
struct RunResult {
    QList<ScriptFile> files; // group scripts in order, then the master script
    QStringList skipped;     // lines left out because an argument could not be quoted
    QStringList renamed;     // group scripts that took another name than Get<group>
    QString refused;         // why no script was written at all (the command cannot be written safely)
    Predef remembered;       // group folders and abbreviations to remember
};
// Why a field of the window cannot go into the scripts or the stored options
// (a quote not closed, a control character), naming the field and, in a memo,
// the line; empty when all can.
QString FieldProblem(const RunInput &in);
RunResult BuildScripts(const RunInput &in);

// Names of groups that occur more than once, ignoring case.
QStringList DuplicateGroups(const QList<Group> &groups);

} // namespace video
} // namespace qv
