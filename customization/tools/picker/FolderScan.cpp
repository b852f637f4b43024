/*
 * Lists folders on one worker thread and hands what it finds to the main thread in batches.
 * enqueue queues starts and launches the thread when none is joinable; run takes each start, reads
 * its folder, and walk lists every sub-folder of a folder before going down into them, feeding
 * Listing parts to add and flush. flush leaves each batch in outbox_ under mutex_ and queues
 * deliver on relay_, which passes it to the sink; the worker waits while kMaxUnread batches are
 * unread until batchTaken. Each queued start carries the generation current at enqueue; dropAll
 * bumps generation_, so a running job notices between folder reads and stops.
 */
#include "customization/tools/picker/FolderScan.h"

#include "customization/tools/picker/PickerRules.h"
#include "platform/core/HandOff.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <chrono>

#include <dirent.h>
#include <sys/stat.h>

namespace qv::picker {

// Being one of the caller's folders marks a folder even when nothing is counted; without a pattern
// or extensions that is the only test.
FileCheck CheckFileNames(const FileRule &rule, const QString &path, const QStringList &fileNames)
{
    FileCheck c;
    c.marked = InCommaList(path, rule.paths);
    if (!rule.pattern || rule.exts.isEmpty())
        return c;
    for (const QString &name : fileNames) {
        // A file adds one per extension entry it matches, so with exts {"*", "mp3"} a matching
        // "a.mp3" adds 2.
        const int n = ExtMatches(name, rule.exts);
        if (n > 0 && rule.pattern->matches(name))
            c.count += n;
    }
    // Any counted file marks the folder as well.
    c.marked = c.marked || c.count > 0;
    return c;
}

QString JoinPath(const QString &folder, const QString &name)
{
    // Keeps the root from doubling its slash: ("/", "usr") gives "/usr", ("/a", "b") gives "/a/b".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

FolderRead ReadFolder(const QString &path)
{
    FolderRead r;
    // The path goes back to its native bytes, so a name read with byte escapes opens the same
    // folder again.
    const QByteArray native = NativeFromName(path);
    DIR *dir = ::opendir(native.constData());
    // An unreadable folder gives ok false with empty lists, which walk lists as having nothing
    // below.
    if (!dir)
        return r;
    r.ok = true;
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        // Skips exactly "." and "..", not other names starting with a dot.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        // Some file systems leave d_type unknown, and a link's type says nothing of its target, so
        // both are settled by stat: stat follows the link, lstat does not.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st {};
            const QByteArray full = native + '/' + n;
            // A link counts only as a file: folders are never reached through one.
            if (type == DT_LNK ? ::stat(full.constData(), &st) != 0 : ::lstat(full.constData(), &st) != 0)
                continue;
            if (S_ISREG(st.st_mode))
                type = DT_REG;
            else if (S_ISDIR(st.st_mode) && e->d_type == DT_UNKNOWN)
                type = DT_DIR;
            else
                continue;
        }
        const QString name = NameFromNative(QByteArrayView(n));
        if (type == DT_DIR)
            r.dirs.append({name, n[0] == '.'});
        else if (type == DT_REG && n[0] != '.')
            r.files.append(name);
    }
    ::closedir(dir);
    return r;
}

// The state of one start on the worker thread: the generation it was queued with, the time since
// the last hand-over, and the batch being filled.
struct FolderScan::Job {
    ScanStart start;
    quint64 generation = 0;
    QElapsedTimer sinceLast;
    ScanBatch batch;
    int children = 0; // in `batch`
};

// relay_ gets the thread affinity of the constructing thread, which is where queued deliver calls
// run.
FolderScan::FolderScan(QObject *context, Sink sink, std::function<void()> idle)
    : context_(context), relay_(std::make_unique<QObject>()), sink_(std::move(sink)), idle_(std::move(idle))
{}

FolderScan::~FolderScan()
{
    // Joining here keeps the worker from touching members while they are destroyed.
    stop();
}

