/*
 * Writes a list of lines to a file, and tests for or deletes a listed path.
 */
#include "customization/tools/inspect/InspectEdit.h"

#include "customization/tools/inspect/InspectRules.h"
#include "foundation/QXIO.h"

#include <QFileInfo>
#include <QSaveFile>

namespace qv::inspect {

bool WriteLinesCrLf(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile out(path);
    // QSaveFile replaces the target only when commit succeeds, so a failed write leaves any
    // earlier file as it was; every line, the last one included, ends in CR LF.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
    return false;
}

bool ListedFileExists(const QString &path)
{
    const QFileInfo at(path);
    // exists() follows links, so a link whose target is gone still counts as listed through
    // isSymLink.
    return at.exists() || at.isSymLink();
}

bool DeleteListedFile(const QString &path)
{
    if (!IsDeletableName(path))
        return false;
    // The file layer says "done" for what it does not find: judge by the path itself.
    return IO::FileDelete(path) && !ListedFileExists(path);
}

} // namespace qv::inspect
