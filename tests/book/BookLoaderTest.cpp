// The threaded load: the order of its main-thread steps, failures with their
// texts, closing the panel at each checkpoint, hymnal side files.
#include "book/file/BookLoader.h"
#include "BookTestUtil.h"
#include "book/contents/ContentsSelection.h"
#include "book/contents/QXTreeViewItem.h"
#include "book/hymn/HymnData.h"
#include "platform/core/Threads.h"
#include "tests/support/lib/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMutexLocker>
#include <atomic>
#include <functional>
#include <stdexcept>

using namespace qv;

namespace {

// The & in the name checks how it is escaped in the tree. Two sub-blocks with three verses and
// concordance on make every load step do some work.
const char *kSource = "@name Small & Co\n@abbrev SC\n@concordance on\n"
                      "= Book | abbr=B\n== Book 1 | abbr=1\n[1] alpha beta\n[2] beta gamma\n"
                      "== Book 2 | abbr=2\n[1] gamma delta alpha\n";

// Records every main-thread step of a load.
struct Recorder {
    // Each main-thread call on the panel or host appends a short tag here, in the order the calls
    // happen.
    QStringList steps;
    QString errorText;
    // Counts queueClose calls. An aborted load ends with this instead of the fini callback.
    int queued = 0;
    int callbacks = 0;
    QStringList logged;
    BookLoadOutcome outcome;
    std::unique_ptr<QXTreeViewItem> root;
    BookPanelRequest request;
    // Makes showError throw after recording, to check that the end of the load still runs.
    bool errorStepFails = false;
};

class FakeLoadPanel : public BookLoadPanel
{
public:
    // closeAt 0 never closes. closeAt n closes at the n-th check the worker makes.
    FakeLoadPanel(Recorder *rec, int closeAt) : rec_(rec), closeAt_(closeAt) {}

    // Counts the worker's checkpoints; closes at the closeAt-th one.
    bool closing() const override
    {
        // Only checks from the worker thread are counted. Main-thread reads see the current state
        // without moving the count.
        if (!isMainThread()) {
            const int n = ++workerChecks_;
            // Once set, closed_ stays true, so every later check also reports closing.
            if (closeAt_ > 0 && n >= closeAt_)
                closed_ = true;
        }
        return closed_;
    }
    // Read between checkpoints: not counted as one.
    bool closingBetweenCheckpoints() const override { return closed_; }
    // Records "progress 5" whatever its argument, so the bar's first appearance lines up with the
    // fixed step 5.
    void showProgress(double) override
    {
        bar_ = true;
        rec_->steps << QStringLiteral("progress 5");
    }
    void setProgress(int value) override { rec_->steps << QStringLiteral("progress %1").arg(value); }
    void fill(Book &, std::unique_ptr<QXTreeViewItem> root, const TreeFont &) override
    {
        // Takes ownership of the finished tree so the test can inspect it after the load.
        rec_->root = std::move(root);
        rec_->steps << QStringLiteral("fill");
    }
    void addRetrieveButton(Book &) override { rec_->steps << QStringLiteral("button"); }
    void showError(const QString &text) override
    {
        rec_->errorText = text;
        rec_->steps << QStringLiteral("error");
        // The tag is recorded before the throw, so the step still shows in the order.
        if (rec_->errorStepFails)
            throw std::runtime_error("no memo");
    }
    bool hasProgress() const override { return bar_; }
    void removeProgress() override
    {
        bar_ = false;
        rec_->steps << QStringLiteral("hide-progress");
    }
    void queueClose() override
    {
        ++rec_->queued;
        rec_->steps << QStringLiteral("queued");
    }

    // Atomic because the worker increments it while the main thread reads it at the end. It is
    // public so tests can check how many checkpoints ran.
    mutable std::atomic<int> workerChecks_{0};

private:
    Recorder *rec_;
    int closeAt_;
    // Set on the worker thread and read on the main thread, hence atomic.
    mutable std::atomic<bool> closed_{false};
    bool bar_ = false;
};

class FakeLoadHost : public BookLoadHost
{
public:
    explicit FakeLoadHost(Recorder *rec, int closeAt = 0) : rec_(rec), closeAt_(closeAt) {}
    std::shared_ptr<BookLoadPanel> newPanel(Book &, const BookPanelRequest &request) override
    {
        rec_->steps << QStringLiteral("panel");
        // The request is recorded before the noPanel refusal, so its names are checkable even when
        // no panel exists.
        rec_->request = request;
        if (noPanel)
            return nullptr;
        // The panel is kept so tests can read its checkpoint count after the load.
        panel = std::make_shared<FakeLoadPanel>(rec_, closeAt_);
        return panel;
    }
    void logLoadFailure(const Book &, const QString &text) override { rec_->logged << text; }
    // Keeps the host's shared share of the loading book, which the tests inspect and release.
    void holdLoadingBook(std::shared_ptr<LoadingBook> book) override { held = std::move(book); }

