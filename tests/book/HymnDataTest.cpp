#include "book/hymn/HymnData.h"
#include "book/search/WordMatch.h"
#include "foundation/QXIO.h"

#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

using namespace qv::hymn;

namespace {

const QString kHymnNbsp = QString(QChar(0x00A0));

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Media names are keyed by the file layer's number rule.
TEST(HymnData, FileNumber)
{
    const struct {
        const char *name;
        int number;
    } cases[] = {
        {"123 Amazing Grace.mp3", 123},
        {"/media/hymns/045-Be Thou My Vision.mp4", 45},
        {"C:\\hymns\\7.mp3", 7},
        {"2024 recording 12.mp3", 12}, // runs of four or more digits are skipped
        {"Hymn.12.final.mp3", 12},     // only the last extension goes
        {"folder9/no number.mp3", -1}, // the folder does not count
        {"Track.mp3", -1},
        {"\xd9\xa3 arabic digit.mp3", -1}, // only 0-9 count
        {"=12*", 12},                      // masks keep their text
    };
    for (const auto &c : cases)
        EXPECT_EQ(qv::FileNumber(S(c.name)), c.number) << c.name;
}

TEST(HymnData, LicenseEval)
{
    LicenseTable copyright;
    ParseLicenseLines({S("12,PD:Y,Author:Isaac Watts"), S("13,OL:N,CCLI:Y"), S("14,OL:Y,CCLI:N")}, copyright);
    const struct {
        int hymn;
        const char *opts;
        bool marked;
    } cases[] = {
        {12, "", false}, // public domain is never marked
        {12, "One License", false},
        {13, "CCLI", false}, // covered by the chosen licence
        {13, "One License", true},
        {14, "One License", false},
        {14, "CCLI", true},
        {14, "One License, CCLI", false},
        {99, "", true}, // no licence line: marked
        {99, "CCLI", true},
        {99, "Don't highlight", false}, // the setting turns marks off
        {13, "Don't highlight", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LicenseEval(copyright, c.hymn, S(c.opts)), c.marked) << c.hymn << " " << c.opts;
}

TEST(HymnData, PlayLenLabel)
{
    const struct {
        std::optional<qint32> secs;
        const char *label;
    } cases[] = {
        {3725, "[1:02:05]"}, {3600, "[1:00:00]"}, {3599, "[59:59]"}, {754, "[12:34]"},
        {5, "[0:05]"},       {0, "[?:??]"},       {-3, "[?:??]"},    {std::nullopt, "[?:??]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayLenLabel(c.secs), S(c.label) + kHymnNbsp) << c.label;
}

TEST(HymnData, CopyrightLookup)
{
    HymnSideData d;
    ParseLicenseLines({S("12,PD:Y,Author:Isaac Watts,Tune:St. Anne: 1708")}, d.copyright);
    const struct {
        const char *source;
        const char *value;
    } cases[] = {
        {"<cr=12:Author>", "Isaac Watts"},
        {"<cr=12:Tune>", "St. Anne: 1708"},
        {"<cr=12:Auth>", "?"}, // the key must be whole
        {"<cr=12:Composer>", "?"},
        {"<cr=13:Author>", "?"}, // no line for the hymn
        {"<cr=x:Author>", "?"},  // no number
        {"<cr=12>", "?"},
        {"<xx=12:Author>", "?"},
        {"<cr=", "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d.CopyrightLkup(S(c.source)), S(c.value)) << c.source;
}

TEST(HymnData, HymnMarkTag)
{
    HymnSideData d;
    ParseLinkLines({S("123;Holy, Holy, Holy;abc;200;2023-01-01 10:00;Choir")}, d.urls);
    ParseLicenseLines({S("124,PD:Y")}, d.copyright);
    const MarkOptions video{true, true, QString()};
    const MarkOptions licenceOnly{true, false, S("CCLI")};
    const MarkOptions none{true, false, S("Don't highlight")};
    const MarkOptions notHymnal{false, true, QString()};
    const struct {
        const char *text;
        const MarkOptions &opts;
        const char *result;
    } cases[] = {
        {"<v=123>Holy", video, "vL Holy"}, // video line, no licence line
        {"<v=124>Holy", video, "Holy"},    // public domain, no video
        {"<v=123>Holy", licenceOnly, "L Holy"},
        {"a<v=123>b<v=124>c", video, "a vL b<v=124>c"}, // only the first tag
        // The marks never run into a word or number beside them.
        {"Shore <v=123>", video, "Shore vL"},
        {"<v=123> Tune", video, "vL Tune"},
        {"17<v=123>", video, "17 vL"},
        {"<v=123><b>Tune</b>", video, "vL <b>Tune</b>"},
        {"(<v=123>)", video, "(vL)"},
        {"<v=123>", video, "vL"},
        {"<v=12x>Holy", video, "<v=12x>Holy"}, // malformed tags stay
        {"<v=>Holy", video, "<v=>Holy"},
        {"<v=123", video, "<v=123"},
        {"<v=123>Holy", none, "Holy"}, // no marks: the tag goes
        {"<v=123>Holy", notHymnal, "Holy"},
        {"<v=123", none, "<v=123"},
        {"Plain", video, "Plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d.XLateVTag(S(c.text), c.opts), S(c.result)) << c.text;
}

TEST(HymnData, SideFilesSkipBadLines)
{
    LicenseTable copyright;
    ParseLicenseLines({S("12,PD:Y"), S("12,PD:N"), S("x1,PD:Y"), S("9"), S("13"), S(""), S("13,OL:Y")}, copyright);
    EXPECT_EQ(copyright.keys(), (QList<qint32>{12, 13}));
    EXPECT_EQ(copyright.value(12), S("12,PD:Y")); // the first line of a hymn stays

    VideoTable urls;
    ParseLinkLines({S("Hymns of the Choir: 10 videos -- 10"), S("123;Title A;id1;100;2023-01-01;G"),
                    S("abc;Broken;id;100;2023-01-01;G"), // not a number: skipped, load goes on
                    S("0;Zero;id;1;2023;G"), S("123;Title B;id2;100;2023-01-02;G"), S("124;Short;id3;100")},
                   urls);
    EXPECT_EQ(urls.keys(), (QList<qint32>{123}));
    EXPECT_EQ(urls.value(123).size(), 2);

    PlayEntries plays;
    ParsePlayListLines({S("123 Grace.mp3\t4000000\t245"),
                        S("123 Grace.mp3\t4000000\t250"), // same name and size: one entry
                        S("123 grace.mp3\t4000000\t245"), // names are case-sensitive
                        S("5 Short.mp3\t7\t60"),          // one-digit size: skipped
                        S("Bad.mp3\tlots\t60"), S("Bad2.mp3\t123456\tlong"), S("only\ttwo"), S("Intro.mp3\t99999\t30")},
                       plays);
    ASSERT_EQ(plays.value(123).size(), 2);
    EXPECT_EQ(plays.value(123)[0].secs, 245);
    EXPECT_FALSE(plays.contains(5));
    ASSERT_EQ(plays.value(-1).size(), 1);
    EXPECT_EQ(plays.value(-1)[0].filename, S("Intro.mp3"));
}

TEST(HymnData, VideoLinks)
{
    HymnSideData d;
    ParseLinkLines({S("77;Be Thou My Vision;a&b c/d;754;2023-05-07 09:30;Choir & Band"),
                    S("77;Broken seconds;zz;abc;2023-05-08;G"), S("77;Faith & Hope;x_y-Z;65;2023-06-01;Solo")},
                   d.urls);
    const QString verse = S("<Link:Video=urls:77>");
    EXPECT_EQ(d.findlink(verse), S("Be Thou My Vision\tFaith & Hope"));
    EXPECT_EQ(d.links.value(verse), S(" [12:34] (2023-05-07) Be Thou My Vision~https://www.youtube.com/watch?v="
                                      "a%26b%20c%2Fd&&src=Choir%20%26%20Band"));
    // Entry keys stay consecutive past a damaged line.
    EXPECT_EQ(d.links.value(verse + S(".1")),
              S(" [1:05] (2023-06-01) Faith && Hope~https://www.youtube.com/watch?v=x_y-Z&&src=Solo"));
    EXPECT_FALSE(d.links.contains(verse + S(".2")));

    EXPECT_TRUE(d.findlink(S("<Link:Video=urls:abc>")).isEmpty());
    EXPECT_TRUE(d.findlink(S("<Link:Video=urls:78>")).isEmpty());
    EXPECT_TRUE(d.findlink(S("<Link:NoEquals>")).isEmpty());
    EXPECT_TRUE(d.findlink(S("<Link:Label=nocolon>")).isEmpty());
    EXPECT_TRUE(d.findlink(S("<Link:Label=other:1>")).isEmpty());

    // A second verse with the same text keeps the first entries.
    d.urls[77] = {S("77;Changed;new;10;2024-01-01;G")};
    EXPECT_EQ(d.findlink(verse), S("Changed"));
    EXPECT_TRUE(d.links.value(verse).contains(S("Be Thou My Vision")));
}

TEST(HymnData, FileLinksAndOwnFolders)
{
    qvtest::TempDir media, program;
    for (const char *name : {"012 Holy.mp3", "012 Holy.txt", "013 Other.mp3", "12 notes.pdf"})
        ASSERT_TRUE(qvtest::writeFile(media.file(S(name)), "x"));
    for (const char *name : {"012 run.sh", "012 Holy.mp4", "012 Holy.ini"})
        ASSERT_TRUE(qvtest::writeFile(program.file(S(name)), "x"));

    HymnSideData d;
    d.paths.insert(S("AUDIO:"), media.path());
    d.paths.insert(S("EXE:"), program.path());
    d.paths.insert(S("PGM:"), program.path() + S(",") + media.path());

    // A folder of the user's own: every matching file.
    QStringList all = d.findlink(S("<Link:Hymn=Audio:012*>")).split(QLatin1Char('\t'));
    all.sort();
    EXPECT_EQ(all, (QStringList{media.file(S("012 Holy.mp3")), media.file(S("012 Holy.txt"))}));
    // Files are listed by name, so the first entry is the .mp3.
    EXPECT_EQ(d.links.value(S("<Link:Hymn=Audio:012*>")), S("012 Holy.mp3~file://") + media.file(S("012 Holy.mp3")));
    EXPECT_TRUE(d.links.contains(S("<Link:Hymn=Audio:012*>.1")));

    // The program's folders: media and pictures only.
    EXPECT_EQ(d.findlink(S("<Link:Hymn=exe:012*>")), program.file(S("012 Holy.mp4")));
    QStringList pgm = d.findlink(S("<Link:Hymn=PGM:012*>")).split(QLatin1Char('\t'));
    QStringList want{media.file(S("012 Holy.mp3")), program.file(S("012 Holy.mp4"))};
    pgm.sort();
    want.sort();
    EXPECT_EQ(pgm, want);
    EXPECT_FALSE(d.links.contains(S("<Link:Hymn=PGM:012*>.2")));
}

TEST(HymnData, GetNamesMatchesNumberAndMask)
{
    HymnSideData d;
    d.listFolder = [](const QString &folder) {
        return QStringList{folder + S("/012 Holy.mp3"), folder + S("/012 Holy Live.mp4"), folder + S("/112 Holy.mp3"),
                           folder + S("/Holy.mp3"),     folder + S("/999 Big.mp3"),       folder + S("/012 Holy.mp3")};
    };
    const struct {
        const char *mask;
        QStringList found;
    } cases[] = {
        {"012 Holy.mp3", {S("/a/012 Holy.mp3")}},
        {"012.*\\.mp4", {S("/a/012 Holy Live.mp4")}},                // regular expression
        {"012*", {S("/a/012 Holy.mp3"), S("/a/012 Holy Live.mp4")}}, // wildcard; invalid as a regex
        {"112*", {S("/a/112 Holy.mp3")}},
        {"999*", {}}, // numbers past 664 are not hymn files
        {"013*", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(d.GetNames(S("/a"), S(c.mask)), c.found) << c.mask;
}

TEST(HymnData, PlayTimeTableLivesWhileAHymnalIsOpen)
{
    qvtest::TempDir home;
    const QString list = home.file(S(kPlayListFile));
    ASSERT_TRUE(qvtest::writeFile(list, "123 Grace.mp3\t4000000\t245\n"));
    const QString media = home.file(S("123 Grace.mp3"));
    ASSERT_TRUE(qvtest::writeFile(media, QByteArray(4000000, 'x')));

    PlayTimeTable t;
    t.addUser(list); // first hymnal
    t.addUser(list); // second hymnal
    EXPECT_EQ(PlayLen(media, t), S("[4:05]") + kHymnNbsp);

    t.record(PlayEntry{S("124 New.mp3"), 10, 61});
    t.removeUser(); // one closes: the other still sees every play time
    EXPECT_EQ(t.seconds(S("123 Grace.mp3"), 4000000), 245);
    EXPECT_EQ(t.seconds(S("124 New.mp3"), 10), 61);
    EXPECT_EQ(t.seconds(S("123 Grace.mp3"), 4000001), std::nullopt);

    t.removeUser(); // the last one closes
    EXPECT_TRUE(t.isEmpty());
    t.removeUser(); // more closes than opens do no harm
    EXPECT_EQ(t.users(), 0);

    EXPECT_EQ(PlayLen(home.file(S("missing.mp3")), t), QString());
    EXPECT_EQ(PlayLen(media, t), S("[?:??]") + kHymnNbsp);
}

TEST(HymnData, LicenceFillFits)
{
    const struct {
        const char *text, *run, *value;
        qsizetype limit;
        bool fits;
    } cases[] = {
        {"<cr=1:A> <cr=1:A>", "<cr=1:A>", "?", 0, true},           // shrinking always fits
        {"<cr=1:A>", "<cr=1:A>", "<cr=1:B>", 8, true},             // same size
        {"<cr=1:A> <cr=1:A>", "<cr=1:A>", "0123456789", 21, true}, // 17 + 2 x 2
        {"<cr=1:A> <cr=1:A>", "<cr=1:A>", "0123456789", 20, false},
        {"x", "<cr=1:A>", "0123456789", 1, true}, // no run: nothing grows
    };
    for (const auto &c : cases)
        EXPECT_EQ(LicenceFillFits(S(c.text), S(c.run), S(c.value), c.limit), c.fits) << c.text << " / " << c.value;
}

// A link verse's file mask is tested with the search engine's pattern rule.
TEST(HymnData, WildMatch)
{
    const struct {
        const char *check;
        const char *pattern;
        bool match;
    } cases[] = {
        {"012 Holy.mp3", "012*", true},
        {"012 Holy.mp3", "012*.MP3", true},
        {"012 Holy.mp3", "0?2*", true},
        {"012 Holy.mp3", "013*", false},
        {"012 Holy.mp3", "*Holy*", true},
        {"012 Holy.mp3", "012", false},
        {"it\xe2\x80\x99s", "it's", true},
        {"a\xe2\x80\x93"
         "b",
         "a-b", true},
        {"\xc3\x89glise", "\xc3\xa9glise", false}, // only ASCII letters ignore case
        {"Holy.mp3", "*holy*", false},             // after a star the letter is sought exactly
        {"012 Holy.mp3", "*?", true},
        {"", "*?", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qv::WildMatch(S(c.check), S(c.pattern)), c.match) << c.check << " ~ " << c.pattern;
}

// A mask from a book with many stars must not take exponential time.
TEST(HymnData, WildMatchWithManyStarsEnds)
{
    const QString name(200, QLatin1Char('a'));
    EXPECT_FALSE(qv::WildMatch(name, S("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b")));
    EXPECT_TRUE(qv::WildMatch(name + S("b"), S("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b")));
}
