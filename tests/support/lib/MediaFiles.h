#pragma once
// Media files the tests write (silent PCM WAV, an H.264 + AAC MP4), and the
// sound output the tests on the real media back end play into.
#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace qvtest {

// Why this build leaves the real media back end alone, or null. FFmpeg's
// decoding threads, Qt Multimedia's and the sound server's client are not
// built with the thread checker, so in such a build every hand-off inside
// them looks like a race; the players' own threading is checked there
// through the fake player.
inline const char *realMediaSkippedHere()
{
#if defined(__SANITIZE_THREAD__)
    return "the media back end's libraries are not built with the thread checker";
#else
    return nullptr;
#endif
}

// Why the real media back end cannot be tested here, or empty. Called before
// anything else touches Qt Multimedia: it starts the process's own sound
// server (a PulseAudio daemon with a null sink) so that playing runs at the
// speed of a sound card on a machine without one.
QString realMediaUnavailable();

// Writes an MP4 of ms milliseconds: H.264 video of moving colour bars and
// silent AAC audio. The error, or empty.
QString writeVideoMp4(const QString &path, int ms, int width = 160, int height = 120);

// A mono 16-bit PCM WAV file of ms milliseconds of silence at 8 kHz.
inline QByteArray silentWav(int ms)
{
    const quint32 rate = 8000, bytesPerSample = 2;
    const quint32 dataSize = rate * bytesPerSample * quint32(ms) / 1000;
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    u32(36 + dataSize);
    out.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // channels
    u32(rate);
    u32(rate * bytesPerSample);
    u16(quint16(bytesPerSample));
    u16(16);
    out.append("data");
    u32(dataSize);
    out.append(QByteArray(int(dataSize), '\0'));
    return out;
}

} // namespace qvtest
