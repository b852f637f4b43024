/*
 * Tests FindProgramFolders against a FixedEnvironment whose program folder, both XDG roots and
 * current folder live in a temporary folder, so each test starts on an empty machine. A test lays
 * out files, calls FindProgramFolders and checks the chosen paths, which files moved into the home
 * product folder, which copy won, and the settings objects it opened. The last test installs the
 * environment with ScopedEnvironment and uses ResetProgramFoldersForTests to check the global
 * folders and the error log instead of the returned struct.
 */
#include "foundation/ProgramFolders.h"

#include "foundation/Environment.h"
#include "foundation/ErrorLog.h"
#include "foundation/QXINIFiles.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace qv;
using qvtest::readFile;
using qvtest::writeFile;

namespace {

// A machine in a temporary folder: program folder, the two XDG roots, a current folder.
class FoldersTest : public ::testing::Test
{
protected:
    qvtest::TempDir tmp;
    // Passed to every FindProgramFolders call; SetUp fills its program file, both roots, current
    // folder and clock, and single tests change fields before calling.
    FixedEnvironment env;
    QString prog, config, share;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        prog = tmp.file(QStringLiteral("opt/app"));
        config = tmp.file(QStringLiteral("home/.config"));
        share = tmp.file(QStringLiteral("home/.local/share"));
        QDir().mkpath(prog);
        QDir().mkpath(config);
        QDir().mkpath(share);
        QDir().mkpath(tmp.file(QStringLiteral("cwd")));
        // The executable sits directly in prog, so programPath is expected to be prog and
        // programName the bare file name.
        env.program = prog + QStringLiteral("/quorvellanthine");
        env.userRoot = config;
        env.sharedRoot = share;
        env.current = tmp.file(QStringLiteral("cwd"));
        env.clock = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    }

    // homeProduct lies under the share root and userProduct under the config root, both ending in
    // the same maker and product folder names.
    QString homeProduct() const { return share + QStringLiteral("/Brindlecroft/Quorvellanthine FMX"); }
    QString userProduct() const { return config + QStringLiteral("/Brindlecroft/Quorvellanthine FMX"); }
    void put(const QString &path, const QByteArray &bytes = "x") { ASSERT_TRUE(writeFile(path, bytes)); }
    // Each call rewrites the whole UserInfo.ini under one [UserInfo] header, and lines is appended
    // as given, so callers end each entry with CRLF; SharedMarkIsExact relies on the rewrite to
    // start each case fresh.
    void userInfo(const QByteArray &lines) { put(prog + QStringLiteral("/UserInfo.ini"), "[UserInfo]\r\n" + lines); }
};

} // namespace

TEST_F(FoldersTest, ProgramNamesComeFromTheExecutable)
{
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.programFile, env.program);
    EXPECT_EQ(f.programPath, prog);
    EXPECT_EQ(f.programName, QStringLiteral("quorvellanthine"));
    // The platform name is Linux followed by the word size in bits, for example Linux64 on a
    // 64-bit build.
    EXPECT_EQ(f.platformName, QStringLiteral("Linux") + QString::number(QSysInfo::WordSize));
    EXPECT_EQ(f.userPath, userProduct());
    EXPECT_EQ(f.homeIni->FileName(), f.homePath + QStringLiteral("/quorvellanthine.ini"));
    EXPECT_EQ(f.userIni->FileName(), userProduct() + QStringLiteral("/quorvellanthine.ini"));
    EXPECT_TRUE(f.problems.isEmpty());
}

TEST_F(FoldersTest, HelpBookInHomeProductFolderMovesNothing)
{
    // Finding the help book in the home product folder makes that folder both data and home path,
    // so the program folder's book is left where it is.
    put(homeProduct() + QLatin1Char('/') + HelpBookName);
    put(prog + QStringLiteral("/Other.quorvel"), "program copy");
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.dataPath, homeProduct());
    EXPECT_EQ(f.homePath, homeProduct());
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/Other.quorvel")));
    EXPECT_FALSE(QFile::exists(homeProduct() + QStringLiteral("/Other.quorvel")));
}

