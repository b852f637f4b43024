/*
 * Tests the update rules as plain functions, with no server or window. The rules covered are
 * version comparison, when a check is due, the timestamp text, removing one notice from the
 * status, parsing the HYX file list, and the size tolerance. The tests also cover applying a
 * check's three answers to the LastUpdtCk record, and the caption and update-tab text.
 * ApplyFixture stands in for local files with a name-to-size map whose missing names read as -1.
 */
#include "viewer/updates/UpdateRules.h"

#include "foundation/IniStrings.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace qv;
using namespace qv::updates;

// CheckVersion gives 2 when the server's major.minor is newer, 0 when it is not, and 1 when either
// text cannot be read. For example, "v3.9" against "v3.12" compares minor 12 with 9 and gives 2. A
// leading "v" is optional.
TEST(UpdateRules, CheckVersionCompares)
{
    struct Case {
        const char *own, *server;
        int want;
    } cases[] = {
        {"v3.9", "Version: v3.12", 2}, // numbers, not texts: 12 > 9
        {"3.9", "3.12", 2},
        {"v3.9", "v4.0", 2},
        {"v3.12", "v3.12", 0},
        {"v3.12", "v3.9", 0},
        {"v4.0", "v3.99", 0},
        {"v3.9", "v3.12.7", 2}, // a third number is ignored
        {"v3.9.1", "v3.9.5", 0},
        {"v3.9", "v3.12\n", 1}, // a line break straight after the minor number
        {"v3.9", "garbage", 1},
        {"v3.9", "", 1},
        {"v3.9", "v3", 1},
        {"v3.9", "Version:v3.12", 1}, // only "Version: " with its blank is dropped
        {"x3.9", "v3.12", 1},
        {"v3.9", "v3.1a2", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckVersion(QString::fromLatin1(c.own), QString::fromLatin1(c.server)), c.want)
            << c.own << " vs " << c.server;
}

// Due means any of these: no value, more than one value, an unreadable time, a missing or
// different Version, or an age over 10 days. For example, 11 days is due, while exactly 10 days is
// not.
TEST(UpdateRules, StatusCheckDueTable)
{
    const QDateTime now(QDate(2026, 6, 20), QTime(12, 0));
    struct Case {
        const char *name;
        QStringList value;
        const char *version;
        bool want;
    } cases[] = {
        {"no value", {}, "v0.1", true},
        {"9 days, same version", {StatusTimeText(now.addDays(-9))}, "v0.1", false},
        {"exactly 10 days", {StatusTimeText(now.addDays(-10))}, "v0.1", false},
        {"11 days, same version", {StatusTimeText(now.addDays(-11))}, "v0.1", true},
        {"9 days, other version", {StatusTimeText(now.addDays(-9))}, "v0.0", true},
        {"9 days, no version", {StatusTimeText(now.addDays(-9))}, nullptr, true},
        {"unreadable time", {QStringLiteral("yesterday")}, "v0.1", true},
        {"two values", {StatusTimeText(now.addDays(-1)), StatusTimeText(now)}, "v0.1", true},
    };
    for (const Case &c : cases) {
        IniString rec(QStringLiteral("LastUpdtCk"));
        rec.value = c.value;
        if (c.version)
            rec.attr.insert(QStringLiteral("Version"), QString::fromLatin1(c.version));
        EXPECT_EQ(StatusCheckDue(rec, now, QStringLiteral("v0.1")), c.want) << c.name;
    }
}

TEST(UpdateRules, StatusTimeTextRoundTrips)
{
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    // Written with milliseconds and a trailing Z; reading also accepts the form without
    // milliseconds, and empty text gives an invalid time.
    EXPECT_EQ(StatusTimeText(t), QStringLiteral("2026-01-02T03:04:05.006Z"));
    EXPECT_EQ(StatusTimeFromText(StatusTimeText(t)), t);
    EXPECT_EQ(StatusTimeFromText(QStringLiteral("2026-01-02T03:04:05Z")), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_FALSE(StatusTimeFromText(QStringLiteral("")).isValid());
}

TEST(UpdateRules, RemoveNoticeTable)
{
    const QString books = QString::fromLatin1(kNewBooks);
    const QString hyx = QString::fromLatin1(kNewHyx);
    // RemoveNotice drops one item from the comma-separated status. Dropping both leaves empty
    // text, and a notice that is not present leaves the text unchanged.
    EXPECT_EQ(RemoveNotice(QStringLiteral("New books, New HYX information"), hyx), QStringLiteral("New books"));
    EXPECT_EQ(RemoveNotice(QStringLiteral("New books, New HYX information"), books),
              QStringLiteral("New HYX information"));
    EXPECT_EQ(RemoveNotice(RemoveNotice(QStringLiteral("New books, New HYX information"), hyx), books), QString());
    EXPECT_EQ(RemoveNotice(QString(), books), QString());
    EXPECT_EQ(RemoveNotice(QStringLiteral("New version"), books), QStringLiteral("New version"));
}

TEST(UpdateRules, HyxListSkipsBadLinesAndUnsafeNames)
{
    // The second line ends in a lone CR, which still separates it from "noblank". Rejected lines
    // are those with no blank, a non-numeric or negative size, a path separator, "..", a drive
    // prefix or a tab. A blank inside a name is kept.
    const QString answer = QStringLiteral("120 HYX_License.csv\r\n"
                                          "3400 HYX_Links.txt\r"
                                          "noblank\n"
                                          "12a bad.txt\n"
                                          "-5 neg.txt\n"
                                          "10 ../etc/passwd\n"
                                          "10 sub/file.txt\n"
                                          "10 sub\\file.txt\n"
                                          "10 ..\n"
                                          "10 C:x.txt\n"
                                          "10 a\tb.txt\n"
                                          "7 With Blank.txt\n");
    const QList<HyxListEntry> list = HyxList(answer);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].size, 120);
    EXPECT_EQ(list[0].name, QStringLiteral("HYX_License.csv"));
    EXPECT_EQ(list[1].name, QStringLiteral("HYX_Links.txt"));
    EXPECT_EQ(list[2].name, QStringLiteral("With Blank.txt"));
}

