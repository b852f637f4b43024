#pragma once
// Retrieval by typed reference ("John 3:16-18; Gen 1"): item tags of the
// chapter blocks and verses a request names in one book.
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Book;

// The reference context carried from one reference to the next.
struct RefState {
    QString book;    // K: book part (an abbreviation or title)
    QString chapter; // C
    QString verse;   // X: verse label, empty for a whole chapter
};

// Resolves one token group; true when it names a chapter (and maybe a verse)
// of this book. blknum/vernum receive the chapter block and the verse.
bool GetByRef(const Book &bk, RefState &state, QString &reqver, const QStringList &request, int &blknum, int &vernum,
              QString &lastref, QStringList &booklist);

// Item tags (chapter blocks and their verses, each once, in order) of every
// ";"-separated reference of request. startFrom is the context in and out
// ("JOHN 3:16"). Never throws.
QList<qint32> ByReference(const Book &bk, QString &startFrom, const QString &request);

} // namespace qv
