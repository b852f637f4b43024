// Text rules that keep hostile text from harming what follows it: the marks
// that end what a text leaves open of direction embeddings, overrides and
// isolates, and break opportunities in runs too long to lay out.
#include "foundation/TextRules.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qv;

TEST(DirectionMarks, WhatIsLeftOpenIsClosedInnermostFirst)
{
    const QChar LRE(0x202A), RLE(0x202B), PDF(0x202C), LRO(0x202D), RLO(0x202E);
    const QChar LRI(0x2066), RLI(0x2067), FSI(0x2068), PDI(0x2069);
    struct Case {
        const char *name;
        QString text;
        QString marks;
    } const cases[] = {
        {"plain", QStringLiteral("plain text"), QString()},
        {"override left open", QStringLiteral("abc") + RLO + QStringLiteral("def"), QString(PDF)},
        {"closed override", QString(RLO) + u'x' + PDF, QString()},
        {"each kind of embedding", QString(LRE) + RLE + LRO + RLO, QString(4, PDF)},
        {"isolates", QString(LRI) + RLI + FSI, QString(3, PDI)},
        {"isolate around embedding", QString(RLI) + RLO, QString(PDF) + PDI},
        {"embedding around isolate", QString(RLO) + RLI, QString(PDI) + PDF},
        // a PDF cannot end an embedding outside an open isolate
        {"pdf inside isolate", QString(RLO) + RLI + PDF, QString(PDI) + PDF},
        // a PDI ends its isolate and what was opened inside it
        {"pdi ends inner embeddings", QString(RLO) + RLI + LRE + LRE + PDI, QString(PDF)},
        {"stray closers", QString(PDF) + PDI + PDF, QString()},
        // a line break may not end the paragraph where the text is shown
        {"line break", QString(RLO) + RLI + u'\n' + u'x', QString(PDI) + PDF},
        {"paragraph separator", QString(RLO) + QChar(0x2029) + LRE, QString(PDF)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClosingDirectionMarks(c.text), c.marks) << c.name;
        EXPECT_EQ(HasDirectionControls(c.text), c.text.contains(QRegularExpression(u8"[\u202A-\u202E\u2066-\u2069]")))
            << c.name;
        const QString closed = WithDirectionsClosed(c.text);
        EXPECT_EQ(closed, c.text + c.marks) << c.name;
        EXPECT_TRUE(ClosingDirectionMarks(closed).isEmpty()) << c.name;
    }
}

TEST(BreakOpportunities, LongRunsGetAZeroWidthSpaceEverySoOften)
{
    const QChar Z(0x200B);
    const QString a64(64, u'a');
    struct Case {
        const char *name;
        QString text;
        QString expected;
    } const cases[] = {
        {"short", QStringLiteral("short"), QStringLiteral("short")},
        {"exactly the longest", a64, a64},
        {"one more", a64 + u'b', a64 + Z + u'b'},
        {"three runs' worth", a64 + a64 + a64 + u'c', a64 + Z + a64 + Z + a64 + Z + u'c'},
        // blanks and dashes already offer a break and restart the count
        {"words", (a64 + u' ').repeated(3), (a64 + u' ').repeated(3)},
        {"dash", a64 + u'-' + a64, a64 + u'-' + a64},
        {"existing break", a64 + Z + a64, a64 + Z + a64},
        // never between the halves of a surrogate pair nor before a combining mark
        {"surrogate pair", QString(63, u'a') + QStringLiteral("\U0001D400x"),
         QString(63, u'a') + QStringLiteral("\U0001D400") + Z + u'x'},
        {"combining mark", a64 + QChar(0x0301) + u'x', a64 + QChar(0x0301) + Z + u'x'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithBreakOpportunities(c.text), c.expected) << c.name;

    // A run of 200,000 letters: breaks all along, nothing lost.
    const QString huge(200000, u'q');
    const QString broken = WithBreakOpportunities(huge);
    QString back = broken;
    back.remove(Z);
    EXPECT_EQ(back, huge);
    EXPECT_EQ(broken.count(Z), (huge.size() - 1) / 64);
}