TEST_F(FoldersTest, ProgramFolderDataMigratesWithWinnerRules)
{
    // An old install kept everything beside the program (no maker word in its path).
    put(prog + QLatin1Char('/') + HelpBookName, "help");
    put(prog + QStringLiteral("/Book.quorvel"), "program book");
    put(prog + QStringLiteral("/quorvellanthine.ini"), "[Options]\r\nfrom=program\r\n");
    put(prog + QStringLiteral("/HYX_PlayList.txt"), "program plays");
    put(prog + QStringLiteral("/HYX_Links.txt"), "program links");
    put(prog + QStringLiteral("/Thesaurus.bin"), "thesaurus");
    put(prog + QStringLiteral("/notes.txt"), "not ours");
    put(homeProduct() + QStringLiteral("/Book.quorvel"), "home book");
    put(homeProduct() + QStringLiteral("/quorvellanthine.ini"), "[Options]\r\nfrom=home\r\n");
    put(homeProduct() + QStringLiteral("/HYX_PlayList.txt"), "home plays");

    const ProgramFolders f = FindProgramFolders(env);
    // The help book beside the program makes prog the data folder, while the home path is still
    // the share-side product folder, so files are moved from one to the other.
    EXPECT_EQ(f.dataPath, prog);
    EXPECT_EQ(f.homePath, homeProduct());
    EXPECT_TRUE(f.problems.isEmpty()) << f.problems.join('\n').toStdString();

    // Each row names a file and the content the home product folder must hold after migration;
    // every listed file must also be gone from prog, whichever copy won.
    const struct {
        const char *name;
        const char *homeContent;
    } after[] = {
        {"Help (English).quorvel", "help"},                                     // moved
        {"Book.quorvel", "program book"},                                       // the data folder's book wins
        {"HYX_Links.txt", "program links"},                                     // side file: data copy wins
        {"Thesaurus.bin", "thesaurus"},     {"HYX_PlayList.txt", "home plays"}, // home copy wins
    };
    for (const auto &a : after) {
        EXPECT_EQ(readFile(homeProduct() + '/' + QString::fromUtf8(a.name)), QByteArray(a.homeContent)) << a.name;
        EXPECT_FALSE(QFile::exists(prog + '/' + QString::fromUtf8(a.name))) << a.name;
    }
    // Both folders held the settings file; the home copy is the one kept and the program folder's
    // copy is removed.
    EXPECT_EQ(f.homeIni->ReadString(QStringLiteral("Options"), QStringLiteral("from"), {}), QStringLiteral("home"));
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("/quorvellanthine.ini")));
    // notes.txt is not one of the files migration handles, so it stays beside the program.
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/notes.txt")));
}

TEST_F(FoldersTest, HelpBookNowhereCreatesTheProgramProductFolder)
{
    // With no help book in either place, the product folder is made under the program folder and
    // used for both data and home.
    const ProgramFolders f = FindProgramFolders(env);
    const QString want = prog + QStringLiteral("/Brindlecroft/Quorvellanthine FMX");
    EXPECT_EQ(f.dataPath, want);
    EXPECT_EQ(f.homePath, want);
    EXPECT_TRUE(QFileInfo(want).isDir());
}

TEST_F(FoldersTest, InstalledProgramWithoutWritableFolderUsesHomeProductFolder)
{
    // A file where the product folder's parent would go: the folder cannot be made.
    put(prog + QStringLiteral("/Brindlecroft"), "in the way");
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.homePath, homeProduct());
    EXPECT_TRUE(QFileInfo(homeProduct()).isDir());
}

TEST_F(FoldersTest, UserFolderFallsBackToTheConfigRoot)
{
    // A plain file where the maker folder would go under the config root keeps the per-user
    // product folder from being made, so userPath falls back to the config root and the settings
    // file sits directly in it.
    put(config + QStringLiteral("/Brindlecroft"), "in the way");
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.userPath, config);
    EXPECT_EQ(f.userIni->FileName(), config + QStringLiteral("/quorvellanthine.ini"));
}