// Sizes match when they differ by at most 3, so 997 and 1003 match 1000. A local -1 never matches:
// 0 against -1 differs by only 1 yet is false. Sizes beyond 32 bits are compared exactly.
TEST(UpdateRules, HymnFileSizeToleranceIsThreeBytes)
{
    struct Case {
        qint64 server, local;
        bool same;
    } cases[] = {{1000, 1000, true},
                 {1000, 997, true},
                 {1000, 1003, true},
                 {1000, 996, false},
                 {1000, 1004, false},
                 {0, -1, false},
                 {3, -1, false},
                 {5000000000LL, 5000000003LL, true},
                 {5000000000LL, 4999999996LL, false}};
    for (const Case &c : cases)
        EXPECT_EQ(SameHyxSize(c.server, c.local), c.same) << c.server << " " << c.local;
}

namespace {

struct ApplyFixture {
    IniString rec{QStringLiteral("LastUpdtCk")};
    QMap<QString, qint64> files;
    QDateTime now{QDate(2026, 6, 20), QTime(12, 0)};
    void apply(const CheckAnswers &a)
    {
        // The own version is fixed at v3.9, and each local file size comes from the map, with -1
        // for an unlisted name.
        ApplyCheckAnswers(rec, a, QStringLiteral("v3.9"), now,
                          [this](const QString &name) { return files.value(name, -1); });
    }
    QString status() const { return rec.attr.value(QStringLiteral("Status")); }
};

} // namespace

TEST(UpdateRules, AllAnswersRefreshTimeAndNotices)
{
    ApplyFixture f;
    f.files.insert(QStringLiteral("HYX_Links.txt"), 100);
    // With all three answers present the time is refreshed and each part is flagged: v3.12 is
    // newer than v3.9, no book list is stored, and the local 100 bytes differ from the listed 50.
    f.apply({QStringLiteral("v3.12"), QStringLiteral("100 A.quorvel\r\nA:Alpha\r\n"),
             QStringLiteral("50 HYX_Links.txt\n")});
    EXPECT_EQ(f.rec.value, QStringList{StatusTimeText(f.now)});
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("Version")), QStringLiteral("v3.9"));
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("Software")), QStringLiteral("update"));
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("newbooks")), QStringLiteral("update"));
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("newhyx")), QStringLiteral("update"));
    EXPECT_EQ(f.status(), QStringLiteral("New version, New books, New HYX information"));
    // The check never writes the book list itself: the customization window does.
    EXPECT_FALSE(f.rec.attr.contains(QStringLiteral("books")));

    // A second identical check adds nothing twice.
    f.apply({QStringLiteral("v3.12"), QStringLiteral("x"), QStringLiteral("50 HYX_Links.txt\n")});
    // The notices keep their fixed order: version, books, HYX.
    EXPECT_EQ(f.status(), QStringLiteral("New version, New books, New HYX information"));
}

TEST(UpdateRules, BookListWithCarriageReturnsEqualsTheStoredOne)
{
    ApplyFixture f;
    f.rec.attr.insert(QStringLiteral("books"), QStringLiteral("100 A.quorvel|A:Alpha|"));
    f.rec.attr.insert(QStringLiteral("Status"), QStringLiteral("New books"));
    f.rec.attr.insert(QStringLiteral("newbooks"), QStringLiteral("current"));
    // The stored "|"-joined list equals the CR LF answer, so the "New books" notice is removed and
    // newbooks stays "current". The version and HYX answers are missing, so no time is stored.
    f.apply({std::nullopt, QStringLiteral("100 A.quorvel\r\nA:Alpha\r\n"), std::nullopt});
    EXPECT_EQ(f.status(), QString());
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("newbooks")), QStringLiteral("current"));
    EXPECT_TRUE(f.rec.value.isEmpty()); // not every request succeeded

    // An "update" stays until the user has looked at the list.
    f.rec.attr.insert(QStringLiteral("newbooks"), QStringLiteral("update"));
    f.apply({std::nullopt, QStringLiteral("100 A.quorvel\nA:Alpha\n"), std::nullopt});
    // An LF-only answer matches the stored list as well, yet newbooks keeps "update".
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("newbooks")), QStringLiteral("update"));
}

