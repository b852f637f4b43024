#include "book/file/BookLoader.h"

#include "book/contents/QXTreeViewItem.h"
#include "book/file/Book.h"
#include "book/file/BookRecords.h"
#include "book/hymn/HymnData.h"
#include "book/search/BookNames.h"
#include "foundation/BookFileOrder.h"
#include "platform/core/Threads.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace qv {

TreeFont TreeFontFor(bool settingsExist, const QString &family, double size, bool enlargeLinks)
{
    if (!settingsExist)
        return TreeFont{};
    return TreeFont{family, FontSizeRule(size * (enlargeLinks ? 1.81 : 1.45))};
}

int TreeRowHeight(double fontSize)
{
    return std::max(1, int(std::lround(fontSize * 1.25)));
}

QString LoadErrorText(const QString &state, const QString *message)
{
    const QString head = QLatin1String("While performing \"") + state + u'"';
    if (!message)
        return head + QLatin1String(" an error occurred, no details available.");
    return head + QLatin1String(" an error occurred:\r\n") + *message;
}

LoadingBook::~LoadingBook()
{
    delete book_;
}

namespace {

class Loader
{
public:
    Loader(std::shared_ptr<LoadingBook> hold, BookLoadRequest request)
        : hold_(std::move(hold)), book_(hold_->book()), r_(std::move(request))
    {}

    void run()
    {
        bool failed = false;
        QString message;
        bool haveMessage = true;
        try {
            steps();
        } catch (const BookLoadError &e) {
            failed = true;
            message = e.message();
        } catch (const Aborted &) {
            failed = true;
            message = QStringLiteral("Aborted");
        } catch (const std::bad_alloc &) {
            failed = true;
            message = QStringLiteral("Out of memory");
        } catch (const std::exception &e) {
            failed = true;
            message = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failed = true;
            haveMessage = false;
        }
        finish(failed, message, haveMessage);
        // The load's share goes now, not with the thread object: a book its
        // last step never handed on is freed here when the host let go first.
        hold_.reset();
    }

private:
    void setState(const QString &s)
    {
        state_ = s;
        if (r_.stateObserver)
            r_.stateObserver(s);
    }
    void setState(const char *s) { setState(QString::fromLatin1(s)); }

    // True when the panel was closed; the contents model's checkpoints ask
    // through its hooks, the others throw.
    bool closedAtCheckpoint()
    {
        ++checkpoints_;
        if (r_.checkpointObserver)
            r_.checkpointObserver(checkpoints_);
        return panel_ && panel_->closing();
    }
    void checkpoint()
    {
        if (closedAtCheckpoint())
            throw Aborted();
    }

    void sync(const std::function<void()> &fn) { synchronize(fn); }

    template <class F>
    static void swallow(F f)
    {
        try {
            f();
        } catch (...) {
            // a failed window step must not keep the load from ending
        }
    }

    void pushProgress(int value, bool pump)
    {
        sync([&] {
            panel_->setProgress(value);
            if (pump)
                r_.host->processMessages();
        });
    }

    void steps()
    {
        Book &book = *book_;
        // 1. The book-name tables (built once per run, on the first loader
        // to get here); identity; the tree font came with the request.
        InitBookNames();
        book.id = r_.myId;

        // 2-3. Read and inflate under the book-file mutex (held inside).
        setState("Reading input file");
        QString path = r_.fileName;
        const QFileInfo info(path);
        if (info.isFile())
            path = QDir::cleanPath(info.absoluteFilePath());
        path_ = path;
        qint64 size = 0;
        QDateTime date;
        QString resolved;
        const StreamedBook read = ReadBookStream(
            book, path, &size, &date, [this](const QString &s) { setState(s); }, &resolved);
        book.filesize = size;
        book.filedate = date;
        if (!resolved.isEmpty())
            path = resolved;
        book.SourceFile = path;
        path_ = path;
        setState("Reading extracted data");

        // 4. Header.
        CheckBookHead(read, path);
        const QString name = book.GetStr(0);
        const QString abbrev = book.GetStr(qint32(name.size()) + 1);

        // 5. Hymnal side files.
        if (book.ptrs.flags & bfHymnal) {
            BookLoadHooks sideHooks;
            sideHooks.state = [this](const QString &st) { setState(st); };
            LoadHymnSideData(book, r_.snapshot, sideHooks);
        }

        // 6. String pool (parsed in full with the other sections below).
        setState("Reading extracted data");

        // 7-9. The panel and its progress bar, in one main-thread call (the
        // worker has nothing to do in between).
        BookPanelRequest pr;
        pr.resolvedFile = path;
        pr.fileName = r_.fileName;
        pr.keepId = r_.keepId;
        pr.name = name;
        pr.shortName = abbrev;
        pr.firstTab = r_.firstTab;
        pr.useTab = r_.useTab;
        panelTried_ = true;
        sync([&] {
            panel_ = r_.host->newPanel(book, pr);
            if (!panel_)
                return;
            panel_->showProgress(r_.treeFont.size);
            r_.host->processMessages();
        });
        if (!panel_)
            throw BookLoadError(QStringLiteral("The book's panel could not be made"));

        // 10. Remaining sections (read with the stream), checked; their
        // progress values in one call, since they are all read by now.
        CheckBookRecords(book, read, path);
        sync([&] {
            panel_->setProgress(8);
            panel_->setProgress(10);
            r_.host->processMessages();
            panel_->setProgress(12);
            panel_->setProgress(13);
            r_.host->processMessages();
        });

        // 11. Word maps (and occurrence lists), made alongside 12-16.
        checkpoint();
        setState("Building word dictionaries");
        std::unique_ptr<QXTreeViewItem> root;
        WordIndexing words(book, path, [this](const char *s) { setState(s); });
        words.alongside([&] {
            pushProgress(14, true);

            // 12. Link kinds.
            checkpoint();
            CopyLinkKinds(book, r_.snapshot);

            // 13-16. Contents model, with its own checkpoints and paced
            // progress; its concordance waits for the word lists.
            BookLoadHooks hooks;
            hooks.state = [this](const QString &s) { setState(s); };
            hooks.progress = [this](int v) { pushProgress(v, true); };
            hooks.closing = [this] { return closedAtCheckpoint(); };
            hooks.stopping = [this] { return panel_ && panel_->closingBetweenCheckpoints(); };
            hooks.wordsReady = [&words] { words.wait(); };
            root = BuildContentsModel(book, r_.snapshot, hooks);
        });

        // 17. Chapter keys.
        BuildChapterKeys(book);

        // 18. Fill the tree view.
        checkpoint();
        setState("Copying to main tab");
        sync([&] { panel_->fill(book, std::move(root), r_.treeFont); });

        // 19. Retrieve button.
        checkpoint();
        setState("Adding Retrieve button");
        sync([&] {
            panel_->addRetrieveButton(book);
            r_.host->tabControlLeftResize();
            r_.host->processMessages();
        });

        // 20.
        book.LoadResult = true;
    }

