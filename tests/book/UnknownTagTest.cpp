// Markup tags the formatter does not know are dropped and reported: once per
// name and book, and only a few names per book.
#include "BookTestUtil.h"
#include "RenderFakes.h"
#include "book/render/BookFormat.h"

using namespace qv;
using qvtest::FakeHost;
using qvtest::FakePanel;

namespace {

struct UnknownTagFixture {
    Book book;
    FakeHost host;
    FakePanel panel;
    BookFormatter fmt{&book, &host};
    UnknownTagFixture()
    {
        EXPECT_EQ(qvtest::loadImage(book, qvtest::compileSource(QStringLiteral(
                                              "@name Tag Book\n@abbrev TB\n@tiers Books\n= One\n[1] a\n"))),
                  QString());
        book.SourceFile = QStringLiteral("/books/tag.quorvel");
    }
    QString format(const QString &s)
    {
        return fmt.RVFormatVerse(RVTarget{&panel.doc, &panel}, s, nullptr, -1, nullptr, -1, -1, nullptr, false);
    }
};

} // namespace

TEST(UnknownTags, EachUnknownNameIsReportedOncePerBook)
{
    UnknownTagFixture f;
    // Known tags, closing forms, hymn marks and placeholders report nothing.
    f.format(QStringLiteral("<P><indent>a <i>b</i> <sup>1</sup><v=12><hl>c</p></hP><t><n><fc>d</fc><cr=x>"));
    EXPECT_EQ(f.host.warnings, QStringList());

    f.format(QStringLiteral("x <blink>y</blink> <blink>z"));
    f.format(QStringLiteral("<marquee>w"));
    EXPECT_EQ(f.host.warnings, QStringList({"/books/tag.quorvel: unknown markup tag \"<blink>\" ignored",
                                            "/books/tag.quorvel: unknown markup tag \"</blink>\" ignored",
                                            "/books/tag.quorvel: unknown markup tag \"<marquee>\" ignored"}));
    // The text around them is shown.
    QString shown;
    for (int i = 0; i < f.panel.doc.count(); ++i)
        shown += f.panel.doc.itemText(i);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("x y zw"))) << shown.toStdString();

    // Another book reports the same name again.
    UnknownTagFixture g;
    g.format(QStringLiteral("<blink>"));
    EXPECT_EQ(g.host.warnings.size(), 1);
}

TEST(UnknownTags, AFloodOfNamesIsCutShort)
{
    UnknownTagFixture f;
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("<x%1>").arg(i);
    f.format(text);
    f.format(text);
    ASSERT_EQ(f.host.warnings.size(), 17);
    EXPECT_EQ(f.host.warnings.last(),
              QStringLiteral("/books/tag.quorvel: more unknown markup tags, not reported one by one"));
    // A long name is shown cut.
    UnknownTagFixture g;
    g.format(QLatin1Char('<') + QString(100000, u'q') + QLatin1Char('>'));
    ASSERT_EQ(g.host.warnings.size(), 1);
    EXPECT_LT(g.host.warnings.first().size(), 120);
}
