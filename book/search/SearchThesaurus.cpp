/*
 * Adapts the process-wide synonym dictionary to ThesaurusView, copying a found entry's stems and
 * synonyms into the caller's entry.
 */
#include "book/search/SearchThesaurus.h"
#include "book/thesaurus/Synonyms.h"

namespace qv {

namespace {

class ProcessThesaurusView : public ThesaurusView
{
public:
    bool find(const QString &lowerWord, ThesaurusEntry &out) const override
    {
        const SynonymData *d = SynonymDictionary().find(lowerWord);
        if (!d)
            return false;
        out.stems = d->Stems;
        out.synonyms = d->Synonyms;
        return true;
    }
};

} // namespace

const ThesaurusView &ProcessThesaurus()
{
    // Built once on first call and shared by every caller.
    static const ProcessThesaurusView view;
    return view;
}

} // namespace qv
