/*
 * A search history is a list of request texts, oldest first and without duplicates; only its tail
 * is stored, under a section named after each request's root.
 */
#include "search/history/SearchHistory.h"

#include "foundation/IniStrings.h"

namespace qv {

int RecordRequest(QStringList &searches, const QString &request)
{
    if (request.isEmpty())
        return -1;
    // Removing every equal entry before appending keeps each request once, with the latest run
    // last.
    searches.removeAll(request);
    searches.append(request);
    return int(searches.size() - 1);
}

int RecordLoaded(QStringList &searches, const QString &request)
{
    if (request.isEmpty())
        return 0;
    // Unlike RecordRequest, a document already present keeps its place.
    qsizetype j = searches.indexOf(request);
    if (j < 0) {
        searches.append(request);
        j = searches.size() - 1;
    }
    return int(j + 1);
}

QStringList StoredHistory(const QStringList &searches)
{
    // For 13 entries this keeps indexes 3 to 12.
    return searches.mid(qMax<qsizetype>(0, searches.size() - kStoredHistory));
}

QString HistorySection(const QString &request)
{
    // The root is the trimmed text before the first '=', so "Bible = ..." gives "BibleSearch".
    const QString root = request.section(u'=', 0, 0).trimmed();
    return root.isEmpty() ? QString() : root + QLatin1String("Search");
}

QStringList HistoryFromSection(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // A line without '=' has no value and is skipped.
        if (eq < 0)
            continue;
        const QString value = line.mid(eq + 1);
        if (IniString::FromString(value)) {
            out.removeAll(value); // a file written by hand may repeat one: the later place counts
            out.append(value);
        }
    }
    return out;
}

} // namespace qv
