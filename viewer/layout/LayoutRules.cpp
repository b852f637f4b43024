/*
 * Turns window and panel measurements into layout decisions without touching any widget: which
 * arrangement fits a client area, where the splitters go, which tab moves and selections bring the
 * tab controls into an arrangement, and the geometry and font sizes of panel bars, buttons, style
 * sheets and contents trees. Callers read the current state into plain values, call these
 * functions, and apply the returned rects, sizes and TabStep lists themselves. The tab planner
 * names every tab by its position before the first step, so its steps must be replayed against the
 * tabs as they stood then.
 */
#include "viewer/layout/LayoutRules.h"

#include "foundation/TextRules.h"
#include "foundation/ui/TBaseGeometry.h"

#include <algorithm>
#include <cmath>

namespace qv {

// With controlTop false the control area goes to y 0, and the view starts below it only while the
// control is visible. With controlTop true the control sits at the bottom: client height 600 and
// control height 50 give controlY 550 and viewY 0.
ControlAreaPlacement PlaceControlArea(bool controlTop, bool controlVisible, int controlHeight, int clientHeight)
{
    if (!controlTop)
        return {true, 0, controlVisible ? controlHeight : 0};
    return {false, clientHeight - controlHeight, 0};
}

} // namespace qv

namespace qv::layout {

using geometry::roundHalfToEven;

// Tall means h is at least 1.25 w. 500 by 700 is tall (700 >= 625) and at least 400 high, so it
// goes over/under; 300 by 300 is not tall and is under 400 wide, so it gets one panel.
DisplayArrangement BestFit(int w, int h)
{
    if (double(h) >= 1.25 * double(w))
        return h >= 400 ? daOverUnder : daOnePanel;
    return w >= 400 ? daSideBySide : daOnePanel;
}

std::optional<double> StoredSplitFraction(const QStringList &remember, bool vertical)
{
    const QLatin1String prefix(vertical ? "VertSplit=" : "HorzSplit=");
    // Entries are tried in list order, and one whose fraction can't be read does not end the
    // search.
    for (const QString &entry : remember) {
        if (!entry.startsWith(prefix) || !entry.contains(QLatin1Char(',')))
            continue;
        if (const auto f = geometry::splitterFraction(entry))
            return f;
    }
    return std::nullopt;
}

bool SideBySideStands(bool rightShown, int leftWidth, int outerWidth)
{
    // Leaves at least 80 for the right panel: with outer width 1000, a left width of 900 stands
    // but 930 does not.
    return rightShown && leftWidth <= outerWidth - 80;
}

bool OverUnderStands(bool bottomShown, int topHeight, int outerHeight)
{
    return bottomShown && topHeight <= outerHeight - 80;
}

int SideBySideSplit(int outerWidth, std::optional<double> fraction, int currentX)
{
    const int room = outerWidth - geometry::kFrameWidth;
    // With a room of 984, a stored 0.3 gives 295; without a stored fraction the current x goes
    // through the same range check.
    int x = fraction ? roundHalfToEven(double(room) * *fraction) : currentX;
    // The limits keep 80 at the left and 96 at the right. For outer width 1000 and room 984, a
    // fraction of 0.95 gives 935, which exceeds 904, so x falls back to 0.4 of the room, 394.
    if (x < 80 || x > outerWidth - 96)
        x = roundHalfToEven(double(room) * 0.4);
    return x;
}

int OverUnderSplit(int outerHeight, std::optional<double> fraction, int currentY)
{
    const int room = outerHeight - geometry::kFrameHeight;
    // Example with outer height 800 and room 760: a fraction of 0.9 gives 684.
    int y = fraction ? roundHalfToEven(double(room) * *fraction) : currentY;
    // 684 is above 800 - 159 = 641, so y falls back to half the room, 380.
    if (y < 120 || y > outerHeight - 159)
        y = roundHalfToEven(double(room) / 2);
    return y;
}

int KeepSecondPanelRoom(int firstSize, int extent)
{
    // The second panel's minimum is a quarter of the extent (integer division) but never under
    // 120. Extent 1000 caps the first size at 750 and extent 400 caps it at 280; a smaller first
    // size is returned as is.
    return std::min(firstSize, extent - std::max(extent / 4, 120));
}

namespace {

// Collects one TabStep list across calls; `gone` is indexed like left.tabs and marks tabs already
// sent away, so none of them is picked as the selection later.
struct Planner {
    const PaneTabs &left;
    QList<TabStep> steps;
    QList<bool> gone; // left tabs moved away so far

