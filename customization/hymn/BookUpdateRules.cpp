/*
 * Pure helpers for the book download flow and the folder pickers. BookListOffers parses the server
 * list into offers and keeps only those whose server and local names both pass SafeBookFileName.
 * BooksToOffer drops offers already on disk in the folders from BookFolders and sorts the rest.
 * BookRequestPath gives where to fetch a book, BookPathInHome where to save it, and LooksLikeBook
 * checks fetched bytes by size and zlib header. NameWarning flags deceptive offered names, while
 * OfferBoxSizes and FolderPickFor supply box sizes and picker requests.
 */
#include "customization/hymn/BookUpdateRules.h"

#include "foundation/TextRules.h"
#include "viewer/updates/UpdateRules.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace qv::bookupdates {

namespace {

// Matches 1 to 99 without leading zeros, or any three digits from 000 through 664.
const QString kHymnNumber = QStringLiteral("([1-9]|[1-9][0-9]|[0-5][0-9][0-9]|6[0-5][0-9]|66[0-4])");

} // namespace

bool SafeBookFileName(const QString &name)
{
    const QString ext = QString::fromLatin1(kBookExtension);
    // The extension test is case-sensitive, and the name must have at least one character before
    // it.
    if (name.size() <= ext.size() || !name.endsWith(ext) || name.startsWith(QLatin1Char('.')))
        return false;
    if (name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Rejects C0 controls, DEL, C1 controls, path and drive separators, and format characters.
        // Because iteration is by UTF-16 unit, any character outside the BMP shows up as
        // surrogates and is rejected too.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':') || c.category() == QChar::Other_Format || c.isSurrogate())
            return false;
    }
    // Rules out leading or trailing whitespace.
    return name.trimmed() == name;
}

// Plain substring replacement, so the words are changed inside longer words as well.
QString LocalBookName(const QString &serverName)
{
    QString s = serverName;
    s.replace(QLatin1String("French"), QStringLiteral("Fran\u00e7ais"));
    s.replace(QLatin1String("Spanish"), QStringLiteral("Espa\u00f1ol"));
    s.replace(QLatin1String("Dutch"), QStringLiteral("Nederlands"));
    return s;
}

QList<BookOffer> BookListOffers(const QString &list)
{
    QList<BookOffer> out;
    for (const updates::SizedName &line : updates::SizeNameLines(list)) {
        BookOffer o;
        o.size = line.size;
        o.serverName = line.name;
        o.localName = LocalBookName(o.serverName);
        // Both names are checked because the local name is the one saved to disk and the server
        // name is the one requested.
        if (SafeBookFileName(o.serverName) && SafeBookFileName(o.localName))
            out << o;
    }
    return out;
}

QList<BookOffer> BooksToOffer(const QList<BookOffer> &listed, const QStringList &folders,
                              const std::function<qint64(const QString &path)> &fileSize)
{
    QList<BookOffer> out;
    for (const BookOffer &o : listed) {
        bool present = false;
        for (const QString &folder : folders) {
            if (folder.trimmed().isEmpty())
                continue;
            // A file of the same name but a different size counts as absent, so the book is
            // offered again; as a result, a missing file never matches.
            if (fileSize(QDir(folder.trimmed()).filePath(o.localName)) == o.size) {
                present = true;
                break;
            }
        }
        if (!present)
            out << o;
    }
    // Compares QString by UTF-16 code unit, with no locale.
    std::sort(out.begin(), out.end(), [](const BookOffer &a, const BookOffer &b) { return a.localName < b.localName; });
    return out;
}

QStringList BookFolders(const QString &home, const QString &additional, const QString &program)
{
    QStringList out{home};
    // Empty pieces from ",," or an empty string are kept; BooksToOffer skips them.
    out << additional.split(QLatin1Char(','));
    out << program;
    return out;
}

QString BookRequestPath(const QString &serverName)
{
    // Every reserved character, "/" included, is percent-encoded, so the name stays a single path
    // segment.
    return QStringLiteral("books/") + QString::fromLatin1(QUrl::toPercentEncoding(serverName));
}

QString BookPathInHome(const QString &home, const QString &localName)
{
    if (!SafeBookFileName(localName))
        return {};
    // canonicalFilePath is empty for a home that does not exist, which refuses the save.
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    if (canonicalHome.isEmpty())
        return {};
    const QString path = QDir(canonicalHome).filePath(localName);
    const QFileInfo fi(path);
    // A link in the home folder must not carry the file elsewhere.
    if (fi.isSymLink() || QFileInfo(fi.absolutePath()).canonicalFilePath() != canonicalHome)
        return {};
    return path;
}

