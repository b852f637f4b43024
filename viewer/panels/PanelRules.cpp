/*
 * Plain rules on names and indexes for panels and tabs: probing a caller's test for unique tab and
 * object names, the tilde rewrite of short names, keeping only ASCII letters and digits, the tab
 * control side of a new panel, and the index to select after a tab is hidden or removed.
 */
#include "viewer/panels/PanelRules.h"

namespace qv {

QString UniqueTabName(const QString &base, int &index, const std::function<bool(const QString &)> &taken)
{
    // The loop has no upper bound: it ends only when taken returns false for some number.
    for (int n = index;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken(candidate)) {
            index = n;
            return candidate;
        }
    }
}

QString RewriteShortName(const QString &shortname)
{
    const qsizetype tilde = shortname.indexOf(QLatin1Char('~'));
    if (tilde < 0)
        return shortname;
    const QString before = shortname.left(tilde);
    qsizetype end = tilde + 1;
    // The word runs to the next tilde, space or end of text. Worked: "ABR~ABR 1:2" has before
    // "ABR" and word "ABR", so four characters after the tilde go.
    while (end < shortname.size() && shortname.at(end) != QLatin1Char('~') && shortname.at(end) != QLatin1Char(' '))
        ++end;
    const QString word = shortname.mid(tilde + 1, end - tilde - 1);
    // An empty before is contained in any word, so a leading tilde always removes the word after
    // it.
    if (!word.contains(before))
        return shortname;
    // the word and the one character after it go
    QString out = shortname;
    // The qMin keeps the count inside the text when the word runs to its end and has no character
    // after it.
    out.remove(tilde + 1, qMin(word.size() + 1, shortname.size() - tilde - 1));
    return out;
}

QString AsciiAlnum(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            out.append(c);
    }
    return out;
}

TabSide PanelTabSide(PanelType kind, bool rightVisible, bool bottomVisible)
{
    if (kind == ptTreeView)
        return TabSide::Left;
    if (rightVisible)
        return TabSide::Right;
    if (bottomVisible)
        return TabSide::Bottom;
    return TabSide::Left;
}

int TabAfterClose(const QList<bool> &visible, int closed)
{
    // Worked: visible {true, false, true} with closed 2 tries index 1, then 0, and returns 0.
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
    // Worked: removing tab 1 while tab 3 was selected, when the control still reports 3, gives 2,
    // the new place of that same tab.
    if (removed < before && now == before)
        return now - 1;
    return now;
}

QString FirstAcceptedName(const QString &name, int tries, const std::function<bool(const QString &)> &accept)
{
    for (int i = 1; i <= tries; ++i) {
        // Worked: name "A" with tries 3 proposes "A", "A_2", "A_3"; tries 0 proposes nothing and
        // returns an empty name.
        const QString candidate = i == 1 ? name : name + QStringLiteral("_") + QString::number(i);
        if (accept(candidate))
            return candidate;
    }
    return QString();
}

} // namespace qv
