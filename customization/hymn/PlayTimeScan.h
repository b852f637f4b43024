#pragma once
// The background scan of the hymn audio and video folders ("Get Play
// Times"): every media file whose play time is not in the play list yet is
// measured and recorded. One scan at a time; Cancel or shut-down stops it at
// its next check, and shut-down waits for its thread.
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

class IMediaPlayer;

class PlayTimeScan : public QObject, public PlayTimeScanDuty
{
    Q_OBJECT
public:
    // Measures a file on the scan's thread; the duration in ms, throws
    // std::exception with the reason when it cannot.
    using Measure = std::function<qint64(const QString &path, const std::function<bool()> &cancelled)>;

    explicit PlayTimeScan(QObject *parent = nullptr);
    ~PlayTimeScan() override;

    // Starts a scan over the link-kind lines; false (nothing done) while one
    // runs, a cancelled one included until its thread has ended.
    bool start(const QStringList &linkKindLines, const QString &playListPath);
    // Stops the scan at its next check (the customization window's Cancel).
    void cancel();
    bool running() const { return running_.load(); }
    // Stops the scan and waits for its thread (shut-down).
    void stopPlaytimeScan() override;

    // Measuring; the Qt player by default. Tests put their own.
    Measure measure;
    // The pause after a failed file (ms).
    int errorPauseMs = 5000;

Q_SIGNALS:
    // The label text: "Scanning directories", the progress, an error.
    void progress(const QString &text);
    // A scan that ran to its end (not a cancelled one).
    void finished();

private:
    void run(const QStringList &lines, const QString &playListPath);
    void say(const QString &text);
    qint64 measureWithPlayer(const QString &path, const std::function<bool()> &cancelled);
    void dropPlayer();

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::unique_ptr<IMediaPlayer> player_; // main thread only
    QString playerError_;                  // main thread only
};

// The one scan of the program.
PlayTimeScan &PlayTimesScan();

} // namespace qv
