#include "search/history/HistoryBar.h"

namespace qv {

HistoryBar::HistoryBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent)
{
    setRange(kScale, kScale);
    setValue(kScale);
    setSingleStep(kScale / 10);
    setPageStep(kScale / 2);
    // Its label's Alt key reaches it, and the arrow keys step the history.
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace qv
