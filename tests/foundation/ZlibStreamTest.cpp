#include "foundation/ZlibStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using qv::deflateZlib;
using qv::inflateZlib;

namespace {
QByteArray sample(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char('a' + (i * 7) % 26));
    return b;
}
} // namespace

TEST(ZlibStream, RoundTripsSmallAndLarge)
{
    for (int n : {0, 1, 4095, 4096, 100000}) {
        QByteArray out;
        QString err;
        ASSERT_TRUE(inflateZlib(deflateZlib(sample(n)), out, qv::kDefaultInflateCap, &err)) << n;
        EXPECT_EQ(out, sample(n));
    }
}

TEST(ZlibStream, RejectsDamagedTruncatedAndOversized)
{
    const QByteArray z = deflateZlib(sample(50000));
    QByteArray out;
    QString err;
    EXPECT_FALSE(inflateZlib(z.left(z.size() / 2), out, qv::kDefaultInflateCap, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("truncated"))) << err.toStdString();
    EXPECT_TRUE(out.isEmpty());

    QByteArray bad = z;
    bad[10] = char(bad[10] ^ 0x5a);
    bad[11] = char(bad[11] ^ 0x33);
    EXPECT_FALSE(inflateZlib(bad, out));

    EXPECT_FALSE(inflateZlib(z, out, 49999, &err));
    EXPECT_TRUE(inflateZlib(z, out, 50000, &err)) << err.toStdString();
    EXPECT_EQ(out.size(), 50000);

    EXPECT_FALSE(inflateZlib(QByteArray(), out));
    EXPECT_FALSE(inflateZlib(QByteArray("not zlib at all"), out));
}

namespace {
// A source handing over the compressed bytes in pieces of the given size.
qv::InflateReader::Source piecesOf(const QByteArray &z, qint64 piece, qint64 failAt = -1)
{
    auto pos = std::make_shared<qint64>(0);
    return [z, piece, failAt, pos](const char **data, qint64 *size) {
        if (failAt >= 0 && *pos >= failAt)
            return false;
        *data = z.constData() + *pos;
        *size = std::min(piece, z.size() - *pos);
        *pos += *size;
        return true;
    };
}
} // namespace

// Both ways of reading: piece by piece, and whole (the size of what the
// source holds given, so it is inflated in one go where it can be).
const qint64 kPieceByPiece = -1;

TEST(InflateReader, ReadsAnyPiecesOfInputAndOutput)
{
    const QByteArray plain = sample(300000);
    const QByteArray z = deflateZlib(plain);
    for (qint64 whole : {kPieceByPiece, z.size()}) {
        for (qint64 inPiece : {qint64(1), qint64(7), qint64(4096), z.size()}) {
            for (qint64 outPiece : {qint64(1), qint64(13), qint64(65536)}) {
                if (inPiece == 1 && outPiece == 1)
                    continue; // slow and adds nothing over 1/13
                SCOPED_TRACE(testing::Message() << whole << ": " << inPiece << "/" << outPiece);
                qv::InflateReader r(piecesOf(z, inPiece), qv::kDefaultInflateCap, whole);
                QByteArray out(plain.size(), '\0');
                qint64 have = 0;
                while (have < out.size()) {
                    const qint64 got = r.read(out.data() + have, std::min(outPiece, out.size() - have));
                    ASSERT_GT(got, 0);
                    have += got;
                }
                EXPECT_EQ(out, plain);
                EXPECT_TRUE(r.finish()) << r.error().toStdString();
                EXPECT_TRUE(r.ended());
                EXPECT_EQ(r.produced(), plain.size());
                char more;
                EXPECT_EQ(r.read(&more, 1), 0);
            }
        }
    }
}

TEST(InflateReader, ReportsDamageCutsSourceFailuresAndOversize)
{
    QByteArray plain = sample(100000);
    quint32 seed = 7;
    for (qsizetype i = 0; i < plain.size(); i += 3) // barely compressible, so the input comes in many pieces
        plain[i] = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QByteArray z = deflateZlib(plain);
    QByteArray corrupt = z;
    corrupt[10] = char(corrupt[10] ^ 0x5a);
    corrupt[11] = char(corrupt[11] ^ 0x33);
    QByteArray badSum = z;
    badSum[z.size() - 1] = char(badSum[z.size() - 1] ^ 1);
    struct Case {
        const char *name;
        QByteArray input;
        qint64 cap;
        qint64 failAt;
        const char *error; // part of the message; nullptr: finishes fine
        bool sourceFailed;
    } cases[] = {
        {"whole", z, 100000, -1, nullptr, false},
        {"bytes after the stream", z + QByteArray("trailing"), 100000, -1, nullptr, false},
        {"cut", z.left(z.size() / 2), qv::kDefaultInflateCap, -1, "truncated", false},
        {"checksum cut off", z.left(z.size() - 2), qv::kDefaultInflateCap, -1, "truncated", false},
        {"checksum wrong", badSum, qv::kDefaultInflateCap, -1, "incorrect data check", false},
        {"corrupt", corrupt, qv::kDefaultInflateCap, -1, "inflate: ", false},
        {"one byte over the cap", z, 99999, -1, "larger than 99999", false},
        {"source fails", z, qv::kDefaultInflateCap, 1024, "could not be read", true},
        {"empty", QByteArray(), qv::kDefaultInflateCap, -1, "truncated", false},
    };
    for (const Case &c : cases) {
        // Read whole, the damage is found in one go; the reader then reads
        // the same bytes piece by piece, so what it reports is the same.
        QString firstError;
        for (qint64 whole : {kPieceByPiece, c.input.size()}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << whole);
            qv::InflateReader r(piecesOf(c.input, 512, c.failAt), c.cap, whole);
            QByteArray out(200000, '\0');
            const qint64 got = r.read(out.data(), out.size());
            EXPECT_LE(got, c.cap); // never past the cap, even when asked for more
            const bool ok = r.finish();
            EXPECT_EQ(ok, c.error == nullptr);
            EXPECT_EQ(r.sourceFailed(), c.sourceFailed);
            if (c.error)
                EXPECT_TRUE(r.error().contains(QLatin1String(c.error))) << r.error().toStdString();
            else
                EXPECT_EQ(out.left(got), plain);
            if (whole == kPieceByPiece)
                firstError = r.error();
            else
                EXPECT_EQ(r.error(), firstError);
        }
    }
}

