/*
 * Checks the built-in picture set: six names in a fixed index order, null results for an unknown
 * name or an index past the end, and, at each listed scale, square pictures kBaseSide times the
 * scale on a side that are transparent at the corner, partly opaque and all different.
 */
#include "foundation/ui/ImageUnit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

using qv::TData;

TEST(ImageUnit, SixNamedPicturesInIndexOrder)
{
    TData data;
    EXPECT_EQ(TData::Names(),
              (QStringList{"Keep_no", "Keep_yes", "Keep_press", "Exit_Image", "Exit_press", "Menu_Image"}));
    EXPECT_EQ(data.Count(), 6);
    EXPECT_EQ(data.IndexOf(QStringLiteral("Exit_press")), TData::ExitPress);
    EXPECT_TRUE(data.Image(QStringLiteral("Nope")).isNull());
    EXPECT_TRUE(data.Images(6).isNull());
}

TEST(ImageUnit, EveryScaleIsTransparentAroundADistinctDrawing)
{
    TData data;
    for (qreal scale : TData::Scales()) {
        const int side = qRound(TData::kBaseSide * scale);
        QSet<QByteArray> distinct;
        for (int i = 0; i < data.Count(); ++i) {
            const QImage img = data.Picture(i, scale).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(img.size(), QSize(side, side)) << i << " at " << scale;
            // Real transparency: the corner is see-through, not white.
            EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << i << " at " << scale;
            int opaque = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    opaque += qAlpha(img.pixel(x, y)) > 128;
            // More than one pixel in fifty must be mostly opaque, so an empty or nearly empty
            // picture fails.
            EXPECT_GT(opaque, side * side / 50) << i << " at " << scale;
            // Raw pixel bytes serve as the set key, so two identical pictures would collapse into
            // one entry and shrink the count.
            distinct.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()));
        }
        EXPECT_EQ(distinct.size(), data.Count()) << "pictures must differ at " << scale;
    }
    EXPECT_EQ(qRound(TData::kBaseSide * TData::Scales().last()), 256);
    EXPECT_TRUE(data.Picture(0, 3.0).isNull());
}
