/*
 * Converts between the advanced search window's form and its "Advanced" request document, which is
 * read and written through IniString. AdvancedFormtoXML reuses the history entry under the bar
 * when AdvancedFormMatches finds the form unchanged from it. Otherwise it builds a new document
 * with AdvancedFormDocument. AdvancedFromDocument reads a document back into form values. The
 * writer and both readers use the same attribute and child names ("word", "verse", "synonyms",
 * "target", "book"), so renaming one means changing all three.
 */
#include "search/requests/AdvancedRequest.h"

#include "foundation/IniStrings.h"

#include <cmath>

namespace qv {

namespace {

const IniString *advancedNode(const IniString &root)
{
    return root.FindName(QStringLiteral("Advanced"));
}

QStringList advValues(const IniString &node, const char *child)
{
    const IniString *n = node.FindName(QLatin1String(child));
    return n ? n->value : QStringList();
}

const QString *attrOf(const IniString &n, const char *name)
{
    const auto it = n.attr.constFind(QLatin1String(name));
    // Null when the node lacks the attribute, so callers can tell a missing attribute from an
    // empty value.
    return it == n.attr.constEnd() ? nullptr : &*it;
}

} // namespace

bool AdvancedFormMatches(const QString &entry, const AdvancedForm &form)
{
    const auto root = IniString::FromString(entry);
    const IniString *adv = root ? advancedNode(*root) : nullptr;
    if (!adv || adv->name != QLatin1String("Advanced"))
        return false;
    if (WordsFromAttr(attrOf(*adv, "word")) != form.mode || AdvancedRangeFromAttr(attrOf(*adv, "verse")) != form.range)
        return false;
    if (const QString *syn = attrOf(*adv, "synonyms")) {
        // When the entry has a synonyms attribute, the form's chosen item must equal it; a
        // negative index is read as item 0.
        if (*syn != form.synonymItems.value(form.synonymIndex < 0 ? 0 : form.synonymIndex))
            return false;
    } else if (form.synonymIndex > 0) {
        // An entry without the attribute matches only a form whose index is 0 or below.
        return false;
    }
    const QStringList targets = advValues(*adv, "target");
    // Each stored target must equal the memo line at the same position exactly as typed; a memo
    // with fewer lines than targets counts as a change.
    for (qsizetype i = 0; i < targets.size(); ++i)
        if (i >= form.lines.size() || targets[i] != form.lines[i])
            return false;
    // Extra memo lines match only when blank: targets [a, b] match lines [a, b, "  "] but not [a,
    // b, c].
    for (qsizetype i = targets.size(); i < form.lines.size(); ++i)
        if (!form.lines[i].trimmed().isEmpty())
            return false;
    return SameBooks(CheckedBooks(form.books, false), advValues(*adv, "book"));
}

QString AdvancedFormDocument(const AdvancedForm &form)
{
    IniString root(QStringLiteral("Advanced"));
    // Words::HasAll writes no "word" attribute.
    if (form.mode == Words::InOrder)
        root.attr.insert(QStringLiteral("word"), QStringLiteral("O"));
    else if (form.mode == Words::Exact)
        root.attr.insert(QStringLiteral("word"), QStringLiteral("E"));
    switch (form.range) {
    case Ranges::Verse1:
        root.attr.insert(QStringLiteral("verse"), QStringLiteral("1"));
        break;
    case Ranges::Verse10:
        root.attr.insert(QStringLiteral("verse"), QStringLiteral("10"));
        break;
    case Ranges::Chapter:
        root.attr.insert(QStringLiteral("verse"), QStringLiteral("Chapter"));
        break;
    // Verse5 writes no "verse" attribute.
    case Ranges::Verse5:
        break;
    }
    // An index of 0 or below writes no attribute, the case that AdvancedFormMatches accepts for an
    // absent one.
    if (form.synonymIndex > 0)
        root.attr.insert(QStringLiteral("synonyms"), form.synonymItems.value(form.synonymIndex));
    // Blank memo lines are dropped and the rest trimmed, so the document may hold fewer targets
    // than the memo has lines.
    QStringList targets;
    for (const QString &line : form.lines)
        if (!line.trimmed().isEmpty())
            targets.append(line.trimmed());
    root.CreateChild(QStringLiteral("target"))->value = targets;
    root.CreateChild(QStringLiteral("book"))->value = CheckedBooks(form.books, false);
    return root.ToString();
}

QString AdvancedFormtoXML(const QStringList &searches, double barValue, const AdvancedForm &form)
{
    // barValue is 1-based: 2.7 truncates to 2 and picks searches[1]. Below 1 or past the list, a
    // new document is built.
    const double n = std::trunc(barValue);
    if (n >= 1 && n <= double(searches.size())) {
        const QString &entry = searches[qsizetype(n) - 1];
        if (AdvancedFormMatches(entry, form))
            return entry;
    }
    return AdvancedFormDocument(form);
}

std::optional<AdvancedLoaded> AdvancedFromDocument(const QString &xml, const QStringList &synonymItems)
{
    const auto root = IniString::FromString(xml);
    const IniString *adv = root ? advancedNode(*root) : nullptr;
    if (!adv)
        return std::nullopt;
    AdvancedLoaded out;
    out.mode = WordsFromAttr(attrOf(*adv, "word"));
    out.range = AdvancedRangeFromAttr(attrOf(*adv, "verse"));
    const QString *syn = attrOf(*adv, "synonyms");
    // An attribute not among synonymItems gives -1 from indexOf, which is clamped to 0; no
    // attribute also gives 0.
    out.synonymIndex = syn ? qMax(0, int(synonymItems.indexOf(*syn))) : 0;
    out.lines = advValues(*adv, "target");
    out.books = advValues(*adv, "book");
    return out;
}

// Between 48 and 92 the state is kept as it was. For example, a memo of height 70 leaves shown
// lines shown and hidden lines hidden.
bool DescriptionLinesShown(int memoHeight, bool shown)
{
    if (shown && memoHeight < 48)
        return false;
    if (!shown && memoHeight > 92)
        return true;
    return shown;
}

} // namespace qv
