#pragma once
// Writing back and deleting the files the inspector shows.
#include <QString>
#include <QStringList>

namespace qv::inspect {

// Writes lines to exactly path, each followed by CR LF, in UTF-8 with a
// byte-order mark, through a temporary file renamed over the old one: a
// failed write leaves the old file as it was. False with *error.
bool WriteLinesCrLf(const QString &path, const QStringList &lines, QString *error);

// Something (a file, or a link even when it leads nowhere) is at exactly path.
bool ListedFileExists(const QString &path);
// Deletes exactly path when it names a file that may be deleted (book file,
// kept tab, ".aux"); a link goes, not what it leads to. True when nothing is
// left at path.
bool DeleteListedFile(const QString &path);

} // namespace qv::inspect
