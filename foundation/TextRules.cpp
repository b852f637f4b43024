#include "foundation/TextRules.h"

namespace qv {

double FontSizeRule(double size)
{
    return (size >= 11.99 && size <= 12.01) ? 11.98 : size;
}

QString DoubleAmpersands(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s;
}

} // namespace qv
