#include "viewer/styles/StyleRules.h"

namespace qv {

QString AccelDisplayForm(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        out.append(text.at(i));
    }
    return out;
}

QStringList MeasureLines(const QString &key)
{
    QString s = key;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s.split(QLatin1Char('\n'));
}

bool IsDarkStyleName(const QString &name)
{
    static const char *const endings[] = {"Dark", "Dark)", "Black", "Graphite", "Gray"};
    for (const char *e : endings)
        if (name.endsWith(QLatin1String(e), Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace qv
