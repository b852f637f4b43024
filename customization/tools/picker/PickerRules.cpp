/*
 * Rules for the folder picker that need neither widgets nor a file system. Mount-table lines are
 * split into device, mount folder and type, unescaped with UnescapeMountField and stripped of
 * trailing slashes, then turned either into starting points or into the set of kernel mounts a
 * scan must not enter. NameFromNative and NativeFromName map file-name bytes to text and back, and
 * the same escape characters are what NotPickableReason and ShownName look for. The rest orders
 * siblings and file lists, and parses the caller's comma-separated folder and extension lists.
 */
#include "customization/tools/picker/PickerRules.h"

#include "foundation/Volumes.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qv::picker {

namespace {

// File systems that hold no user folders.
bool isPseudoFileSystem(const QString &type)
{
    // Built once on first call; besides every kernel type it also holds tmpfs, ramfs, squashfs,
    // overlay and two fuse types, which are kept from the starting points but still entered by a
    // scan.
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),
        QStringLiteral("devtmpfs"),    QStringLiteral("devpts"),
        QStringLiteral("tmpfs"),       QStringLiteral("ramfs"),
        QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),  QStringLiteral("pstore"),
        QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
        QStringLiteral("mqueue"),      QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),    QStringLiteral("fusectl"),
        QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),
        QStringLiteral("bpf"),         QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"),  QStringLiteral("nsfs"),
        QStringLiteral("selinuxfs"),   QStringLiteral("squashfs"),
        QStringLiteral("overlay"),     QStringLiteral("nfsd"),
        QStringLiteral("devfs"),       QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.snapfuse"),
    };
    return pseudo.contains(type);
}

// The kernel's own file systems: nothing a user keeps is in them, and some
// (proc, sysfs) are deep, endless to walk, or slow to read.
bool isKernelFileSystem(const QString &type)
{
    // Narrower than the pseudo set: tmpfs, ramfs, squashfs, overlay and some fuse mounts are not
    // listed, so a scan still goes into them.
    static const QSet<QString> kernel = {
        QStringLiteral("proc"),       QStringLiteral("sysfs"),   QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),  QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("pstore"),  QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),    QStringLiteral("mqueue"),  QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"), QStringLiteral("binfmt_misc"),
        QStringLiteral("autofs"),     QStringLiteral("bpf"),     QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),    QStringLiteral("selinuxfs"),
        QStringLiteral("nfsd"),       QStringLiteral("devfs"),   QStringLiteral("fuse.portal"),
    };
    return kernel.contains(type);
}

// Mount points of the system's own trees; removable media below /run/media stay.
bool isSystemMountPoint(const QString &root)
{
    static const char *const trees[] = {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker"};
    // /run/media/ is checked first because it lies inside the /run tree, which would otherwise
    // drop removable media.
    if (root.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char *t : trees) {
        const QLatin1String tree(t);
        // Matching on tree + "/" keeps "/devices" from counting as part of "/dev".
        if (root == tree || root.startsWith(tree + QLatin1Char('/')))
            return true;
    }
    return false;
}

QChar foldAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII a to z are folded; accented letters keep their code.
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

// Leading decimal digits of `s` from `from`, at most five counted.
int leadingDigits(const QString &s, qsizetype from)
{
    int n = 0;
    // The cap of five keeps FileListKey's padding of 5 - digits from going negative.
    while (n < 5 && from + n < s.size() && s[from + n] >= u'0' && s[from + n] <= u'9')
        ++n;
    return n;
}

} // namespace

QStringList RootsFromMounts(const QByteArray &mountTable, const std::function<QString(const QString &)> &labelOf)
{
    // "/" is always first and already seen, so a "/" line in the table adds nothing more.
    QStringList out{QStringLiteral("/|/")};
    QStringList seen{QStringLiteral("/")};
    for (const QByteArray &line : mountTable.split('\n')) {
        // simplified collapses runs of blanks, so the fields are device, mount folder and type;
        // shorter lines are ignored.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3)
            continue;
        const QString device = UnescapeMountField(f[0]);
        QString root = UnescapeMountField(f[1]);
        // Trailing slashes go so "/mnt/x/" and "/mnt/x" count as one root; "/" itself keeps its
        // slash.
        while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        const QString type = QString::fromUtf8(f[2]);
        // The first line for a mount folder wins; later mounts over the same folder are skipped.
        if (!root.startsWith(QLatin1Char('/')) || seen.contains(root) || isPseudoFileSystem(type) ||
            isSystemMountPoint(root))
            continue;
        seen << root;
        // labelOf may be empty, and then every root is shown by its path.
        QString label = labelOf ? labelOf(device).trimmed() : QString();
        // "|" separates text from path in an entry.
        label.replace(QLatin1Char('|'), QLatin1Char('/'));
        // A label "Music|A" on /mnt/m gives "Music/A|/mnt/m"; with no label it is "/mnt/m|/mnt/m".
        out << (label.isEmpty() ? root : label) + QLatin1Char('|') + root;
    }
    return out;
}

