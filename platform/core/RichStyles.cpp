/*
 * Builds and looks up a style sheet's text and paragraph styles. textStyle and paraStyle return
 * style n when it exists, else style 0, else a static default-built style, so any number, even a
 * negative one, yields a usable reference. standard generates 90 text styles from a numbering
 * scheme, appends two footnote-link styles, then adds 14 paragraph styles from a table; the dark
 * flag changes only colours.
 */
#include "platform/core/RichStyles.h"

namespace qv {

const RichTextStyle &RichStyleSheet::textStyle(int n) const
{
    static const RichTextStyle fallback;
    if (n >= 0 && n < text.size())
        return text.at(n);
    // The static fallback outlives every sheet, so callers may keep the reference even when the
    // list is empty.
    return text.isEmpty() ? fallback : text.at(0);
}

const RichParaStyle &RichStyleSheet::paraStyle(int n) const
{
    static const RichParaStyle fallback;
    if (n >= 0 && n < para.size())
        return para.at(n);
    return para.isEmpty() ? fallback : para.at(0);
}

RichStyleSheet RichStyleSheet::standard(bool dark)
{
    static const char *const families[] = {"", "Super", "FN", "Fixed", "Sub"};
    static const char *const variants[] = {"Normal",    "Bold",          "Italics",          "BoldItalics",
                                           "SmallCase", "SmallCaseBold", "SmallCaseItalics", "SmallCaseBoldItalics",
                                           "Jump"};
    RichStyleSheet s;
    s.text.reserve(kRichBaseTextStyles);
    // Each of the five families spans 18 numbers: nine variants plain, then the same nine
    // highlighted. Example: n = 27 gives family 1, 27 % 18 = 9 so highlighted, variant 0, named
    // SuperNormalHL.
    for (int n = 0; n < 90; ++n) {
        const int family = n / 18;
        const bool hl = n % 18 > 8;
        const int variant = n % 9;
        RichTextStyle t;
        t.name = QString::fromLatin1(families[family]) + QString::fromLatin1(variants[variant]) +
                 (hl ? QStringLiteral("HL") : QString());
        t.family = family == 3 ? QStringLiteral("Courier New") : QStringLiteral("Arial");
        t.script = family == 1 ? RichScript::Super : family == 4 ? RichScript::Sub : RichScript::Normal;
        t.hidden = family == 2;
        if (variant == 8) {
            t.jump = true;
            t.underline = true;
            t.color = dark ? richcolor::LightBlue : richcolor::Blue;
            // Highlighted links hover green except in family 2; other links hover lavender.
            const bool greenHover = hl && family != 2;
            t.hoverBackColor =
                greenHover ? (dark ? richcolor::OliveDrab : richcolor::YellowGreen) : richcolor::Lavender;
            t.hoverUnderlineColor = dark ? richcolor::Silver : richcolor::SteelBlue;
        } else {
            // Variant bits: 1 bold, 2 italic, 4 size 10 instead of 12. Variant 7 sets all three.
            t.bold = variant & 1;
            t.italic = variant & 2;
            t.size = variant & 4 ? 10 : 12;
        }
        if (hl)
            t.backColor = dark ? richcolor::DarkGoldenrod : richcolor::Yellow;
        s.text.append(t);
    }
    // Numbers 90 and 91 follow the generated styles as hidden superscript, keeping the default
    // family and size.
    for (int n = 90; n < 92; ++n) {
        RichTextStyle t;
        t.name = n == 90 ? QStringLiteral("FootnoteLink") : QStringLiteral("FootnoteLinkHL");
        t.script = RichScript::Super;
        t.hidden = true;
        if (n == 91)
            t.backColor = dark ? richcolor::DarkGoldenrod : richcolor::Yellow;
        s.text.append(t);
    }
    struct P {
        const char *name;
        double first, left, before;
        RichAlign align;
    };
    static const P paras[kRichBaseParaStyles] = {
        {"Left_Normal", 0, 0, 0, RichAlign::Left},  {"Left_SpaceBefore", 0, 0, 6, RichAlign::Left},
        {"Left_Hanging", 0, 9, 0, RichAlign::Left}, {"Left_Hanging_SpaceBefore", 0, 9, 6, RichAlign::Left},
        {"Hanging2", 15, 18, 0, RichAlign::Left},   {"Hanging2_SpaceBefore", 15, 18, 6, RichAlign::Left},
        {"Centered", 0, 0, 0, RichAlign::Center},   {"Centered_SpaceBeore", 0, 0, 6, RichAlign::Center},
        {"Normal", 15, 0, 0, RichAlign::Left},      {"SpaceBefore", 15, 0, 6, RichAlign::Left},
        {"Hanging", 15, 9, 0, RichAlign::Left},     {"Hanging_SpaceBefore", 15, 9, 6, RichAlign::Left},
        {"Right", 0, 0, 0, RichAlign::Right},       {"Right_SpaceBeore", 0, 0, 6, RichAlign::Right},
    };
    // Appended in table order, so a paragraph number is its index in paras.
    for (const P &p : paras)
        s.para.append({QString::fromLatin1(p.name), p.first, p.left, p.before, p.align});
    return s;
}

} // namespace qv
