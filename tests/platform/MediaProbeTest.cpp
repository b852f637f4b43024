// The play-time probe on files of its own making: play times read from the
// header and from the streams, lengths past 32 bits kept exact, and files
// that must never be followed or waited for (playlists, FIFOs).
#include "platform/media/MediaProbe.h"

#include "tests/support/lib/HttpTestServer.h"
#include "tests/support/lib/MediaFiles.h"
#include "tests/support/lib/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <iostream>

using qv::MediaProbe;
using qv::probeMediaFile;

namespace {

// Probes on a thread of its own; a probe still running after two minutes is freed
// and reported as stuck: the FIFO it waits on is opened and closed at the
// other end until its open or read returns.
MediaProbe probeOrFree(const QString &path, const QString &fifo, bool *stuck)
{
    auto probe = std::async(std::launch::async, [path] { return probeMediaFile(path); });
    *stuck = probe.wait_for(std::chrono::seconds(120)) != std::future_status::ready;
    const QByteArray name = QFile::encodeName(fifo);
    while (probe.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        for (const int mode : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
            const int fd = ::open(name.constData(), mode);
            if (fd >= 0)
                ::close(fd);
        }
    }
    return probe.get();
}

} // namespace

// WAV and MP4 state their length in their headers; a WAV whose data size is
// left open ("streamed") is measured from its streams instead.
TEST(MediaProbe, ReadsPlayTimesFromHeadersAndStreams)
{
    qvtest::TempDir dir;
    QByteArray streamed = qvtest::silentWav(2000);
    const QByteArray unknown("\xFF\xFF\xFF\xFF", 4);
    streamed.replace(4, 4, unknown);  // the RIFF size
    streamed.replace(40, 4, unknown); // the data size
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("a.wav")), qvtest::silentWav(1500)));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("streamed.wav")), streamed));
    const QString error = qvtest::writeVideoMp4(dir.file(QStringLiteral("v.mp4")), 2500);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // A video file under an audio name is read for what it is.
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("v.mp4")), dir.file(QStringLiteral("v really.mp3"))));

    const struct {
        const char *name;
        qint64 ms;
        qint64 slack;
    } cases[] = {{"a.wav", 1500, 0}, {"streamed.wav", 2000, 50}, {"v.mp4", 2500, 100}, {"v really.mp3", 2500, 100}};
    for (const auto &c : cases) {
        const MediaProbe p = probeMediaFile(dir.file(QString::fromLatin1(c.name)));
        EXPECT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        EXPECT_NEAR(double(p.ms), double(c.ms), double(c.slack)) << c.name;
    }
}

// A file may claim any length: the probe gives it exactly, in 64 bits,
// without a product that leaves them (sparse files, nothing written).
TEST(MediaProbe, LengthsPast32BitsAreExact)
{
    qvtest::TempDir dir;
    const struct {
        const char *name;
        quint64 seconds;
        bool rf64;
    } cases[] = {
        {"plain 4 GB.wav", 0xFFFFFF00ULL, false},
        {"rf64 past 2^32.wav", (1ULL << 32) + 100, true},
        {"rf64 1e13.wav", 10000000000000ULL, true}, // ms * 1000 would pass 2^63
    };
    for (const auto &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        if (!qvtest::writeSparseWav(path, c.seconds, c.rf64)) {
            // 4 GB any file system of a build holds; 10 TB not every one.
            if (c.seconds < (1ULL << 40))
                ADD_FAILURE() << c.name << ": cannot make the sparse file";
            else
                std::cout << c.name << ": left out, the file system cannot hold a file that long\n";
            QFile::remove(path);
            continue;
        }
        const MediaProbe p = probeMediaFile(path);
        EXPECT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        EXPECT_EQ(p.ms, qint64(c.seconds) * 1000) << c.name;
        QFile::remove(path);
    }
}

