// A block's heading as rendered: its title link, the links to its neighbours
// and its note. Whatever follows a title on the heading's line stands apart
// from it, as in a hymnal whose heading ends in the hymn's marks and whose
// note names the tune; verses and a concordance listing start lines of their own.
#include "BookTestUtil.h"
#include "RenderFakes.h"
#include "book/render/BookRender.h"
#include "tests/support/lib/TempDir.h"

using namespace qv;
using qvtest::FakeHost;
using qvtest::FakePanel;

namespace {

// The lines a document shows: a paragraph or a line break starts the next.
QStringList shownLines(const RichDocument &d)
{
    QStringList lines;
    for (int i = 0; i < d.count(); ++i) {
        if (lines.isEmpty() || d.item(i).startsLine())
            lines << QString();
        lines.last() += d.itemText(i);
    }
    return lines;
}

} // namespace

TEST(HeadingNote, WhatFollowsATitleOnItsLineStandsApart)
{
    // Every hymn carries the licence mark "L": licence marks are on and no
    // hymn has a licence line. Hymn 9's title has no mark tag.
    const char *source = "@name Hymns\n@abbrev HY\n@flags hymnal\n@tiers Hymns\n"
                         "= 5 Alpha<v=5> | abbr=5\n@note Tune: ONE (C.M.)\n| Alpha sings\n"
                         "= 6 Beta<v=6> | abbr=6\n@note <a=\"1\"> Tune: ONE</a> again\n| Beta sings\n"
                         "= 7 Gamma<v=7> | abbr=7\n@note <a=\"1\">Tune: ONE</a>, as hymn 5\n| Gamma sings\n"
                         "= 8 Delta<v=8> | abbr=8\n@note See <a=\"1\">hymn 5</a> for the tune\n| Delta sings\n"
                         "= 9 Epsilon | abbr=9\n@note Tune: NINE\n| Epsilon sings\n";
    qvtest::TempDir home;
    BookLoadSnapshot snap;
    snap.hymnLicenseOpts = QStringLiteral("CCLI");
    snap.homePath = home.path();
    Book book;
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(QString::fromUtf8(source)), {}, snap), QString());
    FakeHost host;
    BookRenderer r(book, &host);

    const struct {
        qint32 block;
        QStringList tab;    // the lines of a tab of its own, with links to its neighbours
        QStringList report; // the same without those links, as a search report renders it
    } cases[] = {
        {0, {"5 Alpha L", "↘6 Beta L Tune: ONE (C.M.)", "Alpha sings"}, {"5 Alpha L Tune: ONE (C.M.)", "Alpha sings"}},
        // A link whose text starts with a blank keeps it, and only it.
        {1,
         {"6 Beta L", "↖5 Alpha L  ↘7 Gamma L Tune: ONE again", "Beta sings"},
         {"6 Beta L Tune: ONE again", "Beta sings"}},
        // A note that starts with a link: the link stands apart too.
        {2,
         {"7 Gamma L", "↖6 Beta L  ↘8 Delta L Tune: ONE, as hymn 5", "Gamma sings"},
         {"7 Gamma L Tune: ONE, as hymn 5", "Gamma sings"}},
        // Text before a link starts a paragraph of its own.
        {3,
         {"8 Delta L", "↖7 Gamma L  ↘9 Epsilon", "See hymn 5 for the tune", "Delta sings"},
         {"8 Delta L", "See hymn 5 for the tune", "Delta sings"}},
        // A title without marks does not run into the note either.
        {4, {"9 Epsilon", "↖8 Delta L Tune: NINE", "Epsilon sings"}, {"9 Epsilon Tune: NINE", "Epsilon sings"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        const qint32 tag = MakeTag(c.block, ttBook);
        ASSERT_NE(r.FromJS(QString::number(tag)), nullptr);
        EXPECT_EQ(shownLines(host.panels.back()->doc), c.tab);

        FakePanel panel;
        bool cancel = false;
        QList<qint32> tags;
        WalkTreeTag(book, tag, tags);
        const QList<qint32> noShow{-2};
        r.RVize(RVTarget{&panel.doc, &panel}, cancel, tags, 1, &noShow, -1, nullptr, false, true, false);
        EXPECT_EQ(shownLines(panel.doc), c.report);
    }
}

// A contents selection of a hymn and a concordance word renders both into one
// tab: the word's listing starts with the book's name on a line of its own.
TEST(HeadingNote, AConcordanceAfterAHymnStartsOnItsOwnLine)
{
    const char *source = "@name Hymns\n@abbrev HY\n@flags hymnal\n@tiers Hymns\n@concordance on\n"
                         "= 5 Alpha | abbr=5\n@note Tune: ONE\n| <p>Alpha sings\n"
                         "= 6 Beta | abbr=6\n| <p>Beta sings\n";
    Book book;
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(QString::fromUtf8(source))), QString());
    FakeHost host;
    BookRenderer r(book, &host);
    const qint32 w = book.wordidx.value(QStringLiteral("sings"), -1);
    ASSERT_GE(w, 0);
    QList<qint32> tags;
    WalkTreeTag(book, MakeTag(0, ttBook), tags);
    tags.append(MakeTag(w, ttRef));
    bool cancel = false;
    ASSERT_NE(r.RVize({}, cancel, tags, 1, nullptr, -1, nullptr, true, true, true), nullptr);
    const QStringList lines = shownLines(host.panels.back()->doc);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 5), (QStringList{"5 Alpha", "↘6 Beta Tune: ONE", "Alpha sings", "Hymns",
                                            "    sings -- 2 References available"}));
}
