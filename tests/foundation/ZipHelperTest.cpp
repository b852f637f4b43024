/*
 * Tests ZipFileRdr against bytes built by ContainerWriter: a directory of 48-byte entries followed
 * by an 8-byte trailer whose last 4 bytes are the marker, with members stored as zlib streams.
 * Each case builds the bytes in memory, wraps them in a QBuffer and asks the reader for its file
 * list or a member stream. The file-level IO helpers are then checked on a real file. The cases
 * pin how the marker is searched for, when a directory is refused, the caps on entries and
 * inflated size, and how names decode. Damaged input must give nothing without harming other
 * members.
 */
#include "foundation/ZipHelper.h"
#include "foundation/ContainerWriter.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"
#include "tests/support/lib/QtPrinters.h"
#include "tests/support/lib/TempDir.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

using qv::ContainerWriter;
using qv::IO;
using qv::ZipFileRdr;
using qvtest::TempDir;

namespace {

// The buffer is opened read-only and handed to the reader, which owns it from then on.
std::unique_ptr<ZipFileRdr> readerOn(const QByteArray &bytes)
{
    auto buf = std::make_unique<QBuffer>();
    buf->setData(bytes);
    buf->open(QIODevice::ReadOnly);
    return std::make_unique<ZipFileRdr>(std::move(buf));
}

QStringList namesOf(const QByteArray &bytes)
{
    return readerOn(bytes)->FileList();
}

QByteArray memberOf(const QByteArray &bytes, const QString &name, QString *error = nullptr)
{
    auto s = readerOn(bytes)->GetStream(name, error);
    if (!s)
        return QByteArrayLiteral("<none>");
    EXPECT_EQ(s->pos(), 0);
    return s->readAll();
}

// A directory with a single entry and no member bytes: 56 bytes.
QByteArray bareDirectory()
{
    // One raw entry with only a name and no member data: 48 bytes of entry plus 8 bytes of
    // trailer.
    ContainerWriter w;
    ContainerWriter::RawEntry e;
    e.name = "a";
    w.addRawEntry(e);
    return w.build();
}

} // namespace

TEST(ContainerReader, ReadsWhatTheWriterWrites)
{
    ContainerWriter w;
    const QByteArray big(300000, 'q');
    ASSERT_TRUE(w.add("Normal", "style one"));
    // A 300000-byte member and a non-ASCII name check that large members and UTF-8 names survive
    // the round trip.
    ASSERT_TRUE(w.add("Größe", big));
    ASSERT_TRUE(w.add("empty", ""));
    const QByteArray bytes = w.build();
    EXPECT_EQ(bytes.size() % 4, 0);
    EXPECT_EQ(namesOf(bytes), QStringList({"Normal", "Größe", "empty"}));
    EXPECT_EQ(memberOf(bytes, "Normal"), "style one");
    EXPECT_EQ(memberOf(bytes, "Größe"), big);
    EXPECT_EQ(memberOf(bytes, "empty"), "");
    // Names are exact and case-sensitive.
    QString error;
    // Lookup is by whole name: a different case or a prefix finds nothing, and a failed lookup
    // fills the error text.
    EXPECT_EQ(memberOf(bytes, "normal", &error), "<none>");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(memberOf(bytes, "Norm"), "<none>");
}

TEST(ContainerReader, MarkerPositionRules)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool read;
    };
    const QByteArray dir = bareDirectory();
    ASSERT_EQ(dir.size(), 56);
    // With the 56-byte directory at the end, the short files expect the marker at a multiple of 4:
    // offsets 996 and 1052 pass, 997 fails. In larger files offsets size-4, size-8 and so on down
    // to size-4092 are tried. The 5057-byte file passes with the marker at 5053, and the 5058-byte
    // one fails with it at 5052. A marker at size-4096 or earlier is missed, as is input under 8
    // bytes.
    const Case cases[] = {
        {"1000 bytes ending with the marker", QByteArray(944, 'x') + dir, true},
        {"1001 bytes ending with the marker", QByteArray(945, 'x') + dir, false},
        {"4096 bytes", QByteArray(4040, 'x') + dir, true},
        {"odd size over 4096 ending with marker", QByteArray(5001, 'x') + dir, true},
        {"tail after the marker", QByteArray(1000, 'x') + dir + QByteArray(40, 'y'), true},
        {"odd tail under 4096", QByteArray(1000, 'x') + dir + QByteArray(3, 'y'), true},
        {"marker off the size's alignment over 4096", QByteArray(5000, 'x') + dir + QByteArray(2, 'y'), false},
        {"marker more than 4096 bytes before the end", QByteArray(1000, 'x') + dir + QByteArray(4100, 'y'), false},
        {"marker at the window's lowest tested offset", QByteArray(1000, 'x') + dir + QByteArray(4088, 'y'), true},
        {"marker at the window's first byte is never tested", QByteArray(1000, 'x') + dir + QByteArray(4092, 'y'),
         false},
        {"no marker", QByteArray(1000, 'x') + dir.left(dir.size() - 4) + "ABCD", false},
        {"shorter than 8 bytes", QByteArray("\x1A\x1A\x1A\x1A", 4), false},
        {"empty file", QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(c.bytes), c.read ? QStringList{"a"} : QStringList{}) << c.what;
}