TEST_F(FoldersTest, DataEntryWithMakerWordBecomesHome)
{
    // A Data path containing the maker word is taken as home as it stands and created, with
    // nothing migrated out of it.
    const QString data = tmp.file(QStringLiteral("srv/Brindlecroft/books"));
    userInfo("Data=" + data.toUtf8() + "\r\n");
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.homePath, data);
    EXPECT_TRUE(QFileInfo(data).isDir());
}

TEST_F(FoldersTest, DataEntryWithoutMakerWordMigratesIntoHome)
{
    // Without the maker word the Data folder stays the data path and its books are moved into the
    // home product folder, leaving none behind.
    const QString data = tmp.file(QStringLiteral("srv/books"));
    put(data + QStringLiteral("/Psalms.quorvel"), "psalms");
    userInfo("Data=" + data.toUtf8() + "\r\n");
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.dataPath, data);
    EXPECT_EQ(f.homePath, homeProduct());
    EXPECT_EQ(readFile(homeProduct() + QStringLiteral("/Psalms.quorvel")), QByteArray("psalms"));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/Psalms.quorvel")));
}

TEST_F(FoldersTest, BooksMigrateWhateverTheCaseOfTheirExtension)
{
    // The book extension is matched without regard to case, so .QUORVEL and .Quorvel files move;
    // .quorvel.bak ends in .bak and stays.
    const QString data = tmp.file(QStringLiteral("srv/books"));
    put(data + QStringLiteral("/Hymns.QUORVEL"), "hymns");
    put(data + QStringLiteral("/Notes.Quorvel"), "notes");
    put(data + QStringLiteral("/Notes.quorvel.bak"), "backup");
    userInfo("Data=" + data.toUtf8() + "\r\n");
    FindProgramFolders(env);
    EXPECT_EQ(readFile(homeProduct() + QStringLiteral("/Hymns.QUORVEL")), QByteArray("hymns"));
    EXPECT_EQ(readFile(homeProduct() + QStringLiteral("/Notes.Quorvel")), QByteArray("notes"));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Notes.quorvel.bak")));
}

TEST_F(FoldersTest, SharedMarkIsExact)
{
    // Only the exact lowercase yes marks a shared install; Yes, YES and a missing entry all leave
    // sharedInstall false.
    const struct {
        QByteArray line;
        bool shared;
    } cases[] = {
        {"Shared=yes\r\n", true},
        {"Shared=Yes\r\n", false},
        {"Shared=YES\r\n", false},
        {"", false},
    };
    for (const auto &c : cases) {
        userInfo(c.line);
        EXPECT_EQ(FindProgramFolders(env).sharedInstall, c.shared) << c.line.constData();
    }
}

TEST_F(FoldersTest, CoincidingFoldersShareOneSettingsObject)
{
    // The trailing slash makes userRoot a different string for the same share folder, so home and
    // per-user folders coincide; FindProgramFolders must hand out one settings object, and a write
    // through userIni is then read through homeIni.
    env.userRoot = share + QLatin1Char('/'); // the same root, spelled differently
    put(homeProduct() + QLatin1Char('/') + HelpBookName);
    const ProgramFolders f = FindProgramFolders(env);
    ASSERT_EQ(f.homeIni, f.userIni);
    f.userIni->WriteString(QStringLiteral("Forms"), QStringLiteral("Viewer"), QStringLiteral("x"));
    EXPECT_EQ(f.homeIni->ReadString(QStringLiteral("Forms"), QStringLiteral("Viewer"), {}), QStringLiteral("x"));
}

TEST_F(FoldersTest, PerUserSettingsAreSeededOnce)
{
    // The first call seeds the per-user settings file by copying the home one; the second call,
    // after the home file changed to seed=2, must leave that copy and userIni at seed=1.
    put(homeProduct() + QLatin1Char('/') + HelpBookName);
    put(homeProduct() + QStringLiteral("/quorvellanthine.ini"), "[Options]\r\nseed=1\r\n");
    FindProgramFolders(env);
    const QString userFile = userProduct() + QStringLiteral("/quorvellanthine.ini");
    EXPECT_EQ(readFile(userFile), QByteArray("[Options]\r\nseed=1\r\n"));

    put(homeProduct() + QStringLiteral("/quorvellanthine.ini"), "[Options]\r\nseed=2\r\n");
    const ProgramFolders again = FindProgramFolders(env);
    EXPECT_EQ(readFile(userFile), QByteArray("[Options]\r\nseed=1\r\n"));
    EXPECT_EQ(again.userIni->ReadString(QStringLiteral("Options"), QStringLiteral("seed"), {}), QStringLiteral("1"));
}

