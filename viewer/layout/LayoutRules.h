#pragma once
// The arithmetic of the main window's layout: panel arrangements, splitter
// positions, tab moves between the tab controls, the play-control bar and the
// font sizes of tabs, bars, style sheets and contents trees. Pure functions.

#include "foundation/Configuration.h"
#include "platform/core/RichStyles.h"
#include "viewer/media/MediaRules.h"

#include <QList>
#include <QRect>
#include <QStringList>

#include <optional>

namespace qv {

// The settings a font change applies to the main window.
struct FontPlan {
    QString family;
    double size = 12;
    bool enlargeLinks = false;
    bool controlTop = true;
    int copyOptions = 6; // clipboard formats of the rich views
};

// Where the control and play area and the view area go: at the top with tabs
// at the bottom (ControlTop false), else at the bottom.
struct ControlAreaPlacement {
    bool controlAtTop = false;
    int controlY = 0;
    int viewY = 0;
    bool operator==(const ControlAreaPlacement &) const = default;
};
ControlAreaPlacement PlaceControlArea(bool controlTop, bool controlVisible, int controlHeight, int clientHeight);

} // namespace qv

namespace qv::layout {

// Best fit for a client area of w by h: tall areas are split over/under,
// wide ones side by side, small ones get one panel.
DisplayArrangement BestFit(int w, int h);

// The fraction of the first stored entry that begins with "VertSplit=" (or
// "HorzSplit=") and holds a comma; an entry whose fraction is not a number
// from 0 to 1 is skipped.
std::optional<double> StoredSplitFraction(const QStringList &remember, bool vertical);

// Side by side: nothing changes while the right panel is shown and the left
// one is not wider than the outer width less 80.
bool SideBySideStands(bool rightShown, int leftWidth, int outerWidth);
// Over/under: nothing changes while the bottom panel is shown and the top one
// is not higher than the outer height less 80.
bool OverUnderStands(bool bottomShown, int topHeight, int outerHeight);
// Splitter x for side by side: the stored fraction of (outer width - 16), else
// the current x; outside 80 .. outer width - 96 it is 40 % of (outer width - 16).
int SideBySideSplit(int outerWidth, std::optional<double> fraction, int currentX);
// Splitter y for over/under: the stored fraction of (outer height - 39), else
// the current y; outside 120 .. outer height - 159 it is half of (outer height - 39).
int OverUnderSplit(int outerHeight, std::optional<double> fraction, int currentY);
// While the window is resized the second panel keeps at least
// max(extent / 4, 120): the first panel's new size.
int KeepSecondPanelRoom(int firstSize, int extent);

// The three tab controls.
enum class Pane { Left, Right, Bottom };
struct TabEntry {
    bool fixed = false;    // the Open/Utils and Play tabs
    bool contents = false; // carries a contents-tree panel
    bool visible = true;
    bool pending = false; // its panel is still coming: it keeps its control
    bool operator==(const TabEntry &) const = default;
};
struct PaneTabs {
    QList<TabEntry> tabs;
    int active = -1;
    bool shown = true; // the control's panel is shown
};
// A tab by where it stood before any step ran.
struct TabId {
    Pane pane = Pane::Left;
    int index = -1;
    bool operator==(const TabId &) const = default;
};
struct TabStep {
    enum Kind { Activate, Move } kind = Activate;
    TabId tab;
    Pane to = Pane::Left; // for Move: the control the tab goes to; for Activate: the control it is in then
    bool operator==(const TabStep &) const = default;
};
// The steps that bring the tabs into `arrangement` (1, 2 or 3), keeping the
// tab that was showing selected. Reading tabs leave the left control for the
// right (side by side) or bottom one (over/under); one panel gathers all in
// the left control.
QList<TabStep> PlanTabMoves(DisplayArrangement arrangement, const PaneTabs &left, const PaneTabs &right,
                            const PaneTabs &bottom);

// The play-control bar: the volume label and bar give way to the clock and
// the position bar when the bar is narrow.
using PlayBarInput = media::PlayBarInput;
using PlayBarPlaces = media::PlayBarPlaces;
PlayBarPlaces PlayBar(const PlayBarInput &in);

// Fn: the configured size times n with the 11.98 rule.
double FontN(double size, double n);

// A panel's control bar of height F2 at the top or the bottom, its data area
// the rest, and its square buttons (close, keep, menu in this order) from the
// right edge leftward with 1 between them; the label reaches to 1 before the
// last button.
struct PanelBar {
    QRect control;
    QRect data;
    QList<QRect> buttons;
    int labelWidth = 0;
    bool operator==(const PanelBar &) const = default;
};
PanelBar PanelBarLayout(int panelWidth, int panelHeight, int f2, bool controlTop, int buttonCount, int labelX);

// A tab or button sized to its text: height the larger of the text height
// and F2 - 2, width height + text width.
QSize TextFitSize(double textWidth, double textHeight, int f2);

// The configured font applied to a style sheet (when the rounded size r lies
// from 10 to 100): every text style but the "Fixed" ones takes the family;
// sizes r (0.8 r for "SmallCase"), times 1.25 for "Jump" styles with enlarged
// links, with the 11.98 rule; "Hanging" paragraphs get a left indent of F0.75
// (F1.5 for "Hanging2"), rounded.
RichStyleSheet SizedStyleSheet(const RichStyleSheet &sheet, const QString &family, double size, bool enlargeLinks);
// Whether the style sheets follow the configured size at all.
bool StyleSheetsFollow(double size);
// Contents-tree text size: r x 1.45, times 1.25 with enlarged links.
double TreeTextSize(double size, bool enlargeLinks);

} // namespace qv::layout