TEST(ContainerReader, DirectoryEndsAtABadEntryOrACountThatDoesNotFit)
{
    // Builds a raw entry with the given tag and name, leaving offset and length at their defaults.
    auto entry = [](const QByteArray &tag, const QByteArray &name) {
        ContainerWriter::RawEntry e;
        e.tag = tag;
        e.name = name;
        return e;
    };
    {
        ContainerWriter w;
        // The second tag differs only in case, so listing stops there and the third entry is never
        // reached.
        w.addRawEntry(entry("File", "one"));
        w.addRawEntry(entry("FILE", "two"));
        w.addRawEntry(entry("File", "three"));
        EXPECT_EQ(namesOf(w.build()), QStringList{"one"});
    }
    struct Case {
        quint32 count;
        QStringList names;
    };
    // setCount overrides the count the trailer states. A count of 1 reads only the last entry, and
    // 3 would put the directory's start before byte 0. 0x05555556 * 48 is 0x100000020, which in 32
    // bits wraps to 32, so a small directory would wrongly seem to fit.
    const Case cases[] = {
        {0, {}},
        {1, {"two"}}, // the directory is the last entries
        {2, {"one", "two"}},
        {3, {}},           // would begin before the file
        {0xFFFFFFFFu, {}}, // 48 * count overflows 32 bits
        {0x05555556u, {}}, // 48 * count wraps to a small 32-bit value
    };
    for (const Case &c : cases) {
        ContainerWriter w;
        w.addRawEntry(entry("File", "one"));
        w.addRawEntry(entry("File", "two"));
        w.setCount(c.count);
        EXPECT_EQ(namesOf(w.build()), c.names) << c.count;
    }
    {
        // Padding bytes before a directory counted one too long are not an entry.
        ContainerWriter w;
        // With one 200-byte member and a count of 2, the slot before the real entry holds member
        // bytes, and the whole directory is refused rather than partly listed.
        ASSERT_TRUE(w.add("m", QByteArray(200, 'z')));
        w.setCount(2);
        EXPECT_EQ(namesOf(w.build()), QStringList{});
    }
}

TEST(ContainerReader, AHugeDirectoryIsReadOnlyInPart)
{
    ContainerWriter w;
    ContainerWriter::RawEntry e;
    e.name = "n";
    // kMaxEntries + 10 entries precede the real member, so "last" lies past the cap: only
    // kMaxEntries names are listed and "last" cannot be opened.
    for (qint64 i = 0; i < qv::container::kMaxEntries + 10; ++i)
        w.addRawEntry(e);
    ASSERT_TRUE(w.add("last", "x"));
    const QByteArray bytes = w.build();
    EXPECT_EQ(namesOf(bytes).size(), qv::container::kMaxEntries);
    EXPECT_EQ(memberOf(bytes, "last"), "<none>");
}

TEST(ContainerReader, NamesDecodeAsUtf8UpToTheFirstZero)
{
    auto raw = [](const QByteArray &name) {
        ContainerWriter::RawEntry e;
        e.name = name;
        return e;
    };
    ContainerWriter w;
    // Name fields are 32 bytes. A full field needs no terminating zero, and a zero ends the name
    // early. Bytes that are not valid UTF-8, including a sequence cut off at byte 32, give an
    // empty name.
    w.addRawEntry(raw(QByteArray(32, 'n')));          // 32 bytes, no terminator
    w.addRawEntry(raw(QByteArray("ab\0cd", 5)));      // cut at the zero
    w.addRawEntry(raw("bad \xFF"));                   // not UTF-8: empty name
    w.addRawEntry(raw(QByteArray(31, 'x') + "\xC3")); // a sequence cut by the end
    w.addRawEntry(raw("\xE2\x80\x94 dash"));
    EXPECT_EQ(namesOf(w.build()), QStringList({QString(32, 'n'), "ab", "", "", "\u2014 dash"}));

    QString error;
    // The writer counts name length in UTF-8 bytes: 16 copies of é are 32 bytes and fit, 17 are 34
    // and do not. An empty name and 33 ASCII characters are refused.
    EXPECT_FALSE(ContainerWriter().add(QString(33, 'n'), "x", &error));
    EXPECT_TRUE(ContainerWriter().add(QString(16, QChar(0x00E9)), "x"));  // 32 bytes
    EXPECT_FALSE(ContainerWriter().add(QString(17, QChar(0x00E9)), "x")); // 34 bytes
    EXPECT_FALSE(ContainerWriter().add("", "x"));
}

