#pragma once
// Selection rule of the contents tree that works on item tags alone: the
// enclosing block of an item.
#include <QList>
#include <QtGlobal>

namespace qv {

class Book;

// Adds the tag of the nearest block enclosing the item that is not a
// heading (once). Blocks start at their parent, verses and link entries at
// their block; other kinds, bad indexes and the top add nothing.
void InclParents(const Book &book, qint32 tag, QList<qint32> &tags);

} // namespace qv