    std::shared_ptr<FakeLoadPanel> panel;
    bool noPanel = false;              // the window cannot make one
    std::shared_ptr<LoadingBook> held; // the host's share of the loading book

private:
    Recorder *rec_;
    int closeAt_;
};

class BookLoaderTest : public ::testing::Test
{
protected:
    QString writeBook(const BookImage &image, const BookRawOptions &raw = {}, const QString &name = "Small.quorvel")
    {
        // Each bent case writes its own file name, so a panel named after the file identifies the
        // case.
        const QString path = dir.file(name);
        EXPECT_TRUE(qvtest::writeFile(path, WriteBookBytes(image, raw)));
        return path;
    }

    // Runs one load to its end (callback or queued tab).
    void load(const QString &path, FakeLoadHost &host, BookLoadRequest req = {})
    {
        // A fresh Book for each load, so results from an earlier pass cannot carry over.
        book = std::make_unique<Book>(1);
        req.fileName = path;
        req.myId = QStringLiteral("_1_");
        req.host = &host;
        req.fini = [this](Book *b, const BookLoadOutcome &o) {
            // The callback must receive the very Book passed to StartBookLoad.
            EXPECT_EQ(b, book.get());
            ++rec.callbacks;
            rec.outcome = o;
            rec.steps << QStringLiteral("callback");
        };
        StartBookLoad(book.get(), std::move(req));
        const QDeadlineTimer guard(60000); // only against a hang
        // The wait ends on either ending: a callback after a finished or failed load, or a queued
        // close after an abort.
        while (rec.callbacks == 0 && rec.queued == 0 && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(guard.hasExpired());
        // Anything the worker might still send would arrive now.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    qvtest::TempDir dir;
    Recorder rec;
    std::unique_ptr<Book> book;
};

// Progress values outside the fixed steps are the paced pushes; they rise
// and lie strictly between 15 and 95.
QStringList withoutPacedPushes(const QStringList &steps)
{
    // The values the loader sets at fixed points; any other progress value is a paced push.
    static const QList<int> fixed = {5, 8, 10, 12, 13, 14, 15, 95};
    QStringList out;
    // For example, steps 15, 40, 60, 95 drop 40 and 60 after checking that 15 < 40 < 60 < 95. A
    // repeated or falling push fails the test.
    int last = 15;
    for (const QString &s : steps) {
        if (s.startsWith(QLatin1String("progress "))) {
            const int v = s.mid(9).toInt();
            if (!fixed.contains(v)) {
                EXPECT_GT(v, last);
                EXPECT_LT(v, 95);
                last = v;
                continue;
            }
        }
        out << s;
    }
    return out;
}

} // namespace

TEST_F(BookLoaderTest, GoodBookRunsTheMainThreadStepsInOrderAndSignalsOnce)
{
    const QString path = writeBook(qvtest::compileSource(QLatin1String(kSource)));
    FakeLoadHost host(&rec);
    load(path, host);

    EXPECT_EQ(
        withoutPacedPushes(rec.steps),
        QStringList({"panel", "progress 5", "progress 8", "progress 10", "progress 12", "progress 13", "progress 14",
                     "progress 15", "progress 95", "fill", "button", "hide-progress", "callback"}));
    EXPECT_TRUE(book->LoadResult);
    // The done semaphore is released exactly once per load, whether it succeeds, fails or is
    // aborted.
    EXPECT_EQ(book->LoadDone.available(), 1);
    EXPECT_EQ(rec.callbacks, 1);
    EXPECT_EQ(rec.queued, 0);
    EXPECT_TRUE(rec.logged.isEmpty());
    ASSERT_TRUE(host.held);
    // The host keeps its share of the loading object, but the book itself has been passed on, so
    // book() is null.
    EXPECT_EQ(host.held->book(), nullptr); // handed to the callback
    // The panel step gets the name and abbreviation from the pool and the
    // file as found; the book knows its file and id.
    EXPECT_EQ(rec.request.name, QStringLiteral("Small & Co"));
    EXPECT_EQ(rec.request.shortName, QStringLiteral("SC"));
    EXPECT_EQ(rec.request.resolvedFile, path);
    EXPECT_EQ(book->SourceFile, path);
    EXPECT_EQ(book->id, QStringLiteral("_1_"));
    // The link id joins "_", the abbreviation, "_" and the id: "_" + "SC" + "_" + "_1_" gives
    // "_SC__1_".
    EXPECT_EQ(book->LinkID, QStringLiteral("_SC__1_"));
    EXPECT_GT(book->filesize, 0);
    // The model reached the panel with its title node first.
    ASSERT_TRUE(rec.root);
    ASSERT_FALSE(rec.root->Children.isEmpty());
    // The & is doubled in the title node, the usual Qt escaping that keeps it from being read as a
    // shortcut marker.
    EXPECT_EQ(rec.root->Children.first()->Text, QStringLiteral("Small && Co"));
}

TEST_F(BookLoaderTest, RelativeFileNameIsResolvedForTheBookButPassedAsGivenToThePanel)
{
    const QString path = writeBook(qvtest::compileSource(QLatin1String(kSource)));
    const QString old = QDir::currentPath();
    // The relative name only resolves inside dir. The old folder is restored right after the load
    // so other tests are unaffected.
    QDir::setCurrent(dir.path());
    FakeLoadHost host(&rec);
    load(QStringLiteral("Small.quorvel"), host);
    QDir::setCurrent(old);
    EXPECT_TRUE(book->LoadResult);
    // fileName keeps the name as given, while resolvedFile holds the absolute path.
    EXPECT_EQ(rec.request.fileName, QStringLiteral("Small.quorvel"));
    EXPECT_EQ(rec.request.resolvedFile, path);
}

// A failure before the panel step still shows: in a panel made at the end,
// named after the file; only when no panel can be made is it logged instead.
TEST_F(BookLoaderTest, MissingFileShowsInAPanelNamedAfterTheFileOrIsLogged)
{
    const QString path = dir.file("Absent Book.quorvel");
    // The message is joined with CR LF and ends with the operating system's text for a missing
    // file.
    const QString text = QStringLiteral("While performing \"Reading input file\" an error occurred:\r\nFile ") + path +
                         QStringLiteral(" not accessed. No such file or directory.");
    for (const bool panelMade : {true, false}) {
        SCOPED_TRACE(panelMade ? "panel made" : "no panel");
        rec = Recorder();
        FakeLoadHost host(&rec);
        host.noPanel = !panelMade;
        BookLoadRequest req;
        // keepId passes through to the panel request unchanged.
        req.keepId = QStringLiteral("4");
        load(path, host, req);
        EXPECT_FALSE(book->LoadResult);
        EXPECT_EQ(book->LoadDone.available(), 1);
        EXPECT_EQ(rec.callbacks, 1);
        EXPECT_EQ(rec.outcome.text, text);
        // With no string pool read, both the name and the abbreviation come from the file's base
        // name.
        EXPECT_EQ(rec.request.name, QStringLiteral("Absent Book"));
        EXPECT_EQ(rec.request.shortName, QStringLiteral("Absent Book"));
        EXPECT_EQ(rec.request.resolvedFile, path);
        EXPECT_EQ(rec.request.keepId, QStringLiteral("4"));
        if (panelMade) {
            // The panel is created only when the failure is reported, so no progress or fill steps
            // come before the error.
            EXPECT_EQ(rec.steps, QStringList({"panel", "error", "callback"}));
            EXPECT_EQ(rec.errorText, text);
            EXPECT_TRUE(rec.logged.isEmpty());
        } else {
            EXPECT_EQ(rec.steps, QStringList({"panel", "callback"}));
            EXPECT_EQ(rec.logged, QStringList({text}));
        }
    }

    // Logged, the failure names its book file even where its message does not.
    rec = Recorder();
    BookRawOptions raw;
    // Bends the compressed stream so decompression fails. The message does not contain the path.
    raw.corruptCompressedAt = 2;
    const QString corrupt = writeBook(qvtest::compileSource(QLatin1String(kSource)), raw);
    FakeLoadHost host(&rec);
    host.noPanel = true;
    load(corrupt, host);
    ASSERT_EQ(rec.logged.size(), 1);
    EXPECT_TRUE(rec.logged.first().startsWith(QLatin1String("While performing \"Decompressing input file\"")));
    // A logged failure gets the book file appended after CR LF.
    EXPECT_TRUE(rec.logged.first().endsWith(QStringLiteral("\r\nBook file: ") + corrupt));
}

// Each bent book fails with the same message as the plain pipeline; failures
// in the header or the string pool come before the panel exists, the others
// show in the panel.
TEST_F(BookLoaderTest, MalformedBooksEndWithTheirMessage)
{
    struct Case {
        const char *name;
        // Edits either the compiled image or the raw write options to make one fault.
        std::function<void(BookImage &, BookRawOptions &)> bend;
        // True when the fault shows only after the panel step, so the error follows progress steps
        // and the bar is removed.
        bool panel;
        const char *state;
    };
    // Faults in the header, the character pool or the compressed stream fail before the panel
    // step; the others fail after it. In the combined case, the shared ref chains are caught at
    // "Reading extracted data", before the duplicate word is reached.
    const Case cases[] = {
        {"header size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsHeader] = 48; }, false,
         "Reading extracted data"},
        {"char size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsChars] = 4; }, false,
         "Reading extracted data"},
        {"empty pool",
         [](BookImage &i, BookRawOptions &r) {
             r.elementCount[bsChars] = 0;
             i.ptrs.charnext = 0;
         },
         false, "Reading extracted data"},
        {"charnext", [](BookImage &i, BookRawOptions &) { i.ptrs.charnext += 1; }, false, "Reading extracted data"},
        {"cut inside header", [](BookImage &, BookRawOptions &r) { r.truncateInflatedAt = 30; }, false,
         "Reading extracted data"},
        {"tier size 12", [](BookImage &, BookRawOptions &r) { r.elementSize[bsTiers] = 12; }, true,
         "Reading extracted data"},
        {"block size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsBlocks] = 36; }, true,
         "Reading extracted data"},
        {"verse size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsVerses] = 20; }, true,
         "Reading extracted data"},
        {"word size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsWords] = 24; }, true,
         "Reading extracted data"},
        {"ref size", [](BookImage &, BookRawOptions &r) { r.elementSize[bsRefs] = 8; }, true, "Reading extracted data"},
        {"verse chain loops", [](BookImage &i, BookRawOptions &) { i.verses[1].next = 0; }, true,
         "Reading extracted data"},
        {"duplicate word", [](BookImage &i, BookRawOptions &) { i.words[1].word = i.words[2].word; }, true,
         "Building word dictionaries"},
        {"ref chains shared", [](BookImage &i, BookRawOptions &) { i.words[2].firstref = i.words[1].firstref; }, true,
         "Reading extracted data"},
        {"ref chains shared and a duplicate word",
         [](BookImage &i, BookRawOptions &) {
             i.words[2].firstref = i.words[1].firstref;
             i.words[1].word = i.words[2].word;
         },
         true, "Reading extracted data"},
        {"cut stream", [](BookImage &, BookRawOptions &r) { r.truncateCompressedAt = 40; }, false,
         "Decompressing input file"},
        {"corrupt stream", [](BookImage &, BookRawOptions &r) { r.corruptCompressedAt = 2; }, false,
         "Decompressing input file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec = Recorder();
        BookImage image = qvtest::compileSource(QLatin1String(kSource));
        BookRawOptions raw;
        c.bend(image, raw);
        const QString path = writeBook(image, raw, QStringLiteral("%1.quorvel").arg(QLatin1String(c.name)));

        Book plain(2);
        QString expected, plainState;
        // The synchronous loader fails on the same file and supplies the message the threaded load
        // must reproduce exactly.
        ASSERT_FALSE(LoadBook(plain, path, QStringLiteral("_2_"), {}, {}, &expected, &plainState));
        ASSERT_FALSE(expected.isEmpty());

        FakeLoadHost host(&rec);
        load(path, host);
        // Wraps the state and the message in the "While performing" form the panel shows.
        const QString text = LoadErrorText(QLatin1String(c.state), &expected);
        EXPECT_FALSE(book->LoadResult);
        EXPECT_EQ(rec.callbacks, 1);
        EXPECT_EQ(rec.outcome.error, expected);
        EXPECT_EQ(rec.outcome.state, QLatin1String(c.state));
        EXPECT_EQ(book->LoadDone.available(), 1);
        if (c.panel) {
            EXPECT_EQ(rec.errorText, text);
            EXPECT_TRUE(rec.logged.isEmpty());
            // Progress steps come before the error. The load always ends with the error, then the
            // bar's removal, then the callback.
            EXPECT_EQ(rec.steps.mid(rec.steps.size() - 3), QStringList({"error", "hide-progress", "callback"}));
        } else {
            // Failed before the panel step: a panel named after the file shows it.
            EXPECT_EQ(rec.steps, QStringList({"panel", "error", "callback"}));
            EXPECT_EQ(rec.errorText, text);
            // The request is named after the file, which is named after the case.
            EXPECT_EQ(rec.request.name, QLatin1String(c.name));
            EXPECT_TRUE(rec.logged.isEmpty());
        }
    }
}

TEST_F(BookLoaderTest, TierSizeTwelveShowsTheExactTextInThePanel)
{
    BookRawOptions raw;
    raw.elementSize[bsTiers] = 12;
    const QString path = writeBook(qvtest::compileSource(QLatin1String(kSource)), raw);
    FakeLoadHost host(&rec);
    load(path, host);
    // The message names the file between "--" markers and then the part found invalid.
    EXPECT_EQ(rec.errorText, QStringLiteral("While performing \"Reading extracted data\" an error occurred:\r\n"
                                            "Invalid .QUORVEL file--") +
                                 path + QStringLiteral("--Tiers invalid"));
}

// The end of a load shares one main-thread call: a failing error step must
// not keep the bar's removal or the last step from running.
TEST_F(BookLoaderTest, FailingErrorStepStillEndsTheLoad)
{
    BookRawOptions raw;
    raw.elementSize[bsTiers] = 12;
    const QString path = writeBook(qvtest::compileSource(QLatin1String(kSource)), raw);
    rec.errorStepFails = true;
    FakeLoadHost host(&rec);
    load(path, host);
    // The throwing showError is recorded, and the bar removal and callback still follow it.
    EXPECT_EQ(rec.steps.mid(rec.steps.size() - 3), QStringList({"error", "hide-progress", "callback"}));
    EXPECT_EQ(rec.callbacks, 1);
    EXPECT_FALSE(book->LoadResult);
    EXPECT_EQ(book->LoadDone.available(), 1);
}

// Closing the panel at each of the eight checkpoints: "Aborted" in the state
// of that moment, the tab queued once by the loader, no callback.
TEST_F(BookLoaderTest, ClosingAtACheckpointAbortsAndQueuesTheTab)
{
    // The state announced when each checkpoint is reached. Some neighbours share a state because
    // no new state is announced between them.
    const char *stateAt[] = {
        "Reading extracted data",           // before the word maps
        "Building word dictionaries",       // before the link kinds
        "Building word dictionaries",       // before the block nodes
        "Filling TreeView books list",      // before the verse nodes
        "Adding Chapter/Verse to TreeView", // before the concordance
        "Creating word concordance",        // before progress 95
        "Creating word concordance",        // before the fill step
        "Copying to main tab",              // before the Retrieve button
    };
    const QString path = writeBook(qvtest::compileSource(QLatin1String(kSource)));
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        rec = Recorder();
        // The panel reports closing from the n-th worker check on, so each pass aborts at a later
        // point.
        FakeLoadHost host(&rec, n);
        load(path, host);
        const QString aborted = QStringLiteral("Aborted");
        EXPECT_EQ(rec.errorText, LoadErrorText(QLatin1String(stateAt[n - 1]), &aborted));
        EXPECT_EQ(rec.queued, 1);
        EXPECT_EQ(rec.callbacks, 0);
        EXPECT_FALSE(book->LoadResult);
        EXPECT_EQ(book->LoadDone.available(), 1);
        // The worker stops at the check that saw the close, so exactly n checks ran.
        EXPECT_EQ(host.panel->workerChecks_.load(), n);
        EXPECT_EQ(rec.steps.last(), QStringLiteral("queued"));
        // The fill step comes before the last checkpoint, so only a close at checkpoint 8 lets it
        // run.
        EXPECT_EQ(rec.steps.contains(QStringLiteral("fill")), n == 8);
        EXPECT_FALSE(rec.steps.contains(QStringLiteral("button")));
        ASSERT_TRUE(host.held);
        // An aborted load hands its book to the closed tab rather than to a callback, so the
        // host's share no longer names it.
        EXPECT_EQ(host.held->book(), nullptr); // handed to the closed tab
    }
}

// A load the quitting program cuts short before its last step hands its book
// to nobody: the book stays while the host holds it and goes with the last
// holder to let go, the host or the load.
TEST_F(BookLoaderTest, ALoadCutShortLeavesItsBookToTheLastHolder)
{
    const QString path = writeBook(qvtest::compileSource(QLatin1String(kSource)));
    // Clears the quitting flag even if an ASSERT ends the test early, so later tests do not see a
    // quitting program.
    struct Unquit {
        ~Unquit() { setQuitting(false); }
    } unquit;
    for (const bool hostFirst : {false, true}) {
        SCOPED_TRACE(hostFirst ? "the host lets go first" : "the load ends first");
        rec = Recorder();
        FakeLoadHost host(&rec);
        // A baseline count, because the table is shared across the process.
        const int users = hymn::PlayTimeTable::shared().users();
        auto *loading = new Book(1);
        loading->joinPlayTimes(QString()); // so that its going shows in the count
        // The worker announces "Reading input file" and then blocks until the test has set
        // quitting. reached signals the main thread, and go lets the worker go on.
        Semaphore reached(0, 1), go(0, 1);
        BookLoadRequest req;
        req.fileName = path;
        req.myId = QStringLiteral("_1_");
        req.host = &host;
        req.fini = [this](Book *, const BookLoadOutcome &) { ++rec.callbacks; };
        // Runs on the worker thread; otherwise blocking on go would hang the test before
        // go.release.
        req.stateObserver = [&](const QString &s) {
            if (s == QLatin1String("Reading input file")) {
                reached.release();
                go.acquire();
            }
        };
        StartBookLoad(loading, std::move(req));
        ASSERT_TRUE(reached.acquire(60000));
        ASSERT_TRUE(host.held);
        // While the load runs, the host's share still names the book.
        EXPECT_EQ(host.held->book(), loading);
        setQuitting(true);
        if (hostFirst) {
            host.held.reset();
            EXPECT_EQ(hymn::PlayTimeTable::shared().users(), users + 1); // the load still holds it
        }
        go.release();
        // The worker notices quitting, skips every main-thread step and drops its share of the
        // book.
        ASSERT_TRUE(waitForWorkers(60000));
        EXPECT_EQ(rec.callbacks, 0);
        EXPECT_TRUE(rec.steps.isEmpty()); // no window step ran
        if (!hostFirst) {
            EXPECT_EQ(hymn::PlayTimeTable::shared().users(), users + 1); // the host still holds it
            ASSERT_TRUE(host.held);
            EXPECT_EQ(host.held->book(), loading);
            host.held.reset();
        }
        // Whichever holder let go last destroyed the book, taking its table use with it.
        EXPECT_EQ(hymn::PlayTimeTable::shared().users(), users);
        setQuitting(false);
    }
}

TEST_F(BookLoaderTest, OnlyHymnalsReadTheSideFiles)
{
    for (const bool hymnal : {false, true}) {
        SCOPED_TRACE(hymnal);
        rec = Recorder();
        BookImage image = qvtest::compileSource(QLatin1String(kSource));
        if (hymnal)
            image.ptrs.flags |= bfHymnal;
        const QString path = writeBook(image);
        // No play-list file is written, yet its loading state is still expected below: a missing
        // file is announced and then skipped.
        ASSERT_TRUE(qvtest::writeFile(dir.file("HYX_License.csv"), "12,Public Domain,PD\n"));
        ASSERT_TRUE(qvtest::writeFile(dir.file("HYX_Links.txt"), "12;Title;abc;180;2024-01-01 10:00;G1\n"));
        QStringList states;
        BookLoadRequest req;
        req.snapshot.homePath = dir.path();
        req.stateObserver = [&states](const QString &s) { states << s; };
        FakeLoadHost host(&rec);
        load(path, host, req);
        EXPECT_TRUE(book->LoadResult);
        EXPECT_EQ(book->copyright.value(12), hymnal ? QStringLiteral("12,Public Domain,PD") : QString());
        EXPECT_EQ(book->urls.contains(12), hymnal);
        QStringList expected = {"Reading input file", "Decompressing input file", "Reading extracted data"};
        if (hymnal)
            expected << "Loading HYX_License.csv"
                     << "Loading HYX_Links.txt"
                     << "Loading HYX_PlayList.txt";
        expected << "Reading extracted data"
                 << "Building word dictionaries"
                 << "Filling TreeView books list"
                 << "Adding Chapter/Verse to TreeView"
                 << "Creating word concordance"
                 << "Copying to main tab"
                 << "Adding Retrieve button";
        // The side files are loaded between the two "Reading extracted data" states and in a fixed
        // order.
        EXPECT_EQ(states, expected);
    }
}

TEST(BookLoaderRules, TreeFontAndErrorTexts)
{
    struct Case {
        bool settings;
        double size;
        bool enlarge;
        const char *family;
        double expected;
    };
    // Without settings the family is Arial and 10 becomes 17.4. With settings the factor is 1.45
    // (14.5) or, when enlarging, 1.81 (18.1).
    const Case cases[] = {
        {false, 10, true, "Arial", 17.4},        {true, 10, false, "Serif", 14.5}, {true, 10, true, "Serif", 18.1},
        {true, 8.2759, false, "Serif", 11.98}, // 12.0000 lands on the avoided size
        {true, 8.3, false, "Serif", 8.3 * 1.45},
    };
    for (const Case &c : cases) {
        const TreeFont f = TreeFontFor(c.settings, QStringLiteral("Serif"), c.size, c.enlarge);
        EXPECT_EQ(f.family, QLatin1String(c.family));
        EXPECT_NEAR(f.size, c.expected, 1e-9) << c.size;
    }
    // Rows a quarter higher than the font, rounded, never below a pixel.
    const std::pair<double, int> rows[] = {{17.4, 22}, {18.1, 23}, {11.98, 15}, {0.1, 1}, {24, 30}};
    for (const auto &[size, height] : rows)
        EXPECT_EQ(TreeRowHeight(size), height) << size;
    // With no message, the text says that no details are available instead of listing an error.
    EXPECT_EQ(LoadErrorText(QStringLiteral("Copying to main tab"), nullptr),
              QStringLiteral("While performing \"Copying to main tab\" an error occurred, no details available."));
}

TEST(ContentsSelection, InclParentsAddsTheNearestBlockThatIsNoHeading)
{
    Book book;
    // An empty returned string means the image loaded without error.
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(QStringLiteral(
                                          "@name S\n@abbrev S\n"
                                          "= Top | abbr=T\n"                           // block 0
                                          "== Chapter | abbr=C\n[1] a\n"               // block 1, verse 0
                                          "=== Head | abbr=H flags=heading\n"          // block 2
                                          "==== Sub | abbr=U flags=heading\n[1] b\n"   // block 3, verse 1
                                          "= Lone | abbr=L flags=heading\n[1] c\n"))), // block 4, verse 2
              QString());
    struct Case {
        const char *name;
        qint32 tag;
        QList<qint32> before, after;
    };
    const qint32 B0 = MakeTag(0, ttBook), B1 = MakeTag(1, ttBook);
    // The search climbs from the item's block and skips heading blocks. Verse 1 sits in heading 3
    // under heading 2, so it reaches block 1. Verse 2's top-level heading block has no non-heading
    // ancestor, so nothing is added. A tag already in the list is not added again, and concordance
    // words and out-of-range verses add nothing.
    const Case cases[] = {
        {"a verse of a plain block", MakeTag(0, ttVerse), {}, {B1}},
        {"a verse under two headings", MakeTag(1, ttVerse), {}, {B1}},
        {"a link entry like its verse", MakeTag(1, ttLinkEntry), {}, {B1}},
        {"a block starts at its parent", MakeTag(1, ttBook), {}, {B0}},
        {"a heading block starts at its parent heading", MakeTag(3, ttBook), {}, {B1}},
        {"a top block has no parent", B0, {}, {}},
        {"headings up to the top add nothing", MakeTag(2, ttVerse), {}, {}},
        {"already there: added once", MakeTag(0, ttVerse), {B1}, {B1}},
        {"a concordance word adds nothing", MakeTag(0, ttRef), {}, {}},
        {"a verse index out of range adds nothing", MakeTag(999, ttVerse), {}, {}},
    };
    for (const Case &c : cases) {
        QList<qint32> tags = c.before;
        InclParents(book, c.tag, tags);
        EXPECT_EQ(tags, c.after) << c.name;
    }
}