TEST(InflateReader, WholeReadingFallsBackWhereItCannotGoInOne)
{
    // The source holds more or less than said, or the stream inflates past
    // what a stream of its size may take at once: all read fine all the same.
    const QByteArray text = sample(200000);
    const QByteArray zeros(4 << 20, '\0'); // about a thousand times smaller deflated
    struct Case {
        const char *name;
        QByteArray plain;
        qint64 whole; // relative to the compressed size
    } cases[] = {
        {"more than said", text, -100},
        {"less than said", text, 100},
        {"inflates far", zeros, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray z = deflateZlib(c.plain);
        qv::InflateReader r(piecesOf(z, 1000), qv::kDefaultInflateCap, z.size() + c.whole);
        QByteArray out(c.plain.size(), '\0');
        EXPECT_EQ(r.read(out.data(), out.size()), c.plain.size());
        EXPECT_TRUE(r.finish()) << r.error().toStdString();
        EXPECT_EQ(out, c.plain);
    }
}

TEST(InflateReader, ReaderFillsTheMemoryItIsGiven)
{
    QByteArray plain = sample(150000);
    quint32 seed = 11;
    for (qsizetype i = 0; i < plain.size(); i += 2) // so the input is long
        plain[i] = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QByteArray z = deflateZlib(plain);
    struct Case {
        const char *name;
        qint64 whole;  // size said (-1: piece by piece)
        qint64 failAt; // the reader fails from this input offset on (-1: never)
        bool ok;
    } cases[] = {
        {"piece by piece", -1, -1, true},
        {"whole", z.size(), -1, true},
        {"more than said", z.size() - 50, -1, true},
        {"fails piece by piece", -1, 70000, false},
        {"fails read whole", z.size(), 70000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto pos = std::make_shared<qint64>(0);
        qv::InflateReader r(
            [&z, pos, failAt = c.failAt](char *dst, qint64 n) -> qint64 {
                if (failAt >= 0 && *pos >= failAt)
                    return -1;
                const qint64 got = std::min({n, z.size() - *pos, failAt >= 0 ? failAt - *pos : n});
                std::memcpy(dst, z.constData() + *pos, size_t(got));
                *pos += got;
                return got;
            },
            qv::kDefaultInflateCap, c.whole);
        QByteArray out(plain.size(), '\0');
        const qint64 got = r.read(out.data(), out.size());
        EXPECT_EQ(r.finish(), c.ok) << r.error().toStdString();
        EXPECT_EQ(r.sourceFailed(), !c.ok);
        if (c.ok) {
            EXPECT_EQ(got, plain.size());
            EXPECT_EQ(out, plain);
        } else {
            EXPECT_TRUE(r.error().contains(QLatin1String("could not be read"))) << r.error().toStdString();
        }
    }
}

// The image of a stream inflated in one go is lent out whole, and parts of
// it can be handed back; where there is none the stream reads as before.
TEST(InflateReader, LendsTheImageInflatedInOneGo)
{
    QByteArray plain = sample(5 << 20); // several huge pages
    quint32 seed = 5;
    for (qsizetype i = 0; i < plain.size(); i += 2) // so it does not shrink past what one go may take
        plain[i] = char((seed = seed * 1103515245u + 12345u) >> 24);
    const QByteArray z = deflateZlib(plain);
    struct Case {
        const char *name;
        qint64 whole;   // size said (-1: piece by piece)
        bool readFirst; // one byte read before asking
        bool lent;
    } cases[] = {
        {"whole", z.size(), false, true},
        {"piece by piece", -1, false, false},
        {"more than said", z.size() - 50, false, false},
        {"already read from", z.size(), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qv::InflateReader r(piecesOf(z, 1 << 16), qv::kDefaultInflateCap, c.whole);
        QByteArray first(1, '\0');
        if (c.readFirst) {
            ASSERT_EQ(r.read(first.data(), 1), 1);
        }
        qint64 size = -1;
        const char *image = r.inflatedWhole(&size);
        EXPECT_EQ(image != nullptr, c.lent);
        if (image) {
            ASSERT_EQ(size, plain.size());
            EXPECT_EQ(QByteArray(image, size), plain);
            // The middle handed back (as copied out); the rest is untouched.
            r.dropInflated(image + (1 << 20), image + (4 << 20));
            EXPECT_EQ(QByteArray(image, 1 << 20), plain.left(1 << 20));
            EXPECT_EQ(QByteArray(image + (4 << 20), size - (4 << 20)), plain.mid(4 << 20));
        } else {
            const qint64 skip = c.readFirst ? 1 : 0;
            QByteArray out(plain.size() - skip, '\0');
            EXPECT_EQ(r.read(out.data(), out.size()), out.size());
            EXPECT_EQ(first.left(skip) + out, plain);
        }
        EXPECT_TRUE(r.finish()) << r.error().toStdString();
    }
}
