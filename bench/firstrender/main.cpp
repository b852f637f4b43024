// quorvel-bench-firstrender BOOK
// Genesis 1 as a user first meets it: the main window started with the book
// open (and its reading warm-up, as the program wires it), left idle as the
// program is after its first paint, then the chapter
// retrieved into a tab of its own; the time from the Retrieve click until
// the tab is formatted and painted. Each run is a process of its own (the
// first render is once per process); medians of 5:
//   first_render_genesis1 8 ms
//   render_genesis1_warm 5 ms   (the same again in that process)
#include "bench/OffscreenDefault.h"
#include "bench/RetrieveByReference.h"
#include "bench/ThrowAwayInstall.h"
#include "platform/ui/TabControl.h"
#include "search/ByReferenceForm.h"
#include "search/reference/ReferenceMarkup.h"
#include "viewer/main/Startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace qv;

namespace {

// One process: the first retrieval and a warm one.
int once(int argc, char **argv, qint64 &first, qint64 &warm)
{
    QApplication app(argc, argv);
    const QStringList books{QFileInfo(app.arguments().at(1)).absoluteFilePath()};
    const ThrowAwayInstall install;
    int rc = 0;
    {
        TViewer v;
        if (!openForReferences(v, books)) {
            rc = 1;
        } else {
            // Idle, as the program waits after its first paint.
            waitUntil([] { return false; }, 1000);
            first = retrieveByReference(v, {QStringLiteral("Gen 1")}, true, false);
            closePanels(v, ptReference);
            warm = retrieveByReference(v, {QStringLiteral("Gen 1")}, true, false);
            closePanels(v, ptReference);
            if (first < 0 || warm < 0)
                rc = 1;
        }
        closeReferenceWindows();
    }
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel-bench-firstrender BOOK\n");
        return 2;
    }
    // A child process per run: the parent only collects.
    if (argc > 2 && std::string(argv[2]) == "--once") {
        qint64 first = -1, warm = -1;
        const int rc = once(2, argv, first, warm);
        std::printf("%lld %lld\n", static_cast<long long>(first), static_cast<long long>(warm));
        return rc;
    }
    std::vector<qint64> firsts, warms;
    for (int i = 0; i < 5; ++i) {
        const std::string cmd = "\"" + std::string(argv[0]) + "\" \"" + std::string(argv[1]) + "\" --once 2>/dev/null";
        FILE *p = popen(cmd.c_str(), "r");
        long long first = -1, warm = -1;
        if (!p || std::fscanf(p, "%lld %lld", &first, &warm) != 2) {
            if (p)
                pclose(p);
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        pclose(p);
        firsts.push_back(first);
        warms.push_back(warm);
    }
    std::printf("first_render_genesis1 %lld ms\n", static_cast<long long>(medianOf(firsts)));
    std::printf("render_genesis1_warm %lld ms\n", static_cast<long long>(medianOf(warms)));
    return 0;
}
