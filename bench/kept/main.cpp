// quorvel-bench-kept [ITEMS] [SHAPE] [CLOSE_AFTER_MS]
// Keeps a document of ITEMS short tagged text items (default 405000, about
// 32 MB: runs of 40 items a paragraph; paragraphs: one item each; empty:
// empty paragraphs, the costliest item there is), or of tables (SHAPE
// nested:RxCxD: a text and an R x C table whose every cell holds a text and,
// down to D tables deep, another such table; ITEMS is not used; parallel: a
// side-by-side retrieval, a table of ITEMS verse rows and three book
// columns), starts the program's stages in a throw-away home so that it
// re-opens the tab, and prints one figure per line:
//   file_size 32000 KiB       the kept document
//   parts 405000              what it costs to show (KeptDocumentParts)
//   largest_step 1            its costliest step the view lays out in one go (a table row)
//   refused 0                 1 when the start refused the tab
//   shown 9000 ms             from the start until the tab is laid out to its end (-1: never)
//   longest_pause 90 ms       longest time without handling events meanwhile
//   peak_resident 450 MiB     the process's peak resident memory
//   close 150 ms              from the main window's close asked (CLOSE_AFTER_MS
//                             after the start; else once shown or refused) until the event loop ends
//   teardown 80 ms            deleting the windows after it
#include "app/ProgramStages.h"
#include "bench/OffscreenDefault.h"
#include "foundation/Environment.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/RichDocument.h"
#include "platform/core/RichDocumentFile.h"
#include "platform/core/Threads.h"
#include "platform/ui/Application.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ProcessMemory.h"
#include "viewer/kept/KeptTabRules.h"
#include "viewer/kept/KeptTabs.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace qv;

