#pragma once
// Media files the tests write (silent PCM WAV, an H.264 + AAC MP4), and the
// sound output the tests on the real media back end play into.
#include <QByteArray>
#include <QFile>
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

// Appends v to out in little-endian byte order (the WAV header's numbers).
template <class T>
inline void appendLE(QByteArray &out, T v)
{
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
}

// A mono 16-bit PCM WAV file of ms milliseconds of silence at 8 kHz.
inline QByteArray silentWav(int ms)
{
    const quint32 rate = 8000, bytesPerSample = 2;
    const quint32 dataSize = rate * bytesPerSample * quint32(ms) / 1000;
    QByteArray out;
    auto u32 = [&out](quint32 v) { appendLE(out, v); };
    auto u16 = [&out](quint16 v) { appendLE(out, v); };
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

// Writes the header of an 8-bit mono PCM WAV at 1 sample a second whose
// data claim dataBytes (so as many seconds), and makes the file as long as
// the header says without writing the data: a sparse file, cheap at any
// length the file system allows. rf64: the 64-bit form with a "ds64" chunk,
// else a plain RIFF one (dataBytes below 2^32). False when the file cannot
// be made that long.
inline bool writeSparseWav(const QString &path, quint64 dataBytes, bool rf64)
{
    QByteArray h;
    auto u16 = [&h](quint16 v) { appendLE(h, v); };
    auto u32 = [&h](quint32 v) { appendLE(h, v); };
    auto u64 = [&h](quint64 v) { appendLE(h, v); };
    const quint64 headerBytes = rf64 ? 80 : 44;
    h.append(rf64 ? "RF64" : "RIFF");
    u32(rf64 ? 0xFFFFFFFFu : quint32(headerBytes - 8 + dataBytes));
    h.append("WAVE");
    if (rf64) {
        h.append("ds64");
        u32(28);
        u64(headerBytes - 8 + dataBytes); // the RIFF size
        u64(dataBytes);
        u64(0); // samples: worked out from the data
        u32(0); // no table
    }
    h.append("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // channels
    u32(1); // samples a second
    u32(1); // bytes a second
    u16(1); // bytes a sample
    u16(8); // bits a sample
    h.append("data");
    u32(rf64 ? 0xFFFFFFFFu : quint32(dataBytes));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(h) == h.size() && f.resize(qint64(headerBytes + dataBytes));
}

} // namespace qvtest
