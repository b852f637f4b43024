#pragma once
// What the edit commands copy and select, over the items of a document.
#include <QString>

namespace qv {

class RichDocument;

// The address a copy puts in place of a link item's text: the target of
// an external (web, external web or file) link with "exthttp" read as
// "http"; empty for any other link.
QString CopyableLinkTarget(const QString &link);

// "Copy Link as text" over items from..to (inclusive, from <= to): each
// item gives its external link's address or else its text; a line break
// (CR LF) goes before an item that starts a paragraph or line, or whose
// paragraph style differs from the previous item's.
QString LinkCopyText(const RichDocument &doc, int from, int to);

// The verse around item n: from its nearest marked item at or before n
// (item 0 when none) up to the start of the next marked item, or to the end
// of the last item. wholeLine: no marks around n; the line under the mouse
// is taken instead.
struct VerseSpan {
    int start = 0;
    int end = 0;             // the item the selection ends at
    bool endAtStart = false; // ends at the start of `end` (else after its last character)
    bool wholeLine = false;
};
VerseSpan VerseSpanOf(const RichDocument &doc, int n);

} // namespace qv
