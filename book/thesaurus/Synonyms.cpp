#include "book/thesaurus/Synonyms.h"

#include "foundation/QXIO.h"
#include "foundation/ZlibStream.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>

namespace qv {

namespace {

// Each code unit on its own, as word matching lower-cases.
QString lowerUnits(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = c.toLower();
    return r;
}

bool isReference(const QString &item)
{
    return item.startsWith(QLatin1Char('.'));
}

void appendNew(QStringList &list, const QStringList &items)
{
    QSet<QString> have(list.cbegin(), list.cend());
    for (const QString &item : items) {
        if (!have.contains(item)) {
            have.insert(item);
            list.append(item);
        }
    }
}

void sortOrdinal(QStringList &list)
{
    std::sort(list.begin(), list.end()); // QString's < compares UTF-16 code units
}

} // namespace

const SynonymData *SynonymTable::find(const QString &word) const
{
    const auto it = index_.constFind(word);
    return it == index_.cend() ? nullptr : &entries_[size_t(*it)];
}

SynonymData *SynonymTable::findMutable(const QString &word)
{
    const auto it = index_.constFind(word);
    return it == index_.cend() ? nullptr : &entries_[size_t(*it)];
}

void SynonymTable::parse(const QByteArray &utf8In)
{
    entries_.clear();
    index_.clear();

    QByteArray utf8 = utf8In;
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    const QString text = QString::fromUtf8(utf8);

    // Each CR and each LF ends a line; empty lines are nothing.
    std::vector<QStringList> records;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i > start) {
            QStringList fields = text.mid(start, i - start).split(QLatin1Char(';'));
            if (fields.size() == 3 || fields.size() == 4)
                records.push_back(std::move(fields));
        }
        start = i + 1;
    }

    // Entries: the first record of a word makes it.
    for (const QStringList &r : records) {
        if (!index_.contains(r[0])) {
            index_.insert(r[0], int(entries_.size()));
            entries_.push_back(SynonymData{r[0], {}, {}});
        }
    }

    // Lists: a word on several records collects the items of all of them.
    for (const QStringList &r : records) {
        SynonymData *e = findMutable(r[0]);
        QStringList stems = r[2].split(QLatin1Char(','), Qt::SkipEmptyParts);
        appendNew(e->Stems, stems);
        if (r.size() == 4)
            appendNew(e->Synonyms, r[3].split(QLatin1Char(','), Qt::SkipEmptyParts));
    }

    resolveReferences();
}

// Entries are resolved in the order they first appear, so the result does not
// depend on hashing. An entry that takes over another entry's list shares that
// list while references are resolved, so it ends with the list as the other
// entry's own resolution leaves it; the table then gets copies, so no later
// change of one entry's list can reach another's.
void SynonymTable::resolveReferences()
{
    using List = std::shared_ptr<QStringList>;
    const size_t n = entries_.size();
    std::vector<List> stems(n), synonyms(n);
    for (size_t i = 0; i < n; ++i) {
        stems[i] = std::make_shared<QStringList>(std::move(entries_[i].Stems));
        synonyms[i] = std::make_shared<QStringList>(std::move(entries_[i].Synonyms));
    }
    const auto entryOf = [this](const QString &word) -> int {
        const auto it = index_.constFind(word);
        return it == index_.cend() ? -1 : *it;
    };

    for (size_t ei = 0; ei < n; ++ei) {
        const QString &word = entries_[ei].Word;
        if (!stems[ei]->isEmpty()) {
            QStringList &own = *stems[ei];
            const QString s = own.first();
            int whole = -1;
            if (own.size() == 1 && !isReference(s) && s.compare(word, Qt::CaseInsensitive) != 0)
                whole = entryOf(lowerUnits(s));
            if (whole >= 0) {
                stems[ei] = stems[size_t(whole)];
            } else {
                QStringList collected;
                for (qsizetype i = 0; i < own.size();) {
                    if (!isReference(own[i])) {
                        ++i;
                        continue;
                    }
                    const QString key = lowerUnits(own[i].mid(1));
                    own.removeAt(i);
                    if (const int x = entryOf(key); x >= 0)
                        collected += *stems[size_t(x)];
                }
                QStringList keep;
                for (const QString &item : std::as_const(collected))
                    if (!isReference(item) && index_.contains(lowerUnits(item)))
                        keep.append(item);
                appendNew(own, keep);
                sortOrdinal(own);
            }
        }

        if (!synonyms[ei]->isEmpty()) {
            QStringList collected;
            bool taken = false;
            for (qsizetype i = 0; i < synonyms[ei]->size();) {
                QStringList &own = *synonyms[ei];
                const QString item = own[i];
                const int x = isReference(item) ? entryOf(lowerUnits(item.mid(1))) : -1;
                if (x < 0) { // a reference to no entry stays as it is
                    ++i;
                    continue;
                }
                if (own.size() == 1) {
                    synonyms[ei] = synonyms[size_t(x)];
                    taken = true;
                    break;
                }
                const QStringList theirs = *synonyms[size_t(x)]; // x may be this entry itself
                own.removeAt(i);
                for (const QString &t : theirs)
                    if (!isReference(t))
                        collected.append(t);
            }
            if (!taken)
                appendNew(*synonyms[ei], collected);
            sortOrdinal(*synonyms[ei]);
        }
    }

    for (size_t i = 0; i < n; ++i) {
        entries_[i].Stems = *stems[i];
        entries_[i].Synonyms = *synonyms[i];
    }
}

bool ReadThesaurus(const QString &filePath, SynonymTable &out, QString *error, QMutex *fileMutex)
{
    out.parse(QByteArray());
    QByteArray text;
    {
        std::optional<QMutexLocker<QMutex>> lock;
        if (fileMutex)
            lock.emplace(fileMutex);
        QFile f(filePath);
        if (!f.open(QIODevice::ReadOnly))
            return true; // no thesaurus: searches go without synonyms
        const QByteArray packed = f.readAll();
        QString why;
        if (!inflateZlib(packed, text, kThesaurusInflateCap, &why)) {
            if (error)
                *error = filePath + QStringLiteral(": ") + why;
            return false;
        }
    }
    out.parse(text);
    return true;
}

namespace {
struct GlobalSynonyms {
    QMutex mutex;
    bool loaded = false;
    SynonymTable table;
};
GlobalSynonyms &globalSynonyms()
{
    static GlobalSynonyms g;
    return g;
}
} // namespace

bool LoadSynonyms(const QString &folder, QString *error, QMutex *fileMutex)
{
    GlobalSynonyms &g = globalSynonyms();
    QMutexLocker lock(&g.mutex);
    if (g.loaded)
        return true;
    g.loaded = true;
    // Found like the other data files: the file layer matches the name whatever its case.
    QString path = IO::Combine(folder, QStringLiteral("Thesaurus.bin"));
    QStringList found;
    if (IO::FileExists(path, &found) && !found.isEmpty())
        path = found.first();
    SynonymTable t;
    if (!ReadThesaurus(path, t, error, fileMutex))
        return false;
    g.table = std::move(t);
    return true;
}

const SynonymTable &SynonymDictionary()
{
    return globalSynonyms().table;
}

} // namespace qv
