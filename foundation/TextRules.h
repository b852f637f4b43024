#pragma once
// Text rules shared by the book engine and the windows.

#include <QString>

namespace qv {

// A font size from 11.99 to 12.01 is set as 11.98 (a twelve-point font is
// drawn badly by the style the sizes were tuned against).
double FontSizeRule(double size);

// Every "&" doubled, so a label or tab shows the text as it is.
QString DoubleAmpersands(const QString &text);

} // namespace qv
