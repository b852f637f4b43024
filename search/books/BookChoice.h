#pragma once
// The book list of the search windows as plain entries, and the rules that
// merge the open books into it and check the books a request names.
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// One line of the list: a book title and the id ("_N_") of the open book it
// stands for, empty for a title named by a history request whose book has
// not been offered. Ids are never reused within a run, so an entry whose book
// was closed never matches an open book again.
struct BookEntry {
    QString text;
    QString bookId;
    bool checked = false;
    bool enabled = true;
    bool operator==(const BookEntry &) const = default;
};

struct OfferedBook {
    QString id;
    QString title;
};

// Merges the open books into the list: entries of closed books stay disabled
// when checked and go when not; each open book enables its entry, takes over
// a title entry without a book, or gets a new entry at its sorted place
// (checked when checkNew).
void OfferBookList(QList<BookEntry> &entries, const QList<OfferedBook> &open, bool checkNew);
// Checks the named entries, inserting missing names at their sorted place.
void SetBookNames(QList<BookEntry> &entries, const QStringList &names);

// The texts of the checked entries, in list order (only enabled ones when asked).
QStringList CheckedBooks(const QList<BookEntry> &entries, bool enabledOnly);
// Some entry is checked and enabled.
bool AnyBookChosen(const QList<BookEntry> &entries);
// Each chosen title matched once against the values accounts for all of them.
bool SameBooks(QStringList chosen, const QStringList &values);

} // namespace qv
