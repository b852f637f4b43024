/*
 * Pure rules for kept tabs, which keep no state and read only their arguments and, for paths, the
 * file system. They split stored "key=value" lines into book and other entries, choose the next
 * key and the panel kind a record re-opens as, and name a saved document by its time. They also
 * judge whether a document is too costly to show and whether paths meet.
 */
#include "viewer/kept/KeptTabRules.h"

#include "foundation/IniStrings.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/RichView.h"

#include <QFileInfo>

namespace qv {

QList<KeptEntry> KeptEntries(const QStringList &lines, bool books)
{
    QList<KeptEntry> out;
    for (const QString &line : lines) {
        // Splits at the first "=", so a value may hold more: "3=Book=x" gives key "3" and value
        // "Book=x".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        KeptEntry e{line.left(eq), line.mid(eq + 1)};
        // Comparing the test with books keeps the book entries or the others with one check.
        if (e.value.startsWith(QLatin1String("Book=")) == books)
            out.append(e);
    }
    return out;
}

qint64 KeptDocumentParts(const RichDocument &doc)
{
    return richLayoutCost(doc).parts;
}

QString KeptDocumentRefusal(const RichDocument &doc, qint64 maxParts, qint64 maxStep)
{
    // The cost is computed once, and a row's cost is checked before the total, so a document past
    // both limits is reported by its row.
    const RichLayoutCost cost = richLayoutCost(doc);
    // Nesting is the cause only when the row would fit were its tables not nested.
    if (cost.largestStep > maxStep && cost.largestFlatStep <= maxStep)
        return QStringLiteral("Its tables are nested too deeply to show: one table row, with the tables nested in it, "
                              "costs %L1 parts, at most %L2 "
                              "(items and table cells, counted three times over for every table around them)")
            .arg(cost.largestStep)
            .arg(maxStep);
    if (cost.largestStep > maxStep)
        return QStringLiteral("One of its table rows is too large to show: it costs %L1 parts, at most %L2 "
                              "(items and table cells, counted three times over for every table around them)")
            .arg(cost.largestStep)
            .arg(maxStep);
    if (cost.parts > maxParts)
        return QStringLiteral("It is too large to show: it costs %L1 parts, at most %L2 "
                              "(items and table cells, counted three times over for every table around them)")
            .arg(cost.parts)
            .arg(maxParts);
    return {};
}

QString NextKeptKey(const QStringList &keys)
{
    bool any = false;
    qint64 largest = 0;
    for (const QString &k : keys) {
        bool ok = false;
        const qint64 n = k.toLongLong(&ok);
        // Keys that are not integers are skipped: {"2","x","7"} gives "8", while {"-3"} gives "1".
        if (ok && (!any || n > largest)) {
            largest = n;
            any = true;
        }
    }
    return QString::number(any && largest >= 1 ? largest + 1 : 1);
}

PanelType KeptPanelKind(const IniString &record, const IniString *child)
{
    PanelType kind = ptRichView;
    const QString url = QStringLiteral("url");
    if (record.attr.contains(url) || (child && child->attr.contains(url)))
        kind = ptWeb;
    // A child that shows a book keeps the kind set by "url"; a child with any name other than the
    // three below does as well.
    if (child && !(child->name == QLatin1String("Show") && child->attr.contains(QStringLiteral("Book")))) {
        if (child->name == QLatin1String("Simple") || child->name == QLatin1String("Advanced"))
            kind = ptSearch;
        else if (child->name == QLatin1String("ByRef"))
            kind = ptReference;
    }
    return kind;
}

QString SavedTabStamp(const QDateTime &when)
{
    // Fixed-width digits make the names sort in time order, to the millisecond.
    return when.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

bool IsInsideFolder(const QString &file, const QString &folder)
{
    if (file.isEmpty() || folder.isEmpty())
        return false;
    // Canonical forms resolve "..", links and letter case the file system ignores.
    const QString dir = QFileInfo(folder).canonicalFilePath();
    // Only the parent folder is compared, so a file in a subfolder is not inside.
    const QString parent = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    return !dir.isEmpty() && parent == dir && QFileInfo(file).fileName() != QLatin1String("..");
}

bool SameBookFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // A path that does not exist has an empty canonical form, so two differing texts for missing
    // files never match.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace qv
