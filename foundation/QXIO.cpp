/*
 * Looks up files and folders and reads, lists or probes them; when a path lies on a removable
 * volume, the same path is also sought on every other mounted removable volume. resolvePath is the
 * common first step: it returns the existing places in order and, on the way, refreshes the
 * removable and fixed volume lists that RemovableDrives and FixedDrives hand out. GetFileNames
 * keeps listings in a cache keyed by the requested path and grouped by the number FileNumber finds
 * in each name, and FileAdd and FileDelete keep that cache in step with files made or removed. The
 * cache and the volume lists sit in one State guarded by its mutex, since worker threads use the
 * layer too.
 */
#include "foundation/QXIO.h"

#include "foundation/NamePattern.h"
#include "foundation/Volumes.h"
#include "foundation/ZipHelper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv {

namespace {

using NumberMap = QMap<int, QStringList>;

// Listing cache and the volume lists; worker threads use the layer too.
struct State {
    QMutex mutex;
    // Unset until InitMaps or the first use. Maps a requested folder path to file number and then
    // to the full paths.
    std::optional<QHash<QString, NumberMap>> fileMap;
    QStringList removableDrives;
    QStringList fixedDrives;
};

// A function-local static, so it is built on the first call, and that first construction is itself
// thread-safe.
State &state()
{
    static State s;
    return s;
}

qsizetype lastSeparator(const QString &path)
{
    // Either separator counts, so Windows-style paths split too; -1 when the path has neither.
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString trimTrailingSlash(QString p)
{
    // A lone "/" is kept so that the root does not become empty.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

bool isUnder(const QString &path, const QString &root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(root);
    // Matches only on a separator boundary: "/media/usb" holds "/media/usb/a" but not
    // "/media/usb2".
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The removable volume root a folder lies on: the innermost mount holding it when
// that mount is removable, else (for media no longer mounted) its folder
// directly below a media folder. Empty for anything else.
QString removableRootOf(const QString &path, const QList<Volume> &volumes, const QStringList &mediaFolders)
{
    // The innermost mount is the longest root that holds the path. With "/" fixed and "/media/usb"
    // removable, "/media/usb/pics" picks "/media/usb", which is returned.
    const Volume *best = nullptr;
    for (const Volume &v : volumes)
        if (isUnder(path, v.root) && (!best || v.root.size() > best->root.size()))
            best = &v;
    if (best && best->removable)
        return best->root;
    for (const QString &media : mediaFolders) {
        const QString prefix = media + QLatin1Char('/');
        if (!path.startsWith(prefix))
            continue;
        // With the media folder "/media/u", the path "/media/u/STICK/a" gives the root
        // "/media/u/STICK". The size test needs a name below the media folder, and a mount deeper
        // than that name still wins.
        const qsizetype end = path.indexOf(QLatin1Char('/'), prefix.size());
        const QString root = end < 0 ? path : path.left(end);
        if (root.size() > prefix.size() && (!best || root.size() > best->root.size()))
            return root;
    }
    return {};
}

QStringList resolvePath(const QString &path, bool folder)
{
    QStringList found;
    if (path.isEmpty())
        return found;
    auto exists = [folder](const QString &p) {
        const QFileInfo fi(p);
        return folder ? fi.isDir() : fi.isFile();
    };
    if (exists(path))
        found.append(path);

    // For a file, the folder part is used: "/media/usb/a.txt" gives "/media/usb".
    const QString container = trimTrailingSlash(folder ? path : path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    const auto source = Volumes::current();
    const QList<Volume> volumes = source->list();
    // Only absolute paths are searched across volumes.
    const QString root =
        path.startsWith(QLatin1Char('/')) ? removableRootOf(container, volumes, source->mediaFolders()) : QString();
    // A found path ends the search unless its folder is the volume root itself; a path that was
    // not found always goes on to the volume search.
    if (!found.isEmpty() && (root.isEmpty() || container != root))
        return found;

    // Volume search: rebuild the lists, then try the same path on every other removable volume.
    QStringList removable, fixed;
    // The shared lists are replaced on every call that gets this far, even when no removable root
    // was found.
    for (const Volume &v : volumes)
        (v.removable ? removable : fixed).append(v.root);
    {
        QMutexLocker lock(&state().mutex);
        state().removableDrives = removable;
        state().fixedDrives = fixed;
    }
    if (root.isEmpty())
        return found;
    // The part after the root, such as "/a.txt", is tried under each other removable root.
    const QString rest = path.mid(root.size());
    for (const QString &other : removable) {
        if (other == root)
            continue;
        // A root of "/" takes rest alone, so no "//" prefix is formed.
        const QString candidate = trimTrailingSlash(other) == QLatin1String("/") ? rest : other + rest;
        const QString candidateFolder =
            folder ? candidate : candidate.left(candidate.lastIndexOf(QLatin1Char('/')) + 1);
        // Both the folder and the entry must exist on the other volume.
        if (!QFileInfo(candidateFolder).isDir() || !exists(candidate))
            continue;
        if (!found.contains(candidate))
            found.append(candidate);
    }
    return found;
}

void setResolved(QStringList *resolved, const QStringList &value)
{
    if (resolved)
        *resolved = value;
}

NumberMap listFolders(const QStringList &locations)
{
    NumberMap entry;
    for (const QString &location : locations) {
        const QDir dir(location);
        // Names come sorted by name within each location, and locations stay in resolve order, so
        // each number's list follows that order.
        const QStringList names =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names)
            entry[FileNumber(name)].append(IO::Combine(location, name));
    }
    return entry;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR LF counts as one break, and a trailing break adds no empty last line: "a\r\n\nb\n" gives
    // "a", "" and "b".
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QString> decodeStrict(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    // Any invalid sequence yields nothing at all instead of replacement characters.
    QStringDecoder dec(encoding, QStringDecoder::Flag::Stateless);
    QString text = dec.decode(bytes);
    if (dec.hasError())
        return std::nullopt;
    return text;
}

} // namespace

int FileNumber(const QString &name)
{
    QString s = name;
    // A pattern (one with '*' or '[') is scanned whole; a plain name first loses its folder and
    // its extension.
    if (!s.contains(QLatin1Char('*')) && !s.contains(QLatin1Char('['))) {
        s = s.mid(lastSeparator(s) + 1);
        const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            s = s.left(dot);
    }
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (!s.at(i).isDigit()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        bool ascii = true;
        while (j < n && s.at(j).isDigit()) {
            if (s.at(j) < QLatin1Char('0') || s.at(j) > QLatin1Char('9'))
                ascii = false;
            ++j;
        }
        // The first run of one to three ASCII digits wins: "scan12a007" gives 12 and "img1234_05"
        // gives 5. A run holding non-ASCII digits is skipped. Returns -1 when there is no such
        // run.
        if (ascii && j - i <= 3) {
            int value = 0;
            for (qsizetype k = i; k < j; ++k)
                value = value * 10 + (s.at(k).unicode() - '0');
            return value;
        }
        i = j;
    }
    return -1;
}

void IO::InitMaps()
{
    QMutexLocker lock(&state().mutex);
    // Resets the cache to empty, so every folder is listed again on its next request.
    state().fileMap.emplace();
}

bool IO::FileExists(const QString &path, QStringList *resolved)
{
    const QStringList found = resolvePath(path, false);
    setResolved(resolved, found);
    return !found.isEmpty();
}

bool IO::DirExists(const QString &path, QStringList *resolved)
{
    const QStringList found = resolvePath(path, true);
    setResolved(resolved, found);
    return !found.isEmpty();
}

bool IO::FileDelete(const QString &fileref)
{
    // A missing path, or one that is not a file, counts as already deleted.
    if (fileref.isEmpty() || !QFileInfo(fileref).isFile())
        return true;
    const bool ok = QFile::remove(fileref);
    // The cache is keyed by the paths passed to GetFileNames, so only a listing made under this
    // same spelling of the folder is updated; the last copy of the name is removed.
    const QString key = fileref.left(lastSeparator(fileref));
    const int number = FileNumber(GetFileName(fileref));
    QMutexLocker lock(&state().mutex);
    if (!state().fileMap)
        return ok;
    auto folder = state().fileMap->find(key);
    if (folder != state().fileMap->end()) {
        auto list = folder->find(number);
        if (list != folder->end()) {
            const qsizetype at = list->lastIndexOf(fileref);
            if (at >= 0)
                list->removeAt(at);
        }
    }
    return ok;
}

void IO::FileAdd(const QString &filename)
{
    const QString key = GetPathName(filename);
    const int number = FileNumber(GetFileName(filename));
    QMutexLocker lock(&state().mutex);
    if (!state().fileMap)
        state().fileMap.emplace();
    // The folder and number entries are created when absent; a name already there is not added
    // twice.
    QStringList &list = (*state().fileMap)[key][number];
    if (!list.contains(filename))
        list.append(filename);
}

QStringList IO::GetFileNames(const QString &path, const QString &regex, QStringList *resolved)
{
    const QStringList locations = resolvePath(path, true);
    setResolved(resolved, locations);

    // The names are copied out under the lock, never a share of the cached
    // lists: Qt changes a list in place once its share count reads 1, and that
    // read orders nothing, so FileAdd could change a list a share let go of
    // here was still read through.
    QStringList names;
    const auto take = [&names](const NumberMap &entry) {
        for (const QStringList &list : entry)
            for (const QString &p : list)
                names.append(p);
    };
    // The cache is looked up under the lock, and on a miss the folders are listed and the lock is
    // taken a second time.
    bool cached = false;
    {
        QMutexLocker lock(&state().mutex);
        if (!state().fileMap)
            state().fileMap.emplace();
        auto it = state().fileMap->constFind(path);
        if (it != state().fileMap->constEnd()) {
            take(*it);
            cached = true;
        }
    }
    if (!cached) {
        // List outside the lock; when another thread got there first, its listing stands.
        NumberMap listed = listFolders(locations);
        QMutexLocker lock(&state().mutex);
        if (!state().fileMap)
            state().fileMap.emplace();
        auto it = state().fileMap->constFind(path);
        // Insert only if still absent, then copy out whichever listing is in the map.
        if (it == state().fileMap->constEnd())
            it = state().fileMap->emplace(path, std::move(listed));
        take(*it);
    }

    QStringList out;
    const std::optional<NamePattern> pattern =
        regex.isEmpty() ? std::nullopt : std::optional<NamePattern>(NamePattern(regex));
    // An empty regex keeps every name; the pattern is matched against the file name only.
    for (const QString &p : std::as_const(names))
        if (!pattern || pattern->matches(GetFileName(p)))
            out.append(p);
    return out;
}

QStringList IO::GetDirNames(const QString &path, const QString &regex, QStringList *resolved)
{
    const QStringList locations = resolvePath(path, true);
    setResolved(resolved, locations);
    QStringList out;
    if (locations.isEmpty())
        return out;
    const std::optional<NamePattern> pattern =
        regex.isEmpty() ? std::nullopt : std::optional<NamePattern>(NamePattern(regex));
    // Only the first resolved location is listed, and folder lists are not cached.
    const QDir dir(locations.first());
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        if (!pattern || pattern->matches(name))
            out.append(Combine(locations.first(), name));
    return out;
}

QString IO::GetFileName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString IO::GetPathName(const QString &path)
{
    const qsizetype sep = lastSeparator(path);
    if (sep < 0)
        return {};
    // A root keeps its separator: "/" and "C:\".
    if (sep == 0 || (sep == 2 && path.at(1) == QLatin1Char(':')))
        return path.left(sep + 1);
    // "/a/b" gives "/a", "/x" gives "/" and "C:\x" gives "C:\".
    return path.left(sep);
}

QString IO::Combine(const QString &path, const QString &filename, const QString &separator)
{
    QString name = filename;
    if (!separator.isEmpty())
        while (name.startsWith(separator))
            name.remove(0, separator.size());
    if (name.isEmpty())
        return path;
    if (path.isEmpty())
        return name;
    if (!separator.isEmpty() && path.endsWith(separator, Qt::CaseInsensitive))
        return path + name;
    return path + separator + name;
}

QString IO::Combine(const QStringList &elements, const QString &separator)
{
    if (elements.isEmpty())
        return {};
    // Folds from the left, so "a", "/b" and "c" with "/" give "a/b/c".
    QString out = elements.first();
    for (qsizetype i = 1; i < elements.size(); ++i)
        out = Combine(out, elements.at(i), separator);
    return out;
}

QString IO::Wrap(const QString &text, quint8 type, bool *ok)
{
    auto refuse = [ok]() {
        if (ok)
            *ok = false;
        return QString();
    };
    if (ok)
        *ok = true;
    // Line breaks are refused for both kinds of quoting: the result is empty and *ok is false.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return refuse();
    if (type == Batch) {
        // A double quote in the text refuses. Text is quoted when it holds any special character,
        // and each '%' is doubled: "50% off" gives "\"50%% off\"".
        if (text.contains(QLatin1Char('"')))
            return refuse();
        static const QString special = QStringLiteral(" \t&|<>^(),;=%");
        bool quote = false;
        for (QChar c : text)
            if (special.contains(c))
                quote = true;
        if (!quote)
            return text;
        QString body = text;
        body.replace(QLatin1String("%"), QLatin1String("%%"));
        return QLatin1Char('"') + body + QLatin1Char('"');
    }
    if (type == Shell) {
        // Only this set is left bare; anything else is single-quoted, each ' becoming '\'' so that
        // "it's" gives 'it'\''s'. Empty text has no unsafe character and is returned empty.
        auto safe = [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                   QStringView(u"_./:@+=,-").contains(c);
        };
        bool quote = false;
        for (QChar c : text)
            if (!safe(c))
                quote = true;
        if (!quote)
            return text;
        QString body = text;
        body.replace(QLatin1String("'"), QLatin1String("'\\''"));
        return QLatin1Char('\'') + body + QLatin1Char('\'');
    }
    // Any other type is returned unchanged.
    return text;
}

namespace {
// The whole file at the first place the path resolves to; nothing on any failure.
std::optional<QByteArray> readResolved(const QStringList &found)
{
    if (found.isEmpty())
        return std::nullopt;
    QFile f(found.first());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads the whole file with no size cap.
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}
} // namespace

namespace {
// The file's text at the first place the path resolves to; nothing when it
// cannot be read or does not decode.
std::optional<QString> readText(const QStringList &found, std::optional<QStringConverter::Encoding> encoding)
{
    const std::optional<QByteArray> bytes = readResolved(found);
    if (!bytes)
        return std::nullopt;
    // UTF-8 unless an encoding is given; a decode error gives nothing.
    return decodeStrict(*bytes, encoding.value_or(QStringConverter::Utf8));
}
} // namespace

QStringList IO::GetLines(const QString &path, QStringList *resolved, std::optional<QStringConverter::Encoding> encoding)
{
    const QStringList found = resolvePath(path, false);
    setResolved(resolved, found);
    const std::optional<QString> text = readText(found, encoding);
    // A failure gives an empty list, the same as an empty file.
    return text ? splitLines(*text) : QStringList();
}

QByteArray IO::GetBytes(const QString &path, QStringList *resolved)
{
    const QStringList found = resolvePath(path, false);
    setResolved(resolved, found);
    return readResolved(found).value_or(QByteArray());
}

QString IO::GetText(const QString &path, QStringList *resolved, std::optional<QStringConverter::Encoding> encoding)
{
    const QStringList found = resolvePath(path, false);
    setResolved(resolved, found);
    return readText(found, encoding).value_or(QString());
}

qint64 IO::GetSize(const QString &path)
{
    const QStringList found = resolvePath(path, false);
    if (found.isEmpty())
        return -1;
    const QFileInfo fi(found.first());
    // -1 both when nothing is found and when the first place is not a regular file.
    return fi.isFile() ? fi.size() : -1;
}

QDateTime IO::MinDateTime()
{
    // The value returned when no time can be had.
    return QDateTime(QDate(100, 1, 1), QTime(0, 0));
}

QDateTime IO::GetLastWriteTime(const QString &path)
{
    const QStringList found = resolvePath(path, false);
    if (found.isEmpty())
        return MinDateTime();
    const QDateTime t = QFileInfo(found.first()).lastModified();
    // Given in local time.
    return t.isValid() ? t.toLocalTime() : MinDateTime();
}

std::unique_ptr<QFile> IO::GetStream(const QString &path, QStringList *resolved, QIODevice::OpenMode mode)
{
    const QStringList found = resolvePath(path, false);
    setResolved(resolved, found);
    // Only places that already exist are found, so asking for a new file to write gives null; the
    // caller owns the stream returned.
    if (found.isEmpty())
        return nullptr;
    auto f = std::make_unique<QFile>(found.first());
    if (!f->open(mode))
        return nullptr;
    return f;
}

QString UnreadableReason(const FileProbe &probe)
{
    const auto said = [](int error) { return QString::fromLocal8Bit(std::generic_category().message(error)); };
    // Checked in order: lookup error, directory, other kind of node, open error; empty when the
    // file is readable.
    if (probe.lookupError)
        return said(probe.lookupError);
    if (probe.kind == FileProbe::Directory)
        return said(EISDIR);
    if (probe.kind == FileProbe::Other)
        return QStringLiteral("Not a regular file"); // a pipe or a device is never opened: it could block
    if (probe.openError)
        return said(probe.openError);
    return {};
}

QString IO::WhyNotReadable(const QString &path)
{
    const QStringList found = resolvePath(path, false);
    // Probes the first resolved place, or the path as given when nothing resolves.
    const QByteArray name = QFile::encodeName(found.isEmpty() ? path : found.first());
    FileProbe probe;
    struct stat st;
    if (name.isEmpty()) {
        probe.lookupError = ENOENT;
    } else if (::stat(name.constData(), &st) != 0) {
        probe.lookupError = errno;
    } else if (S_ISDIR(st.st_mode)) {
        probe.kind = FileProbe::Directory;
    } else if (!S_ISREG(st.st_mode)) {
        probe.kind = FileProbe::Other;
    } else {
        // Reached only for regular files; the descriptor is closed at once.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            probe.openError = errno;
        else
            ::close(fd);
    }
    return UnreadableReason(probe);
}

QStringList IO::ReadZipFileNames(const QString &path, const QString &regex, QStringList *)
{
    ZipFileRdr reader(path);
    if (!reader.Valid())
        return {};
    QStringList names = reader.FileList();
    // The names are taken before Close, then filtered by the pattern.
    reader.Close();
    if (regex.isEmpty())
        return names;
    const NamePattern pattern(regex);
    QStringList out;
    for (const QString &n : names)
        if (pattern.matches(n))
            out.append(n);
    return out;
}

std::unique_ptr<QBuffer> IO::ReadZipAsStream(const QString &zip, const QString &fn)
{
    ZipFileRdr reader(zip);
    if (!reader.Valid())
        return nullptr;
    // The member stream is taken before Close and handed to the caller.
    std::unique_ptr<QBuffer> member = reader.GetStream(fn);
    reader.Close();
    return member;
}

QStringList IO::RemovableDrives()
{
    QMutexLocker lock(&state().mutex);
    // A copy made under the lock; empty until a resolvePath call has reached the volume search.
    return state().removableDrives;
}

QStringList IO::FixedDrives()
{
    QMutexLocker lock(&state().mutex);
    return state().fixedDrives;
}

} // namespace qv
