#include "viewer/main/TimerRules.h"

namespace qv {

double LoadBarPercent(const QList<int> &panelProgress, int loadingBooks)
{
    if (loadingBooks <= 0)
        return 5;
    double sum = 0;
    for (int v : panelProgress)
        sum += v;
    return qMax(5.0, sum / loadingBooks);
}

} // namespace qv
