/*
 * Turns the links file's lines and the group definitions into download-script texts in which each
 * argument is either quoted for the chosen interpreter or refused. BuildScripts drives a run:
 * FieldProblem first refuses the whole run when a field holds a control character or the command
 * cannot be written. Links lines are then matched to groups by their sixth field, and MakeNames
 * builds each video's candidate file names, with dateSuffix consulting every line of the same
 * title through SourceNames. DoWeHave can drop videos already on disk, and GroupHeader and
 * DownloadLine emit each group's lines; ScriptNames, MasterLines and ScriptBytes finish the files.
 * ParsePredef, MergeLinksGroups, ReadOptions and StoreOptions serve the remembered groups and the
 * stored options outside a run.
 */
#include "customization/tools/VideoRules.h"

#include "foundation/IniStrings.h"
#include "foundation/QXIO.h"
#include "foundation/TextRules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qv::video {

namespace {

const QString kBlank = QStringLiteral(" ");

// Trims before parsing, so " 12 " gives 12, while "12a" or empty text gives nullopt; callers use
// nullopt to drop a line or a field.
std::optional<int> readInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// A character no script line may carry, quoted or not, and no stored field
// may hold: bash refuses a file with a NUL, a line break ends the command, and
// cmd reads ^Z as the file's end. A tab is written as it stands only where
// allowTab says so.
bool holdsControl(const QString &text, bool allowTab = false)
{
    return HoldsControlCharacter(text, allowTab ? TabIs::Text : TabIs::Control);
}

// One left-to-right pass over non-overlapping pairs: three blanks become two, and four blanks also
// become two.
QString squeezeBlanks(QString s)
{
    s.replace(QLatin1String("  "), kBlank);
    return s;
}

// Each rule splits at its first bar into a literal pattern and a replacement; a rule without a bar
// removes the pattern. Matching ignores case and is not a regular expression, and rules apply in
// order, so a later rule sees earlier results. Example: removing "official video" from "Song -
// Official Video - X" gives "Song -  - X", then "Song - - X" after squeezing, then "Song - X".
QString applyRemoveRules(QString name, const QStringList &rules)
{
    for (const QString &rule : rules) {
        const qsizetype bar = rule.indexOf(QLatin1Char('|'));
        const QString pattern = bar >= 0 ? rule.left(bar) : rule;
        const QString repl = bar >= 0 ? rule.mid(bar + 1) : QString();
        if (!pattern.isEmpty())
            name.replace(pattern, repl, Qt::CaseInsensitive);
    }
    name = squeezeBlanks(name);
    name.replace(QLatin1String("- -"), QLatin1String("-"));
    return name.trimmed();
}

// The date suffix of a title that occurs more than once in the run.
QString dateSuffix(const QStringList &parts, const SourceNames &sourcenames)
{
    // Other lines of the same title, keyed the way BuildScripts fills SourceNames; with one line
    // or none the title is unique and no suffix is added.
    const QStringList lines = sourcenames.value(parts.value(1).trimmed().toUpper());
    if (lines.size() <= 1)
        return {};
    // Field 4 is the line's date-time; when it does not parse, YMCompare returns 0 against every
    // date, so every other line joins the list below.
    const DateTime own = DateTime::Create(parts.value(4));
    QList<QPair<DateTime, bool>> dates{{own, true}};
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(';'));
        // Lines with the same id in field 2, this video's own line among them, are left out, as
        // are lines without six fields.
        if (f.size() != 6 || f[2] == parts.value(2))
            continue;
        const DateTime dt = DateTime::Create(f[4]);
        if (dt.YMCompare(own) == 0)
            dates.append({dt, false});
    }
    // Alone in its month, the video gets just month and year, e.g. " (MAR <year>)".
    if (dates.size() == 1)
        return QStringLiteral(" (%1 %2)").arg(MonthAbbrev(own.mo)).arg(own.yr);
    // Stable sort with the own entry first, so among equal date-times the own video keeps the
    // lowest position; p is its 1-based rank, e.g. the second of three in March gives " (2nd MAR
    // <year>)".
    std::stable_sort(dates.begin(), dates.end(),
                     [](const auto &a, const auto &b) { return a.first.Compare(b.first) < 0; });
    int p = 1;
    for (qsizetype i = 0; i < dates.size(); ++i)
        if (dates[i].second)
            p = int(i) + 1;
    return QStringLiteral(" (%1 %2 %3)").arg(OrdinalText(p), MonthAbbrev(own.mo)).arg(own.yr);
}

