/*
 * Reads, holds and writes a settings file of [section] and key=value lines. lookAtIniPath takes
 * one look at the path with lstat, stat and open, and both readIniBytes and PrepareWrite act on
 * its verdict, so a path a read would refuse is not written either. The constructor reads the
 * bytes, decodes them with decodeIniText and parses them into an ordered list of sections, which
 * later edits change in memory. PrepareWrite turns that list into text, checks the size cap and
 * the path again, and writes the text into a QSaveFile beside the target. PendingIniWrite::commit
 * looks once more and then renames the text into place, and undo can put the earlier bytes back.
 */
#include "foundation/QXINIFiles.h"

#include "foundation/CodePage1252.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qv {

namespace {

// Any line break (CR LF, CR or LF) becomes one blank.
QString flattenLineBreaks(const QString &s)
{
    // Fast path: text without any CR or LF is returned as it is, with no copy made.
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
            // A CR LF pair is taken as one break, so "a\r\nb" gives "a b" and not "a  b".
            if (i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            out += u' ';
        } else if (c == u'\n') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// unread marks refusals made before anything on disk was touched; the QString is kept besides the
// std::string that what() returns.
IniFileError::IniFileError(const QString &message, bool unread)
    : std::runtime_error(message.toStdString()), message_(message), unread_(unread)
{}

namespace {

QStringView trimView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    // Every code unit at or below U+0020 counts as blank, control characters included, while
    // anything above it is kept: "\x01 key \x7F" trims to "key \x7F".
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    // Only a view is taken here; iniTrim makes the one copy.
    return s.sliced(b, e - b);
}

} // namespace

QString iniTrim(QStringView s)
{
    return trimView(s).toString();
}

QString decodeIniText(QByteArrayView bytes)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    // The mark is cut from the bytes themselves so that the line-by-line fallback below never
    // meets it at the start of the first line.
    if (bytes.startsWith(QByteArrayView(kBom, 3)))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // One stray byte must not turn every accented value of the file into
    // code page 1252: only the lines that are no valid UTF-8 are.
    text.clear();
    qsizetype start = 0;
    // The test is <= so the piece after the last '\n' is also visited. For "a\nb\n" (4 bytes) the
    // pieces are "a" (0..1), "b" (2..3) and an empty one at 4, after which start is 5 and the loop
    // ends.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        // Each line gets a fresh decoder, so an error on one line does not mark the lines after
        // it.
        QStringDecoder lineUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = lineUtf8.decode(line);
        text += lineUtf8.hasError() ? decodeCodePage1252(line) : decoded;
        // The '\n' goes back only between pieces, so the decoded text has the same number of lines
        // as the bytes.
        if (end < bytes.size())
            text += u'\n';
        start = end + 1;
    }
    return text;
}

namespace {

QString systemWords(int error)
{
    // The system's text for an errno value, such as the one for EISDIR; it becomes the "why" of a
    // refusal.
    return QString::fromLocal8Bit(std::generic_category().message(error));
}

QString largerText()
{
    return QStringLiteral("it is larger than %1 bytes").arg(kIniFileCap);
}

IniFileError unreadRefusal(const QString &fn, const QString &why)
{
    // Marked as unread, because the refusal comes before the disk is touched.
    return IniFileError(QStringLiteral("Settings file %1 is not written: it could not be read (%2), and writing it "
                                       "would lose what it holds.")
                            .arg(fn, why),
                        true);
}

} // namespace

IniPathState lookAtIniPath(const QString &fn)
{
    IniPathState state;
    // Fills the captured state and returns a copy of it, so each refusal path is one return
    // statement.
    const auto refuse = [&](const QString &why, const QString &readError) {
        state.kind = IniPathState::Refused;
        state.why = why;
        state.readError = readError;
        return state;
    };
    const auto refuseWith = [&](int error) {
        const QString words = systemWords(error);
        return refuse(words, QStringLiteral("Cannot read settings file %1: %2").arg(fn, words));
    };
    const QByteArray name = QFile::encodeName(fn);
    // An empty encoded name is treated as no entry, which is the default Missing state.
    if (name.isEmpty())
        return state;
    struct stat st;
    // lstat sees the entry itself, so a link can be told apart from its target. ENOENT or ENOTDIR
    // means a first run; any other error, such as EACCES on a parent folder, refuses.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? state : refuseWith(errno);
    const bool link = S_ISLNK(st.st_mode);
    // A link is looked through, never at: a loop is named, a link to nothing is a first run.
    if (link && ::stat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? state : refuseWith(errno);
    // A directory is refused with the system's text for EISDIR.
    if (S_ISDIR(st.st_mode))
        return refuseWith(EISDIR);
    // A FIFO or a device would block the read or never end it, and a write
    // would replace the node.
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("it is not a regular file"),
                      QStringLiteral("Settings file %1 is not a regular file; not read").arg(fn));
    // For a link, st now holds the target's size, because stat above replaced the lstat result.
    if (st.st_size > kIniFileCap)
        return refuse(largerText(),
                      QStringLiteral("Settings file %1 is larger than %2 bytes; not read").arg(fn).arg(kIniFileCap));
    // The file is opened and closed at once only to learn whether a read would be allowed;
    // readIniBytes opens it again to read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refuseWith(errno);
    ::close(fd);
    state.target = fn;
    if (link) {
        // The link is resolved to its final file, so later writes replace that file and leave the
        // link in place. realpath with nullptr allocates the buffer, which is why it is freed.
        char *real = ::realpath(name.constData(), nullptr);
        if (!real)
            return refuseWith(errno);
        state.target = QFile::decodeName(real);
        ::free(real);
    }
    state.kind = IniPathState::Readable;
    return state;
}

