#pragma once
// Areas drawn light by design (coloured bands, web pages) in any presentation
// style: a full light palette, so no text, tick or choice takes the pale
// colours of a dark style onto a light ground.
#include <QColor>

class QWidget;

namespace qv {

// Sets w's ground to background and every text, base and button role to a
// light set with dark text; children inherit it.
void SetLightBand(QWidget *w, const QColor &background);

} // namespace qv