QSet<QString> SkippedMounts(const QByteArray &mountTable)
{
    QSet<QString> skipped;
    for (const QByteArray &line : mountTable.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3 || !isKernelFileSystem(QString::fromUtf8(f[2])))
            continue;
        QString root = UnescapeMountField(f[1]);
        while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        // "/" itself is never added to the set.
        if (root.startsWith(QLatin1Char('/')) && root != QLatin1String("/"))
            skipped.insert(root);
    }
    return skipped;
}

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at bytes[i], 0 when there is none.
int sequenceAt(QByteArrayView bytes, qsizetype i)
{
    // at returns 0 past the end, which fails every continuation test, so a sequence cut short by
    // the end counts as malformed.
    const auto at = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0; };
    const uchar b = at(i);
    const auto cont = [&](qsizetype k, uchar lo = 0x80, uchar hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
    if (b < 0x80)
        return 1;
    // C0 and C1 would only start overlong two-byte forms, so they are left out.
    if (b >= 0xC2 && b <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // These bounds follow UTF-8's rules: E0 needs A0 or more to refuse overlong forms, and ED
        // at most 9F to refuse surrogate code points.
        const uchar lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // F0 needs 90 or more against overlong forms, and F4 at most 8F keeps the code point at or
        // below U+10FFFF.
        const uchar lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

bool isEscape(QChar c)
{
    // Only U+DC80..U+DCFF: a byte below 0x80 always decodes as itself, so it is never escaped.
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

} // namespace

QString NameFromNative(QByteArrayView bytes)
{
    QString out;
    // Well-formed bytes are decoded in runs rather than one sequence at a time.
    qsizetype run = 0; // start of the well-formed bytes not yet decoded
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = sequenceAt(bytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        // The pending well-formed run is decoded first, then the bad byte becomes one escape: 0xFF
        // gives U+DCFF.
        out += QString::fromUtf8(bytes.sliced(run, i - run));
        out += QChar(char16_t(kEscapeBase + uchar(bytes[i])));
        run = ++i;
    }
    out += QString::fromUtf8(bytes.sliced(run));
    return out;
}

QByteArray NativeFromName(QStringView name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype from = 0;
    // Running to i == size lets the last step append the tail after the final escape.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool escape = i < name.size() && isEscape(name[i]) &&
                            !(i > 0 && name[i - 1].isHighSurrogate()); // the low half of a pair is no escape
        if (i < name.size() && !escape)
            continue;
        out += name.sliced(from, i - from).toUtf8();
        // The escape goes back to its byte: U+DCFF gives 0xFF.
        if (escape)
            out += char(name[i].unicode() - kEscapeBase);
        from = i + 1;
    }
    return out;
}

QString NotPickableReason(const QString &path)
{
    // The first problem found from the left is the one reported.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c == QLatin1Char(','))
            return QStringLiteral("its path holds a comma, which separates the folders of a list");
        // U+2028 and U+2029 count as line breaks alongside the C0 controls and DEL.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("its path holds a line break or another control character");
        if (isEscape(c) && !(i > 0 && path[i - 1].isHighSurrogate()))
            return QStringLiteral("its path is not valid UTF-8 text");
    }
    return {};
}

QString ShownName(const QString &name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        // Each character is replaced by one, so length and positions stay the same: "a\nb" shows
        // as "a⏎b".
        if (u == '\n' || u == '\r')
            out[i] = QChar(0x23CE);
        else if (u < 0x20 || u == 0x7F || (isEscape(out[i]) && !(i > 0 && out[i - 1].isHighSurrogate())))
            out[i] = QChar(0xFFFD);
    }
    return out;
}

