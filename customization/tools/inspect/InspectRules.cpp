/*
 * Plain formatting and ordering rules that the inspector's views share. Hexadecimal dump lines are
 * built digit by digit into a fixed buffer, the views a file offers are chosen from its name,
 * numbered names sort first, and folder entries are built and parsed back to folders. The view's
 * items are read back as text by a collector that walks them once, adds CR LF breaks and counts
 * them against an optional limit; the line, editable-text and write-back helpers all go through
 * GetRVText, and heading navigation scans the items for the heading mark.
 */
#include "customization/tools/inspect/InspectRules.h"

#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"

#include <QLocale>

#include <algorithm>

namespace qv::inspect {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Matches suffixes ignoring case, so "NOTES.TXT" counts as ".txt"; an extension that appears
// elsewhere in the path does not match.
bool endsWithAny(const QString &path, std::initializer_list<const char *> extensions)
{
    for (const char *e : extensions)
        if (path.endsWith(QLatin1String(e), Qt::CaseInsensitive))
            return true;
    return false;
}

// %.0n: thousands separators, no decimals, whatever the locale's default options.
QString groupedNumber(qint64 n)
{
    // Clears OmitGroupSeparator in case the default locale sets it, so 1234567 comes out grouped,
    // for example "1,234,567" in an English locale.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

// a to z folded to A to Z, nothing else.
int compareFolded(const QString &a, const QString &b)
{
    // Only ASCII lower-case letters are folded, so "abc" equals "ABC" while other characters
    // compare by code unit; when one name is a prefix of the other, the shorter sorts first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int mappedStyle(int style, const QMap<int, int> &styleMap)
{
    // A style missing from styleMap is kept as it is; after mapping, every value above 91 becomes
    // 92, so such styles count as one style for the repeat rule in walk.
    const auto it = styleMap.constFind(style);
    if (it != styleMap.cend())
        style = *it;
    return style > 91 ? 92 : style;
}

// State of one walk: out collects the text, breaks counts the CR LF added before text items
// against limit (negative for no limit), and sawText records that a text item was written.
struct TextCollector {
    const QMap<int, int> &styleMap;
    int limit;
    QString out;
    int breaks = 0;
    bool sawText = false;

    // False once the limit of line breaks is passed.
    bool walk(const RichDocument &doc)
    {
        int previous = 0;
        bool hasPrevious = false;
        for (const RichItem &it : doc.items()) {
            const int style = mappedStyle(it.style, styleMap);
            if (it.kind == RichItemKind::Text) {
                const bool firstText = !sawText;
                // A break goes before a text item when something is already written and the item
                // is the first text item (text after table cells), starts a paragraph, or has the
                // same mapped style as the item just before it, whatever that item's kind.
                if (!out.isEmpty() && (firstText || it.startsParagraph() || (hasPrevious && style == previous))) {
                    out += QLatin1String("\r\n");
                    ++breaks;
                    // The walk stops right after the break that passes the limit: with limit 4 the
                    // fifth break is added and then false returned, so out ends in CR LF.
                    if (limit >= 0 && breaks > limit)
                        return false;
                }
                out += it.text;
                sawText = true;
            } else if (it.kind == RichItemKind::Table && it.table) {
                const RichTable &t = *it.table;
                for (int r = 0; r < t.rows(); ++r)
                    for (int c = 0; c < t.columns(); ++c) {
                        const QString cell = GetRVText(t.cell(r, c), -1, styleMap);
                        if (cell.isEmpty())
                            continue;
                        if (!out.isEmpty())
                            out += QLatin1String("\r\n");
                        out += cell;
                    }
            }
            // Every item, tables included, becomes the previous style for the next one.
            previous = style;
            hasPrevious = true;
        }
        return true;
    }
};

} // namespace

int DumpWidth(int width)
{
    return width > 16 ? 32 : 16;
}

void AppendDumpLine(QString &out, qint64 offset, QByteArrayView bytes, int width)
{
    const int n = DumpWidth(width);
    const qsizetype count = std::min<qsizetype>(bytes.size(), n);
    // The buffer fits the widest line: 16 offset digits, 2 blanks, 64 hex digits, 8 group blanks,
    // 1 middle blank, 1 separator, 32 characters and 1 middle blank make 125 of 160.
    char16_t line[160];
    int k = 0;
    char16_t digits[16];
    int d = 0;
    // A negative offset shows as 0; digits come out lowest first and are padded to four before
    // being reversed, so offset 0x1A gives "001A".
    quint64 v = quint64(std::max<qint64>(0, offset));
    do {
        digits[d++] = char16_t(kHexDigits[v & 15]);
        v >>= 4;
    } while (v);
    while (d < 4)
        digits[d++] = u'0';
    while (d)
        line[k++] = digits[--d];
    line[k++] = u' ';
    line[k++] = u' ';
    // The missing bytes of a short last line become blanks, so its character column lines up with
    // that of full lines.
    for (int i = 0; i < n; ++i) {
        if (i < count) {
            const auto b = uchar(bytes[i]);
            line[k++] = char16_t(kHexDigits[b >> 4]);
            line[k++] = char16_t(kHexDigits[b & 15]);
        } else {
            line[k++] = u' ';
            line[k++] = u' ';
        }
        if ((i + 1) % 4 == 0)
            line[k++] = u' ';
        if (n == 32 && i == 15)
            line[k++] = u' ';
    }
    line[k++] = u' ';
    for (int i = 0; i < n; ++i) {
        if (i < count) {
            const auto b = uchar(bytes[i]);
            line[k++] = b >= 32 && b <= 126 ? char16_t(b) : u'.';
        } else {
            line[k++] = u' ';
        }
        if (n == 32 && i == 15)
            line[k++] = u' ';
    }
    out.append(QStringView(line, k));
}

QString DumpLine(qint64 offset, QByteArrayView bytes, int width)
{
    QString s;
    AppendDumpLine(s, offset, bytes, width);
    return s;
}

QString FormatBytes(qint64 offset, QByteArrayView bytes, int width)
{
    const int n = DumpWidth(width);
    QString lines;
    // Reserves 60 characters a line at width 16 (4 + 2 + 32 + 4 + 1 + 16 and the LF) and 114 at
    // width 32; longer offsets only make the string grow.
    lines.reserve(qsizetype(DumpLineCount(bytes.size(), n)) * (n == 16 ? 60 : 114));
    for (qsizetype at = 0; at < bytes.size(); at += n) {
        if (at > 0)
            lines += QLatin1Char('\n');
        // The last slice takes the remainder: 40 bytes at width 16 give lines at offset, offset +
        // 16 and offset + 32 holding 16, 16 and 8 bytes.
        AppendDumpLine(lines, offset + at, bytes.sliced(at, std::min<qsizetype>(n, bytes.size() - at)), n);
    }
    return lines;
}

qint64 DumpLineCount(qint64 size, int width)
{
    const int n = DumpWidth(width);
    // Rounds up and treats a negative size as empty: 33 bytes at width 16 take (33 + 15) / 16 = 3
    // lines.
    return (std::max<qint64>(0, size) + n - 1) / n;
}

bool IsEditableName(const QString &path)
{
    return endsWithAny(path, {".txt", ".ini", ".csv"});
}

bool IsDeletableName(const QString &path)
{
    return endsWithAny(path, {".quorvel", ".rvf", ".aux"});
}

OfferedViews ViewsFor(const QString &path, bool unpackChecked)
{
    // A .bin counts as packed only when its path holds "Styles_" or "Thesaurus"; it offers the
    // text view only while unpacking is checked.
    const bool packedBin = endsWithAny(path, {".bin"}) &&
                           (path.contains(QLatin1String("Styles_")) || path.contains(QLatin1String("Thesaurus")));
    OfferedViews v;
    v.unpack = endsWithAny(path, {".quorvel"}) || packedBin;
    v.text = IsEditableName(path) || (packedBin && unpackChecked);
    v.remove = IsDeletableName(path);
    return v;
}

bool FileListLess(const QString &a, const QString &b)
{
    // A name for which FileNumber is not negative sorts before one without a number; two numbered
    // names with different numbers sort by number, and the rest fall back to the folded
    // comparison.
    const int na = FileNumber(a), nb = FileNumber(b);
    if ((na >= 0) != (nb >= 0))
        return na >= 0;
    if (na >= 0 && na != nb)
        return na < nb;
    return compareFolded(a, b) < 0;
}

QStringList SortedFileList(QStringList paths)
{
    // Compares file names only; the stable sort keeps paths with equal names in their input order.
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return FileListLess(IO::GetFileName(a), IO::GetFileName(b));
    });
    return paths;
}

