#pragma once
// Finding an item of a rendered rich document by its text.
#include "platform/core/RichDocument.h"

#include <QString>

namespace qvtest {

enum class ItemMatch {
    Whole,   // the item's text is the text
    Starting // the item's text, without the spaces around it, starts with the text
};

// The first item from `from` on whose text matches; -1 when none does.
inline int itemWithText(const qv::RichDocument &d, const QString &text, int from = 0,
                        ItemMatch match = ItemMatch::Whole)
{
    for (int i = qMax(0, from); i < d.count(); ++i) {
        const QString item = d.itemText(i);
        if (match == ItemMatch::Whole ? item == text : item.trimmed().startsWith(text))
            return i;
    }
    return -1;
}

} // namespace qvtest
