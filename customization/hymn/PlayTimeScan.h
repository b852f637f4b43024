#pragma once
// The background scan of the hymn audio and video folders ("Get Play
// Times"): every media file whose play time is not in the play list yet is
// measured on the scan's own thread and recorded. One scan at a time; Cancel
// or shut-down stops it at its next check (a file being read included), and
// shut-down waits a bounded time for its thread.
#include "viewer/main/ViewerPeers.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace qv {

class PlayTimeScan : public QObject, public PlayTimeScanDuty
{
    Q_OBJECT
public:
    // Measures a file on the scan's thread; the duration in ms, throws
    // std::exception with the reason when it cannot. The media file probe by
    // default; tests put their own.
    using Measure = std::function<qint64(const QString &path, const std::function<bool()> &cancelled)>;

    explicit PlayTimeScan(QObject *parent = nullptr);
    ~PlayTimeScan() override;

    // Starts a scan over the link-kind lines; false (nothing done) while one
    // runs, a cancelled one included until its thread has ended.
    bool start(const QStringList &linkKindLines, const QString &playListPath);
    // Stops the scan at its next check (the customization window's Cancel).
    void cancel();
    bool running() const { return running_.load(); }
    // Stops the scan and waits for its thread (shut-down), at most
    // shutDownWaitMs: a thread still held by the system after that is left
    // to end with the process (the program's one scan lives as long).
    void stopPlaytimeScan() override;
    // The files the last finished scan could not read (main thread).
    QStringList unread() const { return unread_; }

    Measure measure;
    // The pause after a failed file (ms).
    int errorPauseMs = 5000;
    // A scan that heeds its cancel ends within a file's check; longer than
    // this it is held by the system, and the close does not wait for it.
    int shutDownWaitMs = 500;

Q_SIGNALS:
    // The label text: "Scanning directories", the progress, an error.
    void progress(const QString &text);
    // A scan that ran to its end (not a cancelled one); unread() holds the
    // files it could not read.
    void finished();

private:
    void run(const QStringList &lines, const QString &playListPath);
    void say(const QString &text);

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::shared_ptr<std::atomic<bool>> cancel_;
    QStringList unread_; // main thread only
};

// The one scan of the program.
PlayTimeScan &PlayTimesScan();

} // namespace qv