void FolderScan::enqueue(const QList<ScanStart> &starts)
{
    if (starts.isEmpty())
        return;
    // Set before the lock because active_ is read and written on the main thread only.
    active_ = true;
    std::lock_guard lock(mutex_);
    for (const ScanStart &s : starts) {
        queue_ << s;
        // Each start remembers the generation of its enqueue; a later dropAll makes cancelled()
        // true for it once taken.
        queueGen_ << generation_.load();
    }
    // After stop the thread has been joined and is no longer joinable, so the next enqueue clears
    // stopping_ and starts a fresh worker.
    if (!thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

bool FolderScan::dropAll(bool stopping)
{
    std::lock_guard lock(mutex_);
    // The bump cancels the running job; notify_all also wakes a worker blocked in flush, whose
    // wait predicate checks cancelled().
    ++generation_;
    queue_.clear();
    queueGen_.clear();
    // Once set, stopping_ stays set until enqueue clears it.
    stopping_ = stopping_ || stopping;
    wake_.notify_all();
    // Tells cancel whether the worker will post its own idle when the running start ends.
    return running_;
}

void FolderScan::cancel()
{
    const bool wasRunning = dropAll(false);
    // A running start reports its end itself; dropped waiting ones end here.
    if (!wasRunning && active_)
        postIdle();
}

void FolderScan::postIdle()
{
    {
        std::lock_guard lock(mutex_);
        // The idle marker shares the outbox with batches, so it is delivered after every batch
        // appended before it.
        outbox_.append(Outgoing{true, {}});
    }
    queueCall(relay_.get(), [this] { deliver(); });
}

void FolderScan::deliver()
{
    QList<Outgoing> out;
    {
        std::lock_guard lock(mutex_);
        // The whole outbox is taken under the lock, and the sink and idle callbacks run without
        // it, so they may call batchTaken or enqueue.
        out.swap(outbox_);
    }
    for (const Outgoing &o : std::as_const(out)) {
        // context_ becomes null once the context object is destroyed; everything still taken is
        // then dropped.
        if (!context_)
            return;
        if (!o.idle) {
            // Each batch stays counted in unread_ until the main thread calls batchTaken.
            sink_(o.batch);
        } else if (active_ && !working()) {
            // The worker's own end and a cancel's can both be posted: one report.
            active_ = false;
            idle_();
        }
    }
}

void FolderScan::stop()
{
    // Setting stopping_ wakes the worker from both its queue wait in run and its wait in flush.
    dropAll(true);
    if (thread_.joinable())
        thread_.join();
    // Nothing the worker found before the stop is shown after it.
    {
        std::lock_guard lock(mutex_);
        outbox_.clear();
    }
    // Cleared batches will never be taken, and a stale count would make the next worker's flush
    // wait for kMaxUnread.
    unread_ = 0;
    active_ = false;
}

bool FolderScan::busy() const
{
    return active_;
}

bool FolderScan::working() const
{
    std::lock_guard lock(mutex_);
    return running_ || !queue_.isEmpty();
}

void FolderScan::batchTaken()
{
    // Notifying under mutex_ means a worker in flush is either still before its predicate check
    // and sees the new count, or already waiting and is woken.
    --unread_;
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

bool FolderScan::cancelled(const Job &job) const
{
    return job.generation != generation_.load();
}

void FolderScan::run()
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // stopping_ wins over queued starts: the thread returns without taking any.
            wake_.wait(lock, [this] { return stopping_ || !queue_.isEmpty(); });
            if (stopping_)
                return;
            job.start = queue_.takeFirst();
            job.generation = queueGen_.takeFirst();
            running_ = true;
        }
        job.sinceLast.start();
        const ScanStart &s = job.start;
        // A cancel that came after the start was taken skips its folder read altogether.
        if (!cancelled(job)) {
            FolderRead read = ReadFolder(s.path);
            if (s.checkSelf) {
                job.batch.selfChecked = true;
                job.batch.self = CheckFileNames(*s.rule, s.path, read.files);
            }
            // walk gives false on cancel, and then the partly filled batch is dropped rather than
            // flushed.
            if (walk(job, s.path, s.recurse, read))
                flush(job);
        }
        bool idle = false;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            // Idle is posted only when no further start is waiting; otherwise the next start is
            // taken and idle waits for its end.
            idle = queue_.isEmpty();
        }
        // Queued behind the last batch, so the main thread has seen everything.
        if (idle)
            postIdle();
    }
}

