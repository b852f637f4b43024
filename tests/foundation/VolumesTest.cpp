/*
 * Checks three things: how a mount table is parsed into volumes marked removable or fixed, how a
 * scoped fake replaces the process-wide volume list, and how NamePattern searches file names. The
 * mount test feeds a fixed table, a user name and a device predicate. The other tests need only
 * their own objects.
 */
#include "foundation/Volumes.h"
#include "foundation/NamePattern.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

using qv::SystemVolumes;
using qv::Volume;

namespace {

// Device predicate handed to parseMounts: any /dev/sdb partition and /dev/sr0 count as removable,
// and every other device as fixed.
bool sdbIsRemovable(const QString &device)
{
    return device.startsWith(QLatin1String("/dev/sdb")) || device == QLatin1String("/dev/sr0");
}

// Renders each volume as its root followed by R or F, so whole lists compare as plain strings.
QStringList describe(const QList<Volume> &vols)
{
    QStringList out;
    for (const Volume &v : vols)
        out << v.root + (v.removable ? " R" : " F");
    return out;
}

} // namespace

TEST(Volumes, MountTableMarksRemovableMedia)
{
    const QByteArray table = "/dev/sda2 / ext4 rw,relatime 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "/dev/sda3 /home ext4 rw 0 0\n"
                             "/dev/sdb1 /mnt/stick vfat rw 0 0\n"
                             "/dev/sr0 /mnt/disc iso9660 ro 0 0\n"
                             "/dev/nvme0n1p1 /media/ann/My\\040Disk ext4 rw 0 0\n"
                             "/dev/nvme0n1p2 /run/media/ann/BACKUP ext4 rw 0 0\n"
                             "/dev/nvme0n1p3 /media/bob/Other ext4 rw 0 0\n"
                             "/dev/sda4 /media/ann ext4 rw 0 0\n"
                             "tmpfs /home tmpfs rw 0 0\n"
                             "garbage\n"
                             "\n";
    // Octal escapes such as \040 become blanks. Mounts under the given user's /media or /run/media
    // directory count as removable even on a fixed device, while another user's mount and the user
    // directory itself do not. A root mounted twice appears once, at the place of its last line.
    // The malformed and empty lines give nothing.
    EXPECT_EQ(describe(SystemVolumes::parseMounts(table, "ann", &sdbIsRemovable)),
              QStringList({"/ F", "/proc F", "/mnt/stick R", "/mnt/disc R", "/media/ann/My Disk R",
                           "/run/media/ann/BACKUP R", "/media/bob/Other F", "/media/ann F", "/home F"}));
}

TEST(Volumes, FakeReplacesTheSystemForAScope)
{
    const auto system = qv::Volumes::current();
    {
        // The fake list lives for this block, and leaving the block restores the very object
        // current() returned before.
        qv::ScopedVolumes fake({{"/x", true}});
        ASSERT_EQ(qv::Volumes::current()->list().size(), 1);
        EXPECT_EQ(qv::Volumes::current()->list().first().root, "/x");
    }
    EXPECT_EQ(qv::Volumes::current(), system);
}

TEST(NamePattern, SearchesWithoutEmptyMatchesAndWithinLimits)
{
    struct Case {
        QString pattern, name;
        bool match;
    };
    // Patterns search anywhere in the name, case-sensitively unless (?i) is given. A match of zero
    // length does not count, and an invalid pattern matches nothing. A pattern whose backtracking
    // runs away gives up and reports no match.
    const Case cases[] = {
        {"\\.mp3$", "045.mp3", true},
        {"\\.mp3$", "045.MP3", false},
        {"^0", "045.mp3", true},
        {"5\\.m", "045.mp3", true},
        {"z*", "045.mp3", false}, // only empty matches
        {"(?i)\\.MP3$", "045.mp3", true},
        {"\\d{3}", "Hymn 045", true},
        {"é", "Café.mp3", true},
        {"[", "a[b", false},                       // invalid: nothing
        {"(a+)+$", QString(40, 'a') + "b", false}, // runaway backtracking stops
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv::NamePattern(c.pattern).matches(c.name), c.match) << c.pattern.toStdString();
    EXPECT_FALSE(qv::NamePattern("(").isValid());
    EXPECT_FALSE(qv::NamePattern("(").errorText().isEmpty());
}