TEST_F(FoldersTest, TwoSpellingsOfOneFolderLoseNothing)
{
    // The data folder is a link to the home folder: "moving" onto itself would
    // delete the only copies.
    put(homeProduct() + QStringLiteral("/Book.quorvel"), "only copy");
    put(homeProduct() + QStringLiteral("/quorvellanthine.ini"), "[Options]\r\nkeep=1\r\n");
    const QString link = tmp.file(QStringLiteral("alias"));
    // The Data entry names a symbolic link to the home product folder, so source and destination
    // are one folder; moving each file onto itself and deleting the source would lose the book and
    // the settings.
    ASSERT_TRUE(QFile::link(homeProduct(), link));
    userInfo("Data=" + link.toUtf8() + "\r\n");
    const ProgramFolders f = FindProgramFolders(env);
    EXPECT_EQ(f.homePath, homeProduct());
    EXPECT_EQ(readFile(homeProduct() + QStringLiteral("/Book.quorvel")), QByteArray("only copy"));
    EXPECT_EQ(f.homeIni->ReadString(QStringLiteral("Options"), QStringLiteral("keep"), {}), QStringLiteral("1"));
}

TEST_F(FoldersTest, HardLinkedFileIsNotDeletedAsItsOwnDuplicate)
{
    put(prog + QLatin1Char('/') + HelpBookName, "help");
    put(homeProduct() + QStringLiteral("/HYX_PlayList.txt"), "plays");
    // The hard link makes the program folder's playlist the same file as the home one; treating it
    // as a duplicate and deleting one name must not lose the data.
    ASSERT_EQ(::link(QFile::encodeName(homeProduct() + QStringLiteral("/HYX_PlayList.txt")).constData(),
                     QFile::encodeName(prog + QStringLiteral("/HYX_PlayList.txt")).constData()),
              0);
    FindProgramFolders(env);
    EXPECT_EQ(readFile(homeProduct() + QStringLiteral("/HYX_PlayList.txt")), QByteArray("plays"));
}

TEST_F(FoldersTest, FailedMoveIsReportedAndStartUpGoesOn)
{
    put(prog + QLatin1Char('/') + HelpBookName, "help");
    put(prog + QStringLiteral("/Book.quorvel"), "book");
    // A folder where the book should land: the move cannot replace it.
    QDir().mkpath(homeProduct() + QStringLiteral("/Book.quorvel/inside"));
    // ScopedEnvironment installs env for the global functions, and ResetProgramFoldersForTests
    // rebuilds the global folders from it, so GetHomePath, HomeIni, UserIni and UserPath below
    // reflect this temporary machine.
    ScopedEnvironment guard(&env);
    ResetProgramFoldersForTests();
    EXPECT_EQ(GetHomePath(), homeProduct());
    // The book could not be moved onto the folder in its way and stays in prog, while the help
    // book still moved: one failed move does not stop the others or start-up.
    EXPECT_EQ(readFile(prog + QStringLiteral("/Book.quorvel")), QByteArray("book"));
    EXPECT_TRUE(QFile::exists(homeProduct() + QLatin1Char('/') + HelpBookName));
    ASSERT_TRUE(HomeIni);
    ASSERT_TRUE(UserIni);
    EXPECT_EQ(UserPath, userProduct());
    // The failure is logged in the per-user folder, naming the file.
    const QByteArray log = readFile(userProduct() + QStringLiteral("/FatalError.txt"));
    EXPECT_TRUE(log.contains("Could not move")) << log.constData();
    EXPECT_TRUE(log.contains("Book.quorvel")) << log.constData();
    // Exactly one failure is logged, so no other file was reported as failing.
    EXPECT_EQ(log.count("Could not"), 1);
    ResetProgramFoldersForTests();
}
