/*
 * Finds the mounted volumes and tells which are removable, for the file layer's path resolution. A
 * process-wide slot holds the source that current() hands out; it is filled with a SystemVolumes
 * on first use, and setCurrent and ScopedVolumes swap it under the same mutex. SystemVolumes::list
 * reads /proc/self/mounts, parses it with parseMounts, and keeps the result until poll on the
 * table it holds open reports a change.
 */
#include "foundation/Volumes.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

namespace qv {

namespace {

QMutex &sourceMutex()
{
    static QMutex m;
    return m;
}

// This slot is empty until current() first runs, or after setCurrent(nullptr); current() then
// fills it with a new SystemVolumes.
std::shared_ptr<const Volumes> &sourceSlot()
{
    static std::shared_ptr<const Volumes> slot;
    return slot;
}

QString userName()
{
    // The account database lookup is slow and the answer fixed for the run.
    static const QString name = [] {
        // A missing or empty account name falls back to USER. If that is empty too, there are no
        // media folders, and removability rests on the device flag alone.
        if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return qEnvironmentVariable("USER");
    }();
    return name;
}

QString trimRoot(QString root)
{
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

bool readFlag(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // At most 8 bytes are read, and only "1" after trimming counts. A missing or unreadable file
    // means not removable.
    return f.read(8).trimmed() == "1";
}

} // namespace

QString UnescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits, the first from 0 to 3, is decoded, so
        // the value fits one byte: "\040" gives 4×8+0 = 32, a blank. Any other backslash is copied
        // as it is.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return QString::fromLocal8Bit(out);
}

std::shared_ptr<const Volumes> Volumes::current()
{
    QMutexLocker lock(&sourceMutex());
    auto &slot = sourceSlot();
    if (!slot)
        slot = std::make_shared<SystemVolumes>();
    return slot;
}

void Volumes::setCurrent(std::shared_ptr<const Volumes> volumes)
{
    QMutexLocker lock(&sourceMutex());
    sourceSlot() = std::move(volumes);
}

QStringList SystemVolumes::mediaFolders() const
{
    const QString user = userName();
    if (user.isEmpty())
        return {};
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}

bool SystemVolumes::deviceIsRemovable(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolving symbolic links first turns an alias under /dev into the kernel's device name,
    // which the sysfs folder uses.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    // A partition's flag sits on its parent disk.
    const QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    // A partition file in the entry tells a partition apart from a whole disk.
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        return readFlag(QFileInfo(sysPath).path() + QStringLiteral("/removable"));
    return readFlag(sysPath + QStringLiteral("/removable"));
}

QList<Volume> SystemVolumes::parseMounts(const QByteArray &text, const QString &user,
                                         bool (*isRemovableDevice)(const QString &))
{
    QStringList mediaRoots;
    if (!user.isEmpty())
        mediaRoots = {QStringLiteral("/media/") + user + QLatin1Char('/'),
                      QStringLiteral("/run/media/") + user + QLatin1Char('/')};
    QList<Volume> out;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3)
            continue;
        const QString device = UnescapeMountField(f[0]);
        const QString root = trimRoot(UnescapeMountField(f[1]));
        if (!root.startsWith(QLatin1Char('/')))
            continue;
        bool removable = false;
        for (const QString &m : mediaRoots)
            if (root.startsWith(m) && root.size() > m.size())
                removable = true;
        if (!removable && isRemovableDevice)
            removable = isRemovableDevice(device);
        // A later mount on the same root hides the earlier one.
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i].root == root) {
                out.removeAt(i);
                break;
            }
        out.append(Volume{root, removable});
    }
    return out;
}

QList<Volume> SystemVolumes::list() const
{
    // Reading and probing the table costs far more than a file test, so keep it
    // until the kernel signals a change on the open table (poll on it reports one).
    static QMutex cacheMutex;
    static int fd = -1;
    static bool valid = false;
    static QList<Volume> cached;
    QMutexLocker lock(&cacheMutex);
    // The table stays open for the rest of the run. If opening fails, nothing is cached and the
    // next call tries again.
    if (fd < 0) {
        fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
    }
    pollfd p{fd, POLLPRI, 0};
    // With a zero timeout this only asks whether a change was signalled; it never waits.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLPRI)))
        valid = false;
    if (!valid) {
        QByteArray table;
        char buf[16384];
        // The table is rewound and read to its end on each reload. If the rewind fails, the result
        // is an empty list and the cache stays stale.
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return {};
        while (true) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            table.append(buf, n);
        }
        cached = parseMounts(table, userName(), &SystemVolumes::deviceIsRemovable);
        valid = true;
    }
    return cached;
}

ScopedVolumes::ScopedVolumes(QList<Volume> volumes, QStringList mediaFolders) : previous_(Volumes::current())
{
    Volumes::setCurrent(std::make_shared<FakeVolumes>(std::move(volumes), std::move(mediaFolders)));
}

ScopedVolumes::~ScopedVolumes()
{
    Volumes::setCurrent(previous_);
}

} // namespace qv