RootEntry SplitRoot(const QString &entry)
{
    // Only the first bar splits, so "Disk|/mnt/a|b" gives text "Disk" and path "/mnt/a|b".
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {entry, entry};
    return {entry.left(bar), entry.mid(bar + 1)};
}

bool FolderLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = foldAsciiLetter(a[i]).unicode();
        const char16_t y = foldAsciiLetter(b[i]).unicode();
        if (x != y)
            return x < y;
    }
    // With equal leading characters the shorter name comes first: "ab" before "abc".
    return a.size() < b.size();
}

bool InCommaList(const QString &item, const QString &list)
{
    // Both sides are upper-cased and fenced by commas, so "/a" is found in "/A,/b" but not in
    // "/ab".
    const QString needle = QLatin1Char(',') + item.toUpper() + QLatin1Char(',');
    return (QLatin1Char(',') + list.toUpper() + QLatin1Char(',')).contains(needle);
}

QString JoinFolders(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        // The first spelling of a folder is kept; later case variants of it are dropped.
        if (line.isEmpty() || InCommaList(line, text))
            continue;
        text = text.isEmpty() ? line : text + QLatin1Char(',') + line;
    }
    return text;
}

QStringList MemoLinesOf(const QString &editText)
{
    QStringList lines;
    // Empty entries from ",," or a trailing comma are dropped.
    for (const QString &entry : editText.split(QLatin1Char(',')))
        if (!entry.isEmpty())
            lines << entry;
    return lines;
}

int DepthFrom(const QString &text, int low, int high, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // DepthFrom(" 3 ", 0, 5, 2) gives 3, while "9" or "x" gives 2.
    return ok && v >= low && v <= high ? v : def;
}

QStringList SplitExts(const QString &exts)
{
    QStringList out;
    // " MP3, ,wav" gives {"mp3", "wav"}.
    for (const QString &e : exts.split(QLatin1Char(',')))
        if (!e.trimmed().isEmpty())
            out << e.trimmed().toLower();
    return out;
}

int ExtMatches(const QString &fileName, const QStringList &exts)
{
    int n = 0;
    for (const QString &e : exts) {
        if (e == QLatin1String("*"))
            ++n;
        else if (fileName.size() > e.size() + 1 && fileName.endsWith(e, Qt::CaseInsensitive) &&
                 fileName[fileName.size() - e.size() - 1] == u'.')
            ++n;
    }
    return n;
}

QString FileListKey(const QString &name)
{
    const int digits = leadingDigits(name, 0);
    // Padding to five columns puts numbers in order under a plain sort: "7 x" becomes "    7 x"
    // and "12 y" becomes "   12 y", and a space sorts before any digit.
    if (digits > 0)
        return QString(5 - digits, QLatin1Char(' ')) + name;
    static const QString hyx = QStringLiteral("HYX ");
    if (name.startsWith(hyx) && leadingDigits(name, hyx.size()) > 0)
        return hyx + QString(5 - leadingDigits(name, hyx.size()), QLatin1Char(' ')) + name.mid(hyx.size());
    return name;
}

QStringList FileListLines(const QStringList &names)
{
    QStringList keys;
    for (const QString &name : names) {
        const QString key = FileListKey(name);
        // A name listed twice gives one line.
        if (!keys.contains(key))
            keys << key;
    }
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        // Compared by UTF-16 code unit, so case matters and the padding spaces sort first.
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
    });
    QStringList lines;
    static const QString hyx = QStringLiteral("HYX ");
    for (const QString &key : keys) {
        const QString line = key.trimmed();
        // The padding comes off for display; after "HYX " the spaces before the digits are removed
        // too, as are blanks at either end of the name.
        lines << (line.startsWith(hyx) ? hyx + line.mid(hyx.size()).trimmed() : line);
    }
    return lines;
}

int ClampSplit(int pos, int total, double lo, double hi)
{
    // total 1000 with lo 0.2 and hi 0.8 gives [200, 800]; max keeps the upper bound from falling
    // below low when hi is less than lo.
    const int low = int(std::lround(total * lo));
    const int high = int(std::lround(total * hi));
    return std::clamp(pos, low, std::max(low, high));
}

QString CountedText(const QString &name, int count)
{
    // ("Music", 3) gives "Music  {3}"; a count of zero or less leaves the name alone.
    return count > 0 ? name + QStringLiteral("  {") + QString::number(count) + QLatin1Char('}') : name;
}

} // namespace qv::picker
