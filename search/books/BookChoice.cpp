/*
 * Keeps the book check list, BookEntry items with a text, a book id, a checked flag and an enabled
 * flag, in step with the open books and with saved book names. OfferBookList matches the list
 * against the open books, inserting new titles before the first case-sensitively greater title.
 * SetBookNames checks books by name, adding entries without an id for names it lacks.
 * CheckedBooks, AnyBookChosen and SameBooks read the result.
 */
#include "search/books/BookChoice.h"

namespace qv {

void OfferBookList(QList<BookEntry> &entries, const QList<OfferedBook> &open, bool checkNew)
{
    auto isOpen = [&open](const QString &id) {
        for (const OfferedBook &b : open)
            if (b.id == id)
                return true;
        return false;
    };
    // Goes backwards so that a removal does not shift entries not yet visited. An unchecked entry
    // whose book is no longer open is dropped. Entries without an id and checked entries stay.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        BookEntry &e = entries[i];
        if (!e.bookId.isEmpty() && !isOpen(e.bookId) && !e.checked)
            entries.removeAt(i);
    }
    // Every entry starts disabled, and only open books enable one again.
    for (BookEntry &e : entries)
        e.enabled = false;
    for (const OfferedBook &b : open) {
        qsizetype insertAt = -1, remembered = -1;
        bool present = false;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            BookEntry &e = entries[i];
            // The scan stops at the first greater title, so only entries before it can match. That
            // position becomes the insertion point.
            if (QString::compare(e.text, b.title, Qt::CaseSensitive) > 0) {
                insertAt = i;
                break;
            }
            if (e.text == b.title && e.bookId == b.id) {
                e.enabled = true;
                present = true;
                break;
            }
            // An entry with the same title and no id is one restored by name. The first one found
            // is given this book's id and is not duplicated.
            if (e.text == b.title && e.bookId.isEmpty() && remembered < 0)
                remembered = i;
        }
        if (present)
            continue;
        if (remembered >= 0) {
            entries[remembered].bookId = b.id;
            entries[remembered].enabled = true;
            continue;
        }
        // A new book is checked as checkNew says and is enabled. It is appended when no title
        // sorts after it.
        BookEntry added{b.title, b.id, checkNew, true};
        if (insertAt < 0)
            entries.append(added);
        else
            entries.insert(insertAt, added);
    }
}

void SetBookNames(QList<BookEntry> &entries, const QStringList &names)
{
    // Names match by exact text. Each named entry ends up checked and enabled, even one with no
    // id, until OfferBookList disables it.
    for (const QString &name : names) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].text == name) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            at = entries.size();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (QString::compare(entries[i].text, name, Qt::CaseSensitive) > 0) {
                    at = i;
                    break;
                }
            }
            entries.insert(at, BookEntry{name, QString(), false, true});
        }
        entries[at].enabled = true;
        entries[at].checked = true;
    }
}

QStringList CheckedBooks(const QList<BookEntry> &entries, bool enabledOnly)
{
    QStringList out;
    for (const BookEntry &e : entries)
        if (e.checked && (e.enabled || !enabledOnly))
            out.append(e.text);
    return out;
}

bool AnyBookChosen(const QList<BookEntry> &entries)
{
    for (const BookEntry &e : entries)
        if (e.checked && e.enabled)
            return true;
    return false;
}

// chosen is a copy, and each value removes one match, so repeats count: chosen [A, A] against
// values [A] leaves one A and gives false.
bool SameBooks(QStringList chosen, const QStringList &values)
{
    for (const QString &v : values) {
        const qsizetype i = chosen.indexOf(v);
        if (i < 0)
            return false;
        chosen.removeAt(i);
    }
    return chosen.isEmpty();
}

} // namespace qv
