// The one recorder of play times: what it appends to the play list and when
// it refuses, with the table shared by every window and the scan.
#include "book/hymn/HymnData.h"

#include "tests/support/lib/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::hymn;
using R = PlayTimeTable::Recorded;

TEST(PlayListRecorder, AppendsEachFileOnceByNameAndSize)
{
    qvtest::TempDir home;
    const QString list = home.file(QLatin1String(kPlayListFile));
    PlayTimeTable t;
    const struct {
        const char *name;
        qint64 size;
        int secs;
        R result;
    } steps[] = {
        {"012 Holy.mp3", 1000, 3, R::Added},
        {"012 Holy.mp3", 1000, 3, R::Known},   // played again
        {"012 HOLY.MP3", 1000, 9, R::Known},   // letter case aside
        {"012 Holy.mp3", 1003, 3, R::Added},   // another size is another file
        {"013 Grace.wav", 50, 1, R::Refused},  // too short to count
        {"bad\tname.mp3", 50, 60, R::Refused}, // would forge a line
        {"bad\nname.mp3", 50, 60, R::Refused},
        {"", 50, 60, R::Refused},
    };
    for (const auto &s : steps)
        EXPECT_EQ(t.recordPlayed(list, PlayEntry{QString::fromUtf8(s.name), s.size, s.secs}), s.result) << s.name;
    EXPECT_EQ(qvtest::readText(list), QStringLiteral("012 Holy.mp3\t1000\t3\n012 Holy.mp3\t1003\t3\n"));
    EXPECT_EQ(t.seconds(QStringLiteral("012 Holy.mp3"), 1003), 3);
}

// Before any hymnal has filled the table (a kept tab plays first), the play
// list is read first, so a file recorded in an earlier run is not appended again.
TEST(PlayListRecorder, AnEmptyTableReadsThePlayListFirst)
{
    qvtest::TempDir home;
    const QString list = home.file(QLatin1String(kPlayListFile));
    ASSERT_TRUE(qvtest::writeFile(list, "012 Holy.mp3\t1000\t3\nbroken line\n013 Grace.wav\tx\t5\n"));
    PlayTimeTable t;
    EXPECT_TRUE(t.isRecorded(list, QStringLiteral("012 holy.mp3"), 1000));
    t.clear();
    EXPECT_EQ(t.recordPlayed(list, PlayEntry{QStringLiteral("012 Holy.mp3"), 1000, 3}), R::Known);
    EXPECT_EQ(t.recordPlayed(list, PlayEntry{QStringLiteral("013 Grace.wav"), 77, 5}), R::Added);
    EXPECT_EQ(qvtest::readText(list),
              QStringLiteral("012 Holy.mp3\t1000\t3\nbroken line\n013 Grace.wav\tx\t5\n013 Grace.wav\t77\t5\n"));
}

TEST(PlayListRecorder, AFailedAppendKeepsTheEntryAndTheLock)
{
    qvtest::TempDir home;
    const QString list = home.file(QStringLiteral("missing/folder/") + QLatin1String(kPlayListFile));
    PlayTimeTable t;
    EXPECT_EQ(t.recordPlayed(list, PlayEntry{QStringLiteral("012.mp3"), 10, 30}), R::WriteFailed);
    EXPECT_EQ(t.seconds(QStringLiteral("012.mp3"), 10), 30);
    // The lock was released: the next call goes through.
    EXPECT_EQ(t.recordPlayed(list, PlayEntry{QStringLiteral("012.mp3"), 10, 30}), R::Known);
}
