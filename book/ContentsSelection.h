#pragma once
// Selection rules of the contents tree that work on item tags alone: the
// enclosing block of an item and the verses a block stands for.
#include <QList>
#include <QtGlobal>

namespace qv {

class Book;

// Adds the tag of the nearest block enclosing the item that is not a
// heading (once). Blocks start at their parent, verses and link entries at
// their block; other kinds, bad indexes and the top add nothing.
void InclParents(const Book &book, qint32 tag, QList<qint32> &tags);

// With includekids, a block tag adds itself and its own verses (not those of
// sub-blocks), skipping tags already there; anything else adds nothing.
// Returns the number of tags added.
int WalkTreeTag(const Book &book, qint32 tag, QList<qint32> &tags, bool includekids);

} // namespace qv
