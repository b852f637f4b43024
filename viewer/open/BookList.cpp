/*
 * Pure rules behind the Open tab's book list, with no widgets involved. GatherBookFiles collects
 * entries from the program, home and additional folders through a supplied lister, and
 * MergeBookFiles sorts them and keeps one entry per file name. The caption, hint, tooltip, size
 * and bold-state helpers then describe each box built from the result. UtilityButtonLayout and
 * MergeWordOpts serve the utility panel and word completion. The only shared state is the title
 * table that KnownBookTitles builds once.
 */
#include "viewer/open/BookList.h"

#include "foundation/BookFileOrder.h"
#include "foundation/QXIO.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Any value within 0.01 of 12 becomes 11.98 and all others pass unchanged; e.g. 8.28 * 1.45 =
// 12.006 comes out as 11.98.
double avoid12(double v)
{
    return (v >= 11.99 && v <= 12.01) ? 11.98 : v;
}

} // namespace

QList<BookFileEntry> GatherBookFiles(const QString &programPath, const QString &homePath,
                                     const QString &additionalFolders, const BookFolderLister &lister)
{
    QList<BookFileEntry> out;
    auto add = [&](const QString &folder, BookPlace place) {
        QStringList files;
        // A lister that throws drops only that folder; the folders before and after it still add
        // their files.
        try {
            files = lister(folder);
        } catch (...) {
            return; // an unreadable folder adds nothing
        }
        for (const QString &f : files)
            out.append(BookFileEntry{BookFileName(f), f, place});
    };
    if (programPath != homePath)
        add(programPath, BookPlace::ProgramFolder);
    if (!homePath.isEmpty())
        add(homePath, BookPlace::HomeFolder);
    if (!additionalFolders.isEmpty()) {
        // E.g. " A , ,B" gives the folders "A" and "B": parts are trimmed and blank ones skipped.
        for (const QString &folder : additionalFolders.split(u',')) {
            if (!folder.trimmed().isEmpty())
                add(folder.trimmed(), BookPlace::AdditionalFolder);
        }
    }
    return out;
}

QList<BookFileEntry> MergeBookFiles(QList<BookFileEntry> e)
{
    std::stable_sort(e.begin(), e.end(), [](const BookFileEntry &a, const BookFileEntry &b) {
        return BookFileListedBefore(a.path, b.path);
    });
    // Walking down, a program-folder copy gives way to its neighbour, and any
    // copy gives way to an additional folder's; otherwise the first stays.
    for (qsizetype i = e.size() - 1; i >= 1; --i) {
        // Whether i or i-1 is removed, the survivor ends up next to e[i-2] for the next step, so a
        // run of three same-named copies is reduced pair by pair to one.
        if (e[i].fileName.compare(e[i - 1].fileName, Qt::CaseInsensitive) != 0)
            continue;
        if (e[i - 1].place == BookPlace::ProgramFolder || e[i].place == BookPlace::AdditionalFolder)
            e.removeAt(i - 1);
        else
            e.removeAt(i);
    }
    return e;
}

const QStringList &KnownBookTitles()
{
    static const QStringList rows = {
        QStringLiteral("KJV-King James Version"),        QStringLiteral("WEB-World English Bible"),
        QStringLiteral("ASV-American Standard Version"), QStringLiteral("DRB-Douay-Rheims Bible"),
        QStringLiteral("RV1909-Reina-Valera 1909"),
    };
    return rows;
}

QStringList ListBookFolder(const QString &folder)
{
    QStringList out;
    for (const QString &p : IO::GetFileNames(folder, QStringLiteral("(?i)\\.quorvel$")))
        if (QFileInfo(p).isFile())
            out.append(p);
    return out;
}

QString BookCaption(const QString &fileName)
{
    QString name = fileName;
    // Only the first ".quorvel", in any case, is cut out (8 characters); e.g. "KJV.QUORVEL"
    // becomes "KJV".
    const qsizetype ext = name.indexOf(QLatin1String(".quorvel"), 0, Qt::CaseInsensitive);
    if (ext >= 0)
        name.remove(ext, 8);
    // A row captions the book whose name is its whole title, not any name
    // that happens to end the row.
    for (const QString &row : KnownBookTitles()) {
        // E.g. "World English Bible" matches its row, but "Bible" does not, because the character
        // before it in that row is a space.
        if (row.endsWith(name) && (row.size() == name.size() || row[row.size() - name.size() - 1] == u'-'))
            return row;
    }
    // E.g. "My Study Notes" becomes "MSN-My Study Notes"; only words starting with A to Z count,
    // so an all-lowercase name keeps its plain name.
    if (!name.startsWith(QLatin1String("Help")) && !name.contains(u'-')) {
        QString initials;
        for (const QString &word : name.split(u' ', Qt::SkipEmptyParts)) {
            const QChar c = word[0];
            if (c >= u'A' && c <= u'Z')
                initials += c;
        }
        if (!initials.isEmpty())
            return initials + u'-' + name;
    }
    return name;
}

QString BookHint(const QString &caption, const QList<QPair<QString, QString>> &descriptions)
{
    for (const auto &d : descriptions) {
        if (caption.contains(d.first))
            return d.second;
    }
    return {};
}

QString PlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QLatin1String("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QLatin1String("</p>");
}

BookBoxMetrics BookBoxSizes(double s, bool enlargeLinks)
{
    BookBoxMetrics m;
    // E.g. size 12 without enlarged links gives height ceil(18.48) = 19 and font size 17.4.
    m.height = int(std::ceil(avoid12(s * (enlargeLinks ? 1.93 : 1.54))));
    m.fontSize = avoid12(s * (enlargeLinks ? 1.81 : 1.45));
    return m;
}

bool BookIsOpen(const QString &bookPath, const QStringList &openPanelFiles)
{
    const QString name = BookFileName(bookPath);
    for (const QString &f : openPanelFiles) {
        if (BookFileName(f).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

UtilityButtons UtilityButtonLayout(int w)
{
    UtilityButtons b;
    // E.g. width 300 gives buttons 138 wide at x 8 and x 154; a width under 24 gives a negative
    // button width.
    b.width = int(std::floor((w - 24) / 2.0));
    b.rightX = int(std::floor(w / 2.0)) + 4;
    b.leftX = 8;
    // Short captions are used up to panel width 223 (button width 99), full ones from 224.
    const bool narrow = b.width < 100;
    b.openCaption = narrow ? QStringLiteral("&Open") : QStringLiteral("&Open Scripture(s)");
    b.byRefCaption = narrow ? QStringLiteral("by &Ref") : QStringLiteral("by &Reference");
    return b;
}

QStringList MergeWordOpts(const QList<QStringList> &perBook)
{
    QStringList out;
    // Duplicates are judged exactly, so words that differ only in case both stay; std::sort leaves
    // their order among themselves unspecified.
    QSet<QString> seen;
    for (const QStringList &words : perBook) {
        for (const QString &w : words) {
            if (!seen.contains(w)) {
                seen.insert(w);
                out.append(w);
            }
        }
    }
    if (out.size() > 1)
        std::sort(out.begin(), out.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

} // namespace qv
