/*
 * Converts between the simple search window's form and its "Simple" request document, which is
 * read and written through IniString. Also supplies the case comparison, folding ASCII letters
 * only, used for the search words. SimpleFormtoXML reuses the history entry under the bar when
 * SimpleFormMatches finds the form unchanged. Otherwise it builds a new document with
 * SimpleFormDocument. SimpleFromDocument loads a document back into form values.
 */
#include "search/requests/SimpleRequest.h"

#include "foundation/IniStrings.h"

#include <cmath>

namespace qv {

bool SameIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    // Only A–Z fold, by adding 32 to reach a–z: "Faith" equals "fAITH", but accented letters must
    // match exactly.
    auto lower = [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

namespace {

QString synonymText(const QStringList &items, int index)
{
    // An empty list gives an empty text. A negative index picks the first item, and an index past
    // the end gives an empty text.
    if (items.isEmpty())
        return {};
    return items.value(index < 0 ? 0 : index);
}

QStringList valuesOf(const IniString &root, const char *child)
{
    const IniString *n = root.FindName(QLatin1String(child));
    return n ? n->value : QStringList();
}

} // namespace

bool SimpleFormMatches(const QString &entry, const SimpleForm &form)
{
    const auto root = IniString::FromString(entry);
    if (!root || root->name != QLatin1String("Simple"))
        return false;
    const auto verse = root->attr.constFind(QStringLiteral("verse"));
    // With no "verse" attribute, the entry matches only when "Within Chapter" is unchecked. A
    // value of "1" fails when chapter is checked; any other value fails when verse is checked.
    if (verse == root->attr.constEnd()) {
        if (form.chapter)
            return false;
    } else if (*verse == QLatin1String("1") ? form.chapter : form.verse) {
        return false;
    }
    const auto syn = root->attr.constFind(QStringLiteral("synonyms"));
    if (syn != root->attr.constEnd()) {
        if (*syn != synonymText(form.synonymItems, form.synonymIndex))
            return false;
    } else if (form.synonymIndex > 0) {
        return false;
    }
    const QStringList target = valuesOf(*root, "target");
    // Only the first target counts. The typed words are trimmed before the comparison, and an
    // entry with no targets never matches.
    if (target.isEmpty() || !SameIgnoringAsciiCase(form.words.trimmed(), target.first()))
        return false;
    return SameBooks(CheckedBooks(form.books, true), valuesOf(*root, "book"));
}

QString SimpleFormDocument(const SimpleForm &form)
{
    IniString root(QStringLiteral("Simple"));
    // A verse attribute is always written, so a form with neither box checked records "1".
    root.attr.insert(QStringLiteral("verse"), form.chapter ? QStringLiteral("Chapter") : QStringLiteral("1"));
    if (form.synonymIndex > 0)
        root.attr.insert(QStringLiteral("synonyms"), synonymText(form.synonymItems, form.synonymIndex));
    root.CreateChild(QStringLiteral("target"))->value = QStringList{form.words.trimmed()};
    root.CreateChild(QStringLiteral("book"))->value = CheckedBooks(form.books, true);
    return root.ToString();
}

QString SimpleFormtoXML(const QStringList &searches, double barValue, const SimpleForm &form)
{
    // barValue is 1-based: 2.7 gives 1.7, which truncates to 1 and picks searches[1].
    const double n = std::trunc(barValue - 1);
    if (n >= 0 && n < double(searches.size())) {
        const QString &entry = searches[qsizetype(n)];
        if (SimpleFormMatches(entry, form))
            return entry;
    }
    return SimpleFormDocument(form);
}

std::optional<SimpleLoaded> SimpleFromDocument(const QString &xml, const QStringList &synonymItems)
{
    const auto root = IniString::FromString(xml);
    if (!root)
        return std::nullopt;
    SimpleLoaded out;
    const auto verse = root->attr.constFind(QStringLiteral("verse"));
    // Any value other than "1", such as "Chapter", means chapter; an absent attribute means not.
    out.chapter = verse != root->attr.constEnd() && *verse != QLatin1String("1");
    out.synonymIndex = qMax(0, int(synonymItems.indexOf(root->attr.value(QStringLiteral("synonyms")))));
    // Without the attribute the index is 0, whatever the lookup of its empty value returned.
    if (!root->attr.contains(QStringLiteral("synonyms")))
        out.synonymIndex = 0;
    const QStringList target = valuesOf(*root, "target");
    if (!target.isEmpty())
        out.words = target.first();
    out.books = valuesOf(*root, "book");
    return out;
}

} // namespace qv
