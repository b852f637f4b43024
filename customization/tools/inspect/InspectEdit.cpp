#include "customization/tools/inspect/InspectEdit.h"

#include "customization/tools/inspect/InspectRules.h"
#include "foundation/QXIO.h"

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
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
    return false;
}

bool DeleteListedFile(const QString &path)
{
    return IsDeletableName(path) && IO::FileDelete(path);
}

} // namespace qv::inspect
