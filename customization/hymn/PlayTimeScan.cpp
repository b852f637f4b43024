/*
 * Runs the play-time scan on a std::thread of its own. start launches the thread, and run walks
 * the audio and video folders twice: first it counts the media files not yet recorded, then it
 * measures each one and records kept durations in the shared play-time table. Progress text and
 * the final finished signal reach the main thread's side through synchronize. A shared atomic
 * flag, replaced on each start, carries cancellation into the thread and into the measure
 * callback. running_ is set before the thread starts and cleared after run returns; the
 * destructor, start and stopPlaytimeScan all test it to decide when the thread may be joined.
 */
#include "customization/hymn/PlayTimeScan.h"

#include "book/hymn/HymnData.h"
#include "customization/hymn/PlayTimeRules.h"
#include "platform/core/Threads.h"
#include "platform/media/MediaProbe.h"
#include "viewer/main/ViewerServices.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <stdexcept>

namespace qv {

PlayTimeScan &PlayTimesScan()
{
    // Allocated once and never deleted here, so the returned reference stays valid for the rest of
    // the run.
    static PlayTimeScan *scan = new PlayTimeScan; // lives for the run; joined by shut-down
    return *scan;
}

PlayTimeScan::PlayTimeScan(QObject *parent) : QObject(parent)
{
    // Turns a probe error into std::runtime_error, which run catches per file and lists as unread.
    // The cancelled callback goes into the probe so a long read can stop early.
    measure = [](const QString &path, const std::function<bool()> &cancelled) {
        const MediaProbe probe = probeMediaFile(path, cancelled);
        if (!probe.error.isEmpty())
            throw std::runtime_error(probe.error.toStdString());
        return probe.ms;
    };
}

PlayTimeScan::~PlayTimeScan()
{
    // Cancels first so the loop below only waits for the thread to notice. On the main thread,
    // messages are served meanwhile, since the scan may be waiting in a main-thread step.
    cancel();
    // The thread uses this object: it has to end before the object does.
    while (running_.load()) {
        if (isMainThread())
            ProcMsgs();
        QThread::msleep(5);
    }
    if (thread_.joinable())
        thread_.join();
}

bool PlayTimeScan::start(const QStringList &linkKindLines, const QString &playListPath)
{
    if (running_.load())
        return false;
    // Assigning a new std::thread over a joinable one would call std::terminate, so an ended but
    // unjoined thread is joined first.
    if (thread_.joinable())
        thread_.join(); // ended already: running_ is cleared last
    running_ = true;
    // A fresh flag for each scan: an older thread keeps its own flag, and a later start does not
    // reset it.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    // What the thread queues for the main thread reaches the scan only
    // through this guard: a scan deleted by then is never touched.
    const QPointer<PlayTimeScan> self = this;
    thread_ = std::thread([this, self, linkKindLines, playListPath] {
        // Lowest priority, so measuring competes as little as possible with the viewer's own work.
        QThread::currentThread()->setPriority(QThread::LowestPriority);
        try {
            run(linkKindLines, playListPath);
        } catch (const Aborted &) {
            // the program is quitting
        }
        // Cleared both after a normal or cancelled run and after Aborted, before the join request
        // is queued.
        running_ = false;
        // An ended thread is joined, whether or not another scan ever starts.
        queueOnMainThread([self] {
            // Joins only while the scan still exists, is not running again, and still holds a
            // joinable thread. A scan started meanwhile is therefore left alone.
            if (self && !self->running_.load() && self->thread_.joinable())
                self->thread_.join();
        });
    });
    return true;
}

void PlayTimeScan::cancel()
{
    // Before the first start there is no flag, and cancel does nothing.
    if (cancel_)
        *cancel_ = true;
}

void PlayTimeScan::stopPlaytimeScan()
{
    cancel();
    if (!thread_.joinable())
        return;
    // The scan may be waiting for a main-thread step: keep serving them.
    const QDeadlineTimer limit(shutDownWaitMs);
    // Waits at most shutDownWaitMs, serving main-thread messages so a scan blocked in synchronize
    // can get through.
    while (running_.load() && !limit.hasExpired()) {
        if (isMainThread())
            ProcMsgs();
        QThread::msleep(5);
    }
    if (!thread_.joinable())
        return; // it ended meanwhile, and the step it queued at its end joined it
    // The thread may have cleared running_ while its queued join has not run yet; it is joined
    // directly here.
    if (!running_.load())
        thread_.join();
    else
        thread_.detach(); // held by the system: it ends with the process
}

void PlayTimeScan::say(const QString &text)
{
    // Emitted inside synchronize, the same route the finished signal takes at the end of run.
    synchronize([&] { Q_EMIT progress(text); });
}

void PlayTimeScan::run(const QStringList &lines, const QString &playListPath)
{
    // A local copy of the pointer, so a later start replacing cancel_ cannot change which flag
    // this run reads.
    const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    const auto cancelled = [cancel] { return cancel->load(); };
    say(QStringLiteral("Scanning directories"));
    hymn::PlayTimeTable &table = hymn::PlayTimeTable::shared();
    const QList<playtimes::ScanFolders> scanLines = playtimes::ScanLines(lines);
    int total = 0, current = 0;
    QStringList unread;
    // Pass 0 only counts the unrecorded media files to get the total for the percentage; pass 1
    // measures them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const playtimes::ScanFolders &line : scanLines) {
            if (cancelled())
                return;
            // Counts from 1 within each line, blank entries included. The label's "HYXAudio2", for
            // example, names the second folder of that line.
            int folderNumber = 0;
            for (const QString &folder : line.folders) {
                ++folderNumber;
                if (cancelled())
                    return;
                QStringList files;
                // A blank folder entry gives no files but has still advanced folderNumber.
                if (!folder.trimmed().isEmpty())
                    for (const QFileInfo &fi : QDir(folder.trimmed()).entryInfoList(QDir::Files))
                        files.append(fi.filePath());
                playtimes::SortScanFiles(files);
                for (QString path : std::as_const(files)) {
                    if (cancelled())
                        return;
                    // Tabs are removed before the extension test, the table lookup and measuring.
                    path.remove(QLatin1Char('\t'));
                    if (!playtimes::IsScannedMedia(path))
                        continue;
                    const QFileInfo fi(path);
                    const QString name = fi.fileName();
                    // A file already in the table for this play list with the same name and size
                    // is skipped in both passes.
                    if (table.isRecorded(playListPath, name, fi.size()))
                        continue;
                    if (pass == 0) {
                        ++total;
                        continue;
                    }
                    ++current;
                    const QString label =
                        playtimes::ScanLabel(playtimes::ScanPercent(current, total), line.kind, folderNumber, name);
                    try {
                        say(label);
                        const qint64 secs = playtimes::ScanSeconds(measure(path, cancelled));
                        if (cancelled())
                            return;
                        if (playtimes::ScanKeeps(secs))
                            table.recordPlayed(playListPath, hymn::PlayEntry{name, fi.size(), qint32(secs)});
                    } catch (const Aborted &) {
                        // Aborted is passed on ahead of the std::exception handler below, so it
                        // ends run at the thread's catch.
                        throw;
                    } catch (const std::exception &e) {
                        unread.append(name);
                        say(QStringLiteral("Err: ") + QString::fromUtf8(e.what()) + QStringLiteral("; on ") + label);
                        // The error text stays on the label for errorPauseMs before the next file
                        // replaces it, with cancel checked every 20 ms.
                        const QDeadlineTimer pause(errorPauseMs);
                        while (!pause.hasExpired() && !cancelled())
                            QThread::msleep(20);
                    }
                }
            }
        }
    }
    // A cancelled scan emits no finished and leaves unread_ as it was.
    if (!cancelled())
        synchronize([this, &unread] {
            unread_ = unread;
            Q_EMIT finished();
        });
}

} // namespace qv
