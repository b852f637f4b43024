/*
 * Builds the texts of a search report from a parsed request: the tab title, each searched book's
 * display name, and the heading. The heading is a list of ReportLine items that are added to the
 * report's document in order. It uses whichever of the simple or advanced request info is set;
 * with neither, it reports an unrecognized request.
 */
#include "search/run/SearchReport.h"

#include "book/search/SearchRequest.h"
#include "foundation/QXIO.h"

namespace qv {

namespace {

QString synonymsText(SynonymType t)
{
    // The enum's value indexes these four names, so the enum must keep this order.
    static const char *const names[] = {"None", "Close", "Normal", "Broad"};
    return QString::fromLatin1(names[int(t)]);
}

} // namespace

QString ReportTitle(const TSearchFormInfo &request)
{
    QString text;
    if (request.ssi)
        text = request.ssi->raw;
    else if (request.asi)
        text = request.asi->lines.join(QLatin1String(" | "));
    // Each pair of spaces becomes one: "love  one another" gives ": love one another".
    text.replace(QLatin1String("  "), QLatin1String(" "));
    return QLatin1String(": ") + text;
}

QString ReportBookName(const QString &sourceFile, const QString &homePath)
{
    QString name = IO::GetFileName(sourceFile);
    // Removes every occurrence of ".quorvel", not only a trailing one.
    name.remove(QLatin1String(".quorvel"));
    const QString folder = IO::GetPathName(sourceFile);
    // A book outside the home folder gets its folder's own name and a backslash in front.
    if (folder != homePath)
        name = IO::GetFileName(folder) + u'\\' + name;
    return QLatin1String(", ") + name;
}

QList<ReportLine> ReportHeading(const TSearchFormInfo &request, const QString &booksText,
                                const QList<QPair<QString, int>> &bookHits)
{
    const int def = kReportDefaultStyle;
    QList<ReportLine> out;
    if (const SimpleSearchInfo *s = request.ssi.get()) {
        out.append({QStringLiteral("Simple Search Request: "), 1, -1});
        // Only a one-verse or a chapter range gets a tag; other simple ranges show none.
        if (s->range == Ranges::Verse1)
            out.append({QStringLiteral("[within Verse]"), def, -1});
        else if (s->range == Ranges::Chapter)
            out.append({QStringLiteral("[within Chapter]"), def, -1});
        if (s->synonyms != SynonymType::stNone)
            out.append({QLatin1String(" [with ") + synonymsText(s->synonyms) + QLatin1String(" synonyms]"), def, -1});
        out.append({s->raw, 1, 10});
    } else if (const AdvancedSearchInfo *a = request.asi.get()) {
        out.append({QStringLiteral("Advanced Search Request: "), 1, -1});
        static const char *const usage[] = {"[Has All]", "[In Order]", "[Exact]"};
        out.append({QString::fromLatin1(usage[int(a->usage)]), 0, -1});
        static const char *const ranges[] = {"[Verse]", "[5 Verses]", "[10 Verses]", "[Chapter]"};
        out.append({QString::fromLatin1(ranges[int(a->range)]), 0, -1});
        if (a->synonyms != SynonymType::stNone)
            out.append({QLatin1String(" [with ") + synonymsText(a->synonyms) + QLatin1String(" synonyms]"), def, -1});
        for (const QString &line : a->lines)
            out.append({line, 1, 10});
    } else {
        out.append({QStringLiteral("Unrecognized SEARCH request"), 1, -1});
    }
    out.append({QString(), def, 8});
    // booksText starts with the ", " of its first name, and mid(1) keeps the space: ", John, Acts"
    // gives "within John, Acts".
    if (booksText.size() > 1)
        out.append({QLatin1String("within") + booksText.mid(1), def, -1});
    int total = 0;
    for (const auto &b : bookHits)
        total += b.second;
    // Hits (John, 3) and (Acts, 2) give "5 match ranges found", ", John: 3", ", Acts: 2". A single
    // book gets no per-book breakdown.
    if (total > 0) {
        out.append({QString::number(total) + QLatin1String(" match ranges found"), 1, 9});
        if (bookHits.size() > 1)
            for (const auto &b : bookHits)
                out.append({QLatin1String(", ") + b.first + QLatin1String(": ") + QString::number(b.second), 0, -1});
    } else {
        out.append({QStringLiteral("No matches found"), 1, 9});
    }
    return out;
}

} // namespace qv
