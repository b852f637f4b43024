#include "foundation/QXINIFiles.h"

#include "foundation/CodePage1252.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace qv {

namespace {

// Any line break (CR LF, CR or LF) becomes one blank.
QString flattenLineBreaks(const QString &s)
{
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r') {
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

IniFileError::IniFileError(const QString &message, bool unread)
    : std::runtime_error(message.toStdString()), message_(message), unread_(unread)
{}

namespace {

QStringView trimView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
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
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        QStringDecoder lineUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = lineUtf8.decode(line);
        text += lineUtf8.hasError() ? decodeCodePage1252(line) : decoded;
        if (end < bytes.size())
            text += u'\n';
        start = end + 1;
    }
    return text;
}

QByteArray readIniBytes(const QString &fn, QString *error, QString *why)
{
    const auto fail = [&](const QString &message, const QString &reason) {
        *error = message;
        if (why)
            *why = reason;
        return QByteArray();
    };
    const QFileInfo info(fn);
    if (!info.exists() || info.isDir())
        return {};
    // A FIFO or a device would block the read or never end it.
    if (!info.isFile())
        return fail(QStringLiteral("Settings file %1 is not a regular file; not read").arg(fn),
                    QStringLiteral("it is not a regular file"));
    if (info.size() > kIniFileCap)
        return fail(QStringLiteral("Settings file %1 is larger than %2 bytes; not read").arg(fn).arg(kIniFileCap),
                    QStringLiteral("it is larger than %1 bytes").arg(kIniFileCap));
    QFile f(fn);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read settings file %1: %2").arg(fn, f.errorString()), f.errorString());
    // The file may have grown since it was looked at.
    QByteArray bytes = f.read(kIniFileCap + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read settings file %1: %2").arg(fn, f.errorString()), f.errorString());
    if (bytes.size() > kIniFileCap)
        return fail(QStringLiteral("Cannot read settings file %1: too large").arg(fn),
                    QStringLiteral("it is larger than %1 bytes").arg(kIniFileCap));
    return bytes;
}

TQXMemIniFile::TQXMemIniFile(const QString &filename) : fn(filename)
{
    QString error;
    const QByteArray bytes = readIniBytes(fn, &error, &readFailure);
    if (!error.isEmpty())
        ShowErr(error);
    parse(decodeIniText(bytes));
}

void TQXMemIniFile::CheckWritable() const
{
    if (!readFailure.isEmpty())
        throw IniFileError(
            QStringLiteral("Settings file %1 is not written: it could not be read (%2), and writing it would lose "
                           "what it holds.")
                .arg(fn, readFailure),
            true);
}

void TQXMemIniFile::parse(const QString &source)
{
    QString text = source;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    SectionSet *current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = trimView(raw);
        if (line.isEmpty())
            continue;
        const qsizetype close = line.indexOf(u']');
        if (line.startsWith(u'[') && close >= 0) {
            sections.append(SectionSet{iniTrim(line.sliced(1, close - 1)), {}});
            current = &sections.last();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (current && eq >= 0)
            current->List.append({iniTrim(line.first(eq)), iniTrim(line.sliced(eq + 1))});
    }
}

QString TQXMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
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
    const QString s = iniTrim(flattenLineBreaks(section));
    const QString k = iniTrim(flattenLineBreaks(key));
    if (s.isEmpty() || k.isEmpty())
        return;
    const QString v = iniTrim(flattenLineBreaks(value));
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
    const QString stored = ReadString(section, key, QString());
    std::unique_ptr<IniString> node = IniString::FromString(IniString::EscString(key) + u'=' + stored);
    if (!node)
        node = std::make_unique<IniString>(key);
    node->attr.insert(attr, value);
    WriteString(section, key, node->StoredValue());
    UpdateFile();
}

void TQXMemIniFile::UpdateFile()
{
    CheckWritable();
    QString text;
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

    QSaveFile out(fn);
    if (!out.open(QIODevice::WriteOnly))
        throw IniFileError(QStringLiteral("Cannot write settings file %1: %2").arg(fn, out.errorString()));
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw IniFileError(QStringLiteral("Cannot write settings file %1: %2").arg(fn, out.errorString()));
}

} // namespace qv