QString formats(const ScriptSettings &s)
{
    // With neither format chosen the result is "mkv".
    if (s.mp4 && s.mkv)
        return QStringLiteral("mp4/mkv");
    return s.mp4 ? QStringLiteral("mp4") : QStringLiteral("mkv");
}

// Characters no file name may hold and no script line may carry inside a quoted argument.
QString scriptSafeName(QString name, ScriptKind kind)
{
    // Shell scripts keep double quotes here because QuoteArg wraps the name in single quotes.
    for (QChar &c : name)
        if (IsControlCharacter(c) || (kind == ScriptKind::Batch && c == QLatin1Char('"')))
            c = QLatin1Char('#');
    return name;
}

} // namespace

// ---- groups ----

Group Group::Create(const QString &input)
{
    // Example: "Hymns (12):Music:Hy" gives name "Hymns", count 12, dir "Music", abbrev "Hy".
    // Without a third field the abbreviation falls back to the folder, or to the name when the
    // folder is blank. Any failed step returns a Group whose empty name marks the line as not
    // parsed.
    Group g;
    const QStringList parts = input.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return g;
    const QString &first = parts[0];
    const qsizetype open = first.indexOf(QLatin1Char('('));
    if (open < 0 || first.left(open).trimmed().isEmpty())
        return g;
    const qsizetype close = first.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return g;
    // Only an integer between the first "(" and the next ")" is accepted as the count.
    const auto count = readInt(first.mid(open + 1, close - open - 1));
    if (!count)
        return g;
    const QString name = first.left(open).trimmed();
    if (!IsPlainName(name))
        return g;
    g.name = name;
    g.count = *count;
    g.dir = parts[1].trimmed();
    if (parts.size() > 2 && !parts[2].trimmed().isEmpty())
        g.abbrev = parts[2];
    else
        g.abbrev = g.dir.isEmpty() ? g.name : g.dir;
    return g;
}

bool Group::Skipped() const
{
    // A folder of "skip" in any case; BuildScripts still remembers such a group but writes no
    // lines for it.
    return dir.compare(QLatin1String("skip"), Qt::CaseInsensitive) == 0;
}

QStringList DuplicateGroups(const QList<Group> &groups)
{
    // Each duplicated name is reported once, spelled as at its second occurrence: "A", "a", "A"
    // gives ["a"].
    QStringList seen, dups;
    for (const Group &g : groups) {
        const QString key = g.name.toUpper();
        if (seen.contains(key)) {
            if (!dups.contains(g.name, Qt::CaseInsensitive))
                dups << g.name;
        } else {
            seen << key;
        }
    }
    return dups;
}

// ---- date-times ----

DateTime DateTime::Create(const QString &input)
{
    DateTime d;
    static const QRegularExpression seps(QStringLiteral("[/: ]"));
    // Exactly seven pieces are needed: month, day, year, hour, minute, second, AM/PM. A doubled
    // blank makes an empty eighth piece and the result stays invalid.
    const QStringList p = input.split(seps);
    if (p.size() != 7)
        return d;
    struct Field {
        int *target;
        int lo, hi;
    };
    // Ranges checked field by field; a year below 2013 is rejected, and the day is not checked
    // against the month's length.
    const Field fields[] = {{&d.mo, 1, 12}, {&d.da, 1, 31}, {&d.yr, 2013, 1 << 30},
                            {&d.hr, 1, 12}, {&d.mn, 0, 59}, {&d.sc, 0, 59}};
    for (int i = 0; i < 6; ++i) {
        const auto v = readInt(p[i]);
        if (!v || *v < fields[i].lo || *v > fields[i].hi)
            return d;
        *fields[i].target = *v;
    }
    if (p[6].isEmpty() || !QStringLiteral("AaPp").contains(p[6][0]))
        return d;
    // 12-hour clock to 24-hour: 12 AM becomes 0, 12 PM stays 12, 1 PM becomes 13.
    d.hr = d.hr % 12 + ((p[6][0] == QLatin1Char('P') || p[6][0] == QLatin1Char('p')) ? 12 : 0);
    d.valid = true;
    return d;
}