QStringList FolderEntries(const FolderSources &s, const std::function<QStringList(const QString &)> &locations)
{
    // The data and user folders are listed only when they differ from those already listed, so one
    // folder used for all three gives a single entry.
    QStringList entries{QLatin1String("Program Folder: ") + s.program};
    if (s.home != s.program)
        entries << QLatin1String("Data Folder: ") + s.home;
    if (s.user != s.program && s.user != s.home)
        entries << QLatin1String("User Folder: ") + s.user;
    if (!s.savedTabs.isEmpty())
        entries << QLatin1String("Saved Tabs: ") + s.savedTabs;
    for (const ConfiguredFolders &c : s.configured) {
        // Cuts the label at its first colon ("HYX Audio:" gives "HYX Audio"); with no colon,
        // indexOf gives -1 and left keeps the whole label.
        const QString label = c.label.left(c.label.indexOf(QLatin1Char(':')));
        // The counter runs across all comma-separated folders of one configured entry and restarts
        // for the next entry, giving "HYX Audio (1): ...", "HYX Audio (2): ...".
        int counter = 0;
        for (const QString &part : c.folders.split(QLatin1Char(','))) {
            const QString folder = part.trimmed();
            // Blank parts between commas are skipped, and without a locations function configured
            // folders add no entries.
            if (folder.isEmpty() || !locations)
                continue;
            for (const QString &at : locations(folder))
                entries << QStringLiteral("%1 (%2): %3").arg(label, groupedNumber(++counter), at);
        }
    }
    return entries;
}

