/*
 * Finds the nearest enclosing block of a block, verse or link entry that is not a heading, judging
 * the item by its tag's kind and index, and adds that block's tag to the list unless it is already
 * there.
 */
#include "book/contents/ContentsSelection.h"

#include "book/file/Book.h"

namespace qv {

void InclParents(const Book &book, qint32 tag, QList<qint32> &tags)
{
    const qint32 i = TagIndexOf(tag);
    const qint32 nb = qint32(book.Blocks.size());
    qint32 b = -1;
    switch (TagTypeOf(tag)) {
    case ttBook:
        if (i < nb)
            b = book.Blocks[size_t(i)].parent;
        break;
    case ttVerse:
    case ttLinkEntry:
        if (i < qint32(book.Verses.size()))
            b = book.Verses[size_t(i)].block;
        break;
    default:
        return;
    }
    // Parents always come earlier in block order, so the walk ends.
    while (b >= 0 && b < nb) {
        const Block &blk = book.Blocks[size_t(b)];
        // Heading blocks are passed over: the walk climbs to their parent until it meets a block
        // that is not a heading or the parent index runs out of range.
        if (!(blk.flags & blHeading)) {
            const qint32 t = MakeTag(b, ttBook);
            if (!tags.contains(t))
                tags.append(t);
            return;
        }
        b = blk.parent;
    }
}

} // namespace qv
