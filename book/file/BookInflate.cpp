/*
 * Inflates a whole file as one zlib stream into memory while holding the process-wide book file
 * mutex. Waiting for the lock is broken into 50 ms tries so a cancel can end it. The file layer's
 * stream feeds an InflateReader capped at cap bytes, pieces of at most 1 MiB land in a buffer that
 * grows by doubling, and finish() settles success, telling a read failure apart from damaged or
 * overlong data.
 */
#include "book/file/BookInflate.h"

#include "book/file/Book.h"
#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"

#include <QFile>
#include <QMutex>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace qv {

namespace {
constexpr qint64 kInflatePiece = 1024 * 1024;

// Sets the message only when the caller asked for one, and returns false so callers can return it
// directly.
bool inflateFailure(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

bool InflateWholeFile(const QString &path, qint64 cap, QByteArray &out, QString *error,
                      const std::function<bool()> &cancelled)
{
    out.clear();
    const QString aborted = QStringLiteral("Aborted");
    const auto stop = [&cancelled] { return cancelled && cancelled(); };
    QMutex &mutex = BookFileMutex();
    // A book load may hold the mutex for a while: keep listening for a stop.
    std::unique_lock<QMutex> lock(mutex, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(50)))
        if (stop())
            return inflateFailure(error, aborted);

    QStringList found;
    const std::unique_ptr<QFile> f = IO::GetStream(path, &found);
    if (!f)
        return inflateFailure(error, NotAccessedText(path));
    QByteArray buffer(int(kInflatePiece), Qt::Uninitialized);
    InflateReader z(DeviceSource(*f, buffer), cap);
    qint64 have = 0;
    while (!z.ended() && !z.failed()) {
        if (stop()) {
            out.clear();
            return inflateFailure(error, aborted);
        }
        const qint64 room = std::min(kInflatePiece, z.room());
        if (room == 0)
            break; // finish() tells a stream that ends here from one that is too long
        // Growth doubles, held to cap: at 1 MiB with a 1 MiB piece and a 10 MiB cap it becomes 2
        // MiB, then 4 MiB.
        if (out.size() < have + room)
            out.resize(std::max(have + room, std::min<qint64>(cap, qint64(out.size()) * 2)));
        have += z.read(out.data() + have, room);
    }
    if (!z.finish()) {
        out.clear();
        if (z.sourceFailed())
            return inflateFailure(error, QLatin1String("File ") + path + QLatin1String(" not accessed."));
        return inflateFailure(error, z.error().isEmpty() ? QStringLiteral("Damaged compressed data") : z.error());
    }
    // Drops the spare room the doubling left past the inflated bytes.
    out.resize(have);
    return true;
}

} // namespace qv
