/*
 * Checks the version strings and ShowErr, which appends an entry to FatalError.txt in UserPath.
 * The fixture sets the clock through a FixedEnvironment and sets UserPath, ProgramName and
 * PlatformName to test values. Afterwards it resets the program folders. header() rebuilds the
 * line each entry starts with, so the tests can compare whole files byte for byte.
 */
#include "foundation/ErrorLog.h"

#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

using namespace qv;
using qvtest::readFile;
using qvtest::writeFile;

namespace {
class ErrorLogTest : public ::testing::Test
{
protected:
    qvtest::TempDir tmp;
    FixedEnvironment env;
    std::unique_ptr<ScopedEnvironment> guard;

    void SetUp() override
    {
        env.clock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        guard = std::make_unique<ScopedEnvironment>(&env);
        UserPath = tmp.path();
        ProgramName = QStringLiteral("quorvellanthine");
        PlatformName = QStringLiteral("Linux64");
    }
    void TearDown() override { ResetProgramFoldersForTests(); }

    // The header holds the clock time, the program name, and the platform name followed by the
    // full version in parentheses; it must match ShowErr's format exactly.
    QByteArray header() const { return "2026-01-02 03:04:05 quorvellanthine (Linux64:" + GetVersion().toUtf8() + ")"; }
};
} // namespace

TEST(Version, TextAndBriefForm)
{
    EXPECT_EQ(FormatVersion(2, 1, QStringLiteral("64-bit Linux")), QStringLiteral("v2.1  64-bit Linux"));
    EXPECT_EQ(VersionPlatformText(), QString::number(QSysInfo::WordSize) + QStringLiteral("-bit Linux"));
    EXPECT_EQ(GetVersion(), FormatVersion(QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR, VersionPlatformText()));
    EXPECT_EQ(GetVersionBrief(), QStringLiteral("v%1.%2").arg(QUORVEL_VERSION_MAJOR).arg(QUORVEL_VERSION_MINOR));
}

TEST_F(ErrorLogTest, NewFileThenSecondEntryExactBytes)
{
    ShowErr(QStringLiteral("first ä"));
    // A new file starts with the UTF-8 byte order mark, then the header, the message and a final
    // newline; ä is written as its two UTF-8 bytes.
    const QByteArray one = "\xEF\xBB\xBF" + header() + "\nfirst \xC3\xA4\n";
    EXPECT_EQ(readFile(tmp.file("FatalError.txt")), one);

    // Moving the clock one minute shows that each entry takes the time of its own call. Later
    // entries are set off by a blank line and get no second mark.
    env.clock = env.clock.addSecs(60);
    ShowErr(QStringLiteral("second\nline two"));
    const QByteArray second =
        "\n2026-01-02 03:05:05 quorvellanthine (Linux64:" + GetVersion().toUtf8() + ")\nsecond\nline two\n";
    EXPECT_EQ(readFile(tmp.file("FatalError.txt")), one + second);
}

TEST_F(ErrorLogTest, EmptyExistingFileGetsMarkAndBlankLine)
{
    ASSERT_TRUE(writeFile(tmp.file("FatalError.txt"), QByteArray()));
    ShowErr(QStringLiteral("msg"));
    // An empty existing file still gets the mark, and after it the blank line that normally
    // separates entries.
    EXPECT_EQ(readFile(tmp.file("FatalError.txt")), "\xEF\xBB\xBF\n" + header() + "\nmsg\n");
}

TEST_F(ErrorLogTest, ExistingEntryGetsNoSecondMark)
{
    const QByteArray old = "\xEF\xBB\xBFold header\nold msg\n";
    ASSERT_TRUE(writeFile(tmp.file("FatalError.txt"), old));
    ShowErr(QStringLiteral("msg"));
    EXPECT_EQ(readFile(tmp.file("FatalError.txt")), old + "\n" + header() + "\nmsg\n");
}

TEST_F(ErrorLogTest, UnwritableLogIsSwallowed)
{
    UserPath = tmp.file("missing/folder");
    EXPECT_NO_THROW(ShowErr(QStringLiteral("lost")));
    // With the folder missing, ShowErr neither throws nor creates the folder or the file.
    EXPECT_FALSE(QFile::exists(tmp.file("missing/folder/FatalError.txt")));
}
