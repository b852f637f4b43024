#pragma once
// The file inspector's one formatting thread. The job runs on its own thread
// and hands its pieces to a short queue; the main thread takes them in small
// portions between other events, so the window answers while a large file
// formats. The job never waits for the main thread, so stopping it (when the
// window hides, another view is asked for, or at shut-down) is a short join.

#include "customization/tools/inspect/InspectJob.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::inspect {

class FormatThread : public QObject, private PieceSink
{
    Q_OBJECT
public:
    // Appends pieces to the view (main thread).
    using Append = std::function<void(std::vector<Piece> &pieces)>;
    // The job ended by itself (main thread, after its last piece).
    using Done = std::function<void(const JobOutcome &outcome)>;

    explicit FormatThread(QObject *parent = nullptr);
    ~FormatThread() override;

    // Runs request on a new thread; a running job is stopped first.
    void start(const JobRequest &request, Append append, Done done);
    // Stops and joins the running job; its pieces not yet appended are dropped.
    void stop();
    bool running() const { return thread_.joinable(); }
    // Pieces handed over and not yet taken (any thread).
    size_t queued() const;

    // Pieces waiting before the job waits for the main thread to catch up.
    static constexpr size_t kQueueLimit = 512;
    // Time the main thread spends appending before it lets other events run,
    // and the dump pieces taken at a time (text pieces go one by one).
    static constexpr int kSliceMs = 8;
    static constexpr size_t kDumpPiecesPerBatch = 64;

private:
    bool put(Piece piece) override;
    bool stopped() const override;
    void post();
    void drain(quint64 generation);

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::deque<Piece> queue_;
    bool cancel_ = false;
    bool finished_ = false;
    bool posted_ = false;
    quint64 generation_ = 0;
    JobOutcome outcome_;
    Append append_;
    Done done_;
};

} // namespace qv::inspect