int DateTime::Compare(const DateTime &dt) const
{
    if (!valid || !dt.valid)
        return 0;
    if (const int c = YMCompare(dt))
        return c;
    if (da != dt.da)
        return da < dt.da ? -1 : 1;
    // Seconds since midnight, hr already being 0-23 after Create.
    const int a = hr * 3600 + mn * 60 + sc;
    const int b = dt.hr * 3600 + dt.mn * 60 + dt.sc;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int DateTime::YMCompare(const DateTime &dt) const
{
    if (!valid || !dt.valid)
        return 0;
    if (yr != dt.yr)
        return yr < dt.yr ? -1 : 1;
    if (mo != dt.mo)
        return mo < dt.mo ? -1 : 1;
    return 0;
}

QString MonthAbbrev(int month)
{
    // Three letters per month in slots 1-12; any out-of-range month maps to slot 0.
    static const QString months = QStringLiteral("UnkJANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC");
    if (month < 1 || month > 12)
        month = 0;
    return months.mid(month * 3, 3);
}

QString OrdinalText(int n)
{
    if (n >= 1 && n <= 3)
        return QStringLiteral("1st2nd3rd").mid((n - 1) * 3, 3);
    // Every n outside 1-3 takes "th", e.g. 4 gives "4th".
    return QString::number(n) + QStringLiteral("th");
}

bool IsPlainName(const QString &name)
{
    // These names would leave the folder or break a quoted argument once used as a folder or
    // script name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"') || IsControlCharacter(c))
            return false;
    return true;
}

bool IsVideoId(const QString &id)
{
    // \A and \z anchor the whole text, so even a trailing newline fails; ids that pass need no
    // escaping in either script kind.
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));
    return re.match(id).hasMatch();
}

// ---- names ----

QStringList MakeNames(const Group &g, int hymn, const QStringList &parts, const SourceNames &sourcenames,
                      const NameOptions &opt)
{
    // Builds all 16 combinations, then their remove-rule forms, then the chosen one, so DoWeHave
    // can recognise a file saved under any earlier setting.
    QStringList names;
    const QString r = QString::number(hymn);
    QString dated; // computed once: it is the same for every combination
    bool datedDone = false;
    for (int i = 0; i < 16; ++i) {
        QString name = parts.value(1).trimmed();
        // Path separators, bar and question mark become '#', so a title cannot add folders to the
        // output path.
        for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('|'), QLatin1Char('?')})
            name.replace(c, QLatin1Char('#'));
        // Bit 8 moves the hymn number to the front: with hymn 12, "Great 12 Song" becomes "Great
        // Song", then "HYX 12 - Great Song"; a number not surrounded by blanks has each of its
        // occurrences removed instead.
        if (i & 8) {
            const QString spaced = kBlank + r + kBlank;
            if (name.contains(spaced))
                name.replace(spaced, kBlank);
            else
                name.remove(r);
            name.remove(QStringLiteral("HYX"), Qt::CaseInsensitive);
            name = squeezeBlanks(name).trimmed();
            name = QStringLiteral("HYX ") + r + QStringLiteral(" - ") + name;
        }
        // The suffix depends only on the video's line and SourceNames, so it is computed the first
        // time bit 1 is set and reused.
        if (i & 1) {
            if (!datedDone) {
                dated = dateSuffix(parts, sourcenames);
                datedDone = true;
            }
            name += dated;
        }
        if (i & 4)
            name += QLatin1Char('-') + parts.value(2);
        if (i & 2)
            name += QLatin1Char('-') + g.abbrev;
        // Empty parts leave dash-blank-dash runs behind; these are folded into one dash before
        // squeezing.
        name.replace(QLatin1String("-  -"), QLatin1String("-"));
        name.replace(QLatin1String("- -"), QLatin1String("-"));
        names << squeezeBlanks(name).trimmed();
    }
    for (int k = 0; k < 16; ++k)
        names << applyRemoveRules(names[k], opt.remove);
    // The options as a combination index: all four on gives 15, so entry 32 copies names[31];
    // moveNum alone gives 8 and copies names[24].
    const int chosen = (opt.moveNum ? 8 : 0) + (opt.incId ? 4 : 0) + (opt.incGroup ? 2 : 0) + (opt.addDate ? 1 : 0);
    names << names[16 + chosen];
    return names;
}

