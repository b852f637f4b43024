#include "book/thesaurus/Synonyms.h"

#include "foundation/ZlibStream.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>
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
// depend on hashing. A list taken over from another entry is a copy: changing
// one entry's list later never changes another's.
void SynonymTable::resolveReferences()
{
    for (SynonymData &e : entries_) {
        if (!e.Stems.isEmpty()) {
            const QString &s = e.Stems.first();
            const SynonymData *whole = nullptr;
            if (e.Stems.size() == 1 && !isReference(s)
                && s.compare(e.Word, Qt::CaseInsensitive) != 0)
                whole = find(lowerUnits(s));
            if (whole) {
                e.Stems = whole->Stems;
            } else {
                QStringList collected;
                for (qsizetype i = 0; i < e.Stems.size();) {
                    if (!isReference(e.Stems[i])) {
                        ++i;
                        continue;
                    }
                    const QString key = lowerUnits(e.Stems[i].mid(1));
                    e.Stems.removeAt(i);
                    if (const SynonymData *x = find(key))
                        collected += x->Stems;
                }
                QStringList keep;
                for (const QString &item : std::as_const(collected))
                    if (!isReference(item) && index_.contains(lowerUnits(item)))
                        keep.append(item);
                appendNew(e.Stems, keep);
                sortOrdinal(e.Stems);
            }
        }

        if (!e.Synonyms.isEmpty()) {
            QStringList collected;
            bool taken = false;
            for (qsizetype i = 0; i < e.Synonyms.size();) {
                const QString item = e.Synonyms[i];
                const SynonymData *x = isReference(item) ? find(lowerUnits(item.mid(1))) : nullptr;
                if (!x) { // a reference to no entry stays as it is
                    ++i;
                    continue;
                }
                if (e.Synonyms.size() == 1) {
                    e.Synonyms = x->Synonyms;
                    taken = true;
                    break;
                }
                const QStringList theirs = x->Synonyms; // x may be e itself
                e.Synonyms.removeAt(i);
                for (const QString &s : theirs)
                    if (!isReference(s))
                        collected.append(s);
            }
            if (!taken)
                appendNew(e.Synonyms, collected);
            sortOrdinal(e.Synonyms);
        }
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
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QStringLiteral("Thesaurus.bin");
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
