#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

namespace qvtest {

// A memory figure of this process from /proc/self/status, in KiB: "VmRSS"
// (resident now) or "VmHWM" (the peak so far). -1 when it cannot be read.
inline long processStatusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace qvtest
