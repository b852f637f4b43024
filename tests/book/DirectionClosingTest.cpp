// A book cannot turn the direction of what follows a verse, a link text or a
// hint: what each leaves open of embeddings, overrides and isolates is ended.
#include "BookTestUtil.h"
#include "RenderFakes.h"
#include "book/render/BookFormat.h"
#include "book/render/ItemTagText.h"
#include "foundation/TextRules.h"

using namespace qv;
using qvtest::FakeHost;

namespace {

// U+202E right-to-left override, U+2067 right-to-left isolate, U+202B
// right-to-left embedding: none of them ended where they are opened.
const char *kSource = "@name Hostile Book\n@abbrev HB\n@tiers Books; Chapters\n"
                      "= Genesis | abbr=Gen\n"
                      "== 1\n"
                      "[1] In the \u202Ebeginning <i>God</i> created\n"
                      "[2] And the earth{fn:a|Note \u2067one} was\n"
                      "[3] See <a=\"17\">\u202Bhere</a> and there\n"
                      "[4] \u2067<b>bold</b>\n"
                      "[5] Plain at last\n";

} // namespace

TEST(DirectionClosing, NoVerseLinkOrHintLeavesADirectionOpen)
{
    Book book(1);
    FakeHost host;
    ASSERT_EQ(qvtest::loadImage(book, qvtest::compileSource(QString::fromUtf8(kSource))), QString());
    BookRenderer r(book, &host);
    ASSERT_NE(r.FromJS(QStringLiteral("17")), nullptr);
    const RichDocument &d = host.panels.back()->doc;

    // What comes before each verse leaves nothing open.
    QString before;
    int verses = 0, links = 0, hints = 0;
    for (int i = 0; i < d.count(); ++i) {
        if (!itemtag::VerseMark(d.itemTag(i)).isEmpty()) {
            EXPECT_EQ(ClosingDirectionMarks(before), QString()) << "before item " << i;
            ++verses;
        }
        before += d.itemText(i);
        const QString tag = d.itemTag(i);
        if (!itemtag::Link(tag).isEmpty() && TextAttr::Create(d.itemStyle(i)).jump) {
            EXPECT_EQ(ClosingDirectionMarks(d.itemText(i)), QString()) << "link " << i;
            ++links;
        }
        QString hint;
        if (itemtag::ItemHint(tag, &hint) && HasDirectionControls(hint)) {
            EXPECT_EQ(ClosingDirectionMarks(hint), QString()) << "hint " << i;
            ++hints;
        }
    }
    EXPECT_EQ(ClosingDirectionMarks(before), QString());
    EXPECT_GE(verses, 4);
    EXPECT_GE(links, 1);
    EXPECT_EQ(hints, 1); // the footnote marker's
    // The text itself is all still there.
    EXPECT_TRUE(before.contains(QStringLiteral("\u202Ebeginning ")));
    EXPECT_TRUE(before.contains(QStringLiteral("\u202Bhere")));
}
