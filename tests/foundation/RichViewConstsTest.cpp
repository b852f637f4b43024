/*
 * Checks the two-way mapping between a style number and its section and flags in TextAttr: Create
 * turns a number into fields, and GetNum turns fields back into a number. The cases show eighteen
 * numbers per section, except the last section, which has two. Bold, italics, small and highlight
 * combine inside each section. Input out of range falls back to plain style 0, and Adjust is
 * exercised as clear, then set, then an optional section change.
 */
#include "foundation/RichViewConsts.h"

#include <gtest/gtest.h>

using qv::TextAttr;

namespace {

struct Attr {
    int section;
    quint8 flags;
};

// Create takes the flags first, the reverse of the Attr field order.
TextAttr make(Attr a)
{
    return TextAttr::Create(a.flags, a.section);
}

} // namespace

TEST(TextAttr, EveryStyleNumberRoundTrips)
{
    // Every number from 0 to kStyleCount-1 is decoded and then re-encoded two ways: through the
    // object and through the static GetNum on its fields.
    for (int n = 0; n < TextAttr::kStyleCount; ++n) {
        const TextAttr a = TextAttr::Create(n);
        EXPECT_EQ(a.GetNum(), n) << n;
        EXPECT_EQ(TextAttr::GetNum(a.flags(), a.section), n) << n;
        // A link never carries bold, italics or small capitals; group 5 carries nothing but highlight.
        if (a.jump || a.section == TextAttr::FootnoteLink) {
            EXPECT_FALSE(a.bold || a.italics || a.small) << n;
        }
    }
}

TEST(TextAttr, KnownStylesDecode)
{
    struct Case {
        int num;
        int section;
        quint8 flags;
    };
    // Within a section, bold is 1, italics 2 and small 4, highlight adds 9 and a link is 8. So 61
    // is 3*18+7, 70 is 3*18+16, and 89 is 4*18+17.
    const Case cases[] = {
        {0, 0, 0},
        {3, 0, TextAttr::Bold | TextAttr::Italics},
        {8, 0, TextAttr::Jump},
        {17, 0, TextAttr::Jump | TextAttr::Hilight},
        {18, 1, 0},
        {61, 3, TextAttr::Bold | TextAttr::Italics | TextAttr::Small},
        {70, 3, TextAttr::Bold | TextAttr::Italics | TextAttr::Small | TextAttr::Hilight},
        {89, 4, TextAttr::Jump | TextAttr::Hilight},
        {90, 5, 0},
        {91, 5, TextAttr::Hilight},
        // Outside the range: plain, everything off.
        {92, 0, 0},
        {-1, 0, 0},
        {1000, 0, 0},
    };
    for (const Case &c : cases) {
        const TextAttr a = TextAttr::Create(c.num);
        EXPECT_EQ(a.section, c.section) << c.num;
        EXPECT_EQ(a.flags(), c.flags) << c.num;
    }
}

TEST(TextAttr, EncodingIgnoresWhatAGroupCannotShow)
{
    struct Case {
        Attr attr;
        int num;
    };
    // Flags a section cannot show are dropped rather than refused. The link in section 0 loses
    // bold and gives 8, not 9, and section 5 keeps only highlight. A section below 0 or past the
    // last one encodes as section 0 with its flags, so Bold gives 1.
    const Case cases[] = {
        {{0, TextAttr::Jump | TextAttr::Bold}, 8},
        {{2, TextAttr::Jump | TextAttr::Italics | TextAttr::Small | TextAttr::Hilight}, 2 * 18 + 17},
        {{5, TextAttr::Bold | TextAttr::Italics}, 90},
        {{5, TextAttr::Jump | TextAttr::Hilight | TextAttr::Small}, 91},
        {{-1, TextAttr::Italics}, 2},
        // A group the style sheet does not have never yields a number past it.
        {{6, TextAttr::Bold}, 1},
        {{100, 0}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TextAttr::GetNum(c.attr.flags, c.attr.section), c.num) << c.attr.section << " " << int(c.attr.flags);
        EXPECT_EQ(make(c.attr).GetNum(), c.num) << c.attr.section << " " << int(c.attr.flags);
    }
    // Decoding the link of group 0 gives bold off.
    EXPECT_FALSE(TextAttr::Create(8).bold);
}

TEST(TextAttr, AdjustClearsThenSetsGroupThenSets)
{
    TextAttr a = TextAttr::Create(0);
    // The first argument sets flags, the second clears them and the optional third picks a
    // section. Italics gives 2, then Superscript moves it to section 1, giving 20 = 18+2.
    a.Adjust(TextAttr::Italics, 0);
    EXPECT_EQ(a.GetNum(), 2);
    a.Adjust(0, 0, TextAttr::Superscript);
    EXPECT_EQ(a.GetNum(), 20);
    // Clearing and setting the same flag leaves it set.
    a.Adjust(TextAttr::Bold, TextAttr::Bold | TextAttr::Italics);
    EXPECT_EQ(a.GetNum(), 19);
    a.Adjust(0, TextAttr::Bold, TextAttr::Plain);
    EXPECT_EQ(a.GetNum(), 0);

    TextAttr marker = TextAttr::Create(90);
    marker.Adjust(TextAttr::Hilight, 0);
    EXPECT_EQ(marker.GetNum(), 91);
    // A section of -1 leaves the section as it is, so only highlight is cleared and 91 goes back
    // to 90.
    marker.Adjust(0, TextAttr::Hilight, -1);
    EXPECT_EQ(marker.GetNum(), 90);

    // A null source yields plain style 0, and a pointer to an existing attribute yields an equal
    // value.
    EXPECT_EQ(TextAttr::Create(nullptr).GetNum(), 0);
    const TextAttr src = TextAttr::Create(61);
    EXPECT_EQ(TextAttr::Create(&src), src);
}
