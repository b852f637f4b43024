#pragma once
// Rules of display styles and text measuring, as pure functions.

#include <QString>
#include <QStringList>

namespace qv {

// The text an accelerator-marked caption shows: "&&" gives one "&", any
// other "&" goes.
QString AccelDisplayForm(const QString &text);
// Lines of a measured key: CR LF counts as LF.
QStringList MeasureLines(const QString &key);

// Presentation-style names ending in one of these words select the dark sheet.
bool IsDarkStyleName(const QString &name);

} // namespace qv
