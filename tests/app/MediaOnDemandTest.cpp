// FFmpeg's demuxers are opened at the first play-time probe, not at start:
// the program links none of FFmpeg, and this test program neither.
#include "platform/media/MediaProbe.h"
#include "tests/support/lib/MediaFiles.h"
#include "tests/support/lib/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

bool libavformatMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libavformat.so");
}

TEST(MediaOnDemandTest, TheFirstProbeOpensFfmpegAndReadsThePlayTime)
{
    EXPECT_FALSE(libavformatMapped()) << "mapped before any probe";
    qvtest::TempDir dir;
    const QString wav = dir.file(QStringLiteral("hymn.wav"));
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qvtest::silentWav(1500));
    f.close();

    const qv::MediaProbe probe = qv::probeMediaFile(wav);
    EXPECT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
    EXPECT_EQ(probe.ms, 1500);
    EXPECT_TRUE(libavformatMapped());

    // Its errors read as before.
    const qv::MediaProbe bad = qv::probeMediaFile(dir.file(QStringLiteral("missing.mp3")));
    EXPECT_EQ(bad.error, QStringLiteral("file not found"));
    QFile junk(dir.file(QStringLiteral("junk.mp3")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64, 'x'));
    junk.close();
    EXPECT_FALSE(qv::probeMediaFile(junk.fileName()).error.isEmpty());
}

} // namespace
