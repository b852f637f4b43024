// Prints one figure per line:
//   folders             folders reported by the search
//   search_ms           wall time of a depth-12 background search from the top
//   folders_per_second  folders reported per second
//   batches             batches the main thread took
//   window_listing_ms   the picker window listing a starting point of 20,000
//                       folders, from ticking its box to the last folder shown
//   window_longest_gap_ms  the longest the main thread went without serving
//                       its events meanwhile
#include "bench/OffscreenDefault.h"
#include "bench/TempEnvironment.h"
#include "customization/tools/DirPicker.h"
#include "customization/tools/picker/FolderScan.h"
#include "viewer/port/ViewerPort.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The window's listing of one starting point holding `folders` folders.
void timeWindowListing(int folders)
{
    const BenchEnvironment environment;
    QTemporaryDir dir;
    for (int i = 0; i < folders; ++i)
        QDir().mkdir(dir.path() + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')));
    qv::ViewerPort noMainWindow(nullptr); // the window alone is measured
    std::unique_ptr<qv::TDirectoryPicker> p(qv::TBase::Make<qv::TDirectoryPicker>(noMainWindow));
    const QString root = dir.path();
    p->rootSource = [root] { return QStringList{QStringLiteral("Bench|") + root}; };
    p->Populate(QStringLiteral("^\\d+"), QStringLiteral("mp4"), QString());
    p->resize(900, 700);
    p->show();
    QApplication::processEvents();
    QListWidgetItem *item = p->lbRoots->item(0);
    QElapsedTimer gap, all;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    all.start();
    gap.start();
    tick.start();
    item->setCheckState(Qt::Checked);
    QTreeWidgetItem *node = p->rootNodeOf(item);
    while (node && !(p->nodeListed(node) && !p->listingBusy()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    tick.stop();
    const double ms = double(all.nsecsElapsed()) / 1e6;
    if (!node || node->childCount() != folders) {
        std::fprintf(stderr, "the window listed %d of %d folders\n", node ? node->childCount() : -1, folders);
        return;
    }
    std::printf("window_listing_ms %.1f\n", ms);
    std::printf("window_longest_gap_ms %lld\n", static_cast<long long>(longest));
}

} // namespace

using namespace qv::picker;

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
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
    std::fflush(stdout);
    timeWindowListing(20000);
    return 0;
}
