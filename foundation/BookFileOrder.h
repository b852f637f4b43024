#pragma once
// The order of the Open tab's book list, which every other list of books
// follows (the search windows, the columns of a parallel retrieval): by file
// name, then by full path, both without regard to letter case.
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// The file name of a book path: what follows its last "/" or "\".
QString BookFileName(const QString &path);

// Whether the book at path a comes before the one at path b in the list.
bool BookFileListedBefore(const QString &a, const QString &b);

// The list order of the books at these paths, as indexes into paths; books
// that compare equal keep their order.
QList<int> BookListOrder(const QStringList &paths);

} // namespace qv
