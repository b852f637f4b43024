#pragma once
// Read access to the thesaurus for the searches. The process-wide table is
// the default; tests and tools may hand in a table of their own.
#include <QHash>
#include <QString>
#include <QStringList>

namespace qv {

struct ThesaurusEntry {
    QStringList stems;
    QStringList synonyms;
};

class ThesaurusView
{
public:
    virtual ~ThesaurusView() = default;
    // Looks a lower-cased word up; false when the thesaurus lacks it.
    virtual bool find(const QString &lowerWord, ThesaurusEntry &out) const = 0;
};

class MapThesaurus : public ThesaurusView
{
public:
    QHash<QString, ThesaurusEntry> entries;
    bool find(const QString &lowerWord, ThesaurusEntry &out) const override
    {
        const auto it = entries.constFind(lowerWord);
        if (it == entries.constEnd())
            return false;
        out = *it;
        return true;
    }
};

// The thesaurus loaded for this run (empty until it is loaded).
const ThesaurusView &ProcessThesaurus();

} // namespace qv
