// The directory picker's rules: starting points from the mount table, sibling
// order, the folder list written back, depth, extensions and the file list.
#include "customization/tools/picker/PickerRules.h"

#include <gtest/gtest.h>

using namespace qv::picker;

namespace {

// Expected: entries in table order as label|path, using the label when labelOf gives one and the
// path otherwise. The sysfs, proc, tmpfs, loop squashfs and gvfs lines are not offered, and the
// broken line is ignored. \040 becomes a space, and a | inside a label becomes /, so the entry
// still splits at its first bar.
TEST(PickerRules, RootsFromMountsKeepRealVolumesLabelledAfterSlash)
{
    const QByteArray table = "sysfs /sys sysfs rw 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "/dev/sda2 / ext4 rw 0 0\n"
                             "tmpfs /run tmpfs rw 0 0\n"
                             "/dev/sdb1 /media/ann/STICK vfat rw 0 0\n"
                             "/dev/sda3 /home ext4 rw 0 0\n"
                             "/dev/sdc1 /mnt/my\\040data ext4 rw 0 0\n"
                             "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n"
                             "/dev/sdd1 /run/media/ann/DISC iso9660 ro 0 0\n"
                             "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                             "/dev/sda3 /home ext4 rw 0 0\n" // mounted twice: listed once
                             "broken line\n";
    // Only these two devices have labels; any other device gets an empty label and is listed by
    // its path.
    const auto labelOf = [](const QString &device) {
        if (device == QLatin1String("/dev/sdb1"))
            return QStringLiteral("STICK");
        if (device == QLatin1String("/dev/sdd1"))
            return QStringLiteral("a|b"); // "|" would split the entry
        return QString();
    };
    EXPECT_EQ(RootsFromMounts(table, labelOf), (QStringList{"/|/", "STICK|/media/ann/STICK", "/home|/home",
                                                            "/mnt/my data|/mnt/my data", "a/b|/run/media/ann/DISC"}));
    // An unreadable table still offers "/".
    EXPECT_EQ(RootsFromMounts(QByteArray(), {}), QStringList{"/|/"});
}

TEST(PickerRules, SearchesSkipTheKernelsFileSystems)
{
    const struct {
        const char *line;
        const char *skipped; // nullptr: searched
    } cases[] = {
        {"proc /proc proc rw 0 0", "/proc"},
        {"sysfs /sys sysfs rw 0 0", "/sys"},
        {"udev /dev devtmpfs rw 0 0", "/dev"},
        {"devpts /dev/pts devpts rw 0 0", "/dev/pts"},
        {"cgroup2 /sys/fs/cgroup cgroup2 rw 0 0", "/sys/fs/cgroup"},
        {"cgroup /sys/fs/cgroup/cpu cgroup rw 0 0", "/sys/fs/cgroup/cpu"},
        {"debugfs /sys/kernel/debug debugfs rw 0 0", "/sys/kernel/debug"},
        {"tracefs /sys/kernel/tracing tracefs rw 0 0", "/sys/kernel/tracing"},
        {"securityfs /sys/kernel/security securityfs rw 0 0", "/sys/kernel/security"},
        {"pstore /sys/fs/pstore pstore rw 0 0", "/sys/fs/pstore"},
        {"bpf /sys/fs/bpf bpf rw 0 0", "/sys/fs/bpf"},
        {"configfs /sys/kernel/config configfs rw 0 0", "/sys/kernel/config"},
        {"fusectl /sys/fs/fuse/connections fusectl rw 0 0", "/sys/fs/fuse/connections"},
        {"mqueue /dev/mqueue mqueue rw 0 0", "/dev/mqueue"},
        {"hugetlbfs /dev/hugepages hugetlbfs rw 0 0", "/dev/hugepages"},
        {"systemd-1 /proc/sys/fs/binfmt_misc autofs rw 0 0", "/proc/sys/fs/binfmt_misc"},
        {"binfmt_misc /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0", "/proc/sys/fs/binfmt_misc"},
        {"nsfs /run/netns/x nsfs rw 0 0", "/run/netns/x"},
        {"proc /mnt/odd\\040proc/ proc rw 0 0", "/mnt/odd proc"},
        {"/dev/sda2 / ext4 rw 0 0", nullptr},
        {"/dev/sda3 /home ext4 rw 0 0", nullptr},
        {"tmpfs /tmp tmpfs rw 0 0", nullptr},
        {"overlay / overlay rw 0 0", nullptr},
        {"/dev/sdb1 /media/ann/STICK vfat rw 0 0", nullptr},
        {"server:/x /net/x nfs4 rw 0 0", nullptr},
        {"proc / proc rw 0 0", nullptr}, // never the whole tree
        {"broken", nullptr},
    };
    QByteArray table;
    QSet<QString> expected;
    // Each line is checked on its own, then all the lines as one table, whose result must be the
    // union of the single-line results. The odd proc mount shows that \040 is decoded and a
    // trailing slash dropped.
    for (const auto &c : cases) {
        table += QByteArray(c.line) + "\n";
        const QSet<QString> one = SkippedMounts(c.line);
        if (c.skipped) {
            expected << QString::fromUtf8(c.skipped);
            EXPECT_EQ(one, QSet<QString>{QString::fromUtf8(c.skipped)}) << c.line;
        } else {
            EXPECT_TRUE(one.isEmpty()) << c.line;
        }
    }
    EXPECT_EQ(SkippedMounts(table), expected);
    // An empty table skips nothing.
    EXPECT_TRUE(SkippedMounts(QByteArray()).isEmpty());
}

TEST(PickerRules, NamesGoFromBytesToTextAndBackWithoutLoss)
{
    const struct {
        QByteArray bytes;
        // Count of input bytes that cannot be read as UTF-8, each of which must be escaped in the
        // name.
        int escapes; // bytes that are no UTF-8
    } cases[] = {
        {"plain", 0},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", 0}, // two-, three- and four-byte sequences
        {"\xf0\x90\x82\x80", 0},                          // U+10080: its low half looks like an escape
        {"bad\xff\xfe", 2},
        {"lone \x80 and \xbf", 2},
        {"cut \xe2\x82", 2},
        {"overlong \xc0\xaf \xe0\x80\xaf", 5},
        {"surrogate \xed\xa0\x80", 3},
        {"past U+10FFFF \xf4\x90\x80\x80", 4},
        {"latin-1 caf\xe9", 1},
        {QByteArray("nul\0inside", 10), 0},
    };
    // Every name must turn back into exactly its bytes. A name holding any escaped byte is refused
    // with a reason mentioning UTF-8. ShownName shows one U+FFFD per escaped byte, plus one for an
    // embedded NUL, which is otherwise kept.
    for (const auto &c : cases) {
        const QString name = NameFromNative(c.bytes);
        EXPECT_EQ(NativeFromName(name), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(NotPickableReason(name).contains("UTF-8"), c.escapes > 0) << c.bytes.toHex().constData();
        EXPECT_EQ(ShownName(name).count(QChar(0xFFFD)), c.escapes + (c.bytes.contains('\0') ? 1 : 0))
            << c.bytes.toHex().constData();
        if (c.escapes == 0) {
            // Valid UTF-8, NUL included, decodes just as QString::fromUtf8 does, so escaping
            // touches only bad bytes.
            EXPECT_EQ(name, QString::fromUtf8(c.bytes));
        }
    }
}

TEST(PickerRules, FoldersThatAListCannotCarryAreNamed)
{
    const struct {
        const char *path;
        const char *reason; // nullptr: pickable
    } cases[] = {
        {"/home/me/Music", nullptr},         {"/home/me/M\xc3\xbasica [2024] (a;b) & 'c'", nullptr},
        {"/home/me/comma,folder", "comma"},  {"/home/me/new\nline", "line break"},
        {"/home/me/cr\rhere", "line break"}, {"/home/me/tab\there", "control"},
    };
    // Brackets, semicolons, ampersands, quotes and non-ASCII letters stay pickable. A comma is
    // refused, since JoinFolders separates folders with commas. So are CR, LF and a tab.
    for (const auto &c : cases) {
        const QString why = NotPickableReason(QString::fromUtf8(c.path));
        if (c.reason)
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.path << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << c.path << ": " << why.toStdString();
    }
    // ShownName replaces the line break with the single character U+23CE instead of dropping it.
    EXPECT_EQ(ShownName("new\nline"), QString("new") + QChar(0x23CE) + "line");
}

TEST(PickerRules, SplitRootTakesTextBeforeTheFirstBar)
{
    const struct {
        const char *entry, *text, *path;
    } cases[] = {
        {"C:|C:\\", "C:", "C:\\"},
        {"/", "/", "/"},
        {"a|b|c", "a", "b|c"},
    };
    // The text is everything before the first bar and the path everything after it. An entry with
    // no bar serves as both.
    for (const auto &c : cases) {
        const RootEntry r = SplitRoot(QString::fromUtf8(c.entry));
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.entry;
        EXPECT_EQ(r.path, QString::fromUtf8(c.path)) << c.entry;
    }
}

TEST(PickerRules, SiblingsFoldOnlyAsciiLettersSoUnderscoreComesLast)
{
    // Only ASCII letters fold to upper case, so _ sorts after Z and á after everything. beta and
    // Beta compare equal, and stable_sort keeps them in input order.
    QStringList names{"_x", "beta", "Alpha", "alpha2", "Zeta", "ábc", "Beta"};
    std::stable_sort(names.begin(), names.end(), FolderLess);
    EXPECT_EQ(names, (QStringList{"Alpha", "alpha2", "beta", "Beta", "Zeta", "_x", "ábc"}));
    EXPECT_FALSE(FolderLess("beta", "Beta"));
    EXPECT_FALSE(FolderLess("Beta", "beta"));
    // A name that is a prefix of another sorts first.
    EXPECT_TRUE(FolderLess("a", "ab"));
}

TEST(PickerRules, AddedFoldersDropEmptyLinesAndCaseBlindDuplicates)
{
    const struct {
        QStringList lines;
        const char *text;
    } cases[] = {
        {{"D:\\Audio", "d:\\audio", "E:\\Video"}, "D:\\Audio,E:\\Video"},
        {{}, ""},
        {{"", "/music", "", "/MUSIC", "/music/old"}, "/music,/music/old"},
        // A folder that only begins like another is not a duplicate.
        {{"/a/b", "/a"}, "/a/b,/a"},
    };
    // Empty lines are dropped, and so are later lines equal to an earlier one ignoring case, so
    // the first spelling is kept. The rest are joined with commas.
    for (const auto &c : cases)
        EXPECT_EQ(JoinFolders(c.lines), QString::fromUtf8(c.text)) << c.lines.join(u';').toStdString();
    // MemoLinesOf splits on commas and drops the empty parts.
    EXPECT_EQ(MemoLinesOf(",/a,,/b"), (QStringList{"/a", "/b"}));
}

TEST(PickerRules, InCommaListMatchesWholeEntriesCaseBlind)
{
    // Matching compares whole entries ignoring case; a mere prefix does not match, and an empty
    // list matches nothing.
    EXPECT_TRUE(InCommaList("/Music", "/x,/music,/y"));
    EXPECT_FALSE(InCommaList("/mus", "/x,/music"));
    EXPECT_FALSE(InCommaList("/x", ""));
}

TEST(PickerRules, DepthFallsBackOutsideTheRange)
{
    const struct {
        const char *text;
        int want;
    } cases[] = {{"24", 24}, {"2", 2}, {"6", 6}, {"1", 12}, {"25", 12}, {"", 12}, {"x", 12}, {" 8 ", 8}};
    // The text is trimmed and parsed. Anything unparsable, or outside 2 to 24 inclusive, gives the
    // fallback 12; the ends 2 and 24 themselves are kept.
    for (const auto &c : cases)
        EXPECT_EQ(DepthFrom(QString::fromUtf8(c.text), 2, 24, 12), c.want) << c.text;
}

TEST(PickerRules, ExtensionsMatchAsStarDotExtIgnoringCase)
{
    // Splits on commas, trims, lowers case and drops empty parts.
    const QStringList exts = SplitExts("mp3, WAV,,pdf");
    EXPECT_EQ(exts, (QStringList{"mp3", "wav", "pdf"}));
    const struct {
        const char *name;
        int want;
    } cases[] = {{"a.mp3", 1}, {"A.MP3", 1}, {"b.Wav", 1}, {"mp3", 0}, {".mp3", 0}, {"a.mp3.txt", 0}, {"amp3", 0}};
    // Matching yields 1 only when a stem is followed by a dot and a listed extension. A bare
    // extension, a name that is only the dot and extension, or a listed extension that is not the
    // last one all give 0. A lone * matches any name.
    for (const auto &c : cases)
        EXPECT_EQ(ExtMatches(QString::fromUtf8(c.name), exts), c.want) << c.name;
    EXPECT_EQ(ExtMatches("readme", SplitExts("*")), 1);
}

TEST(PickerRules, FileListPutsNumbersInNumericOrder)
{
    // Leading numbers, alone or after an upper-case HYX, sort by value. The repeated HYX 3 a.mp3
    // is listed only once.
    EXPECT_EQ(FileListLines({"12 Amazing Grace.mp3", "7 Be Thou.mp3", "HYX 100 Praise.mp3"}),
              (QStringList{"7 Be Thou.mp3", "12 Amazing Grace.mp3", "HYX 100 Praise.mp3"}));
    EXPECT_EQ(FileListLines({"HYX 20 b.mp3", "HYX 3 a.mp3", "Zed.mp3", "HYX 3 a.mp3", "123456 long.mp3"}),
              (QStringList{"123456 long.mp3", "HYX 3 a.mp3", "HYX 20 b.mp3", "Zed.mp3"}));
    // The number is right-aligned to five places. "    7" sorts before "   12" because a space
    // sorts before 1. A lower-case hyx prefix is left as it is.
    EXPECT_EQ(FileListKey("7 x"), QStringLiteral("    7 x"));
    EXPECT_EQ(FileListKey("HYX 7 x"), QStringLiteral("HYX     7 x"));
    EXPECT_EQ(FileListKey("hyx 7 x"), QStringLiteral("hyx 7 x"));
}

TEST(PickerRules, SplitterHeldWithinItsRange)
{
    const struct {
        int pos, total;
        double lo, hi;
        int want;
    } cases[] = {{10, 500, 0.2, 0.6, 100}, {400, 500, 0.2, 0.6, 300}, {200, 500, 0.2, 0.6, 200}, {5, 0, 0.3, 0.6, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ClampSplit(c.pos, c.total, c.lo, c.hi), c.want);
}

TEST(PickerRules, CountIsAppendedOnlyWhenFilesWereFound)
{
    // The count is added after two spaces, in braces, only when it is above zero.
    EXPECT_EQ(CountedText("Hymns", 2), QStringLiteral("Hymns  {2}"));
    EXPECT_EQ(CountedText("Hymns", 0), QStringLiteral("Hymns"));
}

} // namespace