    void finish(bool failed, const QString &message, bool haveMessage)
    {
        Book &book = *book_;
        BookLoadOutcome outcome;
        if (failed) {
            book.LoadResult = false;
            outcome.error = haveMessage ? message : QString();
            outcome.state = state_;
            outcome.text = LoadErrorText(state_, haveMessage ? &message : nullptr);
        }
        // The error text, the bar's removal and the last step are one
        // main-thread call. The last step must run whatever the others do:
        // it signals LoadDone, then queues the closed tab or calls back, and
        // the tab close command queues the tab itself only once LoadDone is
        // signalled, so the two never both queue it.
        try {
            sync([&] {
                // A failure before the panel step gets a panel of its own now,
                // so it shows the same way as a later one: the user sees which
                // file failed and why, at start-up as on the Open tab.
                if (failed && !panel_ && !panelTried_)
                    swallow([&] { panel_ = r_.host->newPanel(book, earlyPanel()); });
                if (panel_ && failed)
                    swallow([&] { panel_->showError(outcome.text); });
                if (panel_)
                    swallow([&] {
                        if (panel_->hasProgress())
                            panel_->removeProgress();
                    });
                book.LoadDone.signal();
                if (panel_ && panel_->closing()) {
                    hold_->handOver(); // the tab's closing steps free it
                    panel_->queueClose();
                    return;
                }
                if (failed && !panel_) {
                    // Shown nowhere: the log must say which book failed, whatever the message.
                    QString logged = outcome.text;
                    if (!path_.isEmpty() && !logged.contains(path_))
                        logged += QLatin1String("\r\nBook file: ") + path_;
                    r_.host->logLoadFailure(book, logged);
                }
                if (r_.fini)
                    r_.fini(hold_->handOver(), outcome);
            });
        } catch (...) {
            // Quitting: nothing is waiting for this load any more. The book
            // stays with its holders; the last of them to let go frees it.
        }
    }

    // The panel of a load that failed before its panel step: named after the
    // file, since the book's own name was never read.
    BookPanelRequest earlyPanel() const
    {
        BookPanelRequest pr;
        pr.resolvedFile = path_.isEmpty() ? r_.fileName : path_;
        pr.fileName = r_.fileName;
        pr.keepId = r_.keepId;
        QString name = BookFileName(r_.fileName);
        if (name.endsWith(QLatin1String(".quorvel"), Qt::CaseInsensitive))
            name.chop(8);
        pr.name = pr.shortName = name;
        pr.firstTab = r_.firstTab;
        pr.useTab = r_.useTab;
        return pr;
    }

    std::shared_ptr<LoadingBook> hold_;
    Book *book_; // the book while it loads; hold_ says who frees it
    BookLoadRequest r_;
    QString state_;
    std::shared_ptr<BookLoadPanel> panel_;
    bool panelTried_ = false; // the panel step ran (a null panel has been reported)
    int checkpoints_ = 0;
    QString path_; // the book file, once known
};

} // namespace

void StartBookLoad(Book *book, BookLoadRequest request)
{
    auto hold = std::make_shared<LoadingBook>(book);
    request.host->holdLoadingBook(hold);
    auto loader = std::make_shared<Loader>(std::move(hold), std::move(request));
    startWorker([loader] { loader->run(); });
}

} // namespace qv