bool ZlibHeader(const QByteArray &head)
{
    if (head.size() < 2)
        return false;
    const auto cmf = static_cast<unsigned char>(head[0]);
    const auto flg = static_cast<unsigned char>(head[1]);
    // RFC 1950 header check: method 8 is deflate, a window field of at most 7, and CMF*256+FLG
    // divisible by 31. The common 0x78 0x9C gives 30876, which is 31 × 996.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

bool LooksLikeBook(const QByteArray &bytes, qint64 listedSize)
{
    return bytes.size() == listedSize && ZlibHeader(bytes);
}

QString NameWarning(const QString &name)
{
    // The code points treated as look-alike slashes or backslashes.
    static const char32_t slashes[] = {0x1735, 0x2044, 0x2215, 0x2216, 0x2571, 0x2572, 0x29F5,
                                       0x29F8, 0x29F9, 0x2CC6, 0xFE68, 0xFF0F, 0xFF3C};
    QList<QChar::Script> scripts;
    bool slash = false;
    const QList<uint> codes = name.toUcs4();
    for (const uint u : codes) {
        for (const char32_t s : slashes)
            slash = slash || u == s;
        const QChar::Script sc = QChar::script(char32_t(u));
        // Common, Inherited and Unknown characters, such as digits, punctuation and combining
        // marks, fit any script and never count as mixing.
        if (sc == QChar::Script_Common || sc == QChar::Script_Inherited || sc == QChar::Script_Unknown)
            continue;
        if (!scripts.contains(sc))
            scripts << sc;
    }
    QStringList why;
    bool mixed = false;
    if (scripts.size() > 1) {
        QList<QChar::Script> other = scripts;
        // other holds the non-Latin scripts, so Latin with Han and Hiragana still passes the East
        // Asian test.
        const bool latin = other.removeAll(QChar::Script_Latin) > 0;
        auto within = [&other](std::initializer_list<QChar::Script> set) {
            for (QChar::Script s : other)
                if (std::find(set.begin(), set.end(), s) == set.end())
                    return false;
            return true;
        };
        const bool eastAsian = within({QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana}) ||
                               within({QChar::Script_Han, QChar::Script_Bopomofo}) ||
                               within({QChar::Script_Han, QChar::Script_Hangul});
        // Latin with exactly one other script is normal, except with Cyrillic or Greek, whose
        // letters pass for Latin ones; Latin plus two other scripts is mixed.
        const bool latinAndOne =
            latin && other.size() == 1 && other[0] != QChar::Script_Cyrillic && other[0] != QChar::Script_Greek;
        mixed = !eastAsian && !latinAndOne;
    }
    if (mixed)
        why << QStringLiteral("mixes scripts");
    if (slash)
        why << QStringLiteral("holds a look-alike slash");
    return why.join(QStringLiteral(", "));
}

OfferBoxMetrics OfferBoxSizes(double fontSize, bool enlargeLinks)
{
    OfferBoxMetrics m;
    // Height is 1.4 times the font size passed through FontSizeRule. Enlarging multiplies the
    // height by a further 1.4 and bases the font on 1.45 times the given size.
    m.height = FontSizeRule(fontSize * 1.4);
    m.fontSize = fontSize;
    if (enlargeLinks) {
        m.height *= 1.4;
        m.fontSize = FontSizeRule(fontSize * 1.45);
    }
    return m;
}

FolderPick FolderPickFor(const QString &buttonName)
{
    static const QString names =
        QStringLiteral("btAddtl       btAudio       btVideo       btDigitalText btImages       ");
    const qsizetype at = buttonName.isEmpty() ? -1 : names.indexOf(buttonName);
    // The names are padded into 14-character slots, so the match position divided by 14 gives the
    // button: "btAudio" is at 14, giving 1. A name not found, or empty, falls to slot 0.
    const int index = at < 0 ? 0 : int(at / 14);
    const QString n = kHymnNumber;
    switch (index) {
    case 1:
        return {
            QStringLiteral("Pick folder(s) with HYX Audio [.mp3|.wav|.pdf index] content"), QStringLiteral("edAudio"),
            QStringLiteral("^[^\\d]*(") + n + QStringLiteral("(\\.|[^\\d].*\\.)(mp3|wav)|0 - [0-9] [^\\d].*\\.pdf)$"),
            QStringLiteral("mp3,wav,pdf")};
    case 2:
        return {QStringLiteral("Pick folder(s) with HYX Video [.mp4|.mov|.mkv|.avi] downloads"),
                QStringLiteral("edVideo"),
                QStringLiteral("^[^\\d]*") + n + QStringLiteral("(\\.|[^\\d].*\\.)(mp4|mov|mkv|avi)$"),
                QStringLiteral("mp4,mov,mkv,avi")};
    case 3:
        return {QStringLiteral("Pick folder(s) with Digital Text [.rtf|.pdf index] content"),
                QStringLiteral("edDigitalText"),
                QStringLiteral("^[^\\d]*(") + n + QStringLiteral("(\\.|[^\\d].*\\.)rtf|0 - [0-9] [^\\d].*\\.pdf)$"),
                QStringLiteral("rtf,pdf")};
    case 4:
        return {QStringLiteral("Pick folder(s) with HYX Images [.tif] content"), QStringLiteral("edImages"),
                QStringLiteral("^[^\\d]*") + n + QStringLiteral("(\\.|[^\\d].*\\.)tif$"), QStringLiteral("tif")};
    default:
        return {QStringLiteral("Pick folder(s) with Additional Scripture [.quorvel] content"),
                QStringLiteral("edAddtlPaths"), QStringLiteral(".*\\.quorvel$"), QStringLiteral("quorvel")};
    }
}

} // namespace qv::bookupdates
