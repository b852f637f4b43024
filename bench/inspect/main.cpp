// The file inspector's hexadecimal view of a 20 MB file. Prints one figure per line:
//   format_bytes_16        making every line of the dump, 128 lines at a time (what showing or copying costs), MB/s of
//   input binary_view_16         the whole view in the window, from the click until the last line is in, MB/s
//   binary_view_32         the same with 32 bytes a line, MB/s
//   main_thread_longest_stall  the longest the main thread went without serving its event loop while the view filled,
//   ms switch_view            the longest a view choice took before the event loop ran again (dropping the last view),
//   ms peak_memory            the process's peak resident size after both views, MB
#include "bench/OffscreenDefault.h"
#include "bench/TempEnvironment.h"
#include "customization/tools/inspect/InspectDumpView.h"
#include "customization/tools/inspect/InspectFile.h"
#include "customization/tools/inspect/InspectRules.h"
#include "customization/tools/inspect/InspectThread.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "tests/support/lib/ProcessMemory.h"
#include "viewer/port/ViewerPort.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

double megabytesPerSecond(qint64 bytes, qint64 nsecs)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nsecs) / 1e9);
}

// Chooses the view and waits until it is complete; returns the time taken.
// Adds the longest gap between two turns of the event loop while the view
// filled, and the time the choice itself took (emptying the last view).
qint64 runView(qv::TInspectFileForm &w, QRadioButton *choice, qint64 *longestStallMs, qint64 *clickMs)
{
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
    QElapsedTimer t;
    t.start();
    choice->setChecked(true);
    *clickMs = std::max(*clickMs, t.elapsed());
    since.start();
    tick.start();
    while (w.fmtthrd->running())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    tick.stop();
    *longestStallMs = std::max(*longestStallMs, longest);
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    // The file's size in MB: 20 unless given.
    const qint64 kFileBytes = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 20) * 1024 * 1024;
    const BenchEnvironment folders;
    qv::GetHomePath();
    QDir().mkpath(qv::HomePath);

    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    const QString file = qv::IO::Combine(qv::HomePath, QStringLiteral("random.dat"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }

    {
        QElapsedTimer t;
        t.start();
        qsizetype chars = 0;
        for (qint64 at = 0; at < kFileBytes; at += 16 * 128)
            chars += qv::inspect::FormatBytes(
                         at, QByteArrayView(bytes).sliced(at, std::min<qint64>(2048, kFileBytes - at)), 16)
                         .size();
        if (chars == 0)
            return 1;
        std::printf("format_bytes_16 %.1f MB/s\n", megabytesPerSecond(kFileBytes, t.nsecsElapsed()));
        std::fflush(stdout);
    }

    qv::ViewerPort noMainWindow(nullptr); // the window alone is measured
    std::unique_ptr<qv::TInspectFileForm> w(qv::TBase::Make<qv::TInspectFileForm>(noMainWindow));
    w->resize(900, 700);
    w->show();
    QApplication::processEvents();
    w->cbDirectory->setCurrentIndex(w->cbDirectory->findText(QStringLiteral("Data Folder: ") + qv::HomePath));
    w->cbFileList->setCurrentIndex(w->cbFileList->findText(QStringLiteral("random.dat")));

    qint64 stall = 0, click = 0;
    const qint64 ns16 = runView(*w, w->rbBin16, &stall, &click);
    const qint64 lines16 = w->Dump->lineCount();
    std::printf("binary_view_16 %.2f MB/s\n", megabytesPerSecond(kFileBytes, ns16));
    std::fflush(stdout);
    const qint64 ns32 = runView(*w, w->rbBinary, &stall, &click);
    std::printf("binary_view_32 %.2f MB/s\n", megabytesPerSecond(kFileBytes, ns32));
    std::printf("main_thread_longest_stall %lld ms\n", static_cast<long long>(stall));
    std::printf("switch_view %lld ms\n", static_cast<long long>(click));
    std::printf("peak_memory %.0f MB\n", double(qvtest::processStatusKiB("VmHWM")) / 1024.0);
    // The view must hold every line, after the four header lines.
    return lines16 == 4 + (kFileBytes + 15) / 16 ? 0 : 2;
}
