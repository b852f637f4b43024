// Prints one figure per line:
//   folders             folders reported by the search
//   search_ms           wall time of a depth-12 background search from the top
//   folders_per_second  folders reported per second
//   batches             batches the main thread took
#include "customization/tools/picker/FolderScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace qv::picker;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // 10 x 10 x 10 x 49 leaves plus the 1,110 folders above them: 50,110 folders,
    // every leaf holding two files of which one matches.
    const QString top = dir.path();
    QDir d;
    for (int a = 0; a < 10; ++a) {
        const QString pa = QStringLiteral("%1/a%2").arg(top).arg(a);
        d.mkdir(pa);
        for (int b = 0; b < 10; ++b) {
            const QString pb = QStringLiteral("%1/b%2").arg(pa).arg(b);
            d.mkdir(pb);
            for (int c = 0; c < 10; ++c) {
                const QString pc = QStringLiteral("%1/c%2").arg(pb).arg(c);
                d.mkdir(pc);
                for (int e = 0; e < 49; ++e) {
                    const QString leaf = QStringLiteral("%1/d%2").arg(pc).arg(e);
                    d.mkdir(leaf);
                    if (e % 7 == 0) {
                        QFile(leaf + QStringLiteral("/12 Grace.mp3")).open(QIODevice::WriteOnly);
                        QFile(leaf + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
                    }
                }
            }
        }
    }

    auto rule = std::make_shared<FileRule>();
    rule->pattern = std::make_shared<const qv::NamePattern>(QStringLiteral("^\\d+"));
    rule->exts = {QStringLiteral("mp3"), QStringLiteral("wav")};

    QObject context;
    qint64 folders = 0;
    int batches = 0;
    bool done = false;
    FolderScan *scan = nullptr;
    FolderScan s(
        &context,
        [&](const ScanBatch &b) {
            for (const Listing &l : b.listings)
                folders += l.children.size();
            ++batches;
            scan->batchTaken();
        },
        [&] { done = true; });
    scan = &s;
    QElapsedTimer t;
    t.start();
    s.enqueue({ScanStart{1, top, 12, true, rule}});
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("folders %lld\n", static_cast<long long>(folders));
    std::printf("search_ms %.1f\n", ms);
    std::printf("folders_per_second %.0f\n", folders / (ms / 1000.0));
    std::printf("batches %d\n", batches);
    return 0;
}
