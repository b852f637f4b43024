/*
 * Converts between a text attribute combination and one of 92 style numbers by arithmetic alone. A
 * number is group × 18, plus 9 when highlighted, plus either 8 for a jump or the sum of Bold 1,
 * Italics 2 and Small 4. Group 5 has only 90 and 91, which differ by highlight. Create(int) takes
 * a number apart the same way GetNum builds it.
 */
#include "foundation/RichViewConsts.h"

namespace qv {

namespace {
// Groups 0..4 have 18 variants each; group 5 holds the two footnote-link styles.
constexpr int kGroupSize = 18;
// 5 × kGroupSize: the link styles start right after the five full groups.
constexpr int kLinkGroupBase = 90;

int validGroup(int section)
{
    // Anything but a known group would give a number outside the style sheet.
    return section >= 0 && section <= TextAttr::FootnoteLink ? section : 0;
}
} // namespace

TextAttr TextAttr::Create(int ta)
{
    TextAttr a;
    if (ta < 0 || ta >= kStyleCount)
        return a;
    const int group = ta / kGroupSize;
    if (group == FootnoteLink) {
        a.section = FootnoteLink;
        a.hilight = ta == kLinkGroupBase + 1;
        return a;
    }
    a.section = qint8(group);
    a.hilight = ta % kGroupSize > 8;
    // This works because 18 and the highlight's 9 are both multiples of 9. For example, 50 splits
    // into group 50 / 18 = 2, highlighted since 50 % 18 = 14 > 8, and 50 % 9 = 5, which gives Bold
    // 1 plus Small 4.
    const int r = ta % 9;
    a.jump = r == 8;
    // A jump style has no bold, italic or small variant, so those stay off.
    if (!a.jump) {
        a.bold = r & 1;
        a.italics = r & 2;
        a.small = r & 4;
    }
    return a;
}

TextAttr TextAttr::Create(const TextAttr *ta)
{
    return ta ? *ta : TextAttr();
}

TextAttr TextAttr::Create(quint8 flags, int section)
{
    TextAttr a;
    a.Adjust(flags, 0, section < 0 ? 0 : section);
    return a;
}

void TextAttr::Adjust(quint8 set, quint8 clear, int sec)
{
    if (clear & Bold)
        bold = false;
    if (clear & Italics)
        italics = false;
    if (clear & Small)
        small = false;
    if (clear & Hilight)
        hilight = false;
    if (clear & Jump)
        jump = false;
    if (sec != -1)
        section = qint8(validGroup(sec));
    if (set & Bold)
        bold = true;
    if (set & Italics)
        italics = true;
    if (set & Small)
        small = true;
    if (set & Hilight)
        hilight = true;
    if (set & Jump)
        jump = true;
}

quint8 TextAttr::flags() const
{
    return quint8((bold ? Bold : 0) | (italics ? Italics : 0) | (small ? Small : 0) | (hilight ? Hilight : 0) |
                  (jump ? Jump : 0));
}

int TextAttr::GetNum() const
{
    return GetNum(flags(), section);
}

int TextAttr::GetNum(quint8 f, int sec)
{
    const int group = validGroup(sec);
    const bool hi = f & Hilight;
    if (group == FootnoteLink)
        return kLinkGroupBase + (hi ? 1 : 0);
    int n = group * kGroupSize + (hi ? 9 : 0);
    // Jump takes slot 8 whatever bold, italics and small say.
    if (f & Jump)
        return n + 8;
    if (f & Bold)
        n += 1;
    if (f & Italics)
        n += 2;
    if (f & Small)
        n += 4;
    return n;
}

} // namespace qv
