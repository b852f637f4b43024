/*
 * Reads the hymn side files (license lines, video link lines, play lists) into tables and turns
 * them into what a hymn shows: play-length labels, license and video marks, and the link entries
 * of a verse. License and link lines are kept whole and grouped by hymn number, and later looked
 * up field by field. The play-time table is one mutex-guarded instance shared by its users: it
 * counts them, reads the play list only while it is empty, clears itself when the last user
 * leaves, and appends new entries both to memory and to the list file. Link verses name folders
 * and file masks, which GetNames resolves through a per-folder listing cache.
 */
#include "book/hymn/HymnData.h"

#include "book/file/BookRecords.h"
#include "book/search/WordMatch.h"
#include "foundation/QXIO.h"
#include "foundation/TextRules.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace qv::hymn {

namespace {

QString fileNameOf(const QString &path)
{
    // Both slash kinds count as separators; with neither, both searches give -1 and mid(0) returns
    // the whole path, so "a\b/c.mp3" gives "c.mp3" and "c.mp3" stays as it is.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The pattern has to match a non-empty part of the name.
bool regexMatchesNonEmpty(const QRegularExpression &re, const QString &name)
{
    // Every match is tried, so an empty match at the start (a pattern like "x*" on "abc") does not
    // decide the result; a later non-empty match still counts.
    auto it = re.globalMatch(name);
    while (it.hasNext()) {
        if (it.next().capturedLength(0) > 0)
            return true;
    }
    return false;
}

// Whether the text shown from `from` on starts with a letter or digit:
// markup tags ("<b>", "<i>") in front of it show nothing.
bool shownTextStartsWithWord(const QString &str, qsizetype from)
{
    // Skips each complete tag in turn: "<b>Abide" from 0 jumps to 3 and finds 'A'. An unclosed '<'
    // stops the skipping and then fails the test, since '<' is no letter.
    while (from < str.size() && str[from] == QLatin1Char('<')) {
        const qsizetype gt = str.indexOf(QLatin1Char('>'), from);
        if (gt < 0)
            break;
        from = gt + 1;
    }
    return from < str.size() && str[from].isLetterOrNumber();
}

} // namespace

namespace {

// Decoded leniently: one bad byte costs its line, not the whole file.
QStringList TextLines(QByteArray bytes)
{
    // A UTF-8 byte order mark is dropped so the first field of the first line still parses as a
    // number.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines) {
        // Splitting on '\n' and chopping a trailing '\r' gives the same lines for LF and CRLF
        // files.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    // Only the one empty element a final line break leaves is removed: "a\nb\n" gives two lines,
    // while blank lines inside the text stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QStringList ReadTextLines(const QString &path)
{
    return TextLines(IO::GetBytes(path));
}

void ParseLicenseLines(const QStringList &lines, LicenseTable &out)
{
    // Each line is keyed by the integer before its first comma. The first line for a number wins,
    // and numbers already in out keep their line. Lines shorter than three characters or without a
    // comma are skipped.
    for (const QString &line : lines) {
        if (line.size() < 3 || !line.contains(QLatin1Char(',')))
            continue;
        bool ok = false;
        const int n = line.section(QLatin1Char(','), 0, 0).toInt(&ok);
        if (ok && !out.contains(n))
            out.insert(n, line);
    }
}

void ParseLinkLines(const QStringList &lines, VideoTable &out)
{
    for (const QString &line : lines) {
        // Lines with at least five ';' fields are kept whole, in file order, under their positive
        // number; repeated lines are all kept.
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() < 5)
            continue; // group lines and short lines
        bool ok = false;
        const int n = f[0].toInt(&ok);
        if (ok && n > 0) // a line without a hymn number is skipped, not a failed load
            out[n].append(line);
    }
}

void ParsePlayListLines(const QStringList &lines, PlayEntries &out)
{
    // Each line holds name, size and seconds, split at tabs or line breaks. A line is skipped when
    // its size field has at most one character or either number fails to parse.
    static const QRegularExpression separators(QStringLiteral("[\t\r\n]"));
    // What is there already, by name and size: one look-up per line.
    QSet<std::pair<QString, qint64>> known;
    // The set starts from what out already holds, so merging into a filled table adds no second
    // entry for the same name and size.
    for (const QList<PlayEntry> &list : std::as_const(out))
        for (const PlayEntry &e : list)
            known.insert({e.filename, e.len});
    for (const QString &line : lines) {
        const QStringList parts = line.split(separators);
        if (parts.size() < 3 || parts[1].size() <= 1)
            continue;
        bool okLen = false, okSecs = false;
        const qint64 len = parts[1].toLongLong(&okLen);
        const qint32 secs = parts[2].toInt(&okSecs);
        if (!okLen || !okSecs)
            continue;
        if (!known.contains({parts[0], len})) {
            // The pair is marked known before it is appended, so a repeat later in the same input
            // is dropped as well; the name match is case-sensitive.
            known.insert({parts[0], len});
            out[qv::FileNumber(parts[0])].append(PlayEntry{parts[0], len, secs});
        }
    }
}

namespace {

// The play list's first location, when it is a regular file.
QString playListFile(const QString &path)
{
    QStringList found;
    // Only the first location IO::FileExists reports is used; a directory or other non-regular
    // entry gives an empty name, which ReadPlayList treats as no list.
    if (path.isEmpty() || !IO::FileExists(path, &found) || found.isEmpty())
        return QString();
    const QFileInfo fi(found.first());
    return fi.isFile() ? fi.filePath() : QString();
}

} // namespace

QStringList ReadPlayList(const QString &path)
{
    const QString file = playListFile(path);
    if (file.isEmpty())
        return {};
    QFile in(file);
    // The size is checked before any read, so an oversized list is rejected without being read.
    if (in.size() > kPlayListCap || !in.open(QIODevice::ReadOnly))
        return {};
    // Read in pieces: a buffer of the cap's size for every read costs time.
    QByteArray bytes;
    bytes.reserve(in.size());
    // Pieces are at most 1 MiB and never go more than one byte past the cap, so a file that grew
    // after the size check trips the test below without being read in full.
    while (bytes.size() <= kPlayListCap) {
        const QByteArray piece = in.read(qMin<qint64>(1 << 20, kPlayListCap + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kPlayListCap)
        return {}; // it grew meanwhile
    return TextLines(std::move(bytes));
}

PlayTimeTable &PlayTimeTable::shared()
{
    // A function-local static: one table for the whole process, built on the first call.
    static PlayTimeTable t;
    return t;
}

void PlayTimeTable::addUser(const QString &playListPath)
{
    QMutexLocker lock(&mutex_);
    // The file is read only while the table is empty, so a later user reuses what an earlier one
    // loaded.
    ++users_;
    if (table_.isEmpty())
        ParsePlayListLines(ReadPlayList(playListPath), table_);
}

void PlayTimeTable::removeUser()
{
    QMutexLocker lock(&mutex_);
    // The count never goes below zero; reaching zero empties the table, so the next addUser reads
    // the file again.
    if (users_ > 0)
        --users_;
    if (users_ == 0)
        table_.clear();
}

int PlayTimeTable::users() const
{
    QMutexLocker lock(&mutex_);
    return users_;
}

void PlayTimeTable::record(const PlayEntry &e)
{
    QMutexLocker lock(&mutex_);
    // Adds to memory only, never to the file; a duplicate here is an exact, case-sensitive name
    // and size match.
    QList<PlayEntry> &list = table_[qv::FileNumber(e.filename)];
    for (const PlayEntry &have : std::as_const(list)) {
        if (have.len == e.len && have.filename == e.filename)
            return;
    }
    list.append(e);
}

std::optional<qint32> PlayTimeTable::seconds(const QString &filename, qint64 size) const
{
    QMutexLocker lock(&mutex_);
    // The name and size must both match exactly, and the name match is case-sensitive.
    const auto it = table_.constFind(qv::FileNumber(filename));
    if (it == table_.cend())
        return std::nullopt;
    for (const PlayEntry &e : *it) {
        if (e.filename == filename && e.len == size)
            return e.secs;
    }
    return std::nullopt;
}

void PlayTimeTable::fillLocked(const QString &playListPath)
{
    // The caller must hold mutex_. Nothing is read while the table has entries or when no path is
    // given.
    if (table_.isEmpty() && !playListPath.isEmpty())
        ParsePlayListLines(ReadPlayList(playListPath), table_);
}

bool PlayTimeTable::knownLocked(const QString &filename, qint64 size) const
{
    const auto it = table_.constFind(qv::FileNumber(filename));
    if (it == table_.cend())
        return false;
    // The caller must hold mutex_. Names compare case-insensitively here, unlike record and
    // seconds.
    return std::any_of(it->cbegin(), it->cend(), [&](const PlayEntry &have) {
        return have.len == size && have.filename.compare(filename, Qt::CaseInsensitive) == 0;
    });
}

PlayTimeTable::Recorded PlayTimeTable::recordPlayed(const QString &playListPath, const PlayEntry &e)
{
    // A tab or line break in the name would forge play-list lines.
    static const QRegularExpression breaks(QStringLiteral("[\t\r\n]"));
    // Entries under two seconds, with a negative size or an empty name are refused before the lock
    // is taken or the file is touched.
    if (e.filename.isEmpty() || e.filename.contains(breaks) || e.secs < 2 || e.len < 0)
        return Recorded::Refused;
    QMutexLocker lock(&mutex_);
    fillLocked(playListPath);
    if (knownLocked(e.filename, e.len))
        return Recorded::Known;
    // The entry joins the table before the file write, so a failed write still leaves it known for
    // the rest of the run.
    table_[qv::FileNumber(e.filename)].append(e);
    // Appended only to a regular file (or a new one): opening a FIFO to
    // write would wait for a reader.
    const QFileInfo fi(playListPath);
    if (fi.exists() && !fi.isFile())
        return Recorded::WriteFailed;
    QByteArray line = (PlayListLine(e) + QLatin1Char('\n')).toUtf8();
    // A list whose last line has no line break (written by hand or cut
    // short) gets one first, so neither line runs into the other.
    if (fi.size() > 0) {
        QFile in(playListPath);
        // Reads only the file's last byte to see whether it is a line break.
        if (!in.open(QIODevice::ReadOnly) || !in.seek(fi.size() - 1))
            return Recorded::WriteFailed;
        char last = 0;
        if (in.read(&last, 1) != 1)
            return Recorded::WriteFailed;
        if (last != '\n')
            line.prepend('\n');
    }
    QFile out(playListPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return Recorded::WriteFailed;
    const bool written = out.write(line) == line.size();
    out.close();
    // close() flushes the buffer, so the error is read after it: a failed flush also counts as
    // WriteFailed.
    return written && out.error() == QFileDevice::NoError ? Recorded::Added : Recorded::WriteFailed;
}

bool PlayTimeTable::isRecorded(const QString &playListPath, const QString &filename, qint64 size)
{
    QMutexLocker lock(&mutex_);
    fillLocked(playListPath);
    return knownLocked(filename, size);
}

QString PlayListLine(const PlayEntry &e)
{
    // Same field order and tab separator that ParsePlayListLines reads back.
    return e.filename + QLatin1Char('\t') + QString::number(e.len) + QLatin1Char('\t') + QString::number(e.secs);
}

bool PlayTimeTable::isEmpty() const
{
    QMutexLocker lock(&mutex_);
    return table_.isEmpty();
}

void PlayTimeTable::clear()
{
    QMutexLocker lock(&mutex_);
    table_.clear();
}

QString PlayLenLabel(std::optional<qint32> secs)
{
    QString label;
    if (secs && *secs > 0) {
        const int s = *secs;
        if (s >= 3600)
            label = QString::asprintf("[%d:%.2d:%.2d]", s / 3600, (s / 60) % 60, s % 60);
        else
            label = QString::asprintf("[%d:%.2d]", s / 60, s % 60);
    } else {
        label = QStringLiteral("[?:??]");
    }
    return label + QChar(0x00A0);
}

QString PlayLen(const QString &path, const PlayTimeTable &table)
{
    QStringList found;
    if (!IO::FileExists(path, &found))
        return {};
    const QFileInfo fi(found.first());
    return PlayLenLabel(table.seconds(fi.fileName(), fi.size()));
}

bool LicenseEval(const LicenseTable &copyright, qint32 hymn, const QString &opts)
{
    if (opts.contains(QStringLiteral("Don't")))
        return false;
    const auto it = copyright.constFind(hymn);
    if (it == copyright.cend())
        return true;
    const QString &line = *it;
    const bool covered = line.contains(QStringLiteral(",PD:Y")) ||
                         (opts.contains(QStringLiteral("One License")) && line.contains(QStringLiteral(",OL:Y"))) ||
                         (opts.contains(QStringLiteral("CCLI")) && line.contains(QStringLiteral(",CCLI:Y")));
    return !covered;
}

bool IsMediaOrPicture(const QString &path)
{
    static const QStringList kinds = {
        // sound
        QStringLiteral("mp3"),
        QStringLiteral("wav"),
        QStringLiteral("m4a"),
        QStringLiteral("aac"),
        QStringLiteral("ogg"),
        QStringLiteral("oga"),
        QStringLiteral("opus"),
        QStringLiteral("flac"),
        QStringLiteral("wma"),
        QStringLiteral("mid"),
        QStringLiteral("midi"),
        // video
        QStringLiteral("mp4"),
        QStringLiteral("m4v"),
        QStringLiteral("mov"),
        QStringLiteral("mkv"),
        QStringLiteral("avi"),
        QStringLiteral("webm"),
        QStringLiteral("wmv"),
        QStringLiteral("mpg"),
        QStringLiteral("mpeg"),
        QStringLiteral("ogv"),
        // pictures
        QStringLiteral("tif"),
        QStringLiteral("tiff"),
        QStringLiteral("jpg"),
        QStringLiteral("jpeg"),
        QStringLiteral("png"),
        QStringLiteral("gif"),
        QStringLiteral("bmp"),
        QStringLiteral("webp"),
    };
    // The suffix after the last dot of the bare name, lower-cased: "Song.MP3" matches "mp3", and
    // "x.tar.mp3" matches too.
    return kinds.contains(LowerWord(QFileInfo(fileNameOf(path)).suffix()));
}

QStringList HymnSideData::GetNames(const QString &dirName, const QString &mask)
{
    // dirName may list several folders separated by commas. Each folder is listed once and cached
    // in dirfiles by file number, so files added later are not seen. A name is returned when the
    // pattern finds a non-empty match in it or the mask matches it as a wildcard.
    const QRegularExpression re(mask);
    const bool useRegex = re.isValid(); // a mask that is no valid pattern is tried as a wildcard only
    const int eq = mask.indexOf(QLatin1Char('='));
    // With an '=' in the mask, the number is taken from the text starting at the '=' itself.
    const int number = qv::FileNumber(eq >= 0 ? mask.mid(eq) : mask);

    QStringList result;
    const QStringList folders = dirName.split(QLatin1Char(','));
    for (const QString &folder : folders) {
        auto entry = dirfiles.find(folder);
        if (entry == dirfiles.end()) {
            entry = dirfiles.insert(folder, {});
            const QStringList files = listFolder ? listFolder(folder) : IO::GetFileNames(folder, QString());
            for (const QString &p : files) {
                const int n = qv::FileNumber(fileNameOf(p));
                // Files whose number falls outside -1 to 664 are never cached, so no mask can
                // return them.
                if (n < -1 || n > 664)
                    continue;
                QStringList &list = (*entry)[n];
                if (!list.contains(p))
                    list.append(p);
            }
        }
        const auto byNumber = entry->constFind(number);
        if (byNumber == entry->cend())
            continue;
        for (const QString &p : *byNumber) {
            const QString name = fileNameOf(p);
            if ((useRegex && regexMatchesNonEmpty(re, name)) || WildMatch(name, mask))
                result.append(p);
        }
    }
    return result;
}

QString HymnSideData::findlink(const QString &verse)
{
    // Six leading characters and the last one are dropped: a 10-character verse leaves the three
    // characters at positions 6 to 8. What follows the first '=' splits at its first ':' into kind
    // and argument.
    if (verse.size() < 7)
        return {};
    const QString body = verse.mid(6, verse.size() - 7);
    const qsizetype eq = body.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    const QString rest = body.mid(eq + 1);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    const QString kind = rest.left(colon);
    const QString arg = rest.mid(colon + 1);

    QStringList targets;
    int i = 0;
    // The first verse with a text keeps its entries; a repeat adds nothing.
    auto addLink = [&](const QString &value) {
        // The first entry is stored under the verse itself, later ones under verse.1, verse.2 and
        // so on; a key that already exists keeps its value.
        const QString key = i == 0 ? verse : verse + QLatin1Char('.') + QString::number(i);
        if (!links.contains(key))
            links.insert(key, value);
        ++i;
    };

    // Folder kinds match in any letter case, while "urls" must be given in lower case.
    const QString kindKey = kind.toUpper() + QLatin1Char(':');
    if (paths.contains(kindKey)) {
        static const QStringList ownFolders = {QStringLiteral("EXE:"), QStringLiteral("DATA:"), QStringLiteral("USER:"),
                                               QStringLiteral("PGM:")};
        const bool own = ownFolders.contains(kindKey);
        const QStringList folders = paths.value(kindKey).split(QLatin1Char(','));
        for (const QString &folder : folders) {
            const QStringList names = GetNames(folder, arg);
            for (const QString &p : names) {
                // A book may not point the shell at programs or settings of ours.
                if (own && !IsMediaOrPicture(p))
                    continue;
                addLink(fileNameOf(p) + QStringLiteral("~file://") + p);
                targets.append(p);
            }
        }
    } else if (kind == QLatin1String("urls")) {
        bool ok = false;
        const int n = arg.toInt(&ok);
        if (!ok)
            return {};
        const QStringList lines = urls.value(n);
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char(';'));
            bool okSecs = false;
            // Fewer than five fields leave okSecs false, which skips the line and also keeps f[4]
            // from being read.
            const int secs = f.size() >= 5 ? f[3].toInt(&okSecs) : 0;
            if (!okSecs)
                continue; // a damaged video line gives no entry
            const QString date = f[4].section(QLatin1Char(' '), 0, 0);
            const QString group = f.size() > 5 ? f[5] : QString();
            // Seconds become minutes and seconds, e.g. 245 gives " [4:05] "; the field taken from
            // f[4] is its first space-separated word.
            const QString target = QString::asprintf(" [%d:%.2d] ", secs / 60, secs % 60) + QLatin1Char('(') + date +
                                   QStringLiteral(") ") + f[1] + QLatin1Char('~') + QLatin1String(kVideoWatchPrefix) +
                                   QString::fromLatin1(QUrl::toPercentEncoding(f[2])) + QStringLiteral("&src=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(group));
            addLink(DoubleAmpersands(target));
            targets.append(f[1]);
        }
    }
    return targets.join(QLatin1Char('\t'));
}

bool LicenceFillFits(const QString &text, const QString &run, const QString &value, qsizetype limit)
{
    // Checks that replacing every run with value stays within limit without building the text.
    // Division avoids overflow: a size of 90, a limit of 100 and a growth of 3 allow at most 10 /
    // 3 = 3 runs. A value no longer than run always fits.
    const qsizetype growth = value.size() - run.size();
    return growth <= 0 || text.count(run) <= (limit - text.size()) / growth;
}

QString HymnSideData::CopyrightLkup(const QString &source) const
{
    const QString unknown = QStringLiteral("?");
    if (!source.startsWith(QLatin1String("<cr=")) || !source.contains(QLatin1Char(':')))
        return unknown;
    // "<cr=12:PD>" leaves "12:PD": number 12, key "PD:". The first comma-separated item of hymn
    // 12's line that starts with "PD:" returns its text after the colon, so "PD:Y" gives "Y". Any
    // failure gives "?".
    const QString inner = source.mid(4, source.size() - 5);
    const qsizetype colon = inner.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return unknown;
    bool ok = false;
    const int n = inner.left(colon).toInt(&ok);
    if (!ok)
        return unknown;
    const QString key = inner.mid(colon + 1) + QLatin1Char(':');
    const auto it = copyright.constFind(n);
    if (it == copyright.cend())
        return unknown;
    const QStringList items = it->split(QLatin1Char(','));
    for (const QString &item : items) {
        if (item.startsWith(key))
            return item.mid(item.indexOf(QLatin1Char(':')) + 1);
    }
    return unknown;
}

QString HymnSideData::XLateVTag(const QString &str, const MarkOptions &opts) const
{
    // Only the first "<v=" is handled.
    const qsizetype pos = str.indexOf(QLatin1String("<v="));
    if (pos < 0)
        return str;
    // With marks off, the tag is removed through the next '>' whatever it holds; with marks on, a
    // tag that is not digits followed by '>' leaves the text unchanged.
    const bool marks = opts.hymnal && (opts.hymnVideo || !opts.hlLicense.startsWith(QLatin1String("Don't")));
    if (!marks) {
        const qsizetype gt = str.indexOf(QLatin1Char('>'), pos);
        if (gt < 0)
            return str;
        QString out = str;
        out.remove(pos, gt - pos + 1);
        return out;
    }
    qsizetype j = pos + 3;
    while (j < str.size() && str[j] >= QLatin1Char('0') && str[j] <= QLatin1Char('9'))
        ++j;
    if (j == pos + 3 || j >= str.size() || str[j] != QLatin1Char('>'))
        return str;
    bool ok = false;
    const int n = str.mid(pos + 3, j - pos - 3).toInt(&ok);
    if (!ok)
        return str;
    QString mark;
    if (opts.hymnVideo && !urls.value(n).isEmpty())
        mark += QLatin1Char('v');
    if (LicenseEval(n, opts.hlLicense))
        mark += QLatin1Char('L');
    // The marks are letters: they stand apart from a word or number on
    // either side, or "vL" and the title's first word read as one word.
    if (!mark.isEmpty()) {
        // "Abide<v=12><b>With" with both marks becomes "Abide vL <b>With": a space goes in before
        // the marks after the 'e' and after them because the shown text resumes with 'W'.
        if (pos > 0 && str[pos - 1].isLetterOrNumber())
            mark.prepend(QLatin1Char(' '));
        if (shownTextStartsWithWord(str, j + 1))
            mark += QLatin1Char(' ');
    }
    QString out = str;
    out.replace(pos, j - pos + 1, mark);
    return out;
}

} // namespace qv::hymn
