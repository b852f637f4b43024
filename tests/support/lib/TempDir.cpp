/*
 * Whole-file helpers for tests: writing creates any missing parent folders and truncates, and
 * reading gives empty bytes when the file cannot be opened.
 */
#include "tests/support/lib/TempDir.h"

#include <QFile>
#include <QFileInfo>

namespace qvtest {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qvtest
