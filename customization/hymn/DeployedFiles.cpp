/*
 * Builds a text report of the files found in the program's own folders and in the resource folders
 * named by the configuration. DeployedFilesReport pairs each heading with a folder path and passes
 * them to playtimes::ReportHeadings. It then lists each resulting folder on a thread of its own
 * with listFolder and joins the results in heading order. Folders that hold no files add nothing
 * to the report.
 */
#include "customization/hymn/DeployedFiles.h"

#include "customization/hymn/PlayTimeRules.h"
#include "foundation/Configuration.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"

#include <QDir>
#include <QFileInfo>

#include <thread>
#include <vector>

namespace qv {

namespace {

// One folder's lines (empty when it holds no files).
QString listFolder(const QString &dir)
{
    QStringList files;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files))
        files.append(fi.filePath());
    // An empty result is what makes the caller leave out this folder's heading.
    if (files.isEmpty())
        return {};
    playtimes::SortReportFiles(files);
    QString info;
    for (const QString &f : std::as_const(files)) {
        const QFileInfo fi(f);
        info += playtimes::ReportLine(fi.fileName(), fi.size(), fi.lastModified()) + u'\n';
    }
    // The trailing blank line separates this folder's block from the next heading.
    return info + u'\n';
}

} // namespace

QString DeployedFilesReport(const TConfiguration *c)
{
    const QList<playtimes::ReportSetting> settings = {
        {QStringLiteral("Program Folder"), ProgramPath},
        {QStringLiteral("Data Folder"), HomePath},
        {QStringLiteral("User Folder"), UserPath},
        {QStringLiteral("User Saved Tabs Folder"),
         UserPath.isEmpty() ? QString() : IO::Combine(UserPath, QStringLiteral("SavedTabs"))},
        {QStringLiteral("Additional .quorvel Folder"), c ? c->AddtlPaths : QString()},
        {QStringLiteral("HYX Audio Folder"), c ? c->HYXAudio : QString()},
        {QStringLiteral("HYX Video Folder"), c ? c->HYXVideo : QString()},
        {QStringLiteral("HYX Digital Folder"), c ? c->HYXDigital : QString()},
        {QStringLiteral("HYX Image Folder"), c ? c->HYXImages : QString()},
    };
    // The callback returns what IO::DirExists fills in for an existing folder, and an empty list
    // otherwise.
    const QList<playtimes::ReportHeading> headings = playtimes::ReportHeadings(settings, [](const QString &folder) {
        QStringList at;
        return IO::DirExists(folder, &at) ? at : QStringList();
    });
    // One thread per folder, joined in the order they started.
    std::vector<QString> infos(size_t(headings.size()));
    std::vector<std::thread> threads;
    threads.reserve(infos.size());
    for (qsizetype i = 0; i < headings.size(); ++i)
        threads.emplace_back([&infos, i, dir = headings.at(i).folder] { infos[size_t(i)] = listFolder(dir); });
    QString report;
    for (size_t i = 0; i < threads.size(); ++i) {
        // Each thread writes only its own slot, so infos[i] is read only after that thread is
        // joined. Every thread must be joined before the vector goes, since destroying a joinable
        // std::thread terminates the program.
        threads[i].join();
        if (!infos[i].isEmpty())
            report += headings.at(qsizetype(i)).heading + u'\n' + infos[i];
    }
    return report;
}

} // namespace qv
