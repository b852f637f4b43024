#pragma once
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// The arithmetic of remembered window places and splitter entries, kept free
// of widgets so it can be checked by tables.
namespace qv::geometry {

// Outer left, top, width and height of a window as stored under [Forms].
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Place &) const = default;
};

// "L,T@W,H".
QString formatPlace(const Place &p);
// Reads "L,T@W,H": first comma, first "@" after it, first comma after that,
// at least one character before the first comma, four decimal integers.
std::optional<Place> parsePlace(const QString &entry);

// A stored top-left spot is usable on a display when a 200 by 80 box there
// lies inside its work area.
inline constexpr int kFitWidth = 200;
inline constexpr int kFitHeight = 80;
bool fitsWorkArea(const QRect &workArea, int left, int top);
// Index of the first work area the spot fits, -1 when none does.
int fittingDisplay(const QList<QRect> &workAreas, int left, int top);

// Stored outer sizes are turned into the client area the splitter entries are
// applied to by taking off a fixed frame allowance.
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 39;
struct ClientSize {
    float w = 0;
    float h = 0;
};
// Nothing when W <= 16 or H <= 39.
std::optional<ClientSize> splitterClientSize(int outerWidth, int outerHeight);

int roundHalfToEven(double v);
// Smallest integer not below v; a product that misses an integer only by
// floating-point noise counts as that integer.
int roundUp(double v);

// Where one splitter entry puts the first control and the splitter.
struct SplitPlacement {
    bool vertical = true;    // VertSplit: widths and X; HorzSplit: heights and Y
    bool secondShown = true; // the entry holds "true"
    int firstSize = 0;       // width (or height) of the first control
    int splitterPos = 0;     // X (or Y) of the splitter
    bool operator==(const SplitPlacement &) const = default;
};
// The fraction after the first comma of a splitter entry: a decimal number
// from 0 to 1 in the user's (or the C) number format; nothing otherwise.
std::optional<double> splitterFraction(const QString &entry);
// Reads "VertSplit=<word>,<fraction>" or "HorzSplit=<word>,<fraction>" for a
// client area w by h; nothing when the entry does not apply.
std::optional<SplitPlacement> splitPlacement(const QString &entry, float w, float h);
// The entry a window writes: fraction with four decimals in the user's number format.
QString splitterEntry(bool vertical, bool secondShown, double fraction);

} // namespace qv::geometry
