#pragma once
// The simple search window's request document: whether the form still shows
// a history entry, the document built from the form, and the form loaded
// from a document.
#include "search/books/BookChoice.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// What the simple window's controls hold.
struct SimpleForm {
    QString words;        // as typed
    bool verse = true;    // "Within Verse" checked
    bool chapter = false; // "Within Chapter" checked
    int synonymIndex = 0; // -1: none chosen
    QStringList synonymItems = {QStringLiteral("None"), QStringLiteral("Close"), QStringLiteral("Normal"),
                                QStringLiteral("Broad")};
    QList<BookEntry> books;
};

// The form as a history document shows it: what the document fills in.
struct SimpleLoaded {
    bool chapter = false;
    int synonymIndex = 0;
    QString words;
    QStringList books;
};

// True when the two texts are equal but for the case of the ASCII letters.
bool SameIgnoringAsciiCase(const QString &a, const QString &b);

// The history entry counts as unchanged by the form.
bool SimpleFormMatches(const QString &entry, const SimpleForm &form);
// A new "Simple" document from the form.
QString SimpleFormDocument(const SimpleForm &form);
// The request of the form: the entry under the history bar when the form
// still shows it, else a new document. (The run records it in the history.)
QString SimpleFormtoXML(const QStringList &searches, double barValue, const SimpleForm &form);
// The form of a document; nothing for a text that does not parse.
std::optional<SimpleLoaded> SimpleFromDocument(const QString &xml, const QStringList &synonymItems);

} // namespace qv
