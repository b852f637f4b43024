#pragma once
// Word lookup over a loaded book's word index: word numbers, occurrences,
// pattern expansion, alternates of request words, phrases and completion.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Book;
class ThesaurusView;
enum class SynonymType;

struct WordIndex {
    QString word; // as stored in the book
    int idx = -1;
};

struct SearchHit {
    int loverse = 0;
    int hiverse = 0;
    int keep = 0;
    friend bool operator==(const SearchHit &a, const SearchHit &b)
    {
        return a.loverse == b.loverse && a.hiverse == b.hiverse && a.keep == b.keep;
    }
};

struct cntdWord {
    int wordnum = -1;
    int refcnt = 0;
};

// True when the book has a word that the pattern test accepts for part
// (what FindWords would return, without walking every word for plain words).
bool BookHasWordLike(const Book &bk, const QString &part);

} // namespace qv