namespace {

// About 80 bytes in the file: a short word and a verse mark.
void addWord(RichDocument &doc, int i, int para)
{
    const int n = doc.addText(QStringLiteral("w%1 ").arg(i, 6, 10, QLatin1Char('0')), i % 3, para);
    doc.setItemTag(n, QString(QChar(4)) + QStringLiteral("V%1").arg(i, 20, 10, QLatin1Char('0')));
}

void addNested(RichDocument &doc, int rows, int cols, int depth, int &counter)
{
    addWord(doc, counter++, 0);
    if (depth <= 0)
        return;
    RichTable &t = *doc.table(doc.addTable(rows, cols, 0));
    t.style().borderWidth = 1;
    t.style().cellPadding = 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            addNested(t.cell(r, c), rows, cols, depth - 1, counter);
}

// A retrieval side by side: a heading row, then a verse a row in each book's column.
void addParallel(RichDocument &doc, int rows)
{
    constexpr int kBooks = 3;
    doc.addText(QStringLiteral("******************"), 10, 6);
    RichTable &t = *doc.table(doc.addTable(1 + rows, kBooks, 0));
    t.style().cellBorderWidth = 2;
    for (int c = 0; c < kBooks; ++c) {
        t.cell(0, c).addText(QStringLiteral("B%1").arg(c), 10, 6);
        t.cell(0, c).addText(QStringLiteral("Gen 1:1-%1").arg(rows), 10, 6);
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < kBooks; ++c) {
            RichDocument &cell = t.cell(r, c);
            const int label = cell.addText(QStringLiteral("%1 ").arg(r), 18, 9);
            cell.setItemTag(label, QString(QChar(4)) + QStringLiteral("V%1").arg(r));
            const int text = cell.addText(
                QStringLiteral("And the word went out over all the land, and they heard it in verse %1; ").arg(r), 0,
                -1);
            cell.setItemTag(text, QStringLiteral("vellik_B%1_:FromJS(\"%2\")").arg(c).arg(r * 16 + 2));
        }
}

RichDocument keptDocument(int items, const QByteArray &shape)
{
    RichDocument doc;
    if (shape.startsWith("nested:")) {
        const QList<QByteArray> dims = shape.mid(7).split('x');
        if (dims.size() != 3)
            return doc;
        int counter = 0;
        addNested(doc, dims[0].toInt(), dims[1].toInt(), dims[2].toInt(), counter);
        return doc;
    }
    if (shape == "parallel") {
        addParallel(doc, items);
        return doc;
    }
    for (int i = 0; i < items; ++i) {
        const bool paragraph = shape != "runs" || i % 40 == 0;
        if (shape == "empty") {
            doc.addText(QString(), 0, paragraph ? 0 : -1);
            continue;
        }
        addWord(doc, i, paragraph ? 0 : -1);
    }
    return doc;
}

// The kept tab's view once the start has made it.
RichView *keptView()
{
    if (!Viewer)
        return nullptr;
    for (TabControl *tc : {Viewer->TabControlLeft(), Viewer->TabControlRight(), Viewer->TabControlBottom()})
        for (int i = 0; i < tc->count(); ++i)
            if (auto *p = qobject_cast<TAppPanel *>(tc->item(i)->tagObject()))
                if (p->KeepPressed && p->GetRichView())
                    return p->GetRichView();
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const int items = argc > 1 ? std::atoi(argv[1]) : 405000;
    const QByteArray shape = argc > 2 ? QByteArray(argv[2]) : QByteArray("runs");
    const qint64 closeAfter = argc > 3 ? std::atoll(argv[3]) : -1;

    QTemporaryDir tmp;
    FixedEnvironment env;
    env.program = tmp.filePath(QStringLiteral("opt/quorvellanthine"));
    env.userRoot = tmp.filePath(QStringLiteral("config"));
    env.sharedRoot = tmp.filePath(QStringLiteral("share"));
    env.current = tmp.path();
    env.clock = QDateTime::currentDateTime();
    const ScopedEnvironment guard(&env);
    QDir().mkpath(tmp.filePath(QStringLiteral("opt")));
    GetHomePath();

    // The kept tab: its document in "SavedTabs" and its entry.
    QDir().mkpath(KeptTabs::SavedTabsPath());
    const QString file = KeptTabs::SavedTabsPath() + QStringLiteral("/20260101120000000.rvf");
    qint64 parts = 0, largestStep = 0;
    {
        const RichDocument doc = keptDocument(items, shape);
        if (doc.isEmpty())
            return 2;
        parts = KeptDocumentParts(doc);
        largestStep = richLayoutCost(doc).largestStep;
        if (!saveRichDocumentFile(file, doc))
            return 1;
    }
    IniString record(QStringLiteral("ini"));
    record.attr.insert(QStringLiteral("Name"), QStringLiteral("Kept"));
    record.attr.insert(QStringLiteral("ShortName"), QStringLiteral("Kept"));
    record.attr.insert(QStringLiteral("File"), file);
    UserIni->WriteString(QStringLiteral("OpenPanels"), QStringLiteral("1"), record.ToString());
    UserIni->UpdateFile();
    ResetProgramFoldersForTests(); // read afresh, as at a real start

    QElapsedTimer clock;
    qint64 last = 0, longest = 0, shownAt = -1, closedAt = -1, loopEnd = -1;
    qint64 refusedAt = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (closedAt < 0)
            longest = std::max(longest, now - last);
        last = now;
        // Shown when the view has laid out its last piece.
        RichView *view = keptView();
        if (shownAt < 0 && view && !view->piecesPending() && view->document()->characterCount() > 1)
            shownAt = now;
        // Refused when the start has done with the kept documents and made no tab.
        const KeptTabs *kept = Viewer ? KeptTabs::of(Viewer) : nullptr;
        if (view)
            refusedAt = -1;
        else if (refusedAt < 0 && kept && kept->customized() && !kept->reopening() && closedAt < 0)
            refusedAt = now;
        const qint64 settled = shownAt >= 0 ? shownAt : refusedAt;
        const bool closeNow = closeAfter >= 0 ? now >= closeAfter : settled >= 0 && now >= settled + 1000;
        if (closedAt < 0 && closeNow && Viewer) {
            closedAt = now;
            Viewer->close();
        }
    });
    clock.start();
    tick.start(2);
    RunStartup(ProgramStages({}, {}), [&] {
        const int rc = QApplication::exec();
        loopEnd = clock.elapsed();
        return rc;
    });
    DestroyProgramWindows();
    waitForWorkers(10000);
    const qint64 end = clock.elapsed();

    std::printf("file_size %lld KiB\n", static_cast<long long>(QFile(file).size() / 1024));
    std::printf("parts %lld\n", static_cast<long long>(parts));
    std::printf("largest_step %lld\n", static_cast<long long>(largestStep));
    std::printf("refused %d\n", refusedAt >= 0 ? 1 : 0);
    std::printf("shown %lld ms\n", static_cast<long long>(shownAt));
    std::printf("longest_pause %lld ms\n", static_cast<long long>(longest));
    std::printf("peak_resident %ld MiB\n", qvtest::processStatusKiB("VmHWM") / 1024);
    // A close asked while the program is held takes effect only later.
    const qint64 asked = closeAfter >= 0 ? closeAfter : closedAt;
    std::printf("close %lld ms\n", static_cast<long long>(loopEnd - asked));
    std::printf("teardown %lld ms\n", static_cast<long long>(end - loopEnd));
    return 0;
}
