/*
 * Tests the video download rules through their public functions, working from the text they parse
 * to the scripts they write. Group lines go through Group::Create and link lines are split on ';'
 * into fields. MakeNames builds the candidate file names from those fields, and the options record
 * is stored and read back. BuildScripts takes a RunInput (groups, link lines, parent folder,
 * ScriptSettings, NameOptions) and returns a RunResult holding the group scripts with the master
 * last, plus the skipped, refused, renamed and remembered entries. normalRun and hostileRun build
 * the inputs, and one test runs the generated bash scripts to check the exact arguments each
 * download receives.
 */
#include "customization/tools/VideoRules.h"

#include "StandInDownloader.h"

#include "foundation/IniStrings.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace qv;
using namespace qv::video;

namespace {

// The cases read a group line as "Name (count) : dir : abbrev". When the abbreviation is missing
// or blank it falls back to the dir, and when the dir is empty too it falls back to the name. An
// abbreviation keeps its leading blank, so " EA" stays " EA".
TEST(VideoGroup, ParsesGroupLines)
{
    struct Case {
        const char *line;
        const char *name;
        int count;
        const char *dir;
        const char *abbrev;
    };
    // The first three "not group" cases drop a colon, drop the parentheses or leave the name
    // blank. The last four name a parent folder or hold a backslash or a double quote, and each
    // must come back with an empty name.
    const Case cases[] = {
        {"Easter (12) : easter : EA", "Easter", 12, "easter", " EA"},
        {"Easter (12) : easter", "Easter", 12, "easter", "easter"},
        {"Easter (12) :", "Easter", 12, "", "Easter"},
        {"Easter (12) : easter :   ", "Easter", 12, "easter", "easter"},
        {"Lent (3):SKIP", "Lent", 3, "SKIP", "SKIP"},
        // not groups
        {"Easter (12)", "", 0, "", ""},
        {"Easter 12 : easter", "", 0, "", ""},
        {" (12) : easter", "", 0, "", ""},
        {"Easter (x) : easter", "", 0, "", ""},
        {"Easter (12 : easter", "", 0, "", ""},
        // names that would break out of the parent folder or a script
        {"../up (1) : x", "", 0, "", ""},
        {".. (1) : x", "", 0, "", ""},
        {"a\\b (1) : x", "", 0, "", ""},
        {"say\"hi (1) : x", "", 0, "", ""},
    };
    for (const Case &c : cases) {
        const Group g = Group::Create(QString::fromUtf8(c.line));
        EXPECT_EQ(g.name, QString::fromUtf8(c.name)) << c.line;
        // An empty name marks a line that is not a group, so its other fields are not compared.
        if (g.name.isEmpty())
            continue;
        EXPECT_EQ(g.count, c.count) << c.line;
        EXPECT_EQ(g.dir, QString::fromUtf8(c.dir)) << c.line;
        EXPECT_EQ(g.abbrev, QString::fromUtf8(c.abbrev)) << c.line;
    }
    // The "skip" dir is matched regardless of case: "SKIP" above and "skip" here both name a
    // skipped group.
    EXPECT_TRUE(Group::Create(QStringLiteral("Lent (3):skip")).Skipped());
}

// Dates are read as "month/day/year h:mm:ss AM|PM" with a single blank between the parts. 12 AM
// maps to hour 0 and 12 PM to hour 12, and a lower-case "pm" is accepted.
TEST(VideoDateTime, ParsesAndOrders)
{
    struct Case {
        const char *text;
        bool valid;
        int yr, mo, da, hr, mn, sc;
    };
    // An invalid date still exposes the fields parsed before the failure. With "1:60:00" the hour
    // 1 is kept and the minute stays 0, while a bad month leaves everything at zero.
    const Case cases[] = {
        {"1/5/2024 3:04:05 PM", true, 2024, 1, 5, 15, 4, 5},
        {"12/31/2023 12:00:00 AM", true, 2023, 12, 31, 0, 0, 0},
        {"12/31/2023 12:00:00 pm", true, 2023, 12, 31, 12, 0, 0},
        {"13/1/2024 1:00:00 AM", false, 0, 0, 0, 0, 0, 0},
        {"1/1/2012 1:00:00 AM", false, 0, 1, 1, 0, 0, 0}, // year too early; month and day kept
        {"1/1/2024 0:00:00 AM", false, 2024, 1, 1, 0, 0, 0},
        {"1/1/2024 1:60:00 AM", false, 2024, 1, 1, 1, 0, 0},
        {"1/1/2024 1:00:00 XM", false, 2024, 1, 1, 1, 0, 0},
        {"1/1/2024  1:00:00 AM", false, 0, 0, 0, 0, 0, 0}, // double blank: eight parts
        {"2024-01-01 10:00", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const DateTime d = DateTime::Create(QString::fromUtf8(c.text));
        EXPECT_EQ(d.valid, c.valid) << c.text;
        // All six fields are compared as one list, so the partly parsed values of invalid dates
        // are checked as well.
        EXPECT_EQ(QList<int>({d.yr, d.mo, d.da, d.hr, d.mn, d.sc}), QList<int>({c.yr, c.mo, c.da, c.hr, c.mn, c.sc}))
            << c.text;
    }
    const auto dt = [](const char *t) { return DateTime::Create(QString::fromUtf8(t)); };
    // Compare orders by the full date and time: 11 AM comes before 1 PM on the same day, and 1
    // February comes after 31 January at any hour.
    EXPECT_LT(dt("1/5/2024 11:00:00 AM").Compare(dt("1/5/2024 1:00:00 PM")), 0);
    EXPECT_GT(dt("2/1/2024 1:00:00 AM").Compare(dt("1/31/2024 1:00:00 PM")), 0);
    // Comparing against an unparsable date yields 0 rather than an order.
    EXPECT_EQ(dt("1/5/2024 1:00:00 AM").Compare(dt("junk")), 0);
    // YMCompare looks only at year and month, so the 5th and the 28th of January 2024 compare
    // equal.
    EXPECT_EQ(dt("1/5/2024 1:00:00 AM").YMCompare(dt("1/28/2024 9:00:00 PM")), 0);
    EXPECT_LT(dt("1/5/2023 1:00:00 AM").YMCompare(dt("1/5/2024 1:00:00 AM")), 0);
}

TEST(VideoNames, MonthsAndOrdinals)
{
    // Month numbers outside 1 to 12, including 0 and negative values, give "Unk".
    const std::pair<int, const char *> months[] = {{0, "Unk"},  {1, "JAN"},  {9, "SEP"},
                                                   {12, "DEC"}, {13, "Unk"}, {-1, "Unk"}};
    for (const auto &[m, t] : months)
        EXPECT_EQ(MonthAbbrev(m), QString::fromUtf8(t)) << m;
    const std::pair<int, const char *> ords[] = {{1, "1st"}, {2, "2nd"},   {3, "3rd"},
                                                 {4, "4th"}, {11, "11th"}, {21, "21th"}};
    for (const auto &[n, t] : ords)
        EXPECT_EQ(OrdinalText(n), QString::fromUtf8(t)) << n;
}

// A video id must be 1 to 64 characters of letters, digits, '_' and '-'. Blanks, quotes, '%', '$',
// ';' and line breaks are all rejected, which keeps ids usable unquoted in a URL.
TEST(VideoNames, Identifiers)
{
    EXPECT_TRUE(IsVideoId(QStringLiteral("dQw4w9WgXcQ")));
    EXPECT_TRUE(IsVideoId(QStringLiteral("a_-9")));
    EXPECT_TRUE(IsVideoId(QString(64, QLatin1Char('a'))));
    for (const char *bad : {"", "a b", "a;b", "$(x)", "a'b", "a\"b", "a%b", "a\nb"})
        EXPECT_FALSE(IsVideoId(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(IsVideoId(QString(65, QLatin1Char('a'))));
}

// Splits a links-file line into its ';' fields: number, title, id, a numeric fourth field, date
// and group.
QStringList fields(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(';'));
}

TEST(VideoNames, CombinationsOfOptions)
{
    const Group g = Group::Create(QStringLiteral("Easter (12) : easter : EA"));
    const QStringList f = fields("12;Hymn 12 Amazing Grace;abcDEF123;180;1/5/2024 3:04:05 PM;Easter");
    SourceNames src;
    // SourceNames is keyed by the upper-cased title and lists every source line carrying it;
    // MakeNames uses it to tell whether a title repeats.
    src[QStringLiteral("HYMN 12 AMAZING GRACE")] << f.join(QLatin1Char(';'));
    NameOptions opt;
    const QStringList n = MakeNames(g, 12, f, src, opt);
    // The 33 entries read as 32 combinations plus the chosen one. In the index, bit 1 adds the
    // date, 2 the group abbreviation, 4 the id, 8 moves the number to the front and 16 applies the
    // remove rules, and index 32 is the name picked by the options.
    ASSERT_EQ(n.size(), 33);
    // Moving the number turns "Hymn 12 Amazing Grace" into "HYX 12 - Hymn Amazing Grace". Index 14
    // (8+4+2) adds "-abcDEF123" and then "-" plus the abbreviation " EA", and index 32 matches it
    // under the default options.
    const std::pair<int, const char *> expected[] = {
        {0, "Hymn 12 Amazing Grace"},
        {1, "Hymn 12 Amazing Grace"}, // title occurs once: no date
        {2, "Hymn 12 Amazing Grace- EA"},
        {4, "Hymn 12 Amazing Grace-abcDEF123"},
        {8, "HYX 12 - Hymn Amazing Grace"},
        {14, "HYX 12 - Hymn Amazing Grace-abcDEF123- EA"},
        {15, "HYX 12 - Hymn Amazing Grace-abcDEF123- EA"},
        {32, "HYX 12 - Hymn Amazing Grace-abcDEF123- EA"},
    };
    for (const auto &[i, t] : expected)
        EXPECT_EQ(n[i], QString::fromUtf8(t)) << i;

    // The fields of this line leave the fourth and fifth ones odd, so no date is usable.
    const QStringList g2 = fields("12;Amazing Grace 123 / HYX? x|y;id;1;;Easter");
    // With the number moved, the "12" is removed from inside "123", leaving "3", and the "HYX"
    // word is dropped. '/', '?' and '|' each become '#'.
    EXPECT_EQ(MakeNames(g, 12, g2, src, opt)[8], QStringLiteral("HYX 12 - Amazing Grace 3 # # x#y"));
    // Without the move, the number and "HYX" stay, and only the characters unusable in a file name
    // become '#'.
    EXPECT_EQ(MakeNames(g, 12, g2, src, opt)[0], QStringLiteral("Amazing Grace 123 # HYX# x#y"));
}

TEST(VideoNames, DatesOnDuplicateTitles)
{
    // Four videos share the title "Same", all in January 2024, and two share "Other" in different
    // months.
    const Group g = Group::Create(QStringLiteral("G (4) : g"));
    const char *lines[] = {
        "1;Same;id1;1;1/20/2024 1:00:00 PM;G", "1;Same;id2;1;1/3/2024 1:00:00 PM;G",
        "1;Same;id3;1;1/31/2024 1:00:00 PM;G", "1;Same;id4;1;1/3/2024 9:00:00 AM;G",
        "2;Other;id5;1;3/3/2024 9:00:00 AM;G", "2;Other;id6;1;5/3/2024 9:00:00 AM;G",
    };
    SourceNames src;
    for (const char *l : lines) {
        const QStringList f = fields(l);
        // Each source line is filed under its upper-cased title, so all four "Same" lines fall
        // into one entry.
        src[f[1].toUpper()] << f.join(QLatin1Char(';'));
    }
    // When several same-titled videos fall in one month, the ordinal is their rank by full date
    // and time, not the day of the month. On 3 January the 9 AM video is 1st and the 1 PM one 2nd;
    // the 20th is 3rd and the 31st is 4th. "Other" videos in different months get only month and
    // year.
    const std::pair<int, const char *> expected[] = {
        {0, "Same (3rd JAN 2024)"}, {1, "Same (2nd JAN 2024)"}, {2, "Same (4th JAN 2024)"},
        {3, "Same (1st JAN 2024)"}, {4, "Other (MAR 2024)"},    {5, "Other (MAY 2024)"},
    };
    for (const auto &[i, t] : expected)
        EXPECT_EQ(MakeNames(g, 1, fields(lines[i]), src, NameOptions{})[1], QString::fromUtf8(t)) << i;
}

TEST(VideoNames, RemoveRulesAndChoice)
{
    const Group g = Group::Create(QStringLiteral("G (1) : g"));
    const QStringList f = fields("5;Amazing Lyric OFFICIAL Video - x;id;1;;G");
    NameOptions opt;
    // The remove rules expect "official video" to be removed regardless of case, and
    // "Lyric|Lyrics" to replace Lyric with Lyrics. The empty rule and "|zzz", whose search text is
    // empty, change nothing.
    opt.remove = {QStringLiteral("official video"), QStringLiteral("Lyric|Lyrics"), QString(), QStringLiteral("|zzz")};
    // With every other option off, index 32 must equal index 16, the remove rules alone.
    opt.moveNum = opt.incId = opt.incGroup = opt.addDate = false;
    const QStringList n = MakeNames(g, 5, f, {}, opt);
    EXPECT_EQ(n[0], QStringLiteral("Amazing Lyric OFFICIAL Video - x"));
    // The removed phrase leaves no doubled blank: "Amazing Lyric OFFICIAL Video - x" becomes
    // "Amazing Lyrics - x".
    EXPECT_EQ(n[16], QStringLiteral("Amazing Lyrics - x"));
    EXPECT_EQ(n[32], n[16]);
    opt.incId = true;
    EXPECT_EQ(MakeNames(g, 5, f, {}, opt)[32], QStringLiteral("Amazing Lyrics - x-id"));
}

TEST(VideoNames, DoWeHaveLooksAtEveryName)
{
    // The group's files are keyed by video number. A name matches a file whose base name, without
    // its final extension, equals it, so "B.c" matches "/x/B.c.mp4".
    Group g = Group::Create(QStringLiteral("G (1) : g"));
    const QStringList names{QStringLiteral("A"), QStringLiteral("B.c")};
    EXPECT_FALSE(DoWeHave(g, 7, names));
    g.files[7] << QStringLiteral("/x/B.c.mp4");
    g.files[8] << QStringLiteral("/x/A.mp4");
    EXPECT_TRUE(DoWeHave(g, 7, names));
    // Under number 8 only "A.mp4" exists, so "B" alone is not found, while the list that holds "A"
    // is.
    EXPECT_FALSE(DoWeHave(g, 8, {QStringLiteral("B")}));
    EXPECT_TRUE(DoWeHave(g, 8, names));
    // A number with no files recorded never matches.
    EXPECT_FALSE(DoWeHave(g, 9, names));
}

TEST(VideoOptionsRecord, StoresAndReadsBack)
{
    VideoOptions o;
    o.videoPath = QStringLiteral("D:\\Videos");
    o.mp4 = true;
    o.mkv = true;
    o.bat = false;
    o.incId = false;
    o.groups = {QStringLiteral("Easter:easter: EA")};
    o.remRepl = {QStringLiteral("Lyric|Lyrics")};
    // The stored record lists the chosen formats joined by '|'. Its Mode is "BASH" when batch
    // scripts are off, and it has no Foreign attribute when none was set.
    const auto node = StoreOptions(o);
    EXPECT_EQ(node->attr.value(QStringLiteral("Out")), QStringLiteral("MP4|MKV"));
    EXPECT_EQ(node->attr.value(QStringLiteral("Mode")), QStringLiteral("BASH"));
    EXPECT_FALSE(node->attr.contains(QStringLiteral("Foreign")));
    EXPECT_EQ(node->attr.value(QStringLiteral("IncID")), QStringLiteral("false"));
    // The round trip goes through the stored text form, prefixed with the record key, so
    // ReadOptions sees exactly what a saved file would hold.
    const auto back = IniString::FromString(QStringLiteral("VideoDownload=") + node->StoredValue());
    ASSERT_TRUE(back);
    VideoOptions r;
    ReadOptions(*back, r);
    EXPECT_EQ(r.videoPath, o.videoPath);
    EXPECT_TRUE(r.mp4 && r.mkv);
    EXPECT_FALSE(r.bat);
    EXPECT_FALSE(r.incId);
    // incGrp was never set on o, yet it reads back true; a record that omits it keeps the default.
    EXPECT_TRUE(r.incGrp);
    EXPECT_EQ(r.groups, o.groups);
    EXPECT_EQ(r.remRepl, o.remRepl);
    // A record that chose no script kind keeps this platform's shell scripts.
    const auto noMode = IniString::FromString(QStringLiteral("VideoDownload=") + node->StoredValue());
    ASSERT_TRUE(noMode);
    // Reading a copy of the record with Mode removed must leave batch scripts off.
    noMode->attr.remove(QStringLiteral("Mode"));
    VideoOptions unset;
    ReadOptions(*noMode, unset);
    EXPECT_FALSE(unset.bat);
    EXPECT_EQ(ScriptSettings().kind, ScriptKind::Shell);
    // Each predefined line is split at the first colon into key and dir, and a second colon starts
    // the abbreviation. The later "easter :x:y" does not replace the Easter entry, and "C:\\x"
    // keeps its own colon because only the first one splits.
    const Predef p = ParsePredef({QStringLiteral("Easter:easter: EA"), QStringLiteral("easter :x:y"),
                                  QStringLiteral("VideoPath:C:\\x"), QStringLiteral("Lent:lent")});
    EXPECT_EQ(p.value(QStringLiteral("EASTER")), qMakePair(QStringLiteral("easter"), QStringLiteral(" EA")));
    EXPECT_EQ(p.value(QStringLiteral("VideoPath")), qMakePair(QStringLiteral("C:\\x"), QString()));
    EXPECT_EQ(p.value(QStringLiteral("Lent")), qMakePair(QStringLiteral("lent"), QString()));
}

TEST(VideoGroupsMemo, MergesLinksGroups)
{
    Predef predef;
    predef.insert(QStringLiteral("EASTER"), {QStringLiteral("easter"), QStringLiteral("EA")});
    predef.insert(QStringLiteral("LENT"), {QStringLiteral("lents"), QStringLiteral("lent")});
    // A group header in the links file reads "Name: text -- count". "Bad" has no numeric count,
    // "../x" would leave the parent folder, and the video line has no header form, so none of
    // these three yields a group.
    const QStringList links{QStringLiteral("Easter: choir videos -- 14"),
                            QStringLiteral("Lent: -- 3"),
                            QStringLiteral("New: -- 2"),
                            QStringLiteral("Bad: -- x"),
                            QStringLiteral("../x: -- 2"),
                            QStringLiteral("12;t;id;1;d;Easter")};
    const QStringList memo{QStringLiteral("Mine (1):mine"), QStringLiteral("Easter (12) : old"),
                           QStringLiteral("New (2):New")};
    // Memo lines keep their order. Easter takes the links' count 14 and the predefined dir and
    // abbreviation over the memo's "old", "New" is unchanged, and the unseen Lent is appended with
    // its predefined dir.
    EXPECT_EQ(MergeLinksGroups(memo, links, predef),
              QStringList({QStringLiteral("Mine (1):mine"), QStringLiteral("Easter (14):easter:EA"),
                           QStringLiteral("New (2):New"), QStringLiteral("Lent (3):lents")}));
}

// The shared input for the golden script tests. Easter has a subfolder and an abbreviation, Top
// writes into the parent folder, and Lent is skipped.
RunInput normalRun(ScriptKind kind)
{
    RunInput in;
    in.groups << Group::Create(QStringLiteral("Easter (2) : easter : EA")) << Group::Create(QStringLiteral("Top (1) :"))
              << Group::Create(QStringLiteral("Lent (1) : skip"));
    // Group names in video lines match regardless of case ("easter" joins Easter). The "Other"
    // group is unknown and the "x" number is not numeric, so those two lines produce no download.
    in.links = {QStringLiteral("Easter: -- 2"),
                QStringLiteral("12;Hymn 12 Amazing Grace;abcDEF123;180;1/5/2024 3:04:05 PM;Easter"),
                QStringLiteral("40;Joy 100%;Xy_-9;200;2/5/2024 3:04:05 PM;easter"),
                QStringLiteral("7;Lent song;LLL;1;1/5/2024 3:04:05 PM;Lent"),
                QStringLiteral("9;Unknown group;UUU;1;1/5/2024 3:04:05 PM;Other"),
                QStringLiteral("x;Bad number;BBB;1;1/5/2024 3:04:05 PM;Top"),
                QStringLiteral("3;Top tune;TTT;1;1/5/2024 3:04:05 PM;Top")};
    // The parent folder follows the script kind's own path style, since it is written into the
    // scripts verbatim.
    in.parent = kind == ScriptKind::Batch ? QStringLiteral("D:\\My Videos") : QStringLiteral("/home/me/My Videos");
    in.script.kind = kind;
    in.script.params = QStringLiteral("-f bv+ba");
    in.script.mp4 = true;
    in.script.ejs = QStringLiteral("deno:C:\\Program Files\\deno.exe");
    return in;
}

TEST(VideoScripts, BatchGolden)
{
    // Three files are expected: Easter, Top and the master. Lent is skipped and gets no script.
    const RunResult r = BuildScripts(normalRun(ScriptKind::Batch));
    ASSERT_EQ(r.files.size(), 3);
    EXPECT_EQ(r.files[0].name, QStringLiteral("GetEaster.bat"));
    // The batch form switches the code page to UTF-8, creates the subfolder only if it is missing,
    // and ends every line with CRLF. Each '%' in data is doubled, so "100%" becomes "100%%" and
    // "%(ext)s" becomes "%%(ext)s", and the path and runtime are double-quoted.
    EXPECT_EQ(r.files[0].bytes,
              QByteArray("chcp 65001 > nul\r\n"
                         "IF NOT EXIST \"D:\\My Videos\\easter\" MKDIR \"D:\\My Videos\\easter\"\r\n"
                         "yt-dlp -f bv+ba --merge-output-format mp4 --js-runtimes \"deno:C:\\Program Files\\deno.exe\" "
                         "-o \"D:\\My Videos\\easter\\HYX 12 - Hymn Amazing Grace-abcDEF123- EA.%%(ext)s\" "
                         "\"https://www.youtube.com/watch?v=abcDEF123\"\r\n"
                         "yt-dlp -f bv+ba --merge-output-format mp4 --js-runtimes \"deno:C:\\Program Files\\deno.exe\" "
                         "-o \"D:\\My Videos\\easter\\HYX 40 - Joy 100%%-Xy_-9- EA.%%(ext)s\" "
                         "\"https://www.youtube.com/watch?v=Xy_-9\"\r\n"));
    EXPECT_EQ(r.files[1].name, QStringLiteral("GetTop.bat"));
    // Top has an empty dir, so it writes straight into the parent folder without a MKDIR line, and
    // its abbreviation falls back to the group name "Top".
    EXPECT_EQ(r.files[1].bytes,
              QByteArray("chcp 65001 > nul\r\n"
                         "yt-dlp -f bv+ba --merge-output-format mp4 --js-runtimes \"deno:C:\\Program Files\\deno.exe\" "
                         "-o \"D:\\My Videos\\HYX 3 - Top tune-TTT-Top.%%(ext)s\" "
                         "\"https://www.youtube.com/watch?v=TTT\"\r\n"));
    EXPECT_EQ(r.files[2].name, QStringLiteral("GetVideos.bat"));
    // The master first changes to its own folder through "%~dp0" and then CALLs each group script
    // in group order.
    EXPECT_EQ(r.files[2].bytes, QByteArray("chcp 65001 > nul\r\ncd /d \"%~dp0\"\r\nCALL \"GetEaster.bat\"\r\n"
                                           "CALL \"GetTop.bat\"\r\n"));
    // The skipped group is remembered under its upper-cased name with "skip" as both dir and
    // abbreviation.
    EXPECT_EQ(r.remembered.value(QStringLiteral("LENT")), qMakePair(QStringLiteral("skip"), QStringLiteral("skip")));
}

TEST(VideoScripts, ShellGolden)
{
    RunInput in = normalRun(ScriptKind::Shell);
    // This variant adds mkv, clears the runtime, sets a program path containing a blank and turns
    // off the group abbreviation.
    in.script.mkv = true;
    in.script.ejs.clear();
    in.script.program = QStringLiteral("/opt/yt dlp");
    in.names.incGroup = false;
    const RunResult r = BuildScripts(in);
    ASSERT_EQ(r.files.size(), 3);
    EXPECT_EQ(r.files[0].name, QStringLiteral("GetEaster"));
    // Bash scripts single-quote every path and URL and leave '%' single. Both formats appear as
    // "mp4/mkv", and the empty runtime part leaves a double blank before "-o". The program path is
    // quoted because it holds a blank.
    EXPECT_EQ(r.files[0].bytes,
              QByteArray("#!/bin/bash\n"
                         "[ -d '/home/me/My Videos/easter' ] || mkdir -p '/home/me/My Videos/easter'\n"
                         "'/opt/yt dlp' -f bv+ba --merge-output-format mp4/mkv  "
                         "-o '/home/me/My Videos/easter/HYX 12 - Hymn Amazing Grace-abcDEF123.%(ext)s' "
                         "'https://www.youtube.com/watch?v=abcDEF123'\n"
                         "'/opt/yt dlp' -f bv+ba --merge-output-format mp4/mkv  "
                         "-o '/home/me/My Videos/easter/HYX 40 - Joy 100%-Xy_-9.%(ext)s' "
                         "'https://www.youtube.com/watch?v=Xy_-9'\n"));
    EXPECT_EQ(r.files[2].name, QStringLiteral("GetVideos"));
    // The bash master changes to its own folder and stops if that fails. It then marks each group
    // script executable and runs it by a quoted relative path.
    EXPECT_EQ(r.files[2].bytes, QByteArray("#!/bin/bash\ncd \"$(dirname \"$0\")\" || exit 1\n"
                                           "chmod +x './GetEaster' && './GetEaster'\n"
                                           "chmod +x './GetTop' && './GetTop'\n"));
}

// Links-file text meant to escape the scripts' quoting.
RunInput hostileRun(ScriptKind kind, const QString &parent)
{
    RunInput in;
    // The group name holds shell and cmd syntax, and its dir holds ';', a quote and a command
    // substitution. Without a third part the dir doubles as the abbreviation.
    in.groups << Group::Create(QStringLiteral("Odd `touch y` & % $x ' (2) : sub;'$(touch z)"))
              << Group::Create(QStringLiteral("Plain (1) :"));
    // Two ids, "$(touch t3)" and "a'b", fail the id rules, so their lines are skipped. The titles
    // carry quotes, substitutions, '%', '|', a backslash and a carriage return.
    in.links = {
        QStringLiteral("1;Title \"q\" 'a' $(touch t1) `touch t2` & %PATH% |x;id_1;1;d;Odd `touch y` & % $x '"),
        QStringLiteral("2;$HOME ${IFS} \\n \";id2;1;d;Odd `touch y` & % $x '"),
        QStringLiteral("3;Bad id;$(touch t3);1;d;Plain"),
        QStringLiteral("4;Bad id 2;a'b;1;d;Plain"),
        QStringLiteral("5;Good;ok;1;d;Plain"),
        QStringLiteral("6;Trail \r ctl;ok2;1;d;Plain"),
    };
    in.parent = parent;
    in.script.kind = kind;
    // The double-quoted part of the parameters must reach the downloader as one word, and every
    // other blank-separated piece as its own word.
    in.script.params = QStringLiteral("-f bv+ba --no-mtime \"$(touch p1) `touch p2`\" ;touch p3 & |x 100%");
    in.script.ejs = QStringLiteral("deno:/x $(touch e1) `touch e2` 'q' %PATH% & \\");
    in.script.mp4 = true;
    // Dates are off so that the expected file names below carry no date suffix.
    in.names.addDate = false;
    return in;
}

TEST(VideoScripts, HostileShellScriptsPassExactArguments)
{
    // This test runs the generated scripts, so it needs bash on the machine.
    if (!qvtest::hasBash())
        GTEST_SKIP() << "no bash";
    qvtest::TempDir tmp;
    // The parent folder itself holds a command substitution and an unmatched quote, so even the
    // folder path written into every script is hostile.
    const QString parent = tmp.path() + QStringLiteral("/p $(touch pp) '");
    ASSERT_TRUE(QDir().mkpath(parent));
    const RunResult r = BuildScripts(hostileRun(ScriptKind::Shell, parent));
    // The two bad ids are left out; everything else is scripted.
    EXPECT_EQ(r.skipped.size(), 2);
    ASSERT_EQ(r.files.size(), 3);
    // The scripts are written beside each other in the parent folder, where the master expects to
    // find them.
    for (const ScriptFile &f : r.files)
        ASSERT_TRUE(qvtest::writeFile(parent + QLatin1Char('/') + f.name, f.bytes));
    // The master changes to its own folder, wherever it is started from.
    const QList<QStringList> calls =
        qvtest::runWithStandInDownloader(parent + QStringLiteral("/GetVideos"), tmp.path());
    const QString sub = parent + QStringLiteral("/sub;'$(touch z)");
    const QString odd = QStringLiteral("-sub;'$(touch z)");
    // One argument list is recorded per download: the two Odd videos, then the two valid Plain
    // ones, in group and line order.
    ASSERT_EQ(calls.size(), 4);
    // The argument order is fixed: the parameter words, the merge format, the runtime, "-o" with
    // the output template, then the URL built from the id.
    const auto expectCall = [](const QStringList &args, const QString &out, const QString &id) {
        EXPECT_EQ(args,
                  QStringList({QStringLiteral("-f"), QStringLiteral("bv+ba"), QStringLiteral("--no-mtime"),
                               QStringLiteral("$(touch p1) `touch p2`"), QStringLiteral(";touch"), QStringLiteral("p3"),
                               QStringLiteral("&"), QStringLiteral("|x"), QStringLiteral("100%"),
                               QStringLiteral("--merge-output-format"), QStringLiteral("mp4"),
                               QStringLiteral("--js-runtimes"),
                               QStringLiteral("deno:/x $(touch e1) `touch e2` 'q' %PATH% & \\"), QStringLiteral("-o"),
                               out, QStringLiteral("https://www.youtube.com/watch?v=") + id}));
    };
    // "$(touch t1)" appears as "$(touch t)" because the video number 1 is taken out of the title
    // when it moves to the front, and "|x" becomes "#x".
    expectCall(calls[0],
               sub + QStringLiteral("/HYX 1 - Title \"q\" 'a' $(touch t) `touch t2` & %PATH% #x-id_1") + odd +
                   QStringLiteral(".%(ext)s"),
               QStringLiteral("id_1"));
    // The backslash in the title becomes '#', so the text "\\n" arrives as "#n".
    expectCall(calls[1], sub + QStringLiteral("/HYX 2 - $HOME ${IFS} #n \"-id2") + odd + QStringLiteral(".%(ext)s"),
               QStringLiteral("id2"));
    expectCall(calls[2], parent + QStringLiteral("/HYX 5 - Good-ok-Plain.%(ext)s"), QStringLiteral("ok"));
    // The carriage return in the title becomes '#' in the file name.
    expectCall(calls[3], parent + QStringLiteral("/HYX 6 - Trail # ctl-ok2-Plain.%(ext)s"), QStringLiteral("ok2"));
    EXPECT_TRUE(QDir(sub).exists());

    // Nothing but the scripts and the made folder.
    QStringList made;
    // Every file and folder under the temporary folder is listed, hidden ones included. Any file
    // created by an embedded "touch" would show up in the list and fail the comparison.
    QDirIterator it(tmp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        made << it.next().mid(tmp.path().size() + 1);
    made.sort();
    const QString pname = parent.mid(tmp.path().size() + 1);
    QStringList expected{pname, pname + QStringLiteral("/GetPlain"), pname + QStringLiteral("/GetVideos"),
                         pname + QStringLiteral("/GetOdd `touch y` & % $x '"),
                         pname + QStringLiteral("/sub;'$(touch z)")};
    expected.sort();
    EXPECT_EQ(made, expected);
}

TEST(VideoScripts, HostileBatchScriptsQuoteEveryDataString)
{
    // The parent folder holds "%x%", which must not be expanded as a variable by cmd.
    const RunResult r = BuildScripts(hostileRun(ScriptKind::Batch, QStringLiteral("C:\\V %x%")));
    EXPECT_EQ(r.skipped.size(), 2);
    ASSERT_EQ(r.files.size(), 3);
    for (const ScriptFile &f : r.files) {
        const QString text = QString::fromUtf8(f.bytes);
        // The batch files must start without a UTF-8 byte order mark.
        EXPECT_FALSE(f.bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // Splitting on CRLF leaves an empty last element only when the file ends with CRLF.
        EXPECT_TRUE(lines.last().isEmpty()) << f.name.toStdString();
        for (const QString &line : lines) {
            EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')));
            // Outside the quoted strings there is no data; inside, every "%" is doubled
            // except the master's own "%~dp0".
            qsizetype i = 0;
            bool quoted = false;
            QString outside, inside;
            for (; i < line.size(); ++i) {
                if (line[i] == QLatin1Char('"')) {
                    quoted = !quoted;
                    if (!quoted) {
                        if (inside != QLatin1String("%~dp0")) {
                            EXPECT_FALSE(QString(inside).remove(QLatin1String("%%")).contains(QLatin1Char('%')))
                                << inside.toStdString();
                        }
                        inside.clear();
                    }
                    continue;
                }
                (quoted ? inside : outside) += line[i];
            }
            // An odd number of quotes on a line would leave data exposed to cmd.
            EXPECT_FALSE(quoted) << line.toStdString();
            if (line.contains(QLatin1String("watch?v="))) {
                // The runtime's trailing backslash is doubled before the closing quote, so it
                // cannot escape that quote, and "%PATH%" is written as "%%PATH%%".
                EXPECT_TRUE(line.contains(
                    QLatin1String("--js-runtimes \"deno:/x $(touch e1) `touch e2` 'q' %%PATH%% & \\\\\" -o ")))
                    << line.toStdString();
            }
            // None of these markers of the hostile data may appear outside the quotes.
            for (const char *data : {"touch", "PATH", "Title", "$", "&", "'", ";"})
                EXPECT_FALSE(outside.contains(QLatin1String(data))) << line.toStdString();
        }
    }
}

// The command part of a download line: the program, the parameter words and the
// runtime; nothing in them reaches either interpreter as syntax.
TEST(VideoScripts, CommandPrefixQuotesEveryWordThatNeedsIt)
{
    // Each case builds a ScriptSettings and checks the command prefix: program, parameter words
    // and runtime, or a refusal.
    struct Case {
        ScriptKind kind;
        const char *program, *params, *ejs;
        const char *expected; // nullptr: refused
    };
    // In the shell cases a missing runtime still leaves the trailing blank after "mp4". A "'"
    // inside a word is written as '\'' and "~/bin" is quoted so it is not expanded. Double-quoted
    // parameter words are requoted with single quotes, and an unbalanced quote or a newline is
    // refused. In batch, "&" is quoted, '%' doubled, and a trailing backslash doubled before the
    // closing quote, while a double quote inside a word is refused.
    const Case cases[] = {
        {ScriptKind::Shell, "", "-f bv+ba", "", "yt-dlp -f bv+ba --merge-output-format mp4 "},
        {ScriptKind::Shell, "", "-f bv+ba", "deno", "yt-dlp -f bv+ba --merge-output-format mp4 --js-runtimes 'deno'"},
        {ScriptKind::Shell, "", "", "deno:$(touch x)`touch y`",
         "yt-dlp  --merge-output-format mp4 --js-runtimes 'deno:$(touch x)`touch y`'"},
        {ScriptKind::Shell, "", "", "node:/a b/it's",
         "yt-dlp  --merge-output-format mp4 --js-runtimes 'node:/a b/it'\\''s'"},
        {ScriptKind::Shell, "~/bin/yt-dlp", "-o \"%(title)s.%(ext)s\" --x 'a b' $(id);ls", "",
         "'~/bin/yt-dlp' -o '%(title)s.%(ext)s' --x 'a b' '$(id);ls' --merge-output-format mp4 "},
        {ScriptKind::Shell, "", "-f \"bv+ba", "", nullptr},
        {ScriptKind::Shell, "", "", "deno\nrm -rf x", nullptr},
        {ScriptKind::Batch, "C:\\bin\\yt-dlp.exe", "-f bv+ba & calc", "deno:C:\\Program Files\\deno.exe",
         "C:\\bin\\yt-dlp.exe -f bv+ba \"&\" calc --merge-output-format mp4 --js-runtimes \"deno:C:\\Program "
         "Files\\deno.exe\""},
        {ScriptKind::Batch, "", "-o %(title)s", "deno:C:\\d\\",
         "yt-dlp -o \"%%(title)s\" --merge-output-format mp4 "
         "--js-runtimes \"deno:C:\\d\\\\\""},
        {ScriptKind::Batch, "", "", "de\"no", nullptr},
        {ScriptKind::Batch, "", "'a\"b'", "", nullptr},
    };
    for (const Case &c : cases) {
        ScriptSettings s;
        s.kind = c.kind;
        s.mp4 = true;
        s.program = QString::fromUtf8(c.program);
        s.params = QString::fromUtf8(c.params);
        s.ejs = QString::fromUtf8(c.ejs);
        QString why;
        const auto got = CommandPrefix(s, &why);
        SCOPED_TRACE(std::string(c.params) + " / " + c.ejs);
        // A refusal must come with a reason and must also stop DownloadLine from producing a line.
        if (!c.expected) {
            EXPECT_FALSE(got);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_FALSE(DownloadLine(s, QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("id")));
        } else {
            EXPECT_EQ(got.value_or(QStringLiteral("(refused)")), QString::fromUtf8(c.expected));
        }
    }
}

TEST(VideoScripts, UnusableCommandWritesNoScriptAndSaysWhy)
{
    RunInput in = normalRun(ScriptKind::Shell);
    // An unmatched single quote in the parameters refuses the whole run, and the reason mentions a
    // quote.
    in.script.params = QStringLiteral("-f 'bv+ba");
    const RunResult r = BuildScripts(in);
    EXPECT_TRUE(r.files.isEmpty());
    EXPECT_TRUE(r.refused.contains(QStringLiteral("quote"))) << r.refused.toStdString();
}

// A control character in any field that reaches a script is refused with the
// field's name: bash will not run a script holding a NUL, a line break ends
// the command early, and cmd takes ^Z for the end of the file. The line and
// paragraph separators are refused alike: they would name a folder. A tab in
// the parameters parts two words, as a blank does. The memos' lines are
// stored as typed, so they refuse one too; a tab is text there.
TEST(VideoScripts, ControlCharactersInFieldsAreRefusedByName)
{
    struct Case {
        const char *field;
        QString text;
        const char *why; // nullptr: written
    };
    const QString nul = QString(QChar(0));
    const QString ls = QString(QChar(0x2028)), ps = QString(QChar(0x2029));
    // Tabs are the exceptions. A tab in the parameters, in a group line or in a remove rule is
    // written normally, while one in the runtime is refused. Every other case puts a C0 control,
    // DEL, ^Z or a Unicode line or paragraph separator into one field.
    const Case cases[] = {
        {"params", QStringLiteral("-f bv+ba") + nul, "the YT-DLP parameters hold a control character"},
        {"params", QStringLiteral("-f\x01bv"), "the YT-DLP parameters hold a control character"},
        {"params", QStringLiteral("-f bv\x1a"), "the YT-DLP parameters hold a control character"},
        {"params", QStringLiteral("-f bv\x7f"), "the YT-DLP parameters hold a control character"},
        {"params", QStringLiteral("-f\tbv+ba"), nullptr},
        {"ejs", QStringLiteral("deno") + nul, "the Javascript runtime holds a control character"},
        {"ejs", QStringLiteral("deno:/a\tb"), "the Javascript runtime holds a control character"},
        {"program", QStringLiteral("yt-dlp\x1b"), "the YT-DLP path holds a control character"},
        {"parent", QStringLiteral("/home/me/V") + nul, "the Video Parent folder holds a control character"},
        {"foreign", QStringLiteral("D:\\V\x08"), "the other system's parent folder holds a control character"},
        {"dir", QStringLiteral("easter\x07"), "the folder of group Easter holds a control character"},
        {"parent", QStringLiteral("/home/me/HYXvideo") + ls + QStringLiteral("z"),
         "the Video Parent folder holds a control character"},
        {"foreign", QStringLiteral("D:\\V") + ps, "the other system's parent folder holds a control character"},
        {"params", QStringLiteral("-f") + ls + QStringLiteral("bv"), "the YT-DLP parameters hold a control character"},
        {"ejs", QStringLiteral("deno") + ps, "the Javascript runtime holds a control character"},
        {"program", ls + QStringLiteral("yt-dlp"), "the YT-DLP path holds a control character"},
        {"dir", QStringLiteral("east") + ps + QStringLiteral("er"),
         "the folder of group Easter holds a control character"},
        {"remove", QStringLiteral("a") + ls + QStringLiteral("|b"),
         "line 1 of the strings to remove or replace holds a control character"},
        // The memos' lines as typed: the group memo's second line (one that
        // parses, one that does not) and the first remove rule.
        {"groupLine",
         QStringLiteral("G1 (1) : sub : AB\x1b"
                        "C"),
         "line 2 of the groups holds a control character"},
        {"groupLine", QStringLiteral("G1 (1\x7f) : sub"), "line 2 of the groups holds a control character"},
        {"groupLine", QStringLiteral("G1 (1) :\tsub"), nullptr},
        {"remove", QStringLiteral("title|x") + nul + QStringLiteral("y"),
         "line 1 of the strings to remove or replace holds a control character"},
        {"remove", QStringLiteral("a\tb|c"), nullptr},
    };
    // Every case runs for both script kinds with the same expected message.
    for (ScriptKind kind : {ScriptKind::Shell, ScriptKind::Batch}) {
        for (const Case &c : cases) {
            RunInput in = normalRun(kind);
            const QString field = QLatin1String(c.field);
            if (field == QLatin1String("params"))
                in.script.params = c.text;
            else if (field == QLatin1String("ejs"))
                in.script.ejs = c.text;
            else if (field == QLatin1String("program"))
                in.script.program = c.text;
            else if (field == QLatin1String("parent"))
                in.parent = c.text;
            else if (field == QLatin1String("foreign"))
                in.foreign = c.text;
            else if (field == QLatin1String("groupLine"))
                in.groupLines = {QStringLiteral("Easter (2) : easter : EA"), c.text};
            else if (field == QLatin1String("remove"))
                in.names.remove = {c.text};
            else
                in.groups[0] = Group::Create(QStringLiteral("Easter (2) : ") + c.text + QStringLiteral(" : EA"));
            SCOPED_TRACE(std::string(c.field) + " " + c.text.toUtf8().toHex().toStdString());
            const RunResult r = BuildScripts(in);
            // FieldProblem must report the same text BuildScripts puts in refused; both are empty
            // when the case is written.
            EXPECT_EQ(FieldProblem(in), QString::fromLatin1(c.why));
            EXPECT_EQ(r.refused, QString::fromLatin1(c.why));
            if (c.why) {
                EXPECT_TRUE(r.files.isEmpty());
            }
            // Whatever is written may contain no byte below 0x20 except LF, CR and tab.
            for (const ScriptFile &f : r.files) {
                for (char b : f.bytes) {
                    EXPECT_TRUE(uchar(b) >= 0x20 || b == '\n' || b == '\r' || b == '\t') << f.name.toStdString();
                }
            }
        }
    }
    // Quoting refuses them too, whoever asks.
    for (ScriptKind kind : {ScriptKind::Shell, ScriptKind::Batch}) {
        // QuoteArg refuses NUL, ^Z and the line separator for either kind, but quotes a tab.
        EXPECT_FALSE(QuoteArg(QStringLiteral("a") + nul + QStringLiteral("b"), kind));
        EXPECT_FALSE(QuoteArg(QStringLiteral("a\x1a"), kind));
        EXPECT_TRUE(QuoteArg(QStringLiteral("a\tb"), kind));
        EXPECT_FALSE(QuoteArg(QStringLiteral("a") + ls + QStringLiteral("b"), kind));
    }
    // A title of the links file is no field: a separator in it becomes "#" in
    // the file name, as a control character does, and its video is scripted.
    RunInput titled = normalRun(ScriptKind::Shell);
    // A title is not a checked field: the separators are turned into '#' and the video is still
    // scripted.
    titled.links << QStringLiteral("5;Lines") + ls + QStringLiteral("apart") + ps +
                        QStringLiteral("x;Sep_1;1;1/5/2024 "
                                       "3:04:05 PM;Top");
    const RunResult r = BuildScripts(titled);
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join(u'|').toStdString();
    ASSERT_FALSE(r.files.isEmpty());
    // files[1] is the script of Top, the group this video names.
    EXPECT_TRUE(r.files[1].bytes.contains("/HYX 5 - Lines#apart#x-Sep_1-Top.%(ext)s")) << r.files[1].bytes.constData();
}

// A group's script never takes the master's name or another group's, on a file
// system that ignores case or composition either.
TEST(VideoScripts, ScriptNamesNeverCollide)
{
    // Each case lists the group names, the expected script names and how many got a "-2" suffix.
    struct Case {
        ScriptKind kind;
        QStringList groups, expected;
        int renamed;
    };
    const QString eAcute = QString(QChar(0xE9)), eDecomposed = QStringLiteral("e") + QChar(0x301);
    // A clash is judged after case folding and Unicode composition. "Videos" would take the
    // master's name and becomes "GetVideos-2". With "VIDEOS" first, "Videos-2" then collides with
    // "GetVIDEOS-2" and becomes "GetVideos-2-2". "Videos.bat" gives "GetVideos.bat.bat", which
    // differs from the master "GetVideos.bat", so it stays.
    const Case cases[] = {
        {ScriptKind::Shell, {"Easter", "Lent"}, {"GetEaster", "GetLent"}, 0},
        {ScriptKind::Shell, {"Videos"}, {"GetVideos-2"}, 1},
        {ScriptKind::Shell, {"VIDEOS", "Videos-2"}, {"GetVIDEOS-2", "GetVideos-2-2"}, 2},
        {ScriptKind::Batch, {"videos", "Easter"}, {"Getvideos-2.bat", "GetEaster.bat"}, 1},
        {ScriptKind::Batch, {"Videos.bat"}, {"GetVideos.bat.bat"}, 0},
        {ScriptKind::Shell,
         {"Caf" + eAcute, "CAF" + eDecomposed},
         {"GetCaf" + eAcute, "GetCAF" + eDecomposed + "-2"},
         1},
    };
    for (const Case &c : cases) {
        QStringList renamed;
        // Each rename adds one message that names the group's script.
        const QStringList names = ScriptNames(c.kind, c.groups, &renamed);
        EXPECT_EQ(names, c.expected) << c.groups.join(',').toStdString();
        EXPECT_EQ(renamed.size(), c.renamed) << c.groups.join(',').toStdString();
        for (const QString &n : renamed)
            EXPECT_TRUE(n.contains(QStringLiteral("the script of group "))) << n.toStdString();
    }
}

TEST(VideoScripts, GroupNamedVideosKeepsTheMasterApart)
{
    for (const ScriptKind kind : {ScriptKind::Shell, ScriptKind::Batch}) {
        RunInput in = normalRun(kind);
        // Both groups collide: "Videos" with the master and "videos-2" with the first group's
        // renamed script, so two renames are expected.
        in.groups = {Group::Create(QStringLiteral("Videos (1) : v")), Group::Create(QStringLiteral("videos-2 (1) :"))};
        in.links = {QStringLiteral("3;Top tune;TTT;1;1/5/2024 3:04:05 PM;Videos"),
                    QStringLiteral("4;Other tune;UUU;1;1/5/2024 3:04:05 PM;videos-2")};
        const RunResult r = BuildScripts(in);
        ASSERT_EQ(r.files.size(), 3);
        QStringList keys;
        for (const ScriptFile &f : r.files)
            keys << f.name.toCaseFolded();
        keys.removeDuplicates();
        EXPECT_EQ(keys.size(), 3) << "two scripts share a file name";
        // The master is always the last file and keeps its fixed name.
        const ScriptFile &master = r.files.last();
        EXPECT_EQ(master.name, MasterName(kind));
        // The master calls each group script once and never itself.
        const QString text = QString::fromUtf8(master.bytes);
        // The master's own name must never appear as a quoted call target, so it cannot run
        // itself.
        EXPECT_FALSE(text.contains(QLatin1Char('\'') + MasterName(kind) + QLatin1Char('\'')) ||
                     text.contains(QLatin1Char('"') + MasterName(kind) + QLatin1Char('"')));
        EXPECT_FALSE(text.contains(QStringLiteral("/") + MasterName(kind) + QLatin1Char('\'')));
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(text.contains(r.files[i].name)) << r.files[i].name.toStdString();
            EXPECT_TRUE(r.files[i].bytes.contains(i == 0 ? "TTT" : "UUU"));
            // Only the master calls other scripts; group scripts hold just their downloads.
            EXPECT_FALSE(r.files[i].bytes.contains(kind == ScriptKind::Batch ? "CALL" : "chmod"));
        }
        EXPECT_EQ(r.renamed.size(), 2);
    }
}

TEST(VideoScripts, DuplicateGroupNames)
{
    // Names are compared regardless of case, and each later duplicate is reported under its own
    // spelling, here "EASTER".
    const QList<Group> gs{Group::Create(QStringLiteral("Easter (1):a")), Group::Create(QStringLiteral("EASTER (2):b")),
                          Group::Create(QStringLiteral("Lent (1):c"))};
    EXPECT_EQ(DuplicateGroups(gs), QStringList{QStringLiteral("EASTER")});
}

} // namespace
