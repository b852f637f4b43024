#pragma once
// Rules of the main window's timer, as pure functions.

#include <QList>

namespace qv {

// The load bar of a several-book open, in percent: the panels' progress
// values summed over the number of books still loading (a book without a
// panel adds nothing), never below 5.
double LoadBarPercent(const QList<int> &panelProgress, int loadingBooks);

} // namespace qv
