/*
 * Runs one formatting job at a time on a std::thread, with this object as the job's sink. put
 * blocks while kQueueLimit pieces wait and fails once stop sets cancel_; a handover posts one
 * drain call to the main thread. drain appends batches outside the lock, requeues itself after
 * kSliceMs, and calls done once the job has finished and the queue is empty. The generation that
 * stop bumps makes a drain left over from an earlier job return at once.
 */
#include "customization/tools/inspect/InspectThread.h"

#include "platform/core/ExceptionBoundary.h"
#include "platform/core/HandOff.h"

#include <QElapsedTimer>

namespace qv::inspect {

FormatThread::FormatThread(QObject *parent) : QObject(parent) {}

FormatThread::~FormatThread()
{
    stop();
}

void FormatThread::start(const JobRequest &request, Append append, Done done)
{
    // The old job is stopped before append_ and done_ are replaced, so its drains never reach the
    // new callbacks.
    stop();
    append_ = std::move(append);
    done_ = std::move(done);
    {
        std::lock_guard lock(mutex_);
        cancel_ = false;
        finished_ = false;
        posted_ = false;
        outcome_ = {};
    }
    // The request is copied into the thread. The outcome is stored and post called under the lock,
    // so a job that handed over nothing still gets a drain that reports done.
    thread_ = std::thread([this, request] {
        JobOutcome outcome;
        runGuarded([&] { outcome = RunJob(request, *this); });
        std::lock_guard lock(mutex_);
        outcome_ = outcome;
        finished_ = true;
        post();
    });
}

void FormatThread::stop()
{
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
        ++generation_; // a portion already posted finds nothing of its own
    }
    // Wakes a job blocked in put, so it sees cancel_ and returns false instead of waiting for
    // room.
    roomFreed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    queue_.clear();
    finished_ = false;
    posted_ = false;
}

size_t FormatThread::queued() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool FormatThread::put(Piece piece)
{
    std::unique_lock lock(mutex_);
    // Blocks the job while the queue is full; only a drain taking pieces or stop wakes it.
    roomFreed_.wait(lock, [this] { return cancel_ || queue_.size() < kQueueLimit; });
    if (cancel_)
        return false;
    queue_.push_back(std::move(piece));
    post();
    return true;
}

bool FormatThread::stopped() const
{
    std::lock_guard lock(mutex_);
    return cancel_;
}

// Called with mutex_ held: one portion posted at a time.
void FormatThread::post()
{
    // posted_ stays set until a drain finds nothing left, so a burst of puts queues one call.
    if (posted_ || cancel_)
        return;
    posted_ = true;
    const quint64 generation = generation_;
    queueCall(this, [this, generation] { drain(generation); });
}

void FormatThread::drain(quint64 generation)
{
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        std::vector<Piece> batch;
        bool finished = false;
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
            // Text pieces are laid out one at a time; dump bytes are only kept.
            while (!queue_.empty() && batch.size() < kDumpPiecesPerBatch &&
                   (batch.empty() || (queue_.front().isDump() && batch.back().isDump()))) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            // Reported only when the job is done and nothing remains, so done always follows the
            // last piece.
            finished = finished_ && queue_.empty();
            if (batch.empty() && !finished) {
                posted_ = false;
                return;
            }
        }
        // Notified after pieces were taken and outside the lock, freeing a job blocked in put.
        roomFreed_.notify_all();
        if (!batch.empty() && append_)
            append_(batch);
        if (finished) {
            if (thread_.joinable())
                thread_.join(); // it has handed over its outcome and is ending
            JobOutcome outcome;
            {
                std::lock_guard lock(mutex_);
                outcome = outcome_;
                finished_ = false;
                posted_ = false;
            }
            if (done_)
                done_(outcome);
            return;
        }
        // After kSliceMs the drain requeues itself with posted_ still set, so other events run
        // between portions and put adds no second call.
        if (slice.elapsed() >= kSliceMs) {
            std::lock_guard lock(mutex_);
            if (generation == generation_)
                queueCall(this, [this, generation] { drain(generation); });
            return;
        }
    }
}

} // namespace qv::inspect
