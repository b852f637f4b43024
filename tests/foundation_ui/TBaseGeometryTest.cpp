#include "foundation/ui/TBaseGeometry.h"

#include <gtest/gtest.h>

using namespace qv::geometry;

TEST(BaseGeometry, PlaceEntryRoundTripsAndRejectsMalformedText)
{
    EXPECT_EQ(formatPlace({-5, 10, 800, 600}), QStringLiteral("-5,10@800,600"));
    EXPECT_EQ(parsePlace(formatPlace({-5, 10, 800, 600})), (Place{-5, 10, 800, 600}));

    const char *bad[] = {
        "",             // nothing
        ",10@800,600",  // nothing before the first comma
        "5,10,800,600", // no "@"
        "5@10,800,600", // "@" before the first comma
        "5,10@800",     // no comma after "@"
        "5,x@800,600",  // not an integer
        "5,10@800,6.5",
        "5,10@,600",
    };
    for (const char *b : bad)
        EXPECT_FALSE(parsePlace(QString::fromUtf8(b)).has_value()) << b;
}

TEST(BaseGeometry, StoredSpotMustLeaveRoomForTheFitBox)
{
    const QRect primary(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 1024);
    const struct {
        int left, top, want;
    } cases[] = {
        {0, 0, 0},
        {-5, 10, -1},         // left of the work area
        {1920 - 150, 10, -1}, // the box would cross into the next display
        {1920 - 200, 10, 0},  // box just fits
        {1920 - 199, 10, -1}, // one unit too far on the primary, not yet on the second
        {1920, 10, 1},
        {100, 1040 - 80, 0},  // bottom edge exactly
        {100, 1040 - 79, -1}, // too low on the primary
        {3200 - 150, 0, -1},  // right edge of the last display minus 150
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittingDisplay({primary, second}, c.left, c.top), c.want) << c.left << "," << c.top;
}

TEST(BaseGeometry, SplitterClientAreaTakesOffTheFrameAllowance)
{
    EXPECT_FALSE(splitterClientSize(16, 100).has_value());
    EXPECT_FALSE(splitterClientSize(100, 39).has_value());
    EXPECT_FALSE(splitterClientSize(0, 0).has_value());
    const auto one = splitterClientSize(17, 40);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->w, 1.0f);
    EXPECT_EQ(one->h, 1.0f);
}

TEST(BaseGeometry, RoundingRules)
{
    const struct {
        double v;
        int even;
        int up;
    } cases[] = {
        {2.5, 2, 3},  {3.5, 4, 4}, {266.64, 267, 267},  {50.01, 50, 51},
        {-0.5, 0, 0}, {7.0, 7, 7}, {100 * 0.3, 30, 30}, // 30.000000000000004 is thirty, not thirty-one
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roundHalfToEven(c.v), c.even) << c.v;
        EXPECT_EQ(roundUp(c.v), c.up) << c.v;
    }
}

TEST(BaseGeometry, SplitterEntries)
{
    const struct {
        const char *entry;
        float w, h;
        bool applies;
        SplitPlacement want;
    } cases[] = {
        // hidden second control: first control gets everything, splitter at the fraction
        {"VertSplit=false,0.25", 800, 600, true, {true, false, 800, 200}},
        {"VertSplit=true,0.3333", 800, 600, true, {true, true, 267, 267}},
        {"VertSplit=true,0.5", 5, 600, true, {true, true, 2, 2}},         // 2.5 to even
        {"VertSplit=true,0.5", 7, 600, true, {true, true, 4, 4}},         // 3.5 to even
        {"HorzSplit=true,0.5001", 800, 100, true, {false, true, 51, 51}}, // rounds up
        {"HorzSplit=false,0.5", 800, 101, true, {false, false, 101, 51}},
        {"VertSplit=yes-true-ish,1", 640, 480, true, {true, true, 640, 640}}, // "true" anywhere
        {"VertSplit=true,0", 640, 480, true, {true, true, 0, 0}},
        {"VertSplit=true,1.5", 800, 600, false, {}},
        {"VertSplit=true,-0.1", 800, 600, false, {}},
        {"VertSplit=true", 800, 600, false, {}},
        {"VertSplit=true,abc", 800, 600, false, {}},
        {"vertsplit=true,0.5", 800, 600, false, {}},
        {"Other=true,0.5", 800, 600, false, {}},
    };
    for (const auto &c : cases) {
        const auto got = splitPlacement(QString::fromUtf8(c.entry), c.w, c.h);
        ASSERT_EQ(got.has_value(), c.applies) << c.entry;
        if (c.applies) {
            EXPECT_EQ(*got, c.want) << c.entry;
        }
    }
}

TEST(BaseGeometry, WrittenSplitterEntryReadsBack)
{
    const QString e = splitterEntry(true, true, 0.25);
    EXPECT_TRUE(e.startsWith(QLatin1String("VertSplit=true,")));
    const auto p = splitPlacement(e, 800, 600);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->firstSize, 200);
    EXPECT_TRUE(splitterEntry(false, false, 0.5).startsWith(QLatin1String("HorzSplit=false,")));
}