bool DoWeHave(const Group &g, int hymn, const QStringList &names)
{
    // A group without listed files can hold nothing.
    if (g.name.isEmpty() || g.files.isEmpty())
        return false;
    const auto it = g.files.constFind(hymn);
    if (it == g.files.constEnd())
        return false;
    // Compares each file's name without its last extension, exactly and with case, against all 33
    // names: "HYX 12 - Song.mp4" matches "HYX 12 - Song".
    for (const QString &file : *it) {
        QString base = IO::GetFileName(file);
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            base.truncate(dot);
        if (names.contains(base))
            return true;
    }
    return false;
}

// ---- remembered groups and the memo ----

Predef ParsePredef(const QStringList &groupsEntries)
{
    // Entries are "name:folder:abbrev". Only entries with a second colon and a name not ending in
    // "Path" are split and upper-cased, so "VideoPath:C:\Videos" keeps "C:\Videos" whole under the
    // key "VideoPath". The first entry for a key wins.
    Predef predef;
    for (const QString &entry : groupsEntries) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString name = colon >= 0 ? entry.left(colon) : entry;
        const QString rest = colon >= 0 ? entry.mid(colon + 1) : QString();
        QString key = name, folder = rest, abbrev;
        const qsizetype second = rest.indexOf(QLatin1Char(':'));
        if (second >= 0 && !name.endsWith(QLatin1String("Path"))) {
            key = name.toUpper().trimmed();
            folder = rest.left(second);
            const qsizetype third = rest.indexOf(QLatin1Char(':'), second + 1);
            abbrev = third >= 0 ? rest.mid(second + 1, third - second - 1) : rest.mid(second + 1);
        }
        if (!predef.contains(key))
            predef.insert(key, {folder, abbrev});
    }
    return predef;
}