    explicit Planner(const PaneTabs &l) : left(l), gone(l.tabs.size(), false) {}

    // Fixed tabs, contents-tree tabs and tabs whose panel is still pending stay in the left
    // control.
    static bool movesOut(const TabEntry &t) { return !t.fixed && !t.contents && !t.pending; }

    // Reading tabs leave the left control for `to`; before the showing one
    // goes, the one before it (the nearest visible one when `visibleOnly`)
    // is selected.
    void moveReadingTabs(Pane to, bool visibleOnly)
    {
        // A local copy of the selection: after an Activate step it becomes j, so later moving tabs
        // are compared against the new selection.
        int active = left.active;
        for (int i = 0; i < left.tabs.size(); ++i) {
            if (!movesOut(left.tabs.at(i)))
                continue;
            if (active == i) {
                int j = i - 1;
                // Index 0 is accepted even when hidden, but a gone tab never is. When no tab is
                // left before the active one, no Activate step is added and the tab leaves while
                // selected.
                while (j >= 0 && (gone.at(j) || (visibleOnly && j > 0 && !left.tabs.at(j).visible)))
                    --j;
                if (j >= 0) {
                    steps.append({TabStep::Activate, {Pane::Left, j}, Pane::Left});
                    active = j;
                }
            }
            steps.append({TabStep::Move, {Pane::Left, i}, to});
            gone[i] = true;
        }
    }

    // Every tab moves, whatever its kind. When activeSeen is given, each call overwrites it with
    // this control's selected tab, so the last control with a selection wins.
    void moveAll(Pane from, const PaneTabs &tabs, Pane to, std::optional<TabId> *activeSeen = nullptr)
    {
        for (int i = 0; i < tabs.tabs.size(); ++i) {
            steps.append({TabStep::Move, {from, i}, to});
            if (activeSeen && i == tabs.active)
                *activeSeen = TabId{from, i};
        }
    }

