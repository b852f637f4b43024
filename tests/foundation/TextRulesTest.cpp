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

// The one rule both settings windows refuse a saved text by: C0 controls,
// DEL and the two Unicode separators; a tab only where it is not text.
TEST(TextRules, ControlCharacters)
{
    const struct {
        QString text;
        TabIs tab;
        bool holds;
    } cases[] = {
        {QString(), TabIs::Control, false},
        {QStringLiteral("/tmp/plain path, with blanks"), TabIs::Control, false},
        {QString(QChar(0)), TabIs::Control, true},
        {QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral("b"), TabIs::Control, true},
        {QStringLiteral("x\x1b"), TabIs::Control, true},
        {QStringLiteral("x\x1f"), TabIs::Control, true},
        {QStringLiteral("\x1ax"), TabIs::Text, true},
        {QStringLiteral("a\rb"), TabIs::Text, true},
        {QStringLiteral("a\nb"), TabIs::Text, true},
        {QStringLiteral("c\x7f"
                        "d"),
         TabIs::Control, true},
        {QStringLiteral("a\tb"), TabIs::Control, true},
        {QStringLiteral("a\tb"), TabIs::Text, false},
        {QStringLiteral("HYXvideo") + QChar(0x2028) + QStringLiteral("z"), TabIs::Control, true},
        {QStringLiteral("HYXvideo") + QChar(0x2029), TabIs::Text, true},
        // Neighbours that are text: blank, tilde, C1 range, no-break space,
        // the marks around the separators, a surrogate pair.
        {QStringLiteral(" ~"), TabIs::Control, false},
        {QString(QChar(0x80)) + QChar(0x9f) + QChar(0xa0), TabIs::Control, false},
        {QString(QChar(0x2027)) + QChar(0x202a) + QChar(0x200b), TabIs::Control, false},
        {QString::fromUtf8("\xf0\x9f\x8e\xb5 Hymn"), TabIs::Control, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toUtf8().toHex().toStdString() + (c.tab == TabIs::Text ? " tab is text" : ""));
        EXPECT_EQ(HoldsControlCharacter(c.text, c.tab), c.holds);
    }
}
