// A search report over a book whose name opens a right-to-left override:
// the name ends what it opens, so the report's lines after it keep their
// direction.
#include "SearchWindowFixture.h"
#include "foundation/TextRules.h"

using namespace qv;
using qvtest::SearchWindowTest;

TEST_F(SearchWindowTest, ABookNameCannotTurnTheReportAfterIt)
{
    const QString evil = QStringLiteral("Evil \u202EBible");
    writeBook(evil, QStringLiteral("EB"));
    writeBook(QStringLiteral("Plain Bible"), QStringLiteral("PB"));
    openBooks({evil, QStringLiteral("Plain Bible")});
    showAndType(QStringLiteral("love"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    ASSERT_TRUE(qvtest::waitFor([&] {
        return !panels(ptSearch).isEmpty() &&
               reportText(panels(ptSearch).last()).contains(QLatin1String("the love of God"));
    }));
    qvtest::settle();
    const RichDocument &doc = panels(ptSearch).last()->GetRichView()->richDocument();
    QString before;
    int titles = 0;
    for (int i = 0; i < doc.count(); ++i) {
        if (doc.itemText(i).contains(QChar(0x202E))) {
            ++titles;
            EXPECT_EQ(ClosingDirectionMarks(doc.itemText(i)), QString())
                << "item " << i << ": " << doc.itemText(i).toStdString();
        }
        before += doc.itemText(i);
    }
    EXPECT_GE(titles, 1);
    EXPECT_EQ(ClosingDirectionMarks(before), QString());
}
