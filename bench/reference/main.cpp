// quorvel-bench-reference BOOK1 BOOK2
// In a main window with both books open (the KJV and WEB samples), retrieves
// from the reference window and prints one figure per line (medians of 5),
// each from the Retrieve click until the tab is formatted:
//   combined_20 95 ms     20 references into one combined tab over both books
//   parallel_john3 140 ms John 3 side by side, a column per book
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
#include <vector>

using namespace qv;

namespace {

const char *const kTwenty[] = {"Gen 1:1-5",     "Exod 20:1-17", "Lev 19:18",    "Num 6:24-26", "Deut 6:4-9",
                               "Josh 1:9",      "Ruth 1:16-17", "1 Sam 16:7",   "Ps 23",       "Prov 3:5-6",
                               "Eccl 3:1-8",    "Isa 40:28-31", "Jer 29:11",    "Mic 6:8",     "Matt 5:3-12",
                               "Mark 12:30-31", "Luke 2:8-14",  "John 3:16-17", "Rom 8:28",    "Rev 21:1-4"};

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (app.arguments().size() < 3) {
        std::fprintf(stderr, "usage: quorvel-bench-reference BOOK1 BOOK2\n");
        return 2;
    }
    const QStringList books{QFileInfo(app.arguments().at(1)).absoluteFilePath(),
                            QFileInfo(app.arguments().at(2)).absoluteFilePath()};
    const ThrowAwayInstall install;
    int rc = 0;
    {
        TViewer v;
        if (!openForReferences(v, books)) {
            rc = 1;
        } else {
            QStringList twenty;
            for (const char *r : kTwenty)
                twenty << QLatin1String(r);
            std::vector<qint64> combined, parallel;
            retrieveByReference(v, twenty, false, false); // warm-up
            closePanels(v, ptReference);
            for (int i = 0; i < 5; ++i) {
                combined.push_back(retrieveByReference(v, twenty, false, false));
                closePanels(v, ptReference);
                parallel.push_back(retrieveByReference(v, {QStringLiteral("John 3")}, true, true));
                closePanels(v, ptReference);
            }
            if (medianOf(combined) < 0 || medianOf(parallel) < 0)
                rc = 1;
            std::printf("combined_20 %lld ms\n", static_cast<long long>(medianOf(combined)));
            std::printf("parallel_john3 %lld ms\n", static_cast<long long>(medianOf(parallel)));
        }
        closeReferenceWindows();
    }
    return rc;
}
