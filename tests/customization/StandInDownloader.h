// Runs a written master script with bash and a stand-in downloader on PATH
// that records each call's arguments, so a test sees exactly what a real
// downloader would have been given.
#pragma once

#include "tests/support/lib/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace qvtest {

// The calls the downloader received, one argument list each; empty when
// bash is missing (check hasBash() first) or the script failed (reported).
inline QList<QStringList> runWithStandInDownloader(const QString &script, const QString &workDir)
{
    QList<QStringList> calls;
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        return calls;
    TempDir tools;
    const QString bin = tools.path() + QStringLiteral("/bin");
    const QString log = tools.path() + QStringLiteral("/args.log");
    EXPECT_TRUE(QDir().mkpath(bin));
    EXPECT_TRUE(writeFile(bin + QStringLiteral("/yt-dlp"),
                          "#!/bin/bash\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"$ARGLOG\"\n"
                          "printf '\\n' >> \"$ARGLOG\"\n"));
    QFile::setPermissions(bin + QStringLiteral("/yt-dlp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("ARGLOG"), log);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(bash, {script});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(log);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList args;
            for (const QByteArray &a : line.split('\0'))
                args << QString::fromUtf8(a);
            args.removeLast();
            calls << args;
        }
    return calls;
}

inline bool hasBash()
{
    return !QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty();
}

} // namespace qvtest
