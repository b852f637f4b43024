#pragma once
// The sample Bibles made by scripts/make-sample-books.sh (not checked in).
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace qvtest {

// The file of a sample book by name ("King James Version"), looked for in
// QV_SAMPLES_DIR, next to the build's programs and in build/samples; empty
// when it has not been made.
inline QString samplePath(const QString &name)
{
    QStringList dirs;
    const QString env = qEnvironmentVariable("QV_SAMPLES_DIR");
    if (!env.isEmpty())
        dirs.append(env);
    dirs.append(QCoreApplication::applicationDirPath() + QStringLiteral("/../samples"));
    dirs.append(QStringLiteral(QV_SOURCE_DIR "/build/samples"));
    for (const QString &d : dirs) {
        const QString p = d + QLatin1Char('/') + name + QStringLiteral(".quorvel");
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

} // namespace qvtest
