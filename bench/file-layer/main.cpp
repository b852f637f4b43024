// Prints one figure per line:
//   resolve_existing_us   mean time of FileExists on an existing file
//   resolve_missing_us    mean time of FileExists on a missing file (volume search)
//   cached_listing_us     mean time of GetFileNames on a cached 1000-file folder with a pattern
//   container_member_us   mean time of ReadZipAsStream for a 200 KiB member
#include "foundation/ContainerWriter.h"
#include "foundation/QXIO.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using qv::IO;

namespace {

template <typename F>
double meanMicros(int runs, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f();
    return double(t.nsecsElapsed()) / 1000.0 / runs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/media");
    QDir().mkpath(folder);
    for (int i = 0; i < 1000; ++i) {
        QFile f(IO::Combine(folder, QStringLiteral("%1 hymn.mp3").arg(i, 3, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    const QString existing = IO::Combine(folder, QStringLiteral("045 hymn.mp3"));
    const QString missing = IO::Combine(folder, QStringLiteral("missing.mp3"));

    std::printf("resolve_existing_us %.2f\n", meanMicros(5000, [&] { IO::FileExists(existing); }));
    std::printf("resolve_missing_us %.2f\n", meanMicros(5000, [&] { IO::FileExists(missing); }));
    IO::GetFileNames(folder, QString());
    std::printf("cached_listing_us %.2f\n",
                meanMicros(200, [&] { IO::GetFileNames(folder, QStringLiteral("^04\\d ")); }));

    qv::ContainerWriter w;
    QByteArray member;
    for (int i = 0; i < 200 * 1024 / 16; ++i)
        member += QByteArray::number(i * 7919).rightJustified(15, ' ') + '\n';
    w.add(QStringLiteral("Normal"), member);
    const QString bin = dir.path() + QStringLiteral("/Styles_Windows.bin");
    w.write(bin);
    std::printf("container_member_us %.2f\n",
                meanMicros(200, [&] { IO::ReadZipAsStream(bin, QStringLiteral("Normal")); }));
    return 0;
}
