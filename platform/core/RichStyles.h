#pragma once
// Style sheet of a rich view as plain data: text styles addressed by the
// text-style number of an item, paragraph styles by its paragraph number.
// Colours are 0xAARRGGBB; 0 means "not set" (the view's theme colour).

#include <QList>
#include <QString>

namespace qv {

constexpr int kRichBaseTextStyles = 92;
constexpr int kRichBaseParaStyles = 14;

enum class RichScript : quint8 { Normal = 0, Super = 1, Sub = 2 };
enum class RichAlign : quint8 { Left = 0, Center = 1, Right = 2, Justify = 3 };

struct RichTextStyle {
    QString name;
    QString family = QStringLiteral("Arial");
    double size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    bool jump = false; // link text
    RichScript script = RichScript::Normal;
    quint32 color = 0;
    quint32 backColor = 0;      // highlight back colour
    quint32 hoverBackColor = 0; // back colour of a link under the mouse
    quint32 hoverUnderlineColor = 0;
    bool operator==(const RichTextStyle &) const = default;
};

struct RichParaStyle {
    QString name;
    double firstIndent = 0;
    double leftIndent = 0;
    double spaceBefore = 0;
    RichAlign align = RichAlign::Left;
    bool operator==(const RichParaStyle &) const = default;
};

struct RichStyleSheet {
    QList<RichTextStyle> text;
    QList<RichParaStyle> para;

    // Style n, falling back to style 0 (or a default style) when n is unknown.
    const RichTextStyle &textStyle(int n) const;
    const RichParaStyle &paraStyle(int n) const;
    bool isHidden(int n) const { return textStyle(n).hidden; }
    bool isJump(int n) const { return textStyle(n).jump; }

    // The program's 92 text styles and 14 paragraph styles, light or dark colours.
    static RichStyleSheet standard(bool dark);

    bool operator==(const RichStyleSheet &) const = default;
};

// Colours by name, as the sheets use them.
namespace richcolor {
constexpr quint32 Yellow = 0xFFFFFF00;
constexpr quint32 DarkGoldenrod = 0xFFB8860B;
constexpr quint32 Blue = 0xFF0000FF;
constexpr quint32 LightBlue = 0xFFADD8E6;
constexpr quint32 Lavender = 0xFFE6E6FA;
constexpr quint32 YellowGreen = 0xFF9ACD32;
constexpr quint32 OliveDrab = 0xFF6B8E23;
constexpr quint32 SteelBlue = 0xFF4682B4;
constexpr quint32 Silver = 0xFFC0C0C0;
} // namespace richcolor

} // namespace qv
