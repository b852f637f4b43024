#pragma once
// Rules of the play-time scan and the deployed-files report, as pure functions.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::playtimes {

// The media files the scan measures (by extension).
bool IsScannedMedia(const QString &path);
// The folders of the link-kind lines the scan walks ("HYXAudio:" and
// "HYXVideo:" lines, any letter case): the kind word as written, then its
// comma-separated folders in order.
struct ScanFolders {
    QString kind;
    QStringList folders;
};
QList<ScanFolders> ScanLines(const QStringList &linkKindLines);
// Files in scan order: those with a hymn number (1 or more) by number, then
// by name; then the others by name (letter case aside).
void SortScanFiles(QStringList &names);
// Seconds recorded for a measured duration: a started second counts whole.
// In 64 bits: a file may claim any length, and only a kept one is narrowed.
qint64 ScanSeconds(qint64 durationMs);
// Durations outside 2 to 899 s are not recorded (measured again next time).
bool ScanKeeps(qint64 seconds);
// The percentage shown: current of total, 100 once total is reached or when
// nothing was counted.
int ScanPercent(int current, int total);
// "NN%  KINDn: name".
QString ScanLabel(int percent, const QString &kind, int folderNumber, const QString &name);
// What a finished scan adds to its end text for the files it could not read:
// empty when none, else their count and names (the first kUnreadNamesShown).
inline constexpr int kUnreadNamesShown = 10;
QString UnreadText(const QStringList &names);

// ---- the deployed-files report ----
struct ReportSetting {
    QString label;
    QString folders; // comma-separated
};
struct ReportHeading {
    QString heading; // "label: folder" or "label(n): folder"
    QString folder;
};
// The headings of the existing folders, each folder once (the first heading
// that names it, compared without letter case). exists: every location a
// folder resolves to, empty when it does not exist.
QList<ReportHeading> ReportHeadings(const QList<ReportSetting> &settings,
                                    const std::function<QStringList(const QString &)> &exists);
// Report file order: by the first run of digits when both names have one
// above 0, then by name (letter case aside); names without one after.
void SortReportFiles(QStringList &names);
// "  name:  size  yyyy-mm-dd hh:nn".
QString ReportLine(const QString &name, qint64 size, const QDateTime &written);

} // namespace qv::playtimes