TEST(ContainerReader, FirstOfTwoSameNamesWins)
{
    ContainerWriter w;
    // A writer refuses a repeated name unless setAllowDuplicateNames is on. The reader then lists
    // both copies and opens the first.
    EXPECT_FALSE([&] {
        ContainerWriter strict;
        strict.add("dup", "1");
        return strict.add("dup", "2");
    }());
    w.setAllowDuplicateNames(true);
    ASSERT_TRUE(w.add("dup", "first"));
    ASSERT_TRUE(w.add("dup", "second"));
    const QByteArray bytes = w.build();
    EXPECT_EQ(namesOf(bytes), QStringList({"dup", "dup"}));
    EXPECT_EQ(memberOf(bytes, "dup"), "first");
}

TEST(ContainerReader, DamagedMembersGiveNothingAndSparetheRest)
{
    // bomb is kMaxMemberSize+1 zero bytes deflated, one byte over the cap, while exact inflates to
    // the cap itself and must still read.
    const QByteArray good = qv::deflateZlib("the good one");
    const QByteArray zeros(qv::container::kMaxMemberSize + 1, '\0');
    const QByteArray bomb = qv::deflateZlib(zeros);
    const QByteArray exact = qv::deflateZlib(QByteArray(qv::container::kMaxMemberSize, '\0'));
    // Keeps the stored form of the oversized member under 1 MiB.
    ASSERT_LT(bomb.size(), 1 << 20);

    struct Case {
        const char *what;
        QByteArray stored;
    };
    const Case stored[] = {
        {"not zlib", "this is not a zlib stream"},
        {"truncated", good.left(good.size() - 5)},
        {"header only", good.left(2)},
        {"empty", ""},
        {"bad checksum", good.left(good.size() - 1) + char(good.back() ^ 1)},
        {"inflates past the cap", bomb},
    };
    // addStored stores the bytes as they are, so each damaged stream reaches the reader's
    // inflater. A sound member added after it must still read.
    for (const Case &c : stored) {
        ContainerWriter w;
        ASSERT_TRUE(w.addStored("bad", c.stored)) << c.what;
        ASSERT_TRUE(w.add("ok", "fine"));
        const QByteArray bytes = w.build();
        QString error;
        EXPECT_EQ(memberOf(bytes, "bad", &error), "<none>") << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(memberOf(bytes, "ok"), "fine") << c.what;
    }
    {
        ContainerWriter w;
        ASSERT_TRUE(w.addStored("exact", exact));
        EXPECT_EQ(memberOf(w.build(), "exact").size(), qv::container::kMaxMemberSize);
    }

    // Entries pointing outside the file or claiming huge lengths.
    struct Range {
        quint32 offset, length;
    };
    // Offsets and lengths that lie past the 64-byte member, or whose sum overflows 32 bits, such
    // as 0xFFFFFFF0 + 0x20, must be refused with an error text.
    const Range ranges[] = {{0, 0xFFFFFFFFu}, {0xFFFFFFF0u, 0x20}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {100000, 10}, {0, 5000}};
    for (const Range &r : ranges) {
        ContainerWriter w;
        ASSERT_TRUE(w.addStored("pad", QByteArray(64, 'p')));
        ContainerWriter::RawEntry e;
        e.name = "far";
        e.offset = r.offset;
        e.length = r.length;
        w.addRawEntry(e);
        QString error;
        EXPECT_EQ(memberOf(w.build(), "far", &error), "<none>") << r.offset << "+" << r.length;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ContainerReader, FileLayerWrapsTheReader)
{
    TempDir dir;
    ContainerWriter w;
    ASSERT_TRUE(w.add("Styles_Light", "light"));
    ASSERT_TRUE(w.add("Styles_Dark", "dark"));
    ASSERT_TRUE(w.addStored("Broken", "junk"));
    ASSERT_TRUE(w.add("Readme", "r"));
    const QString path = dir.file("Styles_Windows.bin");
    QString error;
    ASSERT_TRUE(w.write(path, &error)) << error.toStdString();

    // ReadZipFileNames keeps only the names its pattern finds, and an empty pattern keeps all of
    // them. ReadZipAsStream gives nothing for a member that fails to inflate or for a name in the
    // wrong case.
    EXPECT_EQ(IO::ReadZipFileNames(path, ""), QStringList({"Styles_Light", "Styles_Dark", "Broken", "Readme"}));
    EXPECT_EQ(IO::ReadZipFileNames(path, "^Styles_"), QStringList({"Styles_Light", "Styles_Dark"}));
    auto s = IO::ReadZipAsStream(path, "Styles_Dark");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pos(), 0);
    EXPECT_EQ(s->readAll(), "dark");
    EXPECT_FALSE(IO::ReadZipAsStream(path, "Broken"));
    EXPECT_FALSE(IO::ReadZipAsStream(path, "styles_dark"));

    // openReaders counts live readers: opening one raises the count by one, and destroying it
    // brings the count back. Close may be called twice and leaves an invalid reader with no names
    // or streams.
    const int before = ZipFileRdr::openReaders();
    {
        ZipFileRdr r(path);
        EXPECT_TRUE(r.Valid());
        EXPECT_EQ(ZipFileRdr::openReaders(), before + 1);
        r.Close();
        EXPECT_FALSE(r.Valid());
        r.Close();
        EXPECT_TRUE(r.FileList().isEmpty());
        EXPECT_FALSE(r.GetStream("Readme"));
    }
    EXPECT_EQ(ZipFileRdr::openReaders(), before);
    // A path with no file gives an invalid reader with an empty list.
    ZipFileRdr missing(dir.file("none.bin"));
    EXPECT_FALSE(missing.Valid());
    EXPECT_TRUE(missing.FileList().isEmpty());
}

