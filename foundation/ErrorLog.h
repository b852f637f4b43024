#pragma once
#include <QDateTime>
#include <QString>

namespace qv {

inline const QString kErrorLogName = QStringLiteral("FatalError.txt");

// "v" major "." minor, two blanks, and the platform text, e.g. "v2.1  64-bit Linux".
QString FormatVersion(int major, int minor, const QString &platformText);
// "64-bit Linux" (the pointer size in bits).
QString VersionPlatformText();
// The program's version text, made once from the build's version numbers.
QString GetVersion();
// The version text up to its first pair of blanks, e.g. "v2.1".
QString GetVersionBrief();

// UserPath + "/FatalError.txt"; just "FatalError.txt" while UserPath is empty.
QString ErrorLogPath();
// "yyyy-MM-dd HH:mm:ss ProgramName (PlatformName:version)".
QString ErrorLogHeader(const QDateTime &when);
// Appends one entry to the log file at `path`: UTF-8 with LF line ends; a new
// or empty file starts with a byte-order mark; an existing file gets an empty
// line before the entry. Returns false on failure.
bool AppendErrorLog(const QString &path, const QString &header, const QString &msg);
// Appends an entry stamped with the current time to the error log. Never raises.
void ShowErr(const QString &msg);

} // namespace qv
