/*
 * Orders book paths by file name, then by full path, both case-blind; BookListOrder stable-sorts
 * indexes with that comparison, so paths that are equal in full keep their input order.
 */
#include "foundation/BookFileOrder.h"

#include <algorithm>

namespace qv {

QString BookFileName(const QString &path)
{
    // Without either separator lastIndexOf gives -1, and the whole path is the name.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

bool BookFileListedBefore(const QString &a, const QString &b)
{
    const int byName = BookFileName(a).compare(BookFileName(b), Qt::CaseInsensitive);
    return byName != 0 ? byName < 0 : a.compare(b, Qt::CaseInsensitive) < 0;
}

QList<int> BookListOrder(const QStringList &paths)
{
    QList<int> order;
    for (int i = 0; i < paths.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&paths](int a, int b) { return BookFileListedBefore(paths[a], paths[b]); });
    return order;
}

} // namespace qv
