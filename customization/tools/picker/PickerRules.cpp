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

// Mount points of the system's own trees; removable media below /run/media stay.
bool isSystemMountPoint(const QString &root)
{
    static const char *const trees[] = {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib/docker"};
    if (root.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char *t : trees) {
        const QLatin1String tree(t);
        if (root == tree || root.startsWith(tree + QLatin1Char('/')))
            return true;
    }
    return false;
}

QChar foldAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

// Leading decimal digits of `s` from `from`, at most five counted.
int leadingDigits(const QString &s, qsizetype from)
{
    int n = 0;
    while (n < 5 && from + n < s.size() && s[from + n] >= u'0' && s[from + n] <= u'9')
        ++n;
    return n;
}

} // namespace

QStringList RootsFromMounts(const QByteArray &mountTable, const std::function<QString(const QString &)> &labelOf)
{
    QStringList out{QStringLiteral("/|/")};
    QStringList seen{QStringLiteral("/")};
    for (const QByteArray &line : mountTable.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3)
            continue;
        const QString device = UnescapeMountField(f[0]);
        QString root = UnescapeMountField(f[1]);
        while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
        const QString type = QString::fromUtf8(f[2]);
        if (!root.startsWith(QLatin1Char('/')) || seen.contains(root) || isPseudoFileSystem(type) ||
            isSystemMountPoint(root))
            continue;
        seen << root;
        QString label = labelOf ? labelOf(device).trimmed() : QString();
        // "|" separates text from path in an entry.
        label.replace(QLatin1Char('|'), QLatin1Char('/'));
        out << (label.isEmpty() ? root : label) + QLatin1Char('|') + root;
    }
    return out;
}

RootEntry SplitRoot(const QString &entry)
{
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
    return a.size() < b.size();
}

bool InCommaList(const QString &item, const QString &list)
{
    const QString needle = QLatin1Char(',') + item.toUpper() + QLatin1Char(',');
    return (QLatin1Char(',') + list.toUpper() + QLatin1Char(',')).contains(needle);
}

QString JoinFolders(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        if (line.isEmpty() || InCommaList(line, text))
            continue;
        text = text.isEmpty() ? line : text + QLatin1Char(',') + line;
    }
    return text;
}

QStringList MemoLinesOf(const QString &editText)
{
    QStringList lines;
    for (const QString &entry : editText.split(QLatin1Char(',')))
        if (!entry.isEmpty())
            lines << entry;
    return lines;
}

int DepthFrom(const QString &text, int low, int high, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= low && v <= high ? v : def;
}

QStringList SplitExts(const QString &exts)
{
    QStringList out;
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
        if (!keys.contains(key))
            keys << key;
    }
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
    });
    QStringList lines;
    static const QString hyx = QStringLiteral("HYX ");
    for (const QString &key : keys) {
        const QString line = key.trimmed();
        lines << (line.startsWith(hyx) ? hyx + line.mid(hyx.size()).trimmed() : line);
    }
    return lines;
}

int ClampSplit(int pos, int total, double lo, double hi)
{
    const int low = int(std::lround(total * lo));
    const int high = int(std::lround(total * hi));
    return std::clamp(pos, low, std::max(low, high));
}

QString CountedText(const QString &name, int count)
{
    return count > 0 ? name + QStringLiteral("  {") + QString::number(count) + QLatin1Char('}') : name;
}

} // namespace qv::picker