QStringList MergeLinksGroups(const QStringList &memo, const QStringList &linksLines, const Predef &predef)
{
    QStringList out = memo;
    for (const QString &line : linksLines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A links group line needs a colon and, somewhere after it, "--" followed by the video
        // count; other lines are ignored.
        const qsizetype dashes = line.indexOf(QLatin1String("--"));
        if (colon < 0 || dashes < 0)
            continue;
        const auto n = readInt(line.mid(dashes + 2));
        if (!n)
            continue;
        const QString name = line.left(colon);
        if (!IsPlainName(name.trimmed()))
            continue;
        QString folder = name, abbrev;
        const auto it = predef.constFind(name.toUpper().trimmed());
        if (it != predef.constEnd()) {
            // A remembered group supplies folder and abbreviation; otherwise the folder is the
            // name itself. An abbreviation equal to the folder is dropped.
            folder = it->first;
            abbrev = it->second == folder ? QString() : it->second;
        }
        // The abbreviation is also left out when the folder is that abbreviation plus one
        // character, e.g. folder "Hymns", abbreviation "Hymn".
        const bool plain = abbrev.isEmpty() || (folder.size() == abbrev.size() + 1 && folder.startsWith(abbrev));
        const QString memoLine = plain ? QStringLiteral("%1 (%2):%3").arg(name).arg(*n).arg(folder)
                                       : QStringLiteral("%1 (%2):%3:%4").arg(name).arg(*n).arg(folder, abbrev);
        // An identical memo line means nothing changed; otherwise the first line for the same name
        // (case-sensitive) is replaced, so the user's position in the memo is kept.
        if (out.contains(memoLine))
            continue;
        bool replaced = false;
        for (QString &m : out) {
            if (m.startsWith(name + QStringLiteral(" (")) || m.startsWith(name + QLatin1Char(':'))) {
                m = memoLine;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out << memoLine;
    }
    return out;
}

// ---- stored options ----

void ReadOptions(const IniString &node, VideoOptions &o)
{
    // Each lambda writes its target only when the attribute exists, leaving the caller's defaults
    // otherwise; a flag is true only for exactly "true".
    const auto single = [&node](const char *key, QString &target) {
        const auto it = node.attr.constFind(QLatin1String(key));
        if (it != node.attr.constEnd())
            target = *it;
    };
    const auto flag = [&node](const char *key, bool &target) {
        const auto it = node.attr.constFind(QLatin1String(key));
        if (it != node.attr.constEnd())
            target = *it == QLatin1String("true");
    };
    flag("AddDate", o.addDate);
    flag("IncID", o.incId);
    flag("IncGrp", o.incGrp);
    flag("MoveNum", o.moveNum);
    flag("Skip", o.skip);
    single("EJS", o.ejs);
    single("Foreign", o.foreign);
    single("VideoPath", o.videoPath);
    single("ytdlpPath", o.ytdlpPath);
    single("ytdlpParms", o.ytdlpParms);
    // Any value of Mode other than "BAT" selects shell scripts.
    if (node.attr.contains(QStringLiteral("Mode")))
        o.bat = node.attr.value(QStringLiteral("Mode")) == QLatin1String("BAT");
    if (node.attr.contains(QStringLiteral("Out"))) {
        const QString out = node.attr.value(QStringLiteral("Out"));
        // Substring tests, so "MP4|MKV" and "|MKV" both read back as StoreOptions wrote them.
        o.mp4 = out.contains(QLatin1String("MP4"));
        o.mkv = out.contains(QLatin1String("MKV"));
    }
    o.groups = node.attrs.value(QStringLiteral("Groups"));
    o.remRepl = node.attrs.value(QStringLiteral("RemRepl"));
}

std::unique_ptr<IniString> StoreOptions(const VideoOptions &o)
{
    auto node = std::make_unique<IniString>(QStringLiteral("VideoDownload"));
    // VideoPath, Mode and the five flags are always written; the other texts only when not empty.
    const auto put = [&node](const char *key, const QString &value, bool always) {
        if (always || !value.isEmpty())
            node->attr.insert(QLatin1String(key), value);
    };
    const auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    put("VideoPath", o.videoPath, true);
    put("Foreign", o.foreign, false);
    put("ytdlpPath", o.ytdlpPath, false);
    put("ytdlpParms", o.ytdlpParms, false);
    put("EJS", o.ejs, false);
    // Gives "MP4", "MP4|MKV", "|MKV", or an empty value that put leaves out.
    QString out = o.mp4 ? QStringLiteral("MP4") : QString();
    if (o.mkv)
        out += QStringLiteral("|MKV");
    put("Out", out, false);
    put("Mode", o.bat ? QStringLiteral("BAT") : QStringLiteral("BASH"), true);
    put("Skip", flag(o.skip), true);
    put("MoveNum", flag(o.moveNum), true);
    put("IncID", flag(o.incId), true);
    put("IncGrp", flag(o.incGrp), true);
    put("AddDate", flag(o.addDate), true);
    // Groups is always stored, even empty; RemRepl only when it has lines.
    node->attrs.insert(QStringLiteral("Groups"), o.groups);
    if (!o.remRepl.isEmpty())
        node->attrs.insert(QStringLiteral("RemRepl"), o.remRepl);
    return node;
}

// ---- scripts ----

std::optional<QString> QuoteArg(const QString &text, ScriptKind kind)
{
    // Control characters other than tab are refused outright: no quoting keeps them inside one
    // argument.
    if (holdsControl(text, true))
        return std::nullopt;
    bool ok = false;
    const QString w = IO::Wrap(text, kind == ScriptKind::Batch ? IO::Batch : IO::Shell, &ok);
    if (!ok)
        return std::nullopt;
    const QChar q = kind == ScriptKind::Batch ? QLatin1Char('"') : QLatin1Char('\'');
    // Wrap leaves plain words bare; data arguments are always quoted.
    QString quoted = w.startsWith(q) ? w : q + w + q;
    if (kind == ScriptKind::Batch) {
        // A program's command line reads backslashes before a quote as escapes:
        // double the trailing ones so the closing quote stays a quote.
        qsizetype n = 0;
        // Counts the text's trailing backslashes and inserts that many more before the closing
        // quote: a text ending in one backslash ends with two, then the quote.
        while (n < text.size() && text[text.size() - 1 - n] == QLatin1Char('\\'))
            ++n;
        quoted.insert(quoted.size() - 1, QString(n, QLatin1Char('\\')));
    }
    return quoted;
}

std::optional<QStringList> GroupHeader(const ScriptSettings &s, const QString &target, bool hasDir)
{
    if (s.kind == ScriptKind::Batch) {
        // Code page 65001 makes cmd read the UTF-8 bytes ScriptBytes writes.
        QStringList lines{QStringLiteral("chcp 65001 > nul")};
        // Without a group folder the target is the parent folder itself and no creation line is
        // written.
        if (hasDir) {
            const auto t = QuoteArg(target, s.kind);
            if (!t)
                return std::nullopt;
            lines << QStringLiteral("IF NOT EXIST %1 MKDIR %1").arg(*t);
        }
        return lines;
    }
    QStringList lines{QStringLiteral("#!/bin/bash")};
    if (hasDir) {
        const auto t = QuoteArg(target, s.kind);
        if (!t)
            return std::nullopt;
        lines << QStringLiteral("[ -d %1 ] || mkdir -p %1").arg(*t);
    }
    return lines;
}

std::optional<QStringList> ParamWords(const QString &params)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    // Worked example: -f "best video" --x gives ["-f", "best video", "--x"]; quotes inside a word
    // join it, so ab"c d" gives "abc d", and "" on its own gives an empty word.
    for (QChar c : params) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!quote.isNull())
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

namespace {

// A word of the command itself: bare when nothing in it means anything to
// either interpreter, else quoted like data.
std::optional<QString> commandWord(const QString &word, ScriptKind kind)
{
    // Backslash counts as bare only in batch scripts, where it is a path separator; in shell it
    // escapes. An empty word is quoted, so it stays one argument.
    const bool bare = !word.isEmpty() && std::all_of(word.begin(), word.end(), [kind](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
               QStringView(u"_./:@+-").contains(c) || (kind == ScriptKind::Batch && c == QLatin1Char('\\'));
    });
    return bare ? std::optional<QString>(word) : QuoteArg(word, kind);
}

} // namespace

// Checks run in order and the first failure is reported through *why. The result reads "program
// params --merge-output-format mp4 --js-runtimes 'runtime'", the runtime always quoted as data.
std::optional<QString> CommandPrefix(const ScriptSettings &s, QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (holdsControl(s.program))
        return fail(QStringLiteral("the YT-DLP path holds a control character"));
    // A tab parts the parameters as a blank does.
    if (holdsControl(s.params, true))
        return fail(QStringLiteral("the YT-DLP parameters hold a control character"));
    if (holdsControl(s.ejs))
        return fail(QStringLiteral("the Javascript runtime holds a control character"));
    const auto program = commandWord(s.program.isEmpty() ? QStringLiteral("yt-dlp") : s.program, s.kind);
    if (!program)
        return fail(QStringLiteral("the YT-DLP path cannot be written safely"));
    const auto words = ParamWords(s.params);
    if (!words)
        return fail(QStringLiteral("the YT-DLP parameters have a quote that is not closed"));
    QStringList params;
    for (const QString &w : *words) {
        const auto q = commandWord(w, s.kind);
        if (!q)
            return fail(QStringLiteral("the YT-DLP parameter %1 cannot be written safely").arg(w));
        params << *q;
    }
    QString runtime;
    if (!s.ejs.isEmpty()) {
        const auto r = QuoteArg(s.ejs, s.kind);
        if (!r)
            return fail(QStringLiteral("the Javascript runtime cannot be written safely"));
        runtime = QStringLiteral("--js-runtimes ") + *r;
    }
    return QStringLiteral("%1 %2 --merge-output-format %3 %4").arg(*program, params.join(kBlank), formats(s), runtime);
}

std::optional<QString> DownloadLine(const ScriptSettings &s, const QString &target, const QString &name,
                                    const QString &id)
{
    // The id goes into the URL without quoting of its own, so only ids IsVideoId accepts are
    // written.
    if (!IsVideoId(id))
        return std::nullopt;
    const auto prefix = CommandPrefix(s);
    if (!prefix)
        return std::nullopt;
    const bool batch = s.kind == ScriptKind::Batch;
    const QString sep = batch ? QStringLiteral("\\") : QStringLiteral("/");
    // The output path keeps the downloader's "%(ext)s" placeholder, so the extension is chosen at
    // download time; the separator follows the script kind.
    const auto out =
        QuoteArg(IO::Combine(target, scriptSafeName(name, s.kind) + QStringLiteral(".%(ext)s"), sep), s.kind);
    if (!out)
        return std::nullopt;
    const QChar q = batch ? QLatin1Char('"') : QLatin1Char('\'');
    return *prefix + QStringLiteral(" -o %1 ").arg(*out) + q + QStringLiteral("https://www.youtube.com/watch?v=") + id +
           q;
}

std::optional<QStringList> MasterLines(ScriptKind kind, const QStringList &scriptNames)
{
    QStringList lines;
    // Each master first changes to its own folder, so the group scripts are found next to it
    // wherever it is started from.
    if (kind == ScriptKind::Batch)
        lines << QStringLiteral("chcp 65001 > nul") << QStringLiteral("cd /d \"%~dp0\"");
    else
        lines << QStringLiteral("#!/bin/bash") << QStringLiteral("cd \"$(dirname \"$0\")\" || exit 1");
    for (const QString &name : scriptNames) {
        // "./" makes the shell run the file in the current folder instead of searching the path.
        const auto script = QuoteArg(kind == ScriptKind::Batch ? name : QStringLiteral("./") + name, kind);
        if (!script)
            return std::nullopt;
        // CALL returns to the master after each batch script; in shell, chmod must succeed before
        // the script runs.
        if (kind == ScriptKind::Batch)
            lines << QStringLiteral("CALL ") + *script;
        else
            lines << QStringLiteral("chmod +x %1 && %1").arg(*script);
    }
    return lines;
}

QStringList ScriptNames(ScriptKind kind, const QStringList &groups, QStringList *renamed)
{
    // Equal for a file system that ignores case or stores another composition.
    const auto key = [](const QString &name) { return name.normalized(QString::NormalizationForm_C).toCaseFolded(); };
    // The master's name is taken first. A group "Videos" would give "GetVideos", equal to the
    // shell master, so it becomes "GetVideos-2"; groups "Hymns" and "hymns" give "GetHymns" and
    // "Gethymns-2".
    QSet<QString> taken{key(MasterName(kind))};
    QStringList names;
    for (const QString &g : groups) {
        QString name = ScriptName(kind, g);
        for (int n = 2; taken.contains(key(name)); ++n)
            name = ScriptName(kind, g + QLatin1Char('-') + QString::number(n));
        if (name != ScriptName(kind, g) && renamed)
            *renamed << QStringLiteral("the script of group %1 is %2").arg(g, name);
        taken.insert(key(name));
        names << name;
    }
    return names;
}

QString ScriptName(ScriptKind kind, const QString &group)
{
    // Shell scripts have no extension, so MasterLines calls them by their bare name.
    return QStringLiteral("Get") + group + (kind == ScriptKind::Batch ? QStringLiteral(".bat") : QString());
}

QString MasterName(ScriptKind kind)
{
    return kind == ScriptKind::Batch ? QStringLiteral("GetVideos.bat") : QStringLiteral("GetVideos");
}

QByteArray ScriptBytes(ScriptKind kind, const QStringList &lines)
{
    // Each line, the last one included, ends with the kind's line ending.
    const QString eol = kind == ScriptKind::Batch ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &l : lines)
        text += l + eol;
    return text.toUtf8();
}

