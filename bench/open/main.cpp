// quorvel-bench-open BOOK...
// In a main window with its Open tab, opens each book alone, then all of
// them together, and prints the time from the Open command until every
// contents tree is filled and painted, and the resident memory with all of
// them open:
//   open KJV 180 ms / open all 320 ms / rss 150 MB
#include "bench/OffscreenDefault.h"
#include "bench/ThrowAwayInstall.h"
#include "book/file/Book.h"
#include "foundation/Configuration.h"
#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/TabControl.h"
#include "tests/support/lib/ProcessMemory.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

using namespace qv;

namespace {

// Closes every book tab (the books go with them) and waits until they are gone.
void closeAll(TViewer &v)
{
    for (int i = v.TabControlLeft()->count() - 1; i >= 0; --i) {
        auto *p = qobject_cast<TAppPanel *>(v.TabControlLeft()->item(i)->tagObject());
        if (p && p->bk)
            v.CloseClick(p->btClose);
    }
    waitUntil([&v] { return v.Books().isEmpty() && v.TabControlLeft()->count() <= 2; }, 120000);
}

// Ticks the boxes of files, presses Open and returns the milliseconds until
// all of them are open and painted; -1 when one failed.
qint64 open(TViewer &v, OpenTab &tab, const QStringList &files, QString *abbrev)
{
    for (QCheckBox *cb : tab.bookBoxes())
        cb->setChecked(files.contains(cb->property("TagString").toString()));
    QElapsedTimer clock;
    clock.start();
    tab.btOpenClick();
    const qsizetype want = files.size();
    if (!waitUntil([&] { return v.Books().size() >= want; }, 120000))
        return -1; // a load failed
    v.repaint();
    QApplication::processEvents();
    const qint64 ms = clock.elapsed();
    if (abbrev && !v.Books().isEmpty())
        *abbrev = v.Books().last()->abbreviation();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QStringList files;
    for (const QString &a : app.arguments().mid(1))
        files << QFileInfo(a).absoluteFilePath();
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: quorvel-bench-open BOOK...\n");
        return 2;
    }
    const ThrowAwayInstall install;

    int rc = 0;
    {
        TViewer v;
        OpenTab *tab = showViewer(v, 1000, 800, files);

        for (const QString &f : files) {
            QString abbrev;
            const qint64 ms = open(v, *tab, {f}, &abbrev);
            if (ms < 0 || v.Books().size() != 1) {
                std::fprintf(stderr, "could not open %s\n", qPrintable(f));
                rc = 1;
                break;
            }
            std::printf("open %s %lld ms\n", qPrintable(abbrev), static_cast<long long>(ms));
            std::fflush(stdout);
            closeAll(v);
        }
        if (rc == 0) {
            const qint64 ms = open(v, *tab, files, nullptr);
            if (files.size() > 1)
                std::printf("open all %lld ms\n", static_cast<long long>(ms));
            std::printf("rss %ld MB\n", qvtest::processStatusKiB("VmRSS") / 1024);
        }
    }
    return rc;
}
