// quorvel-bench-search-report BOOK
// In a main window with the book open (the KJV sample), runs the simple
// search window's search for "love" and for "the" and prints one figure per
// line:
//   report_love 180 ms           from the search command to the last item formatted (median of 5)
//   report_the 2900 ms           the same for "the" (median of 3)
//   longest_pause_love 20 ms     longest time without handling events, from
//   longest_pause_the 45 ms      the command until a second after the run
//   cancel_the 12 ms             from a cancel half a second into "the" until the run has ended
//   close_the 150 ms             from the main window's close a second into "the" written
//                                20,000 times until the run has ended (the last figure)
#include "bench/OffscreenDefault.h"
#include "bench/ThrowAwayInstall.h"
#include "book/file/Book.h"
#include "foundation/Configuration.h"
#include "foundation/Environment.h"
#include "foundation/ProgramFolders.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/TabControl.h"
#include "search/SimpleSearchForm.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"
#include "viewer/port/ViewerPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qv;

namespace {

// Notes when events are handled: a precise 2 ms timer, whose longest gap is
// the longest the program went without handling events.
class PauseMeter : public QObject
{
public:
    PauseMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            if (onTick)
                onTick(now);
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start(2);
    }
    qint64 stop()
    {
        timer_.stop();
        return std::max(longest_, clock_.elapsed() - last_);
    }
    std::function<void(qint64)> onTick;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
};

// Closes the report tabs and waits until the closing queue has taken them
// apart (a large report's view takes a while to free; not part of a run).
void closeReports(TViewer &v)
{
    closePanels(v, ptSearch);
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 200; }, 1000);
}

struct Run {
    qint64 ms = 0;
    qint64 pause = 0;
    qint64 cancel = -1;
};

// One search from the window's command; cancelAfterMs >= 0 cancels the run then.
Run search(TViewer &v, const QString &words, qint64 cancelAfterMs, bool closeWindow = false)
{
    v.btSearchClick(); // offers the books and shows the window
    QApplication::processEvents();
    SimpleSearch->btClear->click();
    SimpleSearch->edWords->setPlainText(words);
    Run r;
    PauseMeter meter;
    qint64 cancelledAt = -1;
    meter.onTick = [&](qint64 now) {
        if (cancelAfterMs >= 0 && cancelledAt < 0 && now >= cancelAfterMs) {
            cancelledAt = now;
            if (closeWindow)
                v.close();
            else
                SimpleSearch->btCancelClick(SimpleSearch->btCancel); // what Escape does
        }
    };
    QElapsedTimer clock;
    meter.start();
    clock.start();
    SimpleSearch->btSearchClick();
    r.ms = clock.elapsed();
    if (cancelledAt >= 0)
        r.cancel = r.ms - cancelledAt;
    waitUntil([&] { return clock.elapsed() > r.ms + 1000; }, 5000); // the report is painted and laid out
    r.pause = meter.stop();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: quorvel-bench-search-report BOOK\n");
        return 2;
    }
    const QString book = QFileInfo(app.arguments().at(1)).absoluteFilePath();

    const ThrowAwayInstall install;

    int rc = 0;
    {
        TViewer v;
        OpenTab *tab = showViewer(v, 1400, 900, {book});
        ViewerPort port(&v);
        v.attach<SearchWindows>(&SearchWindowsPeer());
        CreateWindows(
            {{QStringLiteral("SimpleSearch"), [&port] { return SimpleSearch = TBase::Make<TSimpleSearch>(port); }}});
        for (QCheckBox *cb : tab->bookBoxes())
            cb->setChecked(true);
        tab->btOpenClick();
        if (!waitUntil([&v] { return v.Books().size() == 1 && qv::ViewerTestAccess::loading(v).OpeningBooks == 0; },
                       120000)) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(book));
            rc = 1;
        } else {
            std::vector<qint64> love, lovePause, the, thePause;
            search(v, QStringLiteral("love"), -1); // warm-up
            closeReports(v);
            for (int i = 0; i < 5; ++i) {
                const Run r = search(v, QStringLiteral("love"), -1);
                love.push_back(r.ms);
                lovePause.push_back(r.pause);
                closeReports(v);
            }
            for (int i = 0; i < 3; ++i) {
                const Run r = search(v, QStringLiteral("the"), -1);
                the.push_back(r.ms);
                thePause.push_back(r.pause);
                closeReports(v);
            }
            const Run cancelled = search(v, QStringLiteral("the"), 500);
            closeReports(v);
            std::printf("report_love %lld ms\n", static_cast<long long>(medianOf(love)));
            std::printf("report_the %lld ms\n", static_cast<long long>(medianOf(the)));
            std::printf("longest_pause_love %lld ms\n",
                        static_cast<long long>(*std::max_element(lovePause.begin(), lovePause.end())));
            std::printf("longest_pause_the %lld ms\n",
                        static_cast<long long>(*std::max_element(thePause.begin(), thePause.end())));
            std::printf("cancel_the %lld ms\n", static_cast<long long>(cancelled.cancel));
            std::fflush(stdout);
            QStringList many;
            for (int i = 0; i < 20000; ++i)
                many << QStringLiteral("the");
            const Run closed = search(v, many.join(QLatin1Char(' ')), 1000, true);
            std::printf("close_the %lld ms\n", static_cast<long long>(closed.cancel));
        }
        delete SimpleSearch;
        SimpleSearch = nullptr;
        ForgetStartupWindows();
    }
    return rc;
}