QByteArray readIniBytes(const QString &fn, QString *error, QString *why)
{
    const auto fail = [&](const QString &message, const QString &reason) {
        *error = message;
        if (why)
            *why = reason;
        return QByteArray();
    };
    const IniPathState state = lookAtIniPath(fn);
    // A missing file gives empty bytes and leaves *error untouched, so callers treat it as a first
    // run rather than a failure.
    if (state.kind == IniPathState::Missing)
        return {};
    if (state.kind == IniPathState::Refused)
        return fail(state.readError, state.why);
    QFile f(state.target);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read settings file %1: %2").arg(fn, f.errorString()), f.errorString());
    // The file may have grown since it was looked at.
    QByteArray bytes = f.read(kIniFileCap + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read settings file %1: %2").arg(fn, f.errorString()), f.errorString());
    if (bytes.size() > kIniFileCap)
        return fail(QStringLiteral("Cannot read settings file %1: too large").arg(fn), largerText());
    return bytes;
}

PendingIniWrite::~PendingIniWrite() = default;

void PendingIniWrite::commit()
{
    // Another program may have put something else there since the text was written.
    if (const IniPathState now = lookAtIniPath(fn); now.kind == IniPathState::Refused) {
        // Cancelling first makes the commit below discard the text instead of renaming it over the
        // file.
        out->cancelWriting();
        out->commit(); // removes the text written beside it
        throw unreadRefusal(fn, now.why);
    }
    // If the rename fails, QSaveFile leaves the old file unchanged.
    if (!out->commit())
        throw IniFileError(QStringLiteral("Cannot write settings file %1: %2").arg(fn, out->errorString()));
}

QString PendingIniWrite::undo()
{
    // existed is false when the path was Missing at prepare time, so undoing the write means
    // removing the file the commit made.
    if (!existed) {
        // Written through a link to nothing: the file made is its target, and the link stays.
        const QFileInfo made(fn);
        // After the commit, the dangling link's target exists, so canonicalFilePath now resolves
        // to it.
        QFile gone(made.isSymLink() ? made.canonicalFilePath() : fn);
        return gone.remove() ? QString() : gone.errorString();
    }
    // The bytes saved by PrepareWrite(true) are written back to the resolved target through
    // another save-and-rename.
    QSaveFile back(target);
    if (!back.open(QIODevice::WriteOnly) || back.write(before) != before.size() || !back.commit())
        return back.errorString();
    return {};
}

TQXMemIniFile::TQXMemIniFile(const QString &filename) : fn(filename)
{
    QString error;
    // readFailure receives the bare reason, and CheckWritable and PrepareWrite later refuse on it;
    // after a failed read the bytes are empty, so parsing gives no sections.
    const QByteArray bytes = readIniBytes(fn, &error, &readFailure);
    if (!error.isEmpty())
        ShowErr(error);
    parse(decodeIniText(bytes));
}

void TQXMemIniFile::CheckWritable() const
{
    if (!readFailure.isEmpty())
        throw unreadRefusal(fn, readFailure);
    if (const IniPathState now = lookAtIniPath(fn); now.kind == IniPathState::Refused)
        throw unreadRefusal(fn, now.why);
}

void TQXMemIniFile::parse(const QString &source)
{
    QString text = source;
    // CR LF first, then any lone CR, so that splitting on '\n' handles all three kinds of line
    // ending.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Stays null until the first header, so key lines before any header are dropped.
    SectionSet *current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = trimView(raw);
        if (line.isEmpty())
            continue;
        const qsizetype close = line.indexOf(u']');
        // A header needs '[' first and a ']' somewhere: "[ Main ] x" gives the name "Main", and
        // text after the ']' is ignored.
        if (line.startsWith(u'[') && close >= 0) {
            // A repeated name adds another section instead of merging with the earlier one.
            sections.append(SectionSet{iniTrim(line.sliced(1, close - 1)), {}});
            current = &sections.last();
            continue;
        }
        // The split is at the first '=', so "a=b=c" stores key "a" and value "b=c"; lines without
        // '=' are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (current && eq >= 0)
            current->List.append({iniTrim(line.first(eq)), iniTrim(line.sliced(eq + 1))});
    }
}

QString TQXMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    // Lookups are trimmed the same way parse trimmed what it stored.
    const QString s = iniTrim(section);
    const QString k = iniTrim(key);
    for (const SectionSet &set : sections) {
        if (set.Name != s)
            continue;
        for (const auto &pair : set.List)
            if (pair.first == k)
                return pair.second;
    }
    return def;
}

