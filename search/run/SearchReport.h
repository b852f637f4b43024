#pragma once
// The texts of a search report: its tab title, the heading lines above the
// books and the name each searched book has in them.
#include <QList>
#include <QPair>
#include <QString>

namespace qv {

class TSearchFormInfo;

// One item of the report: text, text style and paragraph (-1 continues the
// current paragraph).
struct ReportLine {
    QString text;
    int style = 0;
    int para = -1;
    bool operator==(const ReportLine &) const = default;
};

inline constexpr int kReportDefaultStyle = 0;

// ": " + the query (simple) or the lines joined by " | " (advanced), double
// spaces made single.
QString ReportTitle(const TSearchFormInfo &request);
// The name of a searched book in the "within" line: ", " + its file name
// without ".quorvel", after its folder's name and "\" when the folder is not
// the home folder.
QString ReportBookName(const QString &sourceFile, const QString &homePath);
// The heading: the request, the books searched (booksText as built from
// ReportBookName) and the hits, per book as (title, hits) for the books with
// hits.
QList<ReportLine> ReportHeading(const TSearchFormInfo &request, const QString &booksText,
                                const QList<QPair<QString, int>> &bookHits);

} // namespace qv