    // Only the first Move step for the tab decides; a tab that was never moved reports false.
    bool movedTo(const TabId &id, Pane to) const
    {
        for (const TabStep &s : steps)
            if (s.kind == TabStep::Move && s.tab == id)
                return s.to == to;
        return false;
    }
};

} // namespace

QList<TabStep> PlanTabMoves(DisplayArrangement arrangement, const PaneTabs &left, const PaneTabs &right,
                            const PaneTabs &bottom)
{
    Planner p(left);
    // Two panels: reading tabs go to `to` with those of `other`; the tab
    // showing in `other` (when shown) or else in the left control is kept.
    auto twoPanels = [&p, &left](Pane to, Pane otherPane, const PaneTabs &other, bool visibleOnly) {
        // The kept tab is fixed before any step, by its original position. A hidden other control,
        // or one with no selection, falls back to the left control's selection.
        const TabId keep =
            other.shown && other.active >= 0 ? TabId{otherPane, other.active} : TabId{Pane::Left, left.active};
        p.moveReadingTabs(to, visibleOnly);
        p.moveAll(otherPane, other, to);
        // A kept left tab that stays in place (fixed, contents or pending) gets no Activate step;
        // an index of -1 means nothing was selected.
        if (keep.index >= 0 && p.movedTo(keep, to))
            p.steps.append({TabStep::Activate, keep, to});
    };
    switch (arrangement) {
    case daSideBySide:
        // Side by side gathers into the right control, and the right control's own tabs stay where
        // they are.
        twoPanels(Pane::Right, Pane::Bottom, bottom, true);
        break;
    case daOverUnder:
        twoPanels(Pane::Bottom, Pane::Right, right, false);
        break;
    case daOnePanel: {
        std::optional<TabId> keep;
        // Right goes first and bottom second, so when both have a selection the bottom's tab is
        // the one activated.
        p.moveAll(Pane::Right, right, Pane::Left, &keep);
        p.moveAll(Pane::Bottom, bottom, Pane::Left, &keep);
        if (keep)
            p.steps.append({TabStep::Activate, *keep, Pane::Left});
        break;
    }
    // Any other arrangement value yields an empty list.
    default:
        break;
    }
    return p.steps;
}

PlayBarPlaces PlayBar(const PlayBarInput &in)
{
    return media::PlayBar(in, 120);
}

double FontN(double size, double n)
{
    return FontSizeRule(size * n);
}

PanelBar PanelBarLayout(int panelWidth, int panelHeight, int f2, bool controlTop, int buttonCount, int labelX)
{
    PanelBar bar;
    const int dataHeight = std::max(0, panelHeight - f2);
    if (controlTop) {
        bar.control = QRect(0, 0, panelWidth, f2);
        bar.data = QRect(0, f2, panelWidth, dataHeight);
    } else {
        bar.data = QRect(0, 0, panelWidth, dataHeight);
        bar.control = QRect(0, dataHeight, panelWidth, f2);
    }
    // Buttons are squares of f2 - 2, at least 1. For width 300, f2 24 and three buttons, x goes
    // 277, 254, 231, and a label at x 4 gets 231 - 1 - 4 = 226.
    const int side = std::max(1, f2 - 2);
    int x = panelWidth;
    for (int i = 0; i < buttonCount; ++i) {
        x -= 1 + side;
        bar.buttons.append(QRect(x, 1, side, side));
    }
    bar.labelWidth = std::max(0, x - 1 - labelX);
    return bar;
}

QSize TextFitSize(double textWidth, double textHeight, int f2)
{
    // Text of 50.2 by 15.3 with f2 24 gives height max(16, 22) = 22 and width 22 + 51 = 73.
    const int h = std::max(int(std::ceil(textHeight)), f2 - 2);
    return QSize(h + int(std::ceil(textWidth)), h);
}

bool StyleSheetsFollow(double size)
{
    // Judged on the rounded size, the same r that SizedStyleSheet uses.
    const int r = roundHalfToEven(size);
    return r >= 10 && r <= 100;
}

RichStyleSheet SizedStyleSheet(const RichStyleSheet &sheet, const QString &family, double size, bool enlargeLinks)
{
    if (!StyleSheetsFollow(size))
        return sheet;
    // Text sizes come from the rounded size, while the indents below use the unrounded size
    // through FontN. Size 12.4 gives r 12: SmallCase gets 9.6 and Jump with enlarged links gets
    // 15.
    const double r = roundHalfToEven(size);
    RichStyleSheet out = sheet;
    for (RichTextStyle &t : out.text) {
        if (!family.isEmpty() && !t.name.contains(QLatin1String("Fixed")))
            t.family = family;
        // Each size is computed from r, not from the style's old size, so applying the sheet again
        // gives the same sizes.
        double s = t.name.contains(QLatin1String("SmallCase")) ? r * 0.8 : r;
        if (enlargeLinks && t.name.contains(QLatin1String("Jump")))
            s *= 1.25;
        t.size = FontSizeRule(s);
    }
    for (RichParaStyle &p : out.para) {
        if (!p.name.contains(QLatin1String("Hanging")))
            continue;
        // "Hanging2" also contains "Hanging", so it passes the check above and gets 1.5 here.
        const double n = p.name.contains(QLatin1String("Hanging2")) ? 1.5 : 0.75;
        p.leftIndent = roundHalfToEven(FontN(size, n));
    }
    return out;
}

double TreeTextSize(double size, bool enlargeLinks)
{
    // Size 12 gives 17.4, or 21.75 with enlarged links.
    const double t = double(roundHalfToEven(size)) * 1.45;
    return enlargeLinks ? t * 1.25 : t;
}

} // namespace qv::layout