void TQXMemIniFile::ReadSection(const QString &section, QStringList &values) const
{
    const QString s = iniTrim(section);
    for (const SectionSet &set : sections)
        if (set.Name == s)
            for (const auto &pair : set.List)
                values.append(pair.first);
}

void TQXMemIniFile::ReadSectionValues(const QString &section, QStringList &values) const
{
    const QString s = iniTrim(section);
    for (const SectionSet &set : sections)
        if (set.Name == s)
            for (const auto &pair : set.List)
                values.append(pair.first + u'=' + pair.second);
}

void TQXMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Line breaks are flattened before trimming, so a trailing newline becomes a blank that the
    // trim then removes.
    const QString s = iniTrim(flattenLineBreaks(section));
    const QString k = iniTrim(flattenLineBreaks(key));
    if (s.isEmpty() || k.isEmpty())
        return;
    const QString v = iniTrim(flattenLineBreaks(value));
    // Sections [A]{x} and [A]{y}: writing A/y replaces the value in the second, while writing A/z
    // appends to the first, which is the one remembered here.
    SectionSet *first = nullptr;
    for (SectionSet &set : sections) {
        if (set.Name != s)
            continue;
        if (!first)
            first = &set;
        for (auto &pair : set.List) {
            if (pair.first == k) {
                pair.second = v;
                return;
            }
        }
    }
    if (!first) {
        sections.append(SectionSet{s, {}});
        first = &sections.last();
    }
    first->List.append({k, v});
}

void TQXMemIniFile::EraseSection(const QString &section)
{
    const QString s = iniTrim(section);
    // Only the pairs go, so PrepareWrite still writes an empty "[name]" header.
    for (SectionSet &set : sections)
        if (set.Name == s)
            set.List.clear();
}

void TQXMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    const QString s = iniTrim(section);
    const QString k = iniTrim(key);
    for (SectionSet &set : sections)
        if (set.Name == s)
            set.List.removeIf([&](const auto &pair) { return pair.first == k; });
}

void TQXMemIniFile::UpdateAttr(const QString &section, const QString &key, const QString &attr, const QString &value)
{
    // The stored value is joined again with the escaped key so that IniString can parse it as one
    // line; when that gives null, a new node for the key is used.
    const QString stored = ReadString(section, key, QString());
    std::unique_ptr<IniString> node = IniString::FromString(IniString::EscString(key) + u'=' + stored);
    if (!node)
        node = std::make_unique<IniString>(key);
    node->attr.insert(attr, value);
    WriteString(section, key, node->StoredValue());
    // The file is written at once and may throw IniFileError; the in-memory change made by
    // WriteString stays either way.
    UpdateFile();
}

std::unique_ptr<PendingIniWrite> TQXMemIniFile::PrepareWrite(bool keepBefore) const
{
    if (!readFailure.isEmpty())
        throw unreadRefusal(fn, readFailure);
    QString text;
    // Each section, duplicates included, is written as its header and then its pairs, in memory
    // order, with CR LF line ends.
    for (const SectionSet &set : sections) {
        text += u'[';
        text += set.Name;
        text += u"]\r\n";
        for (const auto &pair : set.List) {
            text += pair.first;
            text += u'=';
            text += pair.second;
            text += u"\r\n";
        }
    }
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    // The next start would refuse the file and run on defaults.
    if (bytes.size() > kIniFileCap)
        throw IniFileError(QStringLiteral("Settings file %1 is not written: it would be larger than the %2 bytes a "
                                          "settings file may hold.")
                               .arg(fn)
                               .arg(kIniFileCap),
                           true);

    const IniPathState state = lookAtIniPath(fn);
    if (state.kind == IniPathState::Refused)
        throw unreadRefusal(fn, state.why);
    std::unique_ptr<PendingIniWrite> write(new PendingIniWrite);
    write->fn = fn;
    // A link to a regular file stays a link: its target is written.
    write->target = state.kind == IniPathState::Readable ? state.target : fn;
    write->existed = state.kind == IniPathState::Readable;
    if (keepBefore && write->existed) {
        QString error, why;
        // With keepBefore, the current bytes are kept for undo, and any failure to read them
        // refuses the whole write.
        write->before = readIniBytes(fn, &error, &why);
        if (!error.isEmpty())
            throw unreadRefusal(fn, why);
    }
    // QSaveFile writes to a temporary file beside the target, and the target stays as it was until
    // commit.
    write->out = std::make_unique<QSaveFile>(write->target);
    QSaveFile &out = *write->out;
    if (!out.open(QIODevice::WriteOnly))
        throw IniFileError(QStringLiteral("Cannot write settings file %1: %2").arg(fn, out.errorString()));
    if (out.write(bytes) != bytes.size())
        throw IniFileError(QStringLiteral("Cannot write settings file %1: %2").arg(fn, out.errorString()));
    return write;
}

void TQXMemIniFile::UpdateFile()
{
    // No earlier bytes are kept, and the pending write is destroyed right after its commit.
    PrepareWrite()->commit();
}

} // namespace qv
