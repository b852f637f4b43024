// quorvel-bench-load BOOK [--runs N]: load figures for one book, one
// "name value unit" line each (medians over the runs; peak memory over all):
//   inflate-floor  libdeflate inflating the file's bytes at once into fresh
//                  memory, taken the way the load takes its own (the load
//                  starts with none of its pages in place either)
//   inflate-floor-warm  the same into memory already in place: below what
//                  any first load can reach, shown for comparison
//   inflate        zlib inflating them (the streaming reader's inflater)
//   load           the full load to a ready contents model
//   load-per-floor load / inflate-floor
//   peak-rss       the most memory the process held over its whole run
//                  (the benchmark's own buffers are handed back before
//                  each load, so this is the loads' peak)
//   verse-step     the contents model's verse step (the tree texts)
//   verse-step-closed  the same step when the tab is closed as it starts:
//                  from the close until the model gives up
// Each run times the first three, one after another; then each run builds
// the contents model of the loaded book twice, whole and closed.
#include "book/contents/ContentsModel.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookLoad.h"
#include "foundation/MemoryAdvice.h"
#include "foundation/ZlibStream.h"

#include <libdeflate.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The process's peak resident memory so far in kB.
long peakKb()
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The heap keeps freed blocks as large as the benchmark's own buffers and
// the last run's book: they would count as the next load's memory.
void handBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

size_t countNodes(const qv::QXTreeViewItem *n)
{
    size_t c = 1;
    for (const qv::QXTreeViewItem *k : n->Children)
        c += countNodes(k);
    return c;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    int runs = 5;
    const qsizetype r = args.indexOf(QStringLiteral("--runs"));
    if (r >= 0 && r + 1 < args.size()) {
        runs = std::max(1, args[r + 1].toInt());
        args.remove(r, 2);
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: quorvel-bench-load BOOK [--runs N]\n");
        return 2;
    }
    const QString path = args[0];
    qint64 fileSize = 0;

    libdeflate_decompressor *dec = libdeflate_alloc_decompressor();
    std::vector<double> floorMs, warmFloorMs, inflateMs, loadMs;
    qint64 uncompressed = 0;
    size_t nodes = 0;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        handBackFreedMemory(); // what the last run's book left in the heap
        {
            const QByteArray compressed = readFile(path);
            if (compressed.isEmpty()) {
                std::fprintf(stderr, "File %s not accessed.\n", qPrintable(path));
                return 1;
            }
            fileSize = compressed.size();
            QByteArray out;
            QString err;
            t.start();
            if (!qv::inflateZlib(compressed, out, qv::kBookInflateCap, &err)) {
                std::fprintf(stderr, "%s\n", qPrintable(err));
                return 1;
            }
            inflateMs.push_back(double(t.nsecsElapsed()) / 1e6);
            uncompressed = out.size();
            out = QByteArray();
            handBackFreedMemory(); // the floor's own buffer takes its place
            // Fresh memory first (none of its pages in place, as for the
            // load's own image), then the same pages again, now in place.
            const size_t outBytes = size_t(uncompressed);
            void *image = qv::allocateLargeBlock(outBytes);
            size_t made = 0, madeWarm = 0;
            t.restart();
            const libdeflate_result rc = libdeflate_zlib_decompress(dec, compressed.constData(),
                                                                    size_t(compressed.size()), image, outBytes, &made);
            floorMs.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            const libdeflate_result rcWarm = libdeflate_zlib_decompress(
                dec, compressed.constData(), size_t(compressed.size()), image, outBytes, &madeWarm);
            warmFloorMs.push_back(double(t.nsecsElapsed()) / 1e6);
            qv::freeLargeBlock(image, outBytes);
            if (rc != LIBDEFLATE_SUCCESS || rcWarm != LIBDEFLATE_SUCCESS || qint64(made) != uncompressed ||
                madeWarm != made) {
                std::fprintf(stderr, "libdeflate could not inflate %s\n", qPrintable(path));
                return 1;
            }
        }

        handBackFreedMemory();
        qv::Book book(1);
        QString error;
        t.restart();
        const bool ok = qv::LoadBook(book, path, QStringLiteral("_1_"), qv::BookLoadSnapshot{}, {}, &error);
        loadMs.push_back(double(t.nsecsElapsed()) / 1e6);
        peak = peakKb();
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        nodes = countNodes(book.contents.get());
    }
    libdeflate_free_decompressor(dec);

    // The contents model built again over a loaded book, its verse step timed
    // whole (to the next step) and when closed as it starts (to the "Aborted").
    std::vector<double> verseMs, closedMs;
    {
        qv::Book book(1);
        if (!qv::LoadBook(book, path, QStringLiteral("_1_"), qv::BookLoadSnapshot{}))
            return 1;
        for (int i = 0; i < runs; ++i) {
            for (const bool close : {false, true}) {
                std::atomic<bool> flag{false};
                QElapsedTimer step;
                double ms = -1;
                qv::BookLoadHooks hooks;
                hooks.state = [&](const QString &s) {
                    if (s == QLatin1String("Adding Chapter/Verse to TreeView")) {
                        step.start();
                        flag = close;
                    } else if (step.isValid() && ms < 0) {
                        ms = double(step.nsecsElapsed()) / 1e6;
                    }
                };
                hooks.closing = [&flag] { return flag.load(); };
                hooks.stopping = [&flag] { return flag.load(); };
                handBackFreedMemory();
                try {
                    qv::BuildContentsModel(book, qv::BookLoadSnapshot{}, hooks);
                } catch (const qv::BookLoadError &) {
                    ms = double(step.nsecsElapsed()) / 1e6;
                }
                (close ? closedMs : verseMs).push_back(ms);
            }
        }
    }
    const double floor = median(floorMs), load = median(loadMs);
    std::printf("inflate-floor %.1f ms\n", floor);
    std::printf("inflate-floor-warm %.1f ms\n", median(warmFloorMs));
    std::printf("inflate %.1f ms\n", median(inflateMs));
    std::printf("load %.1f ms\n", load);
    std::printf("load-per-floor %.2f x\n", floor > 0 ? load / floor : 0.0);
    std::printf("peak-rss %.1f MB\n", double(peak) / 1024.0);
    std::printf("file-size %lld bytes\n", static_cast<long long>(fileSize));
    std::printf("uncompressed-size %lld bytes\n", static_cast<long long>(uncompressed));
    std::printf("tree-nodes %zu nodes\n", nodes);
    std::printf("verse-step %.1f ms\n", median(verseMs));
    std::printf("verse-step-closed %.1f ms\n", median(closedMs));
    return 0;
}
