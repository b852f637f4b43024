#include "foundation/TextRules.h"

#include <gtest/gtest.h>

using namespace qv;

// The window sizes and the contents tree's font both go through this rule.
TEST(TextRules, FontSizeRule)
{
    const struct {
        double in, out;
    } cases[] = {{12, 11.98},      {11.99, 11.98}, {12.01, 11.98}, {11.98, 11.98},
                 {11.989, 11.989}, {12.02, 12.02}, {24, 24},       {6, 6}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(FontSizeRule(c.in), c.out) << c.in;
}

TEST(TextRules, DoubleAmpersands)
{
    const struct {
        const char *in, *out;
    } cases[] = {{"A&B&&C", "A&&B&&&&C"}, {"", ""}, {"plain", "plain"}, {"&", "&&"}, {"Small & Co", "Small && Co"}};
    for (const auto &c : cases)
        EXPECT_EQ(DoubleAmpersands(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
