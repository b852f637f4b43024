/*
 * Turns the customization window's control texts and combo indexes into model values, and builds
 * the entry lists those combos show. Each FromText or FromIndex function reads back the texts or
 * positions its matching Items function produces, so changing an entry's wording or order means
 * changing its reader too. The font helpers pick a family from a given list of installed families,
 * falling back to the Liberation twins when Arial, Courier New or Times New Roman is missing.
 */
#include "foundation/Configuration.h"

namespace qv::config {

// Matches by prefix, so any text not starting with one of these, such as "TWO Panels, best fit" or
// an empty text, gives best fit.
DisplayArrangement displayArrangementFromText(const QString &text)
{
    if (text == QLatin1String("ONE Panel"))
        return daOnePanel;
    if (text.startsWith(QLatin1String("TWO Panels, side")))
        return daSideBySide;
    if (text.startsWith(QLatin1String("TWO Panels, over")))
        return daOverUnder;
    return daBestFit;
}

// "Tabs (Default)" holds none of the searched words and falls through to pmDefault.
PanelManagementOptions panelManagementFromText(const QString &text)
{
    // Order matters: "Only Popup Menu (Bottom)" holds both "Menu" and "Bottom".
    if (text.contains(QLatin1String("Top")))
        return pmTop;
    if (text.contains(QLatin1String("Menu (Bottom)")))
        return pmMenuBottom;
    if (text.contains(QLatin1String("Bottom")))
        return pmBottom;
    if (text.contains(QLatin1String("Menu")))
        return pmMenu;
    return pmDefault;
}

// Every option except the two bottom ones puts the controls on top, so pmMenu and pmDefault count
// as top.
bool controlTopFor(PanelManagementOptions pm)
{
    return pm != pmBottom && pm != pmMenuBottom;
}

// Positions follow videoPlayItems; any other index, including -1 for no selection, gives the play
// tab.
PlayDisplayOptions playDisplayFromIndex(int index)
{
    switch (index) {
    case 2:
        return pdExternal;
    case 1:
        return pdFullWin;
    default:
        return pdPlayTab;
    }
}

// Positions follow videoOptItems; index 1 and any out-of-range index both give avoAskStay, the
// model's default.
AskVideoOptions askVideosFromIndex(int index)
{
    switch (index) {
    case 0:
        return avoAskMove;
    case 2:
        return avoRemMove;
    case 3:
        return avoRemStay;
    default:
        return avoAskStay;
    }
}

// Positions follow refrainItems; any other index gives hyxrFirst.
HYX_Refrain refrainFromIndex(int index)
{
    switch (index) {
    case 1:
        return hyxrHint;
    case 2:
        return hyxrShow;
    default:
        return hyxrFirst;
    }
}

std::optional<int> integerFromText(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are ignored; "12abc" or an empty text sets ok false and gives nothing.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<int> copyOptionsFromText(const QString &text)
{
    // For "22-Unicode|RTF|Image" the dash is at 2, so "22" is parsed. Without a dash the whole
    // text is tried, so "6" gives 6. A text starting with "-" leaves an empty part and gives
    // nothing.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    return integerFromText(dash < 0 ? text : text.left(dash));
}

QString copyOptionsEntry(int n)
{
    static const char *const names[] = {"Text", "Unicode", "RTF", "RVF", "Image"};
    QStringList parts;
    // Each set bit adds its name in bit order: 22 is binary 10110, bits 1, 2 and 4, giving
    // "22-Unicode|RTF|Image". Bits above 4 add no name but stay in the number.
    for (int bit = 0; bit < 5; ++bit)
        if (n & (1 << bit))
            parts << QLatin1String(names[bit]);
    return QString::number(n) + QLatin1Char('-') +
           (parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('|')));
}

int historySizeFromText(const QString &text)
{
    // 10 matches the model's default for both history sizes.
    return integerFromText(text).value_or(10);
}

namespace {
struct Twin {
    const char *family;
    const char *twin;
};
// Metric-compatible families shipped by fonts-liberation.
constexpr Twin kTwins[] = {
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
};

// Returns the list's own spelling of the match, so callers get the installed capitalization; an
// empty result means not found.
QString findIgnoringCase(const QStringList &list, const QString &name)
{
    for (const QString &s : list)
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return {};
}
} // namespace

QString substituteFontFamily(const QString &family, const QStringList &installed)
{
    // An empty family, or one installed under any capitalization, comes back exactly as given.
    if (family.isEmpty() || !findIgnoringCase(installed, family).isEmpty())
        return family;
    for (const Twin &t : kTwins) {
        if (family.compare(QLatin1String(t.family), Qt::CaseInsensitive) == 0) {
            // A known family whose twin is installed gives the twin's installed spelling, e.g.
            // "arial" gives "Liberation Sans". Otherwise the family comes back unchanged even
            // though it is not installed.
            const QString twin = findIgnoringCase(installed, QLatin1String(t.twin));
            if (!twin.isEmpty())
                return twin;
        }
    }
    return family;
}

QString fallbackFontFamily(const QStringList &families)
{
    // Each candidate is tried as itself and then as its twin before the next: with only
    // "Liberation Serif" and "Droid Sans" installed, Times New Roman's twin wins.
    for (const char *name : {"Arial", "Times New Roman", "Droid Sans"}) {
        const QString found = findIgnoringCase(families, QLatin1String(name));
        if (!found.isEmpty())
            return found;
        const QString twin = substituteFontFamily(QLatin1String(name), families);
        // substituteFontFamily returns the name itself when no twin was found, so a different
        // result means a substitution happened.
        if (twin.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
            return twin;
    }
    return {};
}

QStringList linkKindLines(const QString &audio, const QString &video, const QString &digital, const QString &license,
                          const QString &images)
{
    QStringList lines;
    // Pointers to the arguments keep the prefix order in one table without copying the texts; with
    // all texts empty the list is empty.
    const std::pair<const char *, const QString *> kinds[] = {{"HYXAudio:", &audio},
                                                              {"HYXVideo:", &video},
                                                              {"HYXDT:", &digital},
                                                              {"HYXDTLicense:", &license},
                                                              {"HYXTIF:", &images}};
    for (const auto &[kind, text] : kinds)
        if (!text->isEmpty())
            lines << QLatin1String(kind) + *text;
    return lines;
}

QStringList manageDisplayItems()
{
    // Read back by text through displayArrangementFromText, not by position.
    return {QStringLiteral("ONE Panel"), QStringLiteral("TWO Panels, side by side"),
            QStringLiteral("TWO Panels, over/under"), QStringLiteral("TWO Panels, best fit")};
}

QStringList managePanelItems()
{
    // Read back by text through panelManagementFromText.
    return {QStringLiteral("Tabs (Default)"), QStringLiteral("Tabs (Top)"), QStringLiteral("Tabs (Bottom)"),
            QStringLiteral("Only Popup Menu"), QStringLiteral("Only Popup Menu (Bottom)")};
}

QStringList videoPlayItems()
{
    // Order must match playDisplayFromIndex.
    return {QStringLiteral("Play Controls Tab"), QStringLiteral("Full Window"), QStringLiteral("External Window")};
}

QStringList videoOptItems()
{
    // Order must match askVideosFromIndex.
    return {QStringLiteral("Ask (move to primary)"), QStringLiteral("Ask (start on current)"),
            QStringLiteral("Move to primary, start"), QStringLiteral("Start on current screen")};
}

QStringList refrainItems()
{
    // Order must match refrainFromIndex.
    return {QStringLiteral("Show ONLY First Occurence"), QStringLiteral("Show First, Indicate Additional"),
            QStringLiteral("Show All Refrain Occurences")};
}

QStringList licenseItems()
{
    // The first entry is the same string as the model's default HYXHlLicense.
    return {kNoLicenseHighlight, QStringLiteral("need some license"), QStringLiteral("need more than One License"),
            QStringLiteral("need more than CCLI license"), QStringLiteral("need more than One License and CCLI")};
}

QStringList copyOptsItems()
{
    QStringList items;
    // Entry n holds copyOptionsEntry(n), so the index equals the bit set.
    for (int n = 0; n < 32; ++n)
        items << copyOptionsEntry(n);
    // Entry 6 (Unicode|RTF) is the model's default CopyOptions. The suffix goes after the name
    // part, so copyOptionsFromText still reads 6.
    items[6] += QStringLiteral(" (RECOMMENDED)");
    return items;
}

QStringList fontSizeItems()
{
    return {QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
            QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("28"), QStringLiteral("32"),
            QStringLiteral("36"), QStringLiteral("40"), QStringLiteral("48"), QStringLiteral("60")};
}

QStringList tvCharsItems()
{
    QStringList items;
    // Ten entries, 20 to 200 in steps of 20; the default TVChars of 100 is among them.
    for (int n = 20; n <= 200; n += 20)
        items << QString::number(n);
    return items;
}

QStringList historyCountItems()
{
    // The model's default of 10 is the first entry.
    return {QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("100")};
}

} // namespace qv::config
