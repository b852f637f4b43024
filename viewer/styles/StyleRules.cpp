/*
 * Pure helpers for display styles and measuring. They reduce accelerator captions to their shown
 * text, split measured keys into lines, recognise dark style names by their ending, and bring
 * tables' colours in line with the chosen style, recursing into cells.
 */
#include "viewer/styles/StyleRules.h"

#include "platform/core/RichDocument.h"

#include <QColor>

namespace qv {

QString AccelDisplayForm(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // A lone '&' is dropped and the next character kept. So "&File" gives "File", "a&&b" gives
    // "a&b", and a trailing '&' also goes.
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
    // CR LF pairs are folded first, so "a\r\nb" splits into "a" and "b", not "a\r" and "b".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s.split(QLatin1Char('\n'));
}

bool IsDarkStyleName(const QString &name)
{
    // The test is case-sensitive: "Night Dark" matches, "night dark" does not.
    static const char *const endings[] = {"Dark", "Dark)", "Black", "Graphite", "Gray"};
    for (const char *e : endings)
        if (name.endsWith(QLatin1String(e), Qt::CaseSensitive))
            return true;
    return false;
}

void FollowStyleInTables(RichDocument &doc, bool dark)
{
    constexpr quint32 black = 0xFF000000u, white = 0xFFFFFFFFu;
    const auto line = [dark](quint32 &c) {
        if (dark && c == black)
            c = white;
        else if (!dark && c == white)
            c = black;
    };
    for (int i = 0; i < doc.count(); ++i) {
        RichTable *t = doc.table(i);
        if (!t)
            continue;
        RichTableStyle &s = t->style();
        // A zero colour means no ground and is left alone. A set one goes when it is too light for
        // the dark sheet (above 0.75) or too dark for the light one (below 0.35).
        if (s.color) {
            const double lightness = QColor::fromRgba(s.color).lightnessF();
            if (dark ? lightness > 0.75 : lightness < 0.35)
                s.color = 0;
        }
        line(s.borderColor);
        line(s.cellBorderColor);
        // Each cell is itself a document, so nested tables take the same call.
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c)
                FollowStyleInTables(t->cell(r, c), dark);
    }
}

} // namespace qv
