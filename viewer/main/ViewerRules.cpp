/*
 * Pure text and index rules of the main window: escaping, unique names, a font-size rule,
 * accelerator ampersands, dark-style detection, tab placement, and the tab or index to select
 * after a removal.
 */
#include "viewer/main/ViewerRules.h"

namespace qv {

QString XMLize(const QString &input)
{
    QString s = input;
    // The ampersand goes first; replaced later, it would turn the "&lt;" just written into
    // "&amp;lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

// DeHTML is the book engine's (book/BookLoad.cpp): one rule for both layers.

QString UniqueTabName(const QString &base, int &index, const std::function<bool(const QString &)> &taken)
{
    // The search starts at the caller's index, and the number found is written back so the next
    // call starts from it.
    for (int n = index;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken(candidate)) {
            index = n;
            return candidate;
        }
    }
}

double FontSizeRule(double size)
{
    // Only sizes within 0.01 of 12 change: 12.0 becomes 11.98, while 11.5 stays.
    return (size >= 11.99 && size <= 12.01) ? 11.98 : size;
}

QString RewriteShortName(const QString &shortname)
{
    // Example: "ab~abcd xyz" has "ab" before the tilde and the word "abcd". The word contains
    // "ab", so "abcd " is removed, giving "ab~xyz".
    const qsizetype tilde = shortname.indexOf(QLatin1Char('~'));
    if (tilde < 0)
        return shortname;
    const QString before = shortname.left(tilde);
    qsizetype end = tilde + 1;
    while (end < shortname.size() && shortname.at(end) != QLatin1Char('~') && shortname.at(end) != QLatin1Char(' '))
        ++end;
    const QString word = shortname.mid(tilde + 1, end - tilde - 1);
    if (!word.contains(before))
        return shortname;
    // the word and the one character after it go
    QString out = shortname;
    // The qMin keeps the count inside the string when the word runs to its end.
    out.remove(tilde + 1, qMin(word.size() + 1, shortname.size() - tilde - 1));
    return out;
}

QString AsciiAlnum(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits are kept; accented letters, spaces and punctuation are
        // dropped.
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out.append(c);
    }
    return out;
}

QString DoubleAmpersands(const QString &text)
{
    QString s = text;
    // Doubled, each ampersand shows literally instead of marking an accelerator.
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s;
}

QString AccelDisplayForm(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" becomes one "&", and a lone "&" (a trailing one too) is dropped: "Save && E&xit"
        // becomes "Save & Exit".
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
    // CR LF is folded first, so splitting on LF leaves no trailing CR on any line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s.split(QLatin1Char('\n'));
}

bool IsDarkStyleName(const QString &name)
{
    // The match is a case-sensitive suffix: "Slate Gray" and "Office (Dark)" match, but "dark"
    // does not.
    static const char *const endings[] = {"Dark", "Dark)", "Black", "Graphite", "Gray"};
    for (const char *e : endings)
        if (name.endsWith(QLatin1String(e), Qt::CaseSensitive))
            return true;
    return false;
}

TabSide PanelTabSide(PanelType kind, bool rightVisible, bool bottomVisible)
{
    // Tree views always sit on the left; other panels prefer the right side, then the bottom, and
    // fall back to the left when neither is visible.
    if (kind == ptTreeView)
        return TabSide::Left;
    if (rightVisible)
        return TabSide::Right;
    if (bottomVisible)
        return TabSide::Bottom;
    return TabSide::Left;
}

double LoadBarPercent(const QList<int> &panelProgress, int loadingBooks)
{
    if (loadingBooks <= 0)
        return 5;
    double sum = 0;
    for (int v : panelProgress)
        sum += v;
    // The percent is the summed panel progress divided by the books still loading, never below 5.
    return qMax(5.0, sum / loadingBooks);
}

int TabAfterClose(const QList<bool> &visible, int closed)
{
    // The nearest visible tab left of the closed one wins, else the first visible one. Example:
    // {T, F, T, T} with closed = 2 checks 1 and then 0, giving 0. A closed index past the end is
    // clamped.
    for (int i = qMin(closed, int(visible.size())) - 1; i >= 0; --i)
        if (visible.at(i))
            return i;
    for (int i = 0; i < visible.size(); ++i)
        if (visible.at(i))
            return i;
    return -1;
}

int IndexAfterRemoval(int removed, int before, int now)
{
    // An item removed before the current one shifts it down. Example: removed 1, before 3, now 3
    // gives 2; if the index already moved, it stays.
    if (removed < before && now == before)
        return now - 1;
    return now;
}

QString FirstAcceptedName(const QString &name, int tries, const std::function<bool(const QString &)> &accept)
{
    // Tries "name", then "name_2", "name_3" up to tries. It returns an empty string when nothing
    // is accepted or tries is below 1.
    for (int i = 1; i <= tries; ++i) {
        const QString candidate = i == 1 ? name : name + QStringLiteral("_") + QString::number(i);
        if (accept(candidate))
            return candidate;
    }
    return QString();
}

} // namespace qv
