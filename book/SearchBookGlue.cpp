/*
 * Gives searches one shared thesaurus view: a static, empty MapThesaurus.
 */
#include "book/SearchThesaurus.h"
#include "book/SearchWords.h"

namespace qv {

const ThesaurusView &ProcessThesaurus()
{
    static const MapThesaurus empty;
    return empty;
}

} // namespace qv
