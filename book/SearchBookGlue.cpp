#include "book/SearchThesaurus.h"
#include "book/SearchWords.h"

namespace qv {

bool BookHasWordLike(const Book &, const QString &)
{
    return false;
}

const ThesaurusView &ProcessThesaurus()
{
    static const MapThesaurus empty;
    return empty;
}

} // namespace qv