// Random and mutated containers: the reader must neither crash nor allocate wildly.
TEST(ContainerReader, SurvivesRandomAndMutatedBytes)
{
    ContainerWriter w;
    ASSERT_TRUE(w.add("alpha", QByteArray(5000, 'a')));
    ASSERT_TRUE(w.add("beta", "short"));
    ASSERT_TRUE(w.add("gamma", QByteArray::number(1234567890).repeated(300)));
    const QByteArray base = w.build();

    // The fixed seed makes the 3000 inputs the same on every run.
    std::mt19937 rng(20261214);
    auto pick = [&](int n) { return int(rng() % unsigned(qMax(1, n))); };
    int listed = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        QByteArray bytes;
        // Four kinds of input take turns. The first is random bytes under 600 long, with the
        // marker written over the last 4 bytes every eighth time. The second changes a few random
        // bytes in a valid container. The third sets one 4-byte integer near the end to all ones
        // or a random value. The fourth joins a prefix of the container to a suffix of it.
        switch (iter % 4) {
        case 0: {
            bytes.resize(pick(600));
            for (char &c : bytes)
                c = char(rng());
            if (bytes.size() >= 8 && iter % 8 == 0) // give the marker a chance
                bytes.replace(bytes.size() - 4, 4, QByteArray(4, '\x1A'));
            break;
        }
        case 1:
            bytes = base;
            for (int k = pick(8) + 1; k > 0; --k)
                bytes[pick(bytes.size())] = char(rng());
            break;
        case 2:
            bytes = base;
            // Overwrite an integer of the directory with an extreme value.
            {
                // at lies 8 to 155 bytes before the end, so the write lands on the three 48-byte
                // entries, the first 4 bytes of the trailer, or the few bytes just before the
                // directory.
                const int at = bytes.size() - 8 - pick(3 * 48 + 4);
                const quint32 v = (rng() & 1) ? 0xFFFFFFFFu : rng();
                for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
                    bytes[at + k] = char(v >> (8 * k));
            }
            break;
        default:
            bytes = base.left(pick(base.size()));
            bytes += base.right(pick(200));
            break;
        }
        auto r = readerOn(bytes);
        const QStringList names = r->FileList();
        listed += int(names.size());
        for (const QString &n : names) {
            auto s = r->GetStream(n);
            if (s) {
                // Any member that opens must stay within the inflate cap, whatever the input.
                EXPECT_LE(s->size(), qv::container::kMaxMemberSize);
            }
        }
    }
    // Some inputs must still list names, so the run cannot pass by rejecting everything.
    EXPECT_GT(listed, 0);
}
