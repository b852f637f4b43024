/*
 * Escapes "&", "<", ">" and the double quote as XML entities, with the ampersand replaced first.
 */
#include "viewer/main/ViewerText.h"

namespace qv {

QString XMLize(const QString &input)
{
    QString s = input;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

} // namespace qv