QString FieldProblem(const RunInput &in)
{
    QString why;
    // The command is checked first, since every download line repeats it.
    if (!CommandPrefix(in.script, &why))
        return why;
    if (holdsControl(in.parent))
        return QStringLiteral("the Video Parent folder holds a control character");
    if (holdsControl(in.foreign))
        return QStringLiteral("the other system's parent folder holds a control character");
    // Group folders are checked without the tab allowance, like the parent folders.
    for (const Group &g : in.groups)
        if (holdsControl(g.dir))
            return QStringLiteral("the folder of group %1 holds a control character").arg(g.name);
    // The memos are stored as typed: a tab is text there, other control
    // characters would reach the settings file and the file names.
    const struct {
        const QStringList &lines;
        const char *field;
    } memos[] = {{in.groupLines, "the groups"}, {in.names.remove, "the strings to remove or replace"}};
    for (const auto &m : memos)
        for (qsizetype i = 0; i < m.lines.size(); ++i)
            if (holdsControl(m.lines[i], true))
                return QStringLiteral("line %1 of %2 holds a control character").arg(i + 1).arg(QLatin1String(m.field));
    return QString();
}

RunResult BuildScripts(const RunInput &in)
{
    RunResult res;
    res.refused = FieldProblem(in);
    if (!res.refused.isEmpty())
        return res;
    const ScriptKind kind = in.script.kind;
    const QString sep = kind == ScriptKind::Batch ? QStringLiteral("\\") : QStringLiteral("/");
    // The first group of each upper-cased name wins; later duplicates are ignored.
    QMap<QString, const Group *> grps;
    for (const Group &g : in.groups)
        if (!g.name.isEmpty() && !grps.contains(g.name.toUpper()))
            grps.insert(g.name.toUpper(), &g);

    SourceNames sourcenames;
    QList<QPair<QStringList, const Group *>> videos;
    for (const QString &line : in.links) {
        const QStringList f = line.split(QLatin1Char(';'));
        // A video line has six ';' fields: hymn number, title, id, an unused field, date-time and
        // group name; the hymn number must be an integer.
        if (f.size() != 6 || !readInt(f[0]))
            continue;
        const Group *g = grps.value(f[5].trimmed().toUpper());
        if (!g)
            continue;
        // Only lines of known groups enter SourceNames, so dateSuffix ranks a title among these
        // alone.
        sourcenames[f[1].trimmed().toUpper()] << line;
        videos.append({f, g});
    }

    QMap<const Group *, QStringList> scripts;
    QStringList order;
    QList<const Group *> ordered;
    for (const auto &[f, g] : videos) {
        // Skipped and already-present videos still record their group, so every group seen in the
        // links file is remembered.
        res.remembered.insert(g->name.toUpper().trimmed(), {g->dir, g->abbrev});
        if (g->Skipped())
            continue;
        // Field 0 already passed readInt in the filter above.
        const int hymn = *readInt(f[0]);
        const QStringList names = MakeNames(*g, hymn, f, sourcenames, in.names);
        if (in.skipIfHave && DoWeHave(*g, hymn, names))
            continue;
        // A foreign folder replaces the parent in the script text, for scripts that run on another
        // system.
        const QString base = in.foreign.isEmpty() ? in.parent : in.foreign;
        const QString target = g->dir.isEmpty() ? base : IO::Combine(base, g->dir, sep);
        QStringList &sb = scripts[g];
        // The header is made with a group's first video; when it fails the script stays empty, so
        // each later video of that group retries and is skipped too.
        if (sb.isEmpty()) {
            const auto header = GroupHeader(in.script, target, !g->dir.isEmpty());
            if (!header) {
                res.skipped << f.join(QLatin1Char(';'));
                continue;
            }
            sb = *header;
        }
        // names[32] is the name chosen by the options.
        const auto dl = DownloadLine(in.script, target, names[32], f[2]);
        if (!dl) {
            res.skipped << f.join(QLatin1Char(';'));
            continue;
        }
        sb << *dl;
        // Groups enter the order with their first written line; a group whose every video was
        // skipped gets no script.
        if (!ordered.contains(g)) {
            ordered << g;
            order << g->name;
        }
    }
    const QStringList names = ScriptNames(kind, order, &res.renamed);
    for (qsizetype i = 0; i < ordered.size(); ++i)
        res.files.append({names[i], ScriptBytes(kind, scripts.value(ordered[i]))});
    // The master is added only when every group script name can be quoted; the group scripts are
    // returned either way.
    if (const auto master = MasterLines(kind, names))
        res.files.append({MasterName(kind), ScriptBytes(kind, *master)});
    return res;
}

} // namespace qv::video
