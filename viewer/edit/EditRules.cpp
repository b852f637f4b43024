/*
 * Decides, from a RichDocument's items alone, what the copy and select lines take: link addresses,
 * copied text and verse spans.
 */
#include "viewer/edit/EditRules.h"

#include "book/render/ItemTagText.h"
#include "book/render/LinkRules.h"
#include "platform/core/RichDocument.h"

namespace qv {

QString CopyableLinkTarget(const QString &link)
{
    bool ext = false;
    // Every "exthttp" in the target is replaced; a link that is not external gives an empty
    // string.
    QString target = links::ParseLink(link, &ext);
    if (!ext)
        return QString();
    return target.replace(QStringLiteral("exthttp"), QStringLiteral("http"));
}

QString LinkCopyText(const RichDocument &doc, int from, int to)
{
    QString out;
    // Clamped to the document, so an empty document or from > to gives an empty string.
    from = qMax(0, from);
    to = qMin(to, doc.count() - 1);
    for (int i = from; i <= to; ++i) {
        const RichItem &it = doc.item(i);
        QString piece = it.text;
        if (links::IsLinkStyle(it.style)) {
            const QString target = CopyableLinkTarget(RVGetLinkTag(doc, i));
            if (!target.isEmpty())
                piece = target;
        }
        if (i > from && (it.startsLine() || it.para != doc.item(i - 1).para))
            out += QStringLiteral("\r\n");
        out += piece;
    }
    return out;
}

VerseSpan VerseSpanOf(const RichDocument &doc, int n)
{
    VerseSpan span;
    const int last = doc.count() - 1;
    // Item 0 is never tested; start stays 0 when no mark is found at or after item 1.
    for (int i = n; i >= 1; --i)
        if (!RVGetVerseTag(doc, i).isEmpty()) {
            span.start = i;
            break;
        }
    span.end = last;
    for (int i = n + 1; i <= last; ++i)
        if (!RVGetVerseTag(doc, i).isEmpty()) {
            span.end = i;
            span.endAtStart = true;
            break;
        }
    // No mark before or after n, so the span covers the whole document.
    span.wholeLine = span.start == 0 && span.end == last;
    return span;
}

} // namespace qv