TEST(UpdateRules, UnreadableVersionKeepsTheNotice)
{
    ApplyFixture f;
    f.rec.attr.insert(QStringLiteral("Status"), QStringLiteral("New version"));
    // An unreadable version answer sets Software to "current" but keeps the earlier notice. A
    // readable, equal version then clears it.
    f.apply({QStringLiteral("<html>oops</html>"), std::nullopt, std::nullopt});
    EXPECT_EQ(f.status(), QStringLiteral("New version"));
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("Software")), QStringLiteral("current"));
    f.apply({QStringLiteral("v3.9"), std::nullopt, std::nullopt});
    EXPECT_EQ(f.status(), QString());
}

TEST(UpdateRules, FailedRequestsKeepTheOldTime)
{
    ApplyFixture f;
    f.rec.value = {QStringLiteral("2026-01-01T00:00:00.000Z")};
    f.rec.attr.insert(QStringLiteral("Version"), QStringLiteral("v0.0"));
    // With every answer missing, the time and Version are untouched, so against v3.9 the stale
    // Version keeps the check due.
    f.apply({});
    EXPECT_EQ(f.rec.value, QStringList{QStringLiteral("2026-01-01T00:00:00.000Z")});
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("Version")), QStringLiteral("v0.0"));
    EXPECT_TRUE(StatusCheckDue(f.rec, f.now, QStringLiteral("v3.9")));
}

TEST(UpdateRules, HymnFilesWithinThreeBytesAreCurrent)
{
    struct Case {
        qint64 local;
        const char *newhyx;
    } cases[] = {{97, "current"}, {103, "current"}, {96, "update"}, {-1, "update"}};
    for (const Case &c : cases) {
        ApplyFixture f;
        if (c.local >= 0)
            f.files.insert(QStringLiteral("HYX_Links.txt"), c.local);
        f.apply({std::nullopt, std::nullopt, QStringLiteral("100 HYX_Links.txt\n")});
        EXPECT_EQ(f.rec.attr.value(QStringLiteral("newhyx")), QString::fromLatin1(c.newhyx)) << c.local;
    }
    // An earlier notice stays until the files are fetched.
    ApplyFixture f;
    f.files.insert(QStringLiteral("HYX_Links.txt"), 100);
    f.rec.attr.insert(QStringLiteral("Status"), QStringLiteral("New HYX information"));
    f.apply({std::nullopt, std::nullopt, QStringLiteral("100 HYX_Links.txt\n")});
    EXPECT_EQ(f.status(), QStringLiteral("New HYX information"));
    // Although the local size matches, the earlier notice also sets newhyx to "update".
    EXPECT_EQ(f.rec.attr.value(QStringLiteral("newhyx")), QStringLiteral("update"));
}

TEST(UpdateRules, CaptionAndTabParagraphs)
{
    // An empty status gives the bare program name; otherwise the status is appended with " -- "
    // and followed by PENDING.
    EXPECT_EQ(UpdateCaption(QString()), QStringLiteral("Quorvellanthine"));
    EXPECT_EQ(UpdateCaption(QStringLiteral("New books")), QStringLiteral("Quorvellanthine -- New books PENDING"));

    // There is one paragraph per notice. The flag chooses which installer to link, and the link
    // text drops the URL's scheme. Notice names must match exactly, so "New Version" yields no
    // paragraph.
    const QStringList all = UpdateTabParagraphs(QStringLiteral("New version, New books, New HYX information"),
                                                QStringLiteral("https://example.org/"), true);
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].contains(QStringLiteral("<a=\"https://example.org/installWin.html?QuorvellanthineWin.exe\">"
                                               "example.org/installWin.html?QuorvellanthineWin.exe</a>")));
    EXPECT_TRUE(all[1].contains(QStringLiteral("Available Files")));
    EXPECT_TRUE(all[2].contains(QStringLiteral("Update Links & \u00a9s")));
    const QStringList user =
        UpdateTabParagraphs(QStringLiteral("New version"), QStringLiteral("https://example.org/"), false);
    ASSERT_EQ(user.size(), 1);
    EXPECT_TRUE(user[0].contains(QStringLiteral("QuorvellanthineWin-User.exe")));
    EXPECT_TRUE(UpdateTabParagraphs(QStringLiteral("New Version"), QStringLiteral("https://e/"), true).isEmpty());
}
