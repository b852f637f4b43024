/*
 * Builds the program's version text and appends timestamped entries to the error log. ShowErr is
 * the entry point: it joins ErrorLogPath, a header stamped with the environment's clock, and the
 * message, and AppendErrorLog does the file work under one process-wide mutex.
 */
#include "foundation/ErrorLog.h"

#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"

#include <QFile>
#include <QMutex>
#include <QSysInfo>

#ifndef QUORVEL_VERSION_MAJOR
#define QUORVEL_VERSION_MAJOR 0
#endif
#ifndef QUORVEL_VERSION_MINOR
#define QUORVEL_VERSION_MINOR 0
#endif

namespace qv {

namespace {
QMutex g_logMutex; // loader threads may log while the main thread does
}

QString FormatVersion(int major, int minor, const QString &platformText)
{
    return QStringLiteral("v%1.%2  %3").arg(major).arg(minor).arg(platformText);
}

QString VersionPlatformText()
{
    return QString::number(QSysInfo::WordSize) + QStringLiteral("-bit Linux");
}

QString GetVersion()
{
    // Built once, on the first call; a function-local static is initialized only once even with
    // several threads.
    static const QString version = FormatVersion(QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR, VersionPlatformText());
    return version;
}

QString GetVersionBrief()
{
    const QString v = GetVersion();
    // "v2.1  64-bit Linux" gives "v2.1"; a text without two blanks comes back whole.
    const qsizetype at = v.indexOf(QLatin1String("  "));
    return at < 0 ? v : v.left(at);
}

QString ErrorLogPath()
{
    return UserPath.isEmpty() ? kErrorLogName : IO::Combine(UserPath, kErrorLogName);
}

QString ErrorLogHeader(const QDateTime &when)
{
    return QStringLiteral("%1 %2 (%3:%4)")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), ProgramName, PlatformName, GetVersion());
}

bool AppendErrorLog(const QString &path, const QString &header, const QString &msg)
{
    QMutexLocker lock(&g_logMutex);
    QStringList found;
    const bool exists = IO::FileExists(path, &found);
    // When the file exists, the path FileExists reported is opened in place of `path`.
    QFile f(exists ? found.first() : path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray out;
    // The mark goes into any empty file, including one that already existed.
    if (f.size() == 0)
        out += "\xEF\xBB\xBF";
    if (exists)
        out += '\n';
    out += header.toUtf8() + '\n' + msg.toUtf8() + '\n';
    // ReadWrite opens at the start, so the entry is appended only after seeking to the end.
    if (!f.seek(f.size()))
        return false;
    const bool ok = f.write(out) == out.size();
    f.close();
    // Called only for a file this call created.
    if (!exists)
        IO::FileAdd(path);
    return ok;
}

void ShowErr(const QString &msg)
{
    try {
        AppendErrorLog(ErrorLogPath(), ErrorLogHeader(Environment::current().now()), msg);
    } catch (...) {
        // The error log is the last resort: nothing may escape it.
    }
}

} // namespace qv
