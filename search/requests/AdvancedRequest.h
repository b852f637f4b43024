#pragma once
// The advanced search window's request document: whether the form still
// shows a history entry, the document built from the form, the form loaded
// from a document, and when the window's description lines show.
#include "book/search/SearchRequest.h"
#include "search/books/BookChoice.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

// What the advanced window's controls hold.
struct AdvancedForm {
    QStringList lines; // the memo's lines as typed
    Words mode = Words::HasAll;
    Ranges range = Ranges::Verse5;
    int synonymIndex = 0;
    QStringList synonymItems = {QStringLiteral("None"), QStringLiteral("Close"), QStringLiteral("Normal"),
                                QStringLiteral("Broad")};
    QList<BookEntry> books;
};

struct AdvancedLoaded {
    Words mode = Words::HasAll;
    Ranges range = Ranges::Verse5;
    int synonymIndex = 0;
    QStringList lines;
    QStringList books;
};

// The history entry counts as unchanged by the form. A memo line beyond the
// entry's lines that holds words is a change.
bool AdvancedFormMatches(const QString &entry, const AdvancedForm &form);
QString AdvancedFormDocument(const AdvancedForm &form);
// The entry under the history bar when the form still shows it, else a new
// document.
QString AdvancedFormtoXML(const QStringList &searches, double barValue, const AdvancedForm &form);
// The form of a document holding an "Advanced" node; nothing otherwise.
std::optional<AdvancedLoaded> AdvancedFromDocument(const QString &xml, const QStringList &synonymItems);

// Whether the two description lines show after a resize: they hide when the
// memo is lower than 48 and come back when it is higher than 92.
bool DescriptionLinesShown(int memoHeight, bool shown);

} // namespace qv
