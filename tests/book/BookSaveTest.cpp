// A book file is written whole or not at all: a short write is an error
// with the system's reason, and the old file stays.
#include "BookTestUtil.h"
#include "tests/support/lib/TempDir.h"

#include <QBuffer>
#include <QDir>

#include <sys/mount.h>

using namespace qv;

namespace {

// A device that takes at most room bytes, like a disk filling up.
class SmallDevice : public QBuffer
{
public:
    explicit SmallDevice(qint64 room) : room_(room) {}

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        // How many bytes this call may take is the room left, room_ minus what the buffer already
        // holds. For example, with room 9999 and an empty buffer, a 10000-byte write takes only
        // 9999 bytes. A later write then finds 0 room and goes to the error branch.
        const qint64 n = std::min(len, room_ - size());
        // This branch covers both a full device and a device built with room 0. Only this path
        // sets the message that the failing cases compare against.
        if (n <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        // Only n bytes reach the buffer, so the caller sees a return smaller than len when space
        // runs short.
        return QBuffer::writeData(data, n);
    }

private:
    // This is the byte limit fixed at construction; the buffer never grows past it.
    qint64 room_;
};

// Builds a compiled book with the given number of verses and returns its written bytes. Each verse
// also gets a word derived from v (v = 2 gives another15838), so larger counts give larger files.
QByteArray bookBytes(int verses)
{
    QString src = QStringLiteral("@name Big\n@abbrev B\n= Book | abbr=B\n");
    for (int v = 1; v <= verses; ++v)
        src += QStringLiteral("[%1] word%1 another%2 text\n").arg(v).arg(v * 7919 % 100003);
    return WriteBookBytes(qvtest::compileSource(src));
}

} // namespace

// Writing 10000 bytes must succeed only when the room is at least 10000, exactly 10000 included.
// Room 9999 fails one byte short, and room 0 fails on the first write.
TEST(BookSave, ShortWritesAreErrors)
{
    const QByteArray bytes(10000, 'x');
    struct Case {
        qint64 room;
        bool ok;
    };
    for (const Case c : {Case{20000, true}, Case{10000, true}, Case{9999, false}, Case{0, false}}) {
        SmallDevice dev(c.room);
        dev.open(QIODevice::WriteOnly);
        QString error;
        // The room value is streamed so a failure names the case it came from.
        EXPECT_EQ(WriteWhole(dev, bytes, &error), c.ok) << c.room;
        if (!c.ok) {
            EXPECT_EQ(error, QStringLiteral("No space left on device"));
        }
    }
}

// Mounts a 64 KiB tmpfs so the disk really fills. When mount returns nonzero, the test is skipped
// rather than failed.
TEST(BookSave, FullDiskKeepsTheOldBook)
{
    qvtest::TempDir dir;
    const QString mnt = dir.file(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mnt));
    if (::mount("tmpfs", mnt.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const QString path = mnt + QStringLiteral("/b.quorvel");
    // Three verses fit in the small file system. The big book, at 20000 verses, is asserted below
    // to exceed the 64 KiB limit.
    const QByteArray small = bookBytes(3), big = bookBytes(20000);
    ASSERT_GT(big.size(), 64 * 1024);
    QString error;
    EXPECT_TRUE(SaveBookFile(path, small, &error)) << error.toStdString();
    // The second save must fail on the full disk. Its error must start with the path and "cannot
    // write: ", then give a reason that mentions space.
    EXPECT_FALSE(SaveBookFile(path, big, &error));
    EXPECT_TRUE(error.startsWith(path + QStringLiteral(": cannot write: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << error.toStdString();
    // The failed save must leave the earlier small book byte for byte.
    EXPECT_EQ(qvtest::readFile(path), small);
    EXPECT_EQ(QDir(mnt).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left
    ::umount(mnt.toLocal8Bit().constData());
}

TEST(BookSave, UnwritableFolderSaysWhy)
{
    QString error;
    EXPECT_FALSE(SaveBookFile(QStringLiteral("/nonexistent-folder/b.quorvel"), bookBytes(1), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("/nonexistent-folder/b.quorvel: cannot write: ")))
        << error.toStdString();
    EXPECT_GT(error.size(), QStringLiteral("/nonexistent-folder/b.quorvel: cannot write: ").size());
}
