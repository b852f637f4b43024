// A file shown in the inspector cannot turn the direction of its next line,
// and a line with no place to break still gets break opportunities.
#include "customization/tools/inspect/InspectJob.h"
#include "foundation/TextRules.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::inspect;

namespace {

class TextOf : public PieceSink
{
public:
    bool put(Piece piece) override
    {
        for (int i = 0; i < piece.items.count(); ++i)
            text += piece.items.itemText(i) + u'\n';
        return true;
    }
    QString text;
};

} // namespace

TEST(InspectHostileText, LinesAreClosedAndLongRunsBroken)
{
    const QString file = QStringLiteral("plain line\r\nturned \u202Eline\r\n") + QString(200000, u'z') +
                         QStringLiteral("\r\nlast \u2067line\r\n");
    TextOf sink;
    ASSERT_TRUE(PutText(file, sink));
    const QStringList lines = sink.text.split(u'\n');
    ASSERT_GE(lines.size(), 4);
    for (const QString &line : lines)
        EXPECT_EQ(ClosingDirectionMarks(line), QString()) << line.left(40).toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("turned \u202Eline\u202C"));
    EXPECT_EQ(lines[3], QStringLiteral("last \u2067line\u2069"));
    // The long line: every letter kept, never more than 64 without a break.
    QString longLine = lines[2];
    EXPECT_GT(longLine.count(QChar(0x200B)), 3000);
    longLine.remove(QChar(0x200B));
    EXPECT_EQ(longLine, QString(200000, u'z'));
}
