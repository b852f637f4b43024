#pragma once
#include <QtGlobal>

namespace qv {

// A text attribute combination of the rich views' 92 text styles: a style group
// and five attributes. Style numbers are pure arithmetic on it.
class TextAttr
{
public:
    // Attribute flags.
    enum : quint8 { Bold = 1, Italics = 2, Small = 4, Hilight = 8, Jump = 16 };
    // Style groups.
    enum : qint8 { Plain = 0, Superscript = 1, Footnote = 2, Fixed = 3, Subscript = 4, FootnoteLink = 5 };
    static constexpr int kStyleCount = 92;

    qint8 section = 0;
    bool bold = false;
    bool italics = false;
    bool small = false;
    bool hilight = false;
    bool jump = false;

    // The combination of a style number (outside 0..91: plain, everything off).
    static TextAttr Create(int ta);
    // A copy; null gives plain with everything off.
    static TextAttr Create(const TextAttr *ta);
    // The combination named by the flags and group (-1 means group 0).
    static TextAttr Create(quint8 flags, int section);

    // Clears `clear`, then sets the group unless -1, then sets `set`.
    void Adjust(quint8 set, quint8 clear, int section = -1);
    // The style number of this combination (0..91).
    int GetNum() const;
    // The style number named by the flags and group (-1 counts as group 0).
    static int GetNum(quint8 flags, int section);

    quint8 flags() const;
    bool operator==(const TextAttr &) const = default;
};

} // namespace qv
