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

class RichDocument;
// Tables made under the other style (a parallel tab kept open across a
// switch) follow the style now chosen: a ground that would hide the style's
// text goes (the view's own shows), black lines turn white in the dark style
// and white ones black in the light one. Nested tables too.
void FollowStyleInTables(RichDocument &doc, bool dark);

} // namespace qv
