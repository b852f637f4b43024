#pragma once
// Anchors for absolute layouts: a widget keeps its distances to the anchored
// edges of its parent when the parent is resized.

#include <QFlags>
#include <QRect>
#include <QSize>

class QWidget;

namespace qv {

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

inline constexpr Anchors kAnchorAll = Anchors(Anchor::Left) | Anchor::Top | Anchor::Right | Anchor::Bottom;

// Where a widget placed at `start` inside a parent of `startParent` goes when
// the parent becomes `parentNow`. Per axis: both edges anchored stretches,
// only the far edge moves with it, neither keeps the centre's offset, only
// the near edge stays. Sizes never go below 0.
QRect anchoredGeometry(const QRect &start, const QSize &startParent, const QSize &parentNow, Anchors anchors);

// Applies anchors to w from its present place on (replacing earlier ones).
// Moving or resizing w by code later makes that the new starting place.
void setAnchors(QWidget *w, Anchors anchors);

} // namespace qv
