#pragma once
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// A temporary folder that lives for one test; path() has no trailing slash.
class TempDir
{
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/qvtest-XXXXXX")) {}
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.path() + QLatin1Char('/') + name; }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

// Writes bytes to a file (creating folders on the way); returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// The file's text (UTF-8); empty when it cannot be read.
inline QString readText(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

} // namespace qvtest