QString FolderOfEntry(const QString &entry)
{
    // Splits at the first ": ", so a folder path that contains ": " stays whole: "Program Folder:
    // C:/x/" gives "C:/x".
    const qsizetype at = entry.indexOf(QLatin1String(": "));
    if (at < 0)
        return {};
    QString folder = entry.mid(at + 2);
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder;
}

QString ModifiedLine(const QDateTime &when)
{
    return QLatin1String("Modified: ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString SizeLine(qint64 bytes)
{
    return QLatin1String("Size: ") + groupedNumber(bytes);
}

QString GetRVText(const RichDocument &doc, int lines, const QMap<int, int> &styleMap)
{
    TextCollector c{styleMap, lines, {}};
    // A text cut off at the limit is returned as collected, not trimmed, so its trailing break
    // stays.
    if (!c.walk(doc))
        return c.out;
    return c.out.trimmed();
}

QStringList GetRVLines(const RichDocument &doc, int lines, const QMap<int, int> &styleMap)
{
    QString text = GetRVText(doc, lines, styleMap);
    // Breaks are normalised before splitting, so a CR LF counts once and a lone CR still splits.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // An edited view gives its line breaks inside a paragraph as separators.
    for (QChar &c : text)
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QLatin1Char('\r'))
            c = QLatin1Char('\n');
    return text.split(QLatin1Char('\n'));
}

bool HoldsEditableText(const RichDocument &doc, const QMap<int, int> &styleMap)
{
    // Four items or fewer cannot hold the four header lines and any content.
    if (doc.count() <= 4)
        return false;
    // Only the head is collected: the limit of 4 stops the walk after its fifth break.
    const QStringList head = GetRVLines(doc, 4, styleMap);
    return head.size() >= 4 && IsEditableName(head[0]) && head[1].startsWith(QLatin1String("Modified: ")) &&
           head[2].startsWith(QLatin1String("Size: ")) && head[3].isEmpty();
}

QStringList ContentLines(const RichDocument &doc, const QMap<int, int> &styleMap)
{
    // Drops the path, Modified, Size and blank lines that HoldsEditableText checks.
    return GetRVLines(doc, -1, styleMap).mid(4);
}

int NextHeading(const RichDocument &doc, int caretItem, bool forward)
{
    const int n = doc.count();
    if (n == 0)
        return -1;
    // Starting one before the caret makes a forward search look at the caret item first: caretItem
    // 3 with 10 items checks 3, 4, ..., 9, 0, 1, 2. The backward step uses ((i - 1) % n + n) % n
    // because % of a negative number is negative.
    int i = caretItem - 1;
    for (int step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : ((i - 1) % n + n) % n;
        const RichItem &it = doc.item(i);
        // A mark that is the last item has nothing after it to select and is passed over.
        if (it.kind == RichItemKind::Text && it.text == kHeadingMark && i + 1 < n)
            return i + 1;
    }
    return -1;
}

} // namespace qv::inspect
