// The play-list reader and the recorder on random and mutated lists: nothing
// crashes or hangs, a list is never shortened or rewritten, and an entry the
// recorder appends always reads back.
#include "book/hymn/HymnData.h"

#include "tests/support/lib/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

using namespace qv;
using namespace qv::hymn;

namespace {

// Between 0 and 60 pieces are drawn from the table below, so separators, numbers, oversized values
// and stray bytes meet in any order.
QByteArray randomList(std::mt19937 &rng)
{
    static const char *const pieces[] = {"\t",           "\n",     "\r",        "\r\n", "012 Holy.mp3",
                                         "1000",         "3",      "-1",        "x",    "99999999999999999999",
                                         "\xEF\xBB\xBF", "\xC3",   "\xFF\xFE",  "\0",   " ",
                                         "007 Ab.wav",   "\t\t\t", "2147483648"};
    QByteArray out;
    const int n = std::uniform_int_distribution<int>(0, 60)(rng);
    for (int i = 0; i < n; ++i) {
        // The draw runs to the table's size inclusive, and that one extra value appends a random
        // byte instead of a piece.
        const int k = std::uniform_int_distribution<int>(0, int(std::size(pieces)))(rng);
        // Piece 13 is a lone NUL character, which strlen would measure as empty, so its length is
        // given as 1.
        if (k == int(std::size(pieces)))
            out.append(char(std::uniform_int_distribution<int>(0, 255)(rng)));
        else
            out.append(pieces[k], k == 13 ? 1 : qsizetype(strlen(pieces[k])));
    }
    return out;
}

// A good list with a few bytes changed, cut or repeated.
QByteArray mutated(std::mt19937 &rng)
{
    // Three well-formed lines of name, size and seconds, joined by tabs; every mutation starts
    // from this same copy.
    QByteArray out = "012 Holy.mp3\t1000\t3\n013 Grace.wav\t2000\t125\n014 Long.mp4\t30000\t899\n";
    const int edits = std::uniform_int_distribution<int>(1, 4)(rng);
    // The loop stops once a cut leaves nothing, because the position draw below needs at least one
    // byte.
    for (int e = 0; e < edits && !out.isEmpty(); ++e) {
        const int at = std::uniform_int_distribution<int>(0, int(out.size()) - 1)(rng);
        // Four equally likely edits: overwrite one byte, cut everything from that point, repeat up
        // to seven bytes in place, or drop one byte.
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            out[at] = char(std::uniform_int_distribution<int>(0, 255)(rng));
            break;
        case 1:
            out.truncate(at);
            break;
        case 2:
            out.insert(at, out.mid(at, 7));
            break;
        default:
            out.remove(at, 1);
        }
    }
    return out;
}

} // namespace

TEST(PlayListFuzz, RandomAndMutatedListsKeepTheirBytesAndTakeNewEntries)
{
    qvtest::TempDir home;
    const QString list = home.file(QLatin1String(kPlayListFile));
    // A fixed seed draws the same 400 lists on every run, so a failing round repeats.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 400; ++round) {
        const QByteArray before = round % 2 ? randomList(rng) : mutated(rng);
        SCOPED_TRACE(before.toPercentEncoding().toStdString());
        ASSERT_TRUE(qvtest::writeFile(list, before));
        PlayEntries parsed;
        ParsePlayListLines(ReadPlayList(list), parsed);
        // A name holding a tab or a line break could not be written back as one line of the list.
        for (const QList<PlayEntry> &l : std::as_const(parsed))
            for (const PlayEntry &e : l)
                EXPECT_FALSE(e.filename.contains(QLatin1Char('\t')) || e.filename.contains(QLatin1Char('\n')));

        PlayTimeTable t;
        const QString name = QStringLiteral("900 Fuzz %1.wav").arg(round);
        // The round number makes the name new to the list, so the recorder has to add it whatever
        // the list already held.
        ASSERT_EQ(t.recordPlayed(list, PlayEntry{name, 4242, 7}), PlayTimeTable::Recorded::Added);
        const QByteArray after = qvtest::readFile(list);
        // A line break may be added before the entry, but the earlier bytes must stay as the
        // file's prefix.
        EXPECT_TRUE(after.startsWith(before)) << "the list lost bytes";
        // The new entry is read back from the file in a later run.
        PlayTimeTable next;
        // next has not seen the list, so it reads the whole file, garbage included, and still has
        // to find the new line.
        EXPECT_TRUE(next.isRecorded(list, name, 4242));
        EXPECT_EQ(next.seconds(name, 4242), 7);
    }
}
