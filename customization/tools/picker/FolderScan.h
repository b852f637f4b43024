#pragma once
#include "foundation/NamePattern.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The directory picker's folder listings. A worker thread works on paths
// alone and hands what it found to the main thread in batches; the main
// thread owns every tree node and decides what to do with a batch.
namespace qv::picker {

// What a folder's files are matched against: the caller's name pattern, the
// extensions ("*" for any) and the caller's own folders (comma-separated).
struct FileRule {
    std::shared_ptr<const NamePattern> pattern;
    QStringList exts;
    QString paths;
};

// A folder is marked when it is one of the caller's folders or holds at least
// one matching file; `count` is the number of matching files.
struct FileCheck {
    bool marked = false;
    int count = 0;
};
FileCheck CheckFileNames(const FileRule &rule, const QString &path, const QStringList &fileNames);

// One folder read once: its sub-folders (symbolic links are never taken for
// folders, so a loop cannot be walked) and its visible files.
struct SubFolder {
    QString name;
    bool hidden = false; // a name starting with "."
};
struct FolderRead {
    bool ok = false;
    QList<SubFolder> dirs;
    QStringList files;
};
FolderRead ReadFolder(const QString &path);
QString JoinPath(const QString &folder, const QString &name);

struct FoundFolder {
    QString path;
    QString name;
    bool hidden = false;
    FileCheck check;
};

// Part of one folder's listing: `children` in sibling order; the last part
// of a folder has `done`.
struct Listing {
    QString parent;
    QList<FoundFolder> children;
    bool done = false;
};

// What the main thread gets at once: listings in the order they were made (a
// folder is always listed after the listing that found it), and with the
// first batch of a start that asked for it the check of the start folder.
struct ScanBatch {
    quint64 tree = 0;
    QList<Listing> listings;
    bool selfChecked = false;
    FileCheck self;
    QString progress; // the folder being listed
};

// Lists `path` and below it `recurse` further levels (0: its sub-folders only).
struct ScanStart {
    quint64 tree = 0;
    QString path;
    int recurse = 0;
    bool checkSelf = false;
    std::shared_ptr<const FileRule> rule;
    // Folders below path that are shown but not entered (null: none).
    std::shared_ptr<const QSet<QString>> skip = nullptr;
};

// One worker thread that takes starts in order. Batches and the "idle" call
// run on the main thread through `context` (dropped once it is gone); the
// worker waits while a few batches are still unread, so a large folder never
// floods the main thread's queue.
class FolderScan
{
public:
    using Sink = std::function<void(const ScanBatch &)>;
    FolderScan(QObject *context, Sink sink, std::function<void()> idle);
    ~FolderScan();
    FolderScan(const FolderScan &) = delete;
    FolderScan &operator=(const FolderScan &) = delete;

    void enqueue(const QList<ScanStart> &starts);
    // Stops the running start within one folder read and drops those waiting.
    void cancel();
    // cancel() and joins the thread.
    void stop();
    // From enqueue until the main thread has taken the last batch (main thread).
    bool busy() const;
    // The main thread has dealt with one batch.
    void batchTaken();

    static constexpr int kBatchSize = 200;
    static constexpr int kBatchMs = 40;
    static constexpr int kMaxUnread = 3;

private:
    struct Job;
    void run();
    bool walk(Job &job, const QString &path, int recurse, const FolderRead &read);
    // Adds to the job's batch and hands it over when it is large or old enough.
    bool add(Job &job, Listing &&part, bool force);
    bool flush(Job &job);
    bool cancelled(const Job &job) const;
    bool working() const;
    // Ends the running start and drops the waiting ones; whether one was running.
    bool dropAll(bool stopping);
    // Tells the main thread the worker has nothing left, once it has seen
    // every batch before.
    void postIdle();
    // Main thread: takes what the worker left in the outbox, in order.
    void deliver();

    struct Outgoing {
        bool idle = false;
        ScanBatch batch;
    };
    QPointer<QObject> context_;
    // Lives on the main thread; a call queued on it delivers the outbox, so
    // every result crosses threads under mutex_, and none is called once the
    // scan is gone.
    std::unique_ptr<QObject> relay_;
    QList<Outgoing> outbox_;
    Sink sink_;
    std::function<void()> idle_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    QList<ScanStart> queue_;
    QList<quint64> queueGen_;
    bool stopping_ = false;
    bool running_ = false;
    bool active_ = false; // main thread only
    std::atomic<quint64> generation_{0};
    std::atomic<int> unread_{0};
};

} // namespace qv::picker
