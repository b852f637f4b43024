// The one recorder of play times: what it appends to the play list and when
// it refuses, with the table shared by every window and the scan.
#include "book/hymn/HymnData.h"

#include "tests/support/lib/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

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
        {"012 Holy.mp3", 1000, 3, R::Added},   {"012 Holy.mp3", 1000, 3, R::Known}, // played again
        {"012 HOLY.MP3", 1000, 9, R::Known},                                        // letter case aside
        {"012 Holy.mp3", 1003, 3, R::Added},                                        // another size is another file
        {"013 Grace.wav", 50, 1, R::Refused},                                       // too short to count
        {"bad\tname.mp3", 50, 60, R::Refused},                                      // would forge a line
        {"bad\nname.mp3", 50, 60, R::Refused}, {"", 50, 60, R::Refused},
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

// A list whose last line lacks its line break (cut short, or edited by hand)
// keeps that line: the new entry starts on a line of its own.
TEST(PlayListRecorder, AppendsStartOnANewLine)
{
    qvtest::TempDir home;
    const QString list = home.file(QLatin1String(kPlayListFile));
    const struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"011 Known.wav\t80\t4", "011 Known.wav\t80\t4\n200101 - First hymn.wav\t80044\t5\n"},
        {"011 Known.wav\t80\t4\r\n", "011 Known.wav\t80\t4\r\n200101 - First hymn.wav\t80044\t5\n"},
        {"011 Known.wav\t80\t4\r", "011 Known.wav\t80\t4\r\n200101 - First hymn.wav\t80044\t5\n"},
        {"", "200101 - First hymn.wav\t80044\t5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_TRUE(qvtest::writeFile(list, c.before));
        PlayTimeTable t;
        EXPECT_EQ(t.recordPlayed(list, PlayEntry{QStringLiteral("200101 - First hymn.wav"), 80044, 5}), R::Added);
        EXPECT_EQ(qvtest::readText(list), QString::fromUtf8(c.after));
        // Both entries read back in the next run.
        PlayTimeTable next;
        EXPECT_TRUE(next.isRecorded(list, QStringLiteral("200101 - First hymn.wav"), 80044));
        if (*c.before) {
            EXPECT_EQ(next.seconds(QStringLiteral("011 Known.wav"), 80), 4);
        }
    }
}

// A play list that is not a regular file is neither read nor written (a FIFO
// would block the reader or the writer for good); one past the size cap is
// not read, and appending to it still works.
TEST(PlayListRecorder, OnlyRegularFilesOfBoundedSizeAreRead)
{
    qvtest::TempDir home;
    const QString fifo = home.file(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PlayTimeTable t;
    auto reading = std::async(std::launch::async, [&] {
        const bool known = t.isRecorded(fifo, QStringLiteral("012 Holy.mp3"), 1000);
        return std::make_pair(known, t.recordPlayed(fifo, PlayEntry{QStringLiteral("012 Holy.mp3"), 1000, 3}));
    });
    if (reading.wait_for(std::chrono::seconds(120)) != std::future_status::ready) { // a hang guard
        // Frees the blocked reader or writer so the test can end.
        const int r = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        reading.wait();
        ::close(r);
        ::close(w);
        FAIL() << "the play list FIFO blocked";
    }
    const auto [known, recorded] = reading.get();
    EXPECT_FALSE(known);
    EXPECT_EQ(recorded, R::WriteFailed);
    EXPECT_TRUE(ReadPlayList(home.path()).isEmpty()); // a folder

    const QString big = home.file(QLatin1String(kPlayListFile));
    const QByteArray first = "012 Holy.mp3\t1000\t3\n";
    ASSERT_TRUE(qvtest::writeFile(big, first));
    {
        QFile f(big);
        ASSERT_TRUE(f.resize(kPlayListCap + 1)); // sparse: no time or disk spent
    }
    EXPECT_TRUE(ReadPlayList(big).isEmpty());
    PlayTimeTable t2;
    EXPECT_FALSE(t2.isRecorded(big, QStringLiteral("012 Holy.mp3"), 1000));
    EXPECT_EQ(t2.recordPlayed(big, PlayEntry{QStringLiteral("013 Grace.mp3"), 50, 4}), R::Added);
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(first.size()), first);
    EXPECT_EQ(f.size(), kPlayListCap + 1 + 1 + qint64(strlen("013 Grace.mp3\t50\t4\n")));
}

// A long list with repeats: every distinct entry once, in file order within
// its hymn number (the parse keeps one look-up per line).
TEST(PlayListRecorder, ALongListReadsEachEntryOnce)
{
    // Names without a hymn number all share one list of the table.
    const auto letters = [](int i) {
        QString name;
        for (; i > 0 || name.isEmpty(); i /= 26)
            name.prepend(QChar(u'a' + i % 26));
        return name;
    };
    QStringList lines;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("hymn %1.mp3\t%2\t%3").arg(letters(i % (n / 2))).arg(1000 + i % (n / 2)).arg(3 + i % 7);
    PlayEntries entries;
    ParsePlayListLines(lines, entries);
    qsizetype total = 0;
    for (const QList<PlayEntry> &l : std::as_const(entries))
        total += l.size();
    EXPECT_EQ(total, n / 2);
    // Parsing again into the filled table adds nothing.
    ParsePlayListLines(lines.mid(0, 10), entries);
    qsizetype again = 0;
    for (const QList<PlayEntry> &l : std::as_const(entries))
        again += l.size();
    EXPECT_EQ(again, n / 2);
}
