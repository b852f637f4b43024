/*
 * Runs a search request over the open books on the main thread and writes the results into a new
 * search report tab. Each book the request names is searched alone, with a copy of the request
 * narrowed to it. Once all books are done, the heading and then each hit's verses are rendered
 * into the tab's RichView in small pieces. Progress runs 0–30 while searching and 30–100 while
 * rendering. Because messages are pumped along the way, PanelHold objects keep the books' contents
 * tabs and the report tab from being taken apart; a cancel, the main window closing or the report
 * tab closing stops the run.
 */
#include "search/run/SearchRun.h"

#include "book/file/Book.h"
#include "book/render/BookRender.h"
#include "book/render/ItemTagText.h"
#include "book/search/Search.h"
#include "book/search/SearchRequest.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/TextRules.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/BaseSearchForm.h"
#include "search/run/PanelHold.h"
#include "search/run/SearchReport.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/port/MainWindowPort.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace qv {

// Milliseconds between message pumps; 0 makes every check due.
int SearchRun::pumpIntervalMs = 25;

namespace {
// Verses rendered in one go: small enough that the program never waits long
// for the next message pump.
constexpr int kRenderPiece = 16;
} // namespace

namespace {

qint64 monotonicMs()
{
    // Started on the first call; only differences between its values are used.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

struct BookResult {
    Book *book = nullptr;
    std::unique_ptr<TSearchFormInfo> request;
    QList<SearchHit> hits;
};

} // namespace

SearchRun::SearchRun(MainWindowPort &port, const std::atomic<bool> &cancel, std::function<void(int)> progress)
    : port_(port), cancel_(cancel), progress_(std::move(progress))
{}

bool SearchRun::stillOpen(const Book *bk) const
{
    // Asked afresh each time, because a pump may have closed the book.
    return port_.openBooks().contains(const_cast<Book *>(bk));
}

bool SearchRun::stopped() const
{
    // Stops on the cancel flag, on the main window closing, or on the report tab closing once that
    // tab exists.
    return cancel_.load() || port_.closing() || (report_ && report_->Closing);
}

bool SearchRun::pumpDue() const
{
    // With the last pump at 100 ms, now at 130 ms and the default 25, a pump is due.
    return monotonicMs() - lastPump_ >= pumpIntervalMs;
}

void SearchRun::pump()
{
    ProcMsgs();
    lastPump_ = monotonicMs();
}

void SearchRun::Run(const QString &request)
{
    // Counting from now means the first pump waits a full interval.
    lastPump_ = monotonicMs();
    const QList<Book *> open = port_.openBooks();
    QList<OpenBookInfo> infos;
    for (Book *b : open)
        infos.append({b, b->name(), QFileInfo(b->SourceFile).fileName()});
    // Parsed once against all open books to learn which books the request names; infos give each
    // book its name and file name.
    const auto all = TSearchFormInfo::CreateFromXML(request, nullptr, infos);

    // The books stay allocated for the whole run even when their tabs close.
    std::vector<std::unique_ptr<PanelHold>> pins;
    // Resources without a book get no hold. A book whose contents tab is not found gets a hold
    // that does nothing.
    for (const SearchResource &r : all->Resources)
        if (r.book)
            pins.push_back(std::make_unique<PanelHold>(ContentsPanelOf(r.book)));

    std::vector<BookResult> results;
    std::unique_ptr<PanelHold> reportHold;
    QPointer<RichView> view;
    BookPanel *bookPanel = nullptr;
    auto body = [&] {
        QString booksText;
        QList<Book *> searched;
        const qsizetype n = all->Resources.size();
        for (qsizetype k = 0; k < n; ++k) {
            Book *bk = all->Resources[k].book;
            // Skips missing books, repeated books and books closed during an earlier pump.
            if (!bk || searched.contains(bk) || !stillOpen(bk))
                continue;
            searched.append(bk);
            auto req = TSearchFormInfo::CreateFromXML(request, bk, infos);
            req->Resources = {SearchResource{bk->SourceFile, bk}};
            booksText += WithDirectionsClosed(ReportBookName(bk->SourceFile, HomePath));
            // A long search gives the program its turns too, and stops on what
            // they bring: a cancel, or the main window's close.
            std::atomic<bool> stop{stopped()};
            // The flag starts from the current stop state; the callback pumps when due and raises
            // the flag so PerformSearch can end early.
            QList<SearchHit> hits = PerformSearch(*bk, *req, &stop, [this, &stop] {
                if (pumpDue())
                    pump();
                if (stopped())
                    stop = true;
            });
            if (!hits.isEmpty())
                results.push_back({bk, std::move(req), std::move(hits)});
            if (stopped())
                break;
            // With three resources, progress goes 10, 20, 30. A pump follows every book whether or
            // not one is due.
            progress_(int((k + 1) * 30 / n));
            pump();
        }
        progress_(30);
        pump();
        if (port_.closing())
            return; // no one would see a report

        // The report tab.
        const QString title = ReportTitle(*all);
        // The counter is passed by reference and may be advanced while a free name is sought.
        SearchTabCounter = qMax(1, SearchTabCounter);
        const QString unique = port_.uniqueTabName(QStringLiteral("Search "), SearchTabCounter);
        std::shared_ptr<IniString> creation(IniString::FromString(request).release());
        report_ = port_.newPanel(creation, unique + title, unique, ptSearch);
        if (!report_)
            return;
        // Held until Run returns, so the tab survives later pumps.
        reportHold = std::make_unique<PanelHold>(report_);
        view = report_->GetRichView();
        bookPanel = port_.bookPanel(report_);
        // Without a view nothing is rendered, and the closing step is skipped too.
        if (!view)
            return;

        QList<QPair<QString, int>> bookHits;
        int total = 0;
        for (const BookResult &r : results) {
            bookHits.append({WithDirectionsClosed(r.book->name()), int(r.hits.size())});
            total += int(r.hits.size());
        }
        RichDocument &doc = view->richDocument();
        for (const ReportLine &line : ReportHeading(*all, booksText, bookHits))
            doc.addText(line.text, line.style, line.para);
        // With no hits the report is the heading alone, finished by the closing step.
        if (results.empty())
            return;
        view->format();
        // A verse makes eight items or so: room for half as many again now,
        // rather than moving a large report to a larger block mid-run.
        qint64 hitVerses = 0;
        for (const BookResult &r : results)
            for (const SearchHit &h : r.hits)
                hitVerses += qMax(0, h.hiverse - h.loverse + 1);
        // 20 items and 100 hit verses reserve 20 + 1200 + 64 = 1284 items; the reservation never
        // exceeds 4,000,000.
        view->reserveItems(int(qMin<qint64>(doc.count() + hitVerses * 12 + 64, 4000000)));

        const QList<qint32> noShow{-2};
        int done = 0, unformatted = 0;
        for (const BookResult &r : results) {
            if (stopped() || !view)
                break;
            if (!stillOpen(r.book))
                continue;
            Book &bk = *r.book;
            BookRenderer renderer(bk, port_.bookHost());
            doc.addText(QString(), kReportDefaultStyle, 8);
            // Each book opens with an empty paragraph and then its name as a title item, tagged
            // with its abbreviation and "!BOOK". The title counts as one item waiting to be
            // formatted.
            const int titleItem = doc.addText(WithBreakOpportunities(WithDirectionsClosed(bk.name())), 10, 0);
            RVSetVerseTag(doc, titleItem, bk.abbreviation() + QLatin1String("!BOOK"));
            ++unformatted;
            QList<qint32> tags;
            // Messages are handled between any two steps once the pause is due.
            auto breathe = [&] {
                if (!pumpDue())
                    return;
                // 10 of 20 hits done gives 65; qMax prevents division by zero when the total is 0.
                progress_(30 + done * 70 / qMax(1, total));
                pump();
            };
            auto render = [&] {
                if (tags.isEmpty() || !view)
                    return;
                // Flushes the pending tags into the document; RVize gets a copy of the stop state
                // at this moment.
                bool cancel = stopped();
                renderer.RVize(RVTarget{&doc, bookPanel}, cancel, tags, 1, &noShow, -1, &r.request->allwords, false,
                               true, false);
                unformatted += int(tags.size());
                tags.clear();
                // After 50 or more new items the view formats its tail, so formatting is spread
                // over the run.
                if (unformatted > 49 && view) {
                    // Formatting a piece may take a while when the view's
                    // lists grow: the program gets its turn first.
                    breathe();
                    view->formatTail();
                    unformatted = 0;
                }
                breathe();
            };
            qint32 lastBlock = -1;
            bool first = true;
            const qint32 verses = qint32(bk.Verses.size());
            for (const SearchHit &hit : r.hits) {
                if (stopped() || !view)
                    break;
                // Verses are clamped below at 0 and above at the book's verse count.
                for (qint32 v = qMax(0, hit.loverse); v <= hit.hiverse && v < verses; ++v) {
                    const qint32 tag = MakeTag(v, ttVerse);
                    // At a hit's first verse lying in a different block from the last hit's,
                    // pending verses are rendered first and the verse's parent tags are queued
                    // ahead of it. Hits in the same block continue one list.
                    if (v == hit.loverse) {
                        const qint32 block = bk.Verses[size_t(v)].block;
                        if (first || block != lastBlock) {
                            render();
                            InclParentsTag(bk, tag, tags);
                            lastBlock = block;
                            first = false;
                        }
                    }
                    tags.append(tag);
                    if (tags.size() >= kRenderPiece)
                        render(); // a long chapter goes in pieces
                }
                // done counts hits, including one cut short by a stop.
                ++done;
                breathe();
                // A book closed during a pump ends its remaining hits.
                if (!stillOpen(r.book))
                    break;
            }
            // The last pending verses go in only if the run continues and the book is still open.
            if (!stopped() && stillOpen(r.book))
                render();
        }
    };
    // Whatever body throws, the closing step below still finishes the view.
    try {
        body();
    } catch (...) {
        // the last step below runs all the same
    }
    // view is a QPointer, so it is null when the report's view went away during a pump.
    if (view) {
        RichDocument &doc = view->richDocument();
        // A stopped run ends with "Cancelled"; then the remaining document is formatted and the
        // view shown from its top.
        if (stopped())
            doc.addText(QStringLiteral("Cancelled"), 10, 1);
        view->formatTail();
        view->moveCursor(QTextCursor::Start);
        view->verticalScrollBar()->setValue(0);
        view->repaint();
    }
}

} // namespace qv