bool FolderScan::add(Job &job, Listing &&part, bool force)
{
    // Children are counted across parts, so several small folders share one batch until
    // kBatchSize.
    job.children += int(part.children.size());
    // progress always names the parent of the latest part added.
    job.batch.progress = part.parent;
    job.batch.listings.append(std::move(part));
    // A batch goes out at 200 children or once 40 ms have passed since the last one, whichever
    // comes first.
    if (force || job.children >= kBatchSize || job.sinceLast.elapsed() >= kBatchMs)
        return flush(job);
    // When nothing was handed over, the result still reports a cancel so walk stops early.
    return !cancelled(job);
}

bool FolderScan::flush(Job &job)
{
    {
        std::unique_lock lock(mutex_);
        // Back-pressure: with kMaxUnread at 3, a fourth flush waits here until the main thread
        // calls batchTaken, or the job is cancelled, or stop is called.
        wake_.wait(lock, [&] { return unread_.load() < kMaxUnread || cancelled(job) || stopping_; });
    }
    if (cancelled(job))
        return false;
    ScanBatch batch = std::move(job.batch);
    job.batch = ScanBatch();
    job.children = 0;
    job.sinceLast.restart();
    // An empty batch is not sent; only the counters and timer were reset.
    if (batch.listings.isEmpty() && !batch.selfChecked)
        return true;
    // Batches are tagged with the start's tree so the main thread knows which tree they belong to.
    batch.tree = job.start.tree;
    // Counted before the batch reaches the outbox, so the count never lags behind what is in
    // flight.
    ++unread_;
    {
        std::lock_guard lock(mutex_);
        outbox_.append(Outgoing{false, std::move(batch)});
    }
    queueCall(relay_.get(), [this] { deliver(); });
    return true;
}

bool FolderScan::walk(Job &job, const QString &path, int recurse, const FolderRead &read)
{
    if (cancelled(job))
        return false;
    // Sorted with FolderLess so children arrive in sibling order; below and enteredAt get one
    // entry per dir when recurse > 0, so their indexes match dirs.
    QList<SubFolder> dirs = read.dirs;
    std::sort(dirs.begin(), dirs.end(),
              [](const SubFolder &a, const SubFolder &b) { return FolderLess(a.name, b.name); });
    QList<FolderRead> below; // kept only to go further down
    QList<bool> enteredAt;
    Listing part;
    part.parent = path;
    const QSet<QString> *skip = job.start.skip.get();
    for (const SubFolder &d : dirs) {
        const QString child = JoinPath(path, d.name);
        // A kernel file system is shown but never entered.
        const bool entered = !skip || !skip->contains(child);
        // A skipped folder gets an empty read, so it counts no files and is marked only when it is
        // one of the caller's folders.
        FolderRead cr = entered ? ReadFolder(child) : FolderRead();
        if (cancelled(job))
            return false;
        part.children.append({child, d.name, d.hidden, CheckFileNames(*job.start.rule, child, cr.files)});
        if (recurse > 0) {
            // Only sub-folders matter further down, so the file names are dropped before the read
            // is kept.
            cr.files.clear();
            below.append(std::move(cr));
            enteredAt.append(entered);
        }
        // A large folder goes out in parts: 450 sub-folders read quickly give parts of 200, 200
        // and 50, only the last with done.
        if (part.children.size() >= kBatchSize || job.sinceLast.elapsed() >= kBatchMs) {
            if (!add(job, std::move(part), true))
                return false;
            part = Listing();
            part.parent = path;
        }
    }
    // The done part may hold no children when the last split came out even; it is still added so
    // the main thread learns the folder is complete.
    part.done = true;
    if (!add(job, std::move(part), false))
        return false;
    // Going down only after the folder's own listing was added keeps each folder listed after the
    // listing that found it.
    for (qsizetype i = 0; i < below.size(); ++i)
        if (enteredAt[i] && !walk(job, JoinPath(path, dirs[i].name), recurse - 1, below[i]))
            return false;
    return true;
}

} // namespace qv::picker
