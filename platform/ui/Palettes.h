#pragma once
// Areas drawn light by design (coloured bands, web pages) in any presentation
// style: a full light palette, so no text, tick or choice takes the pale
// colours of a dark style onto a light ground. And the contrast rules that
// keep text, glyphs and box outlines readable on whatever lies behind them.
#include <QColor>

#include <initializer_list>

class QPalette;
class QWidget;

namespace qv {

// Sets w's ground to background and every text, base and button role to a
// light set with dark text, with a focus and selection colour that stands out
// from background; children inherit it.
void SetLightBand(QWidget *w, const QColor &background);

// Least contrast of text, and of glyphs and box outlines, with their ground.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kGlyphContrast = 3.0;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor &c);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor &a, const QColor &b);
// The ink to draw wanted with on ground: wanted itself when it reaches
// least, else black or white, whichever reads better.
QColor ReadableInk(const QColor &wanted, const QColor &ground, double least = kTextContrast);
// A quiet line between ink and the ground it sits on: half way from ground to
// ink, moved toward ink until it reaches least against every one of grounds
// (ink itself when nothing nearer does).
QColor OutlineInk(const QColor &ink, const QColor &ground, std::initializer_list<QColor> grounds,
                  double least = kGlyphContrast);
// The colour on the way from ground to ink nearest to ground that still
// reaches least against every one of grounds (ink itself when none does): a
// dimmed text that reads, a scroll bar's handle that just stands out.
QColor QuietestInk(const QColor &ink, const QColor &ground, std::initializer_list<QColor> grounds, double least);

// Least contrast of a disabled control's text, a little above kTextContrast:
// a button's face is drawn a shade lighter than its palette colour.
inline constexpr double kDisabledTextContrast = 4.7;
// The Disabled group made from the Active one: a disabled button lies flat
// on the window, and every text is dimmed as far as it still reads.
void SetDisabledColors(QPalette &pal);

} // namespace qv
