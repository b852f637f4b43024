/*
 * Pure helpers for the play-time scan and the deployed-files report. They pick media files by
 * extension, split the audio and video link-kind lines into folders, and order file names. They
 * also turn milliseconds into kept seconds, build the progress and unread texts, and list report
 * folders once each. Both sort entry points share one comparator that takes a per-name number
 * function, so scan files and report files differ only in how their number is found. No function
 * keeps state between calls.
 */
#include "customization/hymn/PlayTimeRules.h"

#include "foundation/QXIO.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace qv::playtimes {

bool IsScannedMedia(const QString &path)
{
    // Matched as suffixes without letter case, so "Hymn.MP3" counts, while a name holding ".mp3"
    // anywhere but its end does not.
    static const char *const exts[] = {".mp3", ".wav", ".mp4", ".mov", ".mkv", ".avi"};
    return std::any_of(std::begin(exts), std::end(exts),
                       [&](const char *e) { return path.endsWith(QLatin1String(e), Qt::CaseInsensitive); });
}

QList<ScanFolders> ScanLines(const QStringList &linkKindLines)
{
    QList<ScanFolders> out;
    for (const QString &line : linkKindLines) {
        const QString upper = line.toUpper();
        // The test runs on the upper-cased copy, so "hyxaudio:" and "HyxVideo:" both pass; every
        // other line is skipped.
        if (!upper.startsWith(QLatin1String("HYXAUDIO:")) && !upper.startsWith(QLatin1String("HYXVIDEO:")))
            continue;
        // A colon surely exists once the prefix test passed, and only the first one splits. For
        // example, "HYXAudio:C:/a,D:/b" gives kind "HYXAudio" and folders "C:/a" and "D:/b".
        // Folders are not trimmed here, and empty pieces stay in the list.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        out.append({line.left(colon), line.mid(colon + 1).split(QLatin1Char(','))});
    }
    return out;
}

namespace {
// Numbered names first by number, then every name by name: a total order
// (the number alone decides only between two numbered names).
void sortByNumber(QStringList &names, const std::function<int(const QString &)> &number)
{
    // Stable, so names the comparator finds equal (same file name, letter case aside) keep their
    // incoming order.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int na = number(a), nb = number(b);
        // A number of 0 or below counts as none, and numbered names come first. For example,
        // numbers 12 and 3 order as 3, 12, and a name giving 0 goes after both.
        const bool ha = na > 0, hb = nb > 0;
        if (ha != hb)
            return ha;
        if (ha && na != nb)
            return na < nb;
        // Only the file-name part is compared, not its folder, so the same name in two folders
        // ties.
        return QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive) < 0;
    });
}
} // namespace

void SortScanFiles(QStringList &names)
{
    // FileNumber sees the bare file name, never the directory part of the path.
    sortByNumber(names, [](const QString &p) { return FileNumber(QFileInfo(p).fileName()); });
}

qint64 ScanSeconds(qint64 durationMs)
{
    if (durationMs <= 0)
        return 0;
    // Rounds up: 1500 ms gives 1 + 1 = 2 s, 2000 ms gives exactly 2 s, and 1 ms gives 1 s.
    return durationMs / 1000 + (durationMs % 1000 != 0 ? 1 : 0);
}

bool ScanKeeps(qint64 seconds)
{
    // Both bounds are inclusive: 2 and 899 are kept, while 1 and 900 are not.
    return seconds >= 2 && seconds <= 899;
}

int ScanPercent(int current, int total)
{
    if (total <= 0)
        return 100;
    // Multiplied in 64 bits so current * 100 cannot overflow int. For example, 3 of 7 gives 300 /
    // 7 = 42 (truncated), and a current above total is capped at 100.
    return qMin(100, int(qint64(current) * 100 / total));
}

QString ScanLabel(int percent, const QString &kind, int folderNumber, const QString &name)
{
    return QString::number(percent) + QStringLiteral("%  ") + kind + QString::number(folderNumber) +
           QStringLiteral(": ") + name;
}

QString UnreadText(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    // One name takes the singular text; otherwise the count fills %1, so 12 names start "; 12
    // files could not be read: ".
    QString text = names.size() == 1 ? QStringLiteral("; 1 file could not be read: ")
                                     : QStringLiteral("; %1 files could not be read: ").arg(names.size());
    text += names.mid(0, kUnreadNamesShown).join(QStringLiteral(", "));
    // The ellipsis marks that names beyond the first kUnreadNamesShown were left out.
    if (names.size() > kUnreadNamesShown)
        text += QStringLiteral(", …");
    return text;
}

QList<ReportHeading> ReportHeadings(const QList<ReportSetting> &settings,
                                    const std::function<QStringList(const QString &)> &exists)
{
    QList<ReportHeading> all;
    for (const ReportSetting &s : settings) {
        if (s.folders.trimmed().isEmpty())
            continue;
        // n counts every location found for this setting across all its folders. The first one
        // gets "label: at", and later ones get "label(2): at", "label(3): at" even when they come
        // from another folder of the list.
        int n = 0;
        for (const QString &piece : s.folders.split(QLatin1Char(','))) {
            const QString folder = piece.trimmed();
            if (folder.isEmpty())
                continue;
            // One folder may resolve to several locations, and each becomes its own heading; a
            // folder that does not exist adds none and leaves n unchanged.
            for (const QString &at : exists(folder)) {
                ++n;
                const QString heading = n == 1 ? s.label + QStringLiteral(": ") + at
                                               : s.label + u'(' + QString::number(n) + QStringLiteral("): ") + at;
                all.append({heading, at});
            }
        }
    }
    // The second pass drops empty folders and any folder already taken, compared upper-cased. The
    // first heading naming a location wins, even across settings.
    QList<ReportHeading> out;
    QStringList taken;
    for (const ReportHeading &h : all) {
        const QString key = h.folder.toUpper();
        if (h.folder.isEmpty() || taken.contains(key))
            continue;
        taken.append(key);
        out.append(h);
    }
    return out;
}

void SortReportFiles(QStringList &names)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    sortByNumber(names, [](const QString &p) {
        const QRegularExpressionMatch m = digits.match(QFileInfo(p).fileName());
        // Takes the first digit run of the file name, cut to 9 digits so toInt stays within int. A
        // name without digits gives 0 and sorts after the numbered ones.
        return m.hasMatch() ? m.captured(0).left(9).toInt() : 0;
    });
}

QString ReportLine(const QString &name, qint64 size, const QDateTime &written)
{
    // The size is printed as plain digits, and the time in 24-hour form.
    return QStringLiteral("  ") + name + QStringLiteral(":  ") + QString::number(size) + QStringLiteral("  ") +
           written.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

} // namespace qv::playtimes
