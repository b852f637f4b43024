#include "foundation/ZlibStream.h"

#include <gtest/gtest.h>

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
