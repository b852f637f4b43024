/*
 * Checks the qv::IO helpers for path text, shell and batch quoting, file reading, listing and
 * removable-volume lookup, mostly as tables of cases where each row feeds one call and carries its
 * input as the failure message. The path-text and quoting cases need no disk, while the file cases
 * write real files into a TempDir made for each test. The listing tests rely on a shared cache: a
 * folder's first listing is kept, and it changes only through FileAdd, FileDelete or InitMaps, so
 * their steps must run in the order written. The volume tests install a made-up volume table with
 * qv::ScopedVolumes, so that a path on one removable volume can resolve to the same relative path
 * on another.
 */
#include "foundation/QXIO.h"
#include "foundation/Volumes.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using qv::IO;
using qvtest::TempDir;
using qvtest::writeFile;

namespace {

// Takes the list by value and sorts that copy, so comparisons ignore the order in which a listing
// comes back.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST(FileNumber, FirstRunOfOneToThreeDigits)
{
    struct Case {
        const char16_t *name;
        int number;
    };
    // Per these rows, the folder and the last extension are cut unless the text is a pattern, runs
    // longer than three digits are skipped whole, and the first remaining run gives the value, or
    // -1 if there is none. For "a1234567b9" the seven-digit run is skipped and the 9 gives 9; for
    // "/music/x[0-9].mp3" the pattern is kept whole, so the first run is "0".
    const Case cases[] = {
        {u"045.mp3", 45},
        {u"Hymn 7 verse 2.mp4", 7},
        {u"2019 recording 12.mp3", 12}, // four-digit run skipped whole
        {u"2019.mp3", -1},              // only a year
        {u"Song12.live.mp3", 12},       // only the last extension is cut
        {u"track.mp3", -1},
        {u"a1234567b9", 9},
        {u"/music/123/abc.mp3", -1}, // folder is cut
        {u"C:\\music\\123\\abc.mp3", -1},
        {u"/music/123/*.mp3", 123}, // a pattern keeps folder and extension
        {u"/music/x[0-9].mp3", 0},
        {u"v.2", -1},                // the digits are the extension
        {u"\u0664\u0665 then 8", 8}, // non-ASCII digits give no value
        {u"12\u0665 then 8", 8},     // a run mixing them is skipped whole
        {u"", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv::FileNumber(QString::fromUtf16(c.name)), c.number) << QString::fromUtf16(c.name).toStdString();
}

// Combine drops the trailing separators of the path and the leading separators of the name and
// puts exactly one between them. An empty path gives the bare name, and an empty or separator-only
// name gives the path as it is, so "/" + "045.mp3" gives "/045.mp3", not "//045.mp3".
TEST(PathText, CombineJoinsWithExactlyOneSeparator)
{
    struct Case {
        QString path, name, sep, expected;
    };
    const Case cases[] = {
        {"/music", "045.mp3", "/", "/music/045.mp3"},
        {"/music", "/045.mp3", "/", "/music/045.mp3"},
        {"/music", "///045.mp3", "/", "/music/045.mp3"},
        {"/music/", "045.mp3", "/", "/music/045.mp3"},
        {"/", "045.mp3", "/", "/045.mp3"},
        {"", "045.mp3", "/", "045.mp3"},
        {"/music", "", "/", "/music"},
        {"/music", "//", "/", "/music"},
        {"C:", "\\x", "\\", "C:\\x"},
        {"C:\\", "x", "\\", "C:\\x"},
        {"a", "b", "::", "a::b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IO::Combine(c.path, c.name, c.sep), c.expected)
            << c.path.toStdString() << " + " << c.name.toStdString();
    // With no separator given, the result shows "/" is the default.
    EXPECT_EQ(IO::Combine("/music", "045.mp3"), "/music/045.mp3");
    // The list form folds from left to right: "/a/" + "/b" gives "/a/b"; the empty piece and the
    // lone "/" add nothing; "c/" then gives "/a/b/c/", because only the separators between pieces
    // are merged and the final trailing one stays.
    EXPECT_EQ(IO::Combine(QStringList{"/a/", "/b", "", "/", "c/"}), "/a/b/c/");
    EXPECT_EQ(IO::Combine(QStringList{}), "");
    EXPECT_EQ(IO::Combine(QStringList{"only"}), "only");
}

TEST(PathText, FileAndPathNames)
{
    struct Case {
        QString path, folder, file;
    };
    // Both "/" and "\\" count as separators. A root keeps its separator ("/" and "C:\\"), other
    // folders lose it, and a path ending in a separator has an empty file name.
    const Case cases[] = {
        {"/music/hymns/045.mp3", "/music/hymns", "045.mp3"},
        {"/045.mp3", "/", "045.mp3"},
        {"045.mp3", "", "045.mp3"},
        {"/music/hymns/", "/music/hymns", ""},
        {"C:\\045.mp3", "C:\\", "045.mp3"},
        {"C:\\music\\045.mp3", "C:\\music", "045.mp3"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IO::GetPathName(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(IO::GetFileName(c.path), c.file) << c.path.toStdString();
    }
}

// Batch text is put in double quotes only when it holds a space or a cmd special character, but %
// is always doubled ("50%" gives "\"50%%\""), since cmd expands % even inside quotes. Shell text
// stays bare when it holds only letters, digits and -_./:=,@+; anything else, such as ? ~ or $,
// puts it in single quotes.
TEST(Wrap, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        QString text;
        quint8 type;
        QString expected;
    };
    const Case cases[] = {
        {"plain-name_1.mp4", IO::Batch, "plain-name_1.mp4"},
        {"my file.mp4", IO::Batch, "\"my file.mp4\""},
        {"a&b", IO::Batch, "\"a&b\""},
        {"50%", IO::Batch, "\"50%%\""},
        {"%PATH%", IO::Batch, "\"%%PATH%%\""},
        {"x=(1),y;z|w<v>u^t", IO::Batch, "\"x=(1),y;z|w<v>u^t\""},
        {"https://example.invalid/hymns/045.mp4", IO::Shell, "https://example.invalid/hymns/045.mp4"},
        {"https://example.invalid/watch?v=abc", IO::Shell, "'https://example.invalid/watch?v=abc'"},
        {"a=b,c@d:e+f", IO::Shell, "a=b,c@d:e+f"},
        {"~/x", IO::Shell, "'~/x'"},
        {"plain-name_1.mp4", IO::Shell, "plain-name_1.mp4"},
        {"my file.mp4", IO::Shell, "'my file.mp4'"},
        {"it's", IO::Shell, "'it'\\''s'"},
        {"$HOME", IO::Shell, "'$HOME'"},
        {"", IO::Shell, ""},
        {"", IO::Batch, ""},
    };
    for (const Case &c : cases) {
        // ok starts false so the check below proves Wrap set it to true.
        bool ok = false;
        EXPECT_EQ(IO::Wrap(c.text, c.type, &ok), c.expected) << c.text.toStdString() << " type " << int(c.type);
        EXPECT_TRUE(ok) << c.text.toStdString();
    }
}

// Neither form can carry a line break inside one argument, and the batch form has no way to put a
// double quote inside its quotes, so each of these texts gives a null string and sets ok to false.
TEST(Wrap, RefusesWhatCannotBeQuoted)
{
    struct Case {
        QString text;
        quint8 type;
    };
    const Case cases[] = {
        {"line\nbreak", IO::Shell}, {"line\rbreak", IO::Shell}, {"line\nbreak", IO::Batch},
        {"cr\r", IO::Batch},        {"say \"hi\"", IO::Batch},  {"\"", IO::Batch},
    };
    for (const Case &c : cases) {
        // ok starts true so that a refusal has to be reported by clearing it.
        bool ok = true;
        EXPECT_EQ(IO::Wrap(c.text, c.type, &ok), QString()) << c.text.toStdString();
        EXPECT_FALSE(ok) << c.text.toStdString();
    }
}

// Every hostile text, quoted for the shell, must reach the command as one literal
// argument, and nothing in it may run.
TEST(Wrap, HostileTextStaysInertInAShell)
{
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each entry tries a different shell expansion: command substitution, command separators,
    // pipes, background jobs, redirection, parameters, globs, tildes, history, IFS and process
    // substitution. The list also includes an embedded quote and an empty text.
    const QStringList hostile = {
        "$(touch pwned1)",
        "`touch pwned2`",
        "; touch pwned3",
        "x | touch pwned4",
        "x & touch pwned5",
        "x && touch pwned6",
        "a'b; touch pwned7; echo 'c",
        "'$(touch pwned8)'",
        "> pwned9",
        "$HOME ${PATH} $1 $$",
        "* ? [a-z]",
        "~ ~root",
        "\\'; touch pwned10 #",
        "\"; touch pwned11; \"",
        "${IFS}touch${IFS}pwned12",
        "<(touch pwned13)",
        "!! !-1",
        "#not a comment",
        "tab\there",
        "ünïcödé 𝄞 title",
        "-n",
        "it's",
        "",
    };
    // The script gets one printf line per text, each appending "[text]" to out.txt; the brackets
    // make empty values and surrounding blanks visible.
    QString script;
    for (const QString &t : hostile) {
        bool ok = false;
        const QString arg = IO::Wrap(t, IO::Shell, &ok);
        ASSERT_TRUE(ok) << t.toStdString();
        // An empty text stays empty (no argument), like the original form.
        script += QStringLiteral("printf '[%s]\\n' ") + (t.isEmpty() ? QStringLiteral("''") : arg) +
                  QStringLiteral(" >> out.txt\n");
    }
    ASSERT_TRUE(writeFile(dir.file("run.sh"), script.toUtf8()));

    QProcess sh;
    // The shell runs inside the temporary folder, so any file a command manages to create lands
    // where the check at the end can see it.
    sh.setWorkingDirectory(dir.path());
    sh.start(QStringLiteral("sh"), {QStringLiteral("run.sh")});
    ASSERT_TRUE(sh.waitForFinished(120000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

    QStringList expected;
    for (const QString &t : hostile)
        expected << QLatin1Char('[') + t + QLatin1Char(']');
    // Skipping empty parts is safe here, because every printed line holds at least its two
    // brackets.
    const QStringList got = QString::fromUtf8(qvtest::readFile(dir.file("out.txt"))).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(got, expected);
    // Hidden entries are listed too, so a file created by any text that ran, even a dot file,
    // would add an entry and fail this check.
    EXPECT_EQ(sorted(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)),
              QStringList({"out.txt", "run.sh"}));
}

TEST(GetLines, DecodesSplitsAndFailsWhole)
{
    TempDir dir;
    struct Case {
        QByteArray bytes;
        std::optional<QStringConverter::Encoding> encoding;
        QStringList lines;
    };
    // Line ends may be CRLF, LF or CR; a UTF-8 byte-order mark is dropped; a final line break adds
    // no empty line, while an inner blank line is kept. One invalid UTF-8 byte empties the whole
    // result rather than keeping the good lines. The UTF-16 row gives its length explicitly
    // because the bytes contain NULs.
    const Case cases[] = {
        {"a\r\nb\nc\rd", std::nullopt, {"a", "b", "c", "d"}},
        {"\xEF\xBB\xBFone\r\n", std::nullopt, {"one"}},
        {"one\n\ntwo\n", std::nullopt, {"one", "", "two"}},
        {"", std::nullopt, {}},
        {"caf\xC3\xA9", std::nullopt, {"caf\u00E9"}},
        {"good\nbad \xFF byte\n", std::nullopt, {}},
        {"caf\xE9", QStringConverter::Latin1, {"caf\u00E9"}},
        {QByteArray("\xFF\xFEh\0i\0", 6), QStringConverter::Utf16LE, {"hi"}},
    };
    // i is bumped while the path is made, so the failure message shows the row number counted from
    // one.
    int i = 0;
    for (const Case &c : cases) {
        const QString path = dir.file(QString("f%1.txt").arg(i++));
        ASSERT_TRUE(writeFile(path, c.bytes));
        QStringList resolved;
        EXPECT_EQ(IO::GetLines(path, &resolved, c.encoding), c.lines) << i;
        EXPECT_EQ(resolved, QStringList{path});
    }
    // "stale" is there to prove that a failed read clears the resolved list instead of leaving it
    // as it was.
    QStringList resolved{"stale"};
    EXPECT_TRUE(IO::GetLines(dir.file("missing.txt"), &resolved).isEmpty());
    EXPECT_TRUE(resolved.isEmpty());
}

// Per these checks, failure gives -1 for a size, including the size of a folder, and MinDateTime
// (1 January of year 100) for a missing file's write time. A real file's write time is in local
// time.
TEST(FileFacts, MissingFilesGiveFailureValues)
{
    TempDir dir;
    const QString f = dir.file("a.bin");
    ASSERT_TRUE(writeFile(f, QByteArray(1234, 'x')));
    EXPECT_EQ(IO::GetSize(f), 1234);
    EXPECT_EQ(IO::GetSize(dir.file("none")), -1);
    EXPECT_EQ(IO::GetSize(dir.path()), -1);
    EXPECT_EQ(IO::GetLastWriteTime(dir.file("none")), IO::MinDateTime());
    EXPECT_EQ(IO::MinDateTime().date(), QDate(100, 1, 1));
    EXPECT_NE(IO::GetLastWriteTime(f), IO::MinDateTime());
    EXPECT_EQ(IO::GetLastWriteTime(f).timeSpec(), Qt::LocalTime);

    QStringList resolved;
    // s is tested for truth and then used through ->, so GetStream hands back a pointer-like
    // handle that is empty when the file cannot be opened.
    auto s = IO::GetStream(f, &resolved, QIODevice::ReadOnly);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->readAll().size(), 1234);
    EXPECT_FALSE(IO::GetStream(dir.file("none"), &resolved, QIODevice::ReadOnly));
    EXPECT_FALSE(IO::FileExists(dir.path()));
    EXPECT_TRUE(IO::DirExists(dir.path()));
    EXPECT_FALSE(IO::DirExists(f));
    EXPECT_EQ(IO::GetBytes(f).size(), 1234);
}

// What the system said of a file becomes the reason a load gives. The tests
// run as root, where a file without read permission still opens: the
// permission cases are here, the others end to end with real files too.
TEST(FileFacts, AnUnreadableFileIsExplainedInTheSystemsWords)
{
    using qv::FileProbe;
    // Going by the rows, a probe holds the error from looking the path up, the kind of entry
    // found, and the error from opening it. The look-up error takes precedence over the kind, and
    // the kind over the open error, so the mixed row gives the loop message. A readable regular
    // file gives an empty reason.
    const struct {
        const char *name;
        FileProbe probe;
        const char *reason;
    } cases[] = {
        {"no read permission", {0, FileProbe::Regular, EACCES}, "Permission denied"},
        {"no search permission on a folder above", {EACCES, FileProbe::Regular, 0}, "Permission denied"},
        {"gone", {ENOENT, FileProbe::Regular, 0}, "No such file or directory"},
        {"a link that loops", {ELOOP, FileProbe::Regular, 0}, "Too many levels of symbolic links"},
        {"a path through a file", {ENOTDIR, FileProbe::Regular, 0}, "Not a directory"},
        {"a folder", {0, FileProbe::Directory, 0}, "Is a directory"},
        {"a pipe or a device", {0, FileProbe::Other, 0}, "Not a regular file"},
        {"too many open files", {0, FileProbe::Regular, EMFILE}, "Too many open files"},
        {"the look-up failing comes first", {ELOOP, FileProbe::Other, EACCES}, "Too many levels of symbolic links"},
        {"a readable file", {0, FileProbe::Regular, 0}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qv::UnreadableReason(c.probe), QString::fromUtf8(c.reason)) << c.name;
}

TEST(FileDelete, DeletesExactlyThePathAndForgetsIt)
{
    TempDir dir;
    const QString folder = dir.file("media");
    ASSERT_TRUE(writeFile(IO::Combine(folder, "045.mp3"), "a"));
    ASSERT_TRUE(writeFile(IO::Combine(folder, "046.mp3"), "b"));
    // This first listing fills the cache, so the check after the delete shows that FileDelete also
    // removed the entry from it.
    EXPECT_EQ(IO::GetFileNames(folder, "").size(), 2);

    EXPECT_TRUE(IO::FileDelete(IO::Combine(folder, "045.mp3")));
    EXPECT_FALSE(QFile::exists(IO::Combine(folder, "045.mp3")));
    EXPECT_EQ(IO::GetFileNames(folder, ""), QStringList{IO::Combine(folder, "046.mp3")});

    // Nothing to delete: true, and nothing changes.
    EXPECT_TRUE(IO::FileDelete(IO::Combine(folder, "047.mp3")));
    // Given a folder, FileDelete reports success but leaves the folder and its contents in place.
    EXPECT_TRUE(IO::FileDelete(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(IO::GetFileNames(folder, "").size(), 1);
}

TEST(ListingCache, ListsOnceAndLearnsOnlyThroughFileAdd)
{
    TempDir dir;
    const QString folder = dir.file("hymns");
    for (const char *n : {"045 Amazing.mp3", "045 Amazing.txt", "7.mp4", "notes.txt"})
        ASSERT_TRUE(writeFile(IO::Combine(folder, n), "x"));

    // The first call reads the disk and caches the folder; the pattern queries after it are
    // answered from that cache.
    const QStringList all = IO::GetFileNames(folder, "");
    EXPECT_EQ(sorted(all), sorted({IO::Combine(folder, "045 Amazing.mp3"), IO::Combine(folder, "045 Amazing.txt"),
                                   IO::Combine(folder, "7.mp4"), IO::Combine(folder, "notes.txt")}));
    EXPECT_EQ(sorted(IO::GetFileNames(folder, "\\.mp[34]$")),
              sorted({IO::Combine(folder, "045 Amazing.mp3"), IO::Combine(folder, "7.mp4")}));
    // Search, not whole-name match; case-sensitive.
    EXPECT_EQ(IO::GetFileNames(folder, "Amaz").size(), 2);
    EXPECT_EQ(IO::GetFileNames(folder, "amaz").size(), 0);
    // A pattern that can only match empty text finds nothing; an invalid one, nothing.
    EXPECT_EQ(IO::GetFileNames(folder, "q*").size(), 0);
    EXPECT_EQ(IO::GetFileNames(folder, "(").size(), 0);

    // A file copied in behind the cache's back stays unseen...
    ASSERT_TRUE(writeFile(IO::Combine(folder, "100.mp3"), "x"));
    EXPECT_EQ(IO::GetFileNames(folder, "100").size(), 0);
    // ...until it is added, once however often.
    IO::FileAdd(IO::Combine(folder, "100.mp3"));
    // Adding the same path twice keeps a single entry.
    IO::FileAdd(IO::Combine(folder, "100.mp3"));
    EXPECT_EQ(IO::GetFileNames(folder, "100"), QStringList{IO::Combine(folder, "100.mp3")});

    // A folder first seen through FileAdd lists only what was added.
    const QString other = dir.file("other");
    ASSERT_TRUE(writeFile(IO::Combine(other, "1.mp3"), "x"));
    ASSERT_TRUE(writeFile(IO::Combine(other, "2.mp3"), "x"));
    IO::FileAdd(IO::Combine(other, "2.mp3"));
    EXPECT_EQ(IO::GetFileNames(other, ""), QStringList{IO::Combine(other, "2.mp3")});

    // InitMaps drops what was cached, so the folders are read from disk again: four original files
    // plus 100.mp3 make 5, and "other" now shows both of its files.
    IO::InitMaps();
    EXPECT_EQ(IO::GetFileNames(folder, "").size(), 5);
    EXPECT_EQ(IO::GetFileNames(other, "").size(), 2);
}

// The folder stays empty on disk, so all 1600 listed names come from FileAdd; an exact count shows
// no add was lost or doubled while other threads listed and probed the same folder.
TEST(ListingCache, SharedSafelyBetweenThreads)
{
    TempDir dir;
    const QString folder = dir.file("t");
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                IO::FileAdd(IO::Combine(folder, QString("%1-%2.mp3").arg(t).arg(i)));
                IO::GetFileNames(folder, "");
                if (i % 50 == 0)
                    IO::FileExists(IO::Combine(folder, "none"));
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(IO::GetFileNames(folder, "").size(), kThreads * kPerThread);
}

// Two removable volumes and one fixed one, all below a temporary folder.
class RemovableVolumes : public ::testing::Test
{
protected:
    TempDir dir;
    QString stickA = dir.file("stickA");
    QString stickB = dir.file("stickB");
    QString fixed = dir.file("fixed");
    // Each pair is a mount path and whether it is removable. "/" is listed as fixed so that a path
    // outside the temporary volumes still belongs to one. Members start in declaration order, so
    // dir exists before the folder names are taken from it.
    qv::ScopedVolumes volumes{{{"/", false}, {stickA, true}, {stickB, true}, {fixed, false}}};

    void SetUp() override
    {
        // The volume roots must exist on disk before any test writes below them.
        for (const QString &v : {stickA, stickB, fixed})
            ASSERT_TRUE(QDir().mkpath(v));
    }
};

TEST_F(RemovableVolumes, SamePathOnAnotherStickIsFound)
{
    ASSERT_TRUE(writeFile(stickB + "/hymns/045.mp3", "b"));
    QStringList resolved;
    // Only stickB has the file, so the same path asked on stickA resolves to stickB's copy. The
    // folder check, the listing and the read all follow it there.
    EXPECT_TRUE(IO::FileExists(stickA + "/hymns/045.mp3", &resolved));
    EXPECT_EQ(resolved, QStringList{stickB + "/hymns/045.mp3"});
    EXPECT_TRUE(IO::DirExists(stickA + "/hymns", &resolved));
    EXPECT_EQ(resolved, QStringList{stickB + "/hymns"});
    EXPECT_EQ(IO::GetFileNames(stickA + "/hymns", ""), QStringList{stickB + "/hymns/045.mp3"});
    EXPECT_EQ(IO::GetLines(stickA + "/hymns/045.mp3"), QStringList{"b"});
    EXPECT_EQ(sorted(IO::RemovableDrives()), sorted({stickA, stickB}));
    EXPECT_TRUE(IO::FixedDrives().contains(fixed));

    // Found where it says: no other location is added below the root.
    ASSERT_TRUE(writeFile(stickA + "/hymns/045.mp3", "a"));
    EXPECT_TRUE(IO::FileExists(stickA + "/hymns/045.mp3", &resolved));
    EXPECT_EQ(resolved, QStringList{stickA + "/hymns/045.mp3"});
}

TEST_F(RemovableVolumes, AVolumeRootIsAlwaysSearched)
{
    ASSERT_TRUE(writeFile(stickA + "/book.quorvel", "a"));
    ASSERT_TRUE(writeFile(stickB + "/book.quorvel", "b"));
    QStringList resolved;
    EXPECT_TRUE(IO::FileExists(stickA + "/book.quorvel", &resolved));
    // At a volume root the copy on every stick is returned even though the asked path exists, with
    // the asked one first.
    EXPECT_EQ(resolved, QStringList({stickA + "/book.quorvel", stickB + "/book.quorvel"}));
}

TEST_F(RemovableVolumes, FixedPathsAreNeverLookedForElsewhere)
{
    ASSERT_TRUE(writeFile(stickB + "/hymns/045.mp3", "b"));
    QStringList resolved{"stale"};
    // The same relative path below a fixed volume, and a path on no volume but "/".
    EXPECT_FALSE(IO::FileExists(fixed + "/hymns/045.mp3", &resolved));
    // A miss clears the stale entry.
    EXPECT_TRUE(resolved.isEmpty());
    EXPECT_FALSE(IO::FileExists(dir.file("hymns/045.mp3"), &resolved));
    EXPECT_FALSE(IO::FileExists("hymns/045.mp3", &resolved));
}

TEST_F(RemovableVolumes, DeleteNeverReachesAnotherStick)
{
    ASSERT_TRUE(writeFile(stickB + "/hymns/045.mp3", "b"));
    // The file is absent on stickA, so the delete reports success; stickB's copy must survive it.
    EXPECT_TRUE(IO::FileDelete(stickA + "/hymns/045.mp3"));
    EXPECT_TRUE(QFile::exists(stickB + "/hymns/045.mp3"));
}

// A stick once mounted as media/ann/OLD is now mounted as media/ann/NEW.
TEST(RemovableMedia, StickMountedUnderANewNameIsFound)
{
    TempDir dir;
    const QString media = dir.file("media/ann");
    const QString now = media + "/NEW";
    const QString internal = media + "/INTERNAL";
    // The second argument names the folder that removable volumes are mounted under. This lets a
    // path below a name that is no longer mounted there, OLD, resolve to the removable volume now
    // mounted there.
    qv::ScopedVolumes volumes({{"/", false}, {now, true}, {internal, false}}, {media});
    ASSERT_TRUE(writeFile(now + "/hymns/045.mp3", "x"));
    ASSERT_TRUE(writeFile(internal + "/hymns/046.mp3", "x"));
    ASSERT_TRUE(writeFile(now + "/hymns/046.mp3", "x"));
    ASSERT_TRUE(writeFile(now + "/top.mp3", "x"));

    struct Case {
        QString path;
        bool folder;
        QStringList resolved;
    };
    const Case cases[] = {
        {media + "/OLD/hymns/045.mp3", false, {now + "/hymns/045.mp3"}},
        {media + "/OLD/hymns", true, {now + "/hymns"}},
        {media + "/OLD/hymns/", true, {now + "/hymns/"}},
        {media + "/OLD", true, {now}},
        {media + "/OLD/top.mp3", false, {now + "/top.mp3"}},
        {media + "/OLD/hymns/047.mp3", false, {}},
        {internal + "/hymns/045.mp3", false, {}}, // a fixed disk mounted there
        {media + "/top.mp3", false, {}},          // not on any stick
    };
    for (const Case &c : cases) {
        // The list starts stale so that each miss has to leave it empty.
        QStringList resolved{"stale"};
        const bool found = c.folder ? IO::DirExists(c.path, &resolved) : IO::FileExists(c.path, &resolved);
        EXPECT_EQ(found, !c.resolved.isEmpty()) << c.path.toStdString();
        EXPECT_EQ(resolved, c.resolved) << c.path.toStdString();
    }
}

TEST(ZipThroughIO, MissingContainerGivesNothing)
{
    TempDir dir;
    // A container that does not exist gives an empty name list and an empty stream handle, not an
    // error.
    EXPECT_TRUE(IO::ReadZipFileNames(dir.file("none.bin"), "").isEmpty());
    EXPECT_FALSE(IO::ReadZipAsStream(dir.file("none.bin"), "x"));
}