// What cannot be read says why, and nothing that is not a regular file is
// opened: a FIFO under a media name would hold the probe's thread for good.
TEST(MediaProbe, FilesThatCannotBeReadSayWhyAndNeverBlock)
{
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("junk.mp3")), QByteArray(4096, 'x')));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("empty.wav")), QByteArray()));
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("text.mp4")), "just some words\n"));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("folder.wav"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe.wav"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("pipe.wav")), dir.file(QStringLiteral("link to pipe.mp3"))));

    const struct {
        const char *name;
        const char *error; // nullptr: any reason
    } cases[] = {
        {"missing.mp3", "file not found"},
        {"folder.wav", "not a regular file"},
        {"pipe.wav", "not a regular file"},
        {"link to pipe.mp3", "not a regular file"},
        {"junk.mp3", nullptr},
        {"empty.wav", nullptr},
        {"text.mp4", nullptr},
    };
    for (const auto &c : cases) {
        bool stuck = false;
        const QString path = dir.file(QString::fromLatin1(c.name));
        const MediaProbe p = probeOrFree(path, path, &stuck);
        EXPECT_FALSE(stuck) << c.name << ": the probe waited on it";
        EXPECT_EQ(p.ms, 0) << c.name;
        if (c.error)
            EXPECT_EQ(p.error, QString::fromLatin1(c.error)) << c.name;
        else
            EXPECT_FALSE(p.error.isEmpty()) << c.name;
    }
}

// A cancelled probe ends without a play time.
TEST(MediaProbe, CancelEndsTheProbe)
{
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("a.wav")), qvtest::silentWav(1500)));
    int asked = 0;
    const MediaProbe p = probeMediaFile(dir.file(QStringLiteral("a.wav")), [&asked] {
        ++asked;
        return true;
    });
    EXPECT_GT(asked, 0);
    EXPECT_EQ(p.ms, 0);
    EXPECT_FALSE(p.error.isEmpty());
}

// Playlists and concat lists saved under media names: the probe opens no
// other file and asks no address they name, and gives no play time (what
// they point at would give one; a FIFO among them would hold it for good).
TEST(MediaProbe, PlaylistsUnderMediaNamesAreNotFollowed)
{
    qvtest::TempDir dir;
    qvtest::HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray wav = qvtest::silentWav(3000);
    server.addFixture("/seg.wav", wav, 200, "audio/wav");
    server.addFixture("/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\n" +
                                        server.url(QStringLiteral("/seg.wav")).toUtf8() + "\n#EXT-X-ENDLIST\n");
    ASSERT_TRUE(qvtest::writeFile(dir.file(QStringLiteral("seg.wav")), wav));
    const QString error = qvtest::writeVideoMp4(dir.file(QStringLiteral("seg.mp4")), 3000);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe.wav"))).constData(), 0600), 0);
    const QByteArray hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\n";
    const QByteArray end = "\n#EXT-X-ENDLIST\n";
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"hls local.mp3", hls + "seg.mp4" + end},
        {"hls abs.mp3", hls + QFile::encodeName(dir.file(QStringLiteral("seg.mp4"))) + end},
        {"hls web.mp3", hls + server.url(QStringLiteral("/seg.wav")).toUtf8() + end},
        {"hls master.mp4",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + server.url(QStringLiteral("/list.m3u8")).toUtf8() + "\n"},
        {"concat.mp3", "ffconcat version 1.0\nfile seg.wav\nduration 3\n"},
        {"concat pipe.mp3", "ffconcat version 1.0\nfile pipe.wav\nduration 3\n"},
        {"concat web.wav",
         "ffconcat version 1.0\nfile " + server.url(QStringLiteral("/seg.wav")).toUtf8() + "\nduration 3\n"},
    };
    for (const auto &c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(qvtest::writeFile(path, c.text));
        bool stuck = false;
        const QString waitedOn =
            QString::fromLatin1(c.name).contains(QLatin1String("pipe")) ? dir.file(QStringLiteral("pipe.wav")) : path;
        const MediaProbe p = probeOrFree(path, waitedOn, &stuck);
        EXPECT_FALSE(stuck) << c.name;
        EXPECT_EQ(p.ms, 0) << c.name;
        EXPECT_FALSE(p.error.isEmpty()) << c.name;
    }
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().first().path.constData();
}
