#pragma once
// Media files the tests write: silent PCM WAV of a given length.
#include <QByteArray>
#include <QtEndian>

namespace qvtest {

// Why this build leaves the real media back end alone, or null. GStreamer,
// GObject and the sound server's client are not built with the thread
// checker, so in such a build every hand-off inside them looks like a race;
// the players' own threading is checked there through the fake player.
inline const char *realMediaSkippedHere()
{
#if defined(__SANITIZE_THREAD__)
    return "the media back end's libraries are not built with the thread checker";
#else
    return nullptr;
#endif
}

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
