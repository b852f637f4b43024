#pragma once
// The thesaurus: per word, its other forms (stems) and its synonyms, read once
// per run from "Thesaurus.bin" in the home folder and only read afterwards.
//
// File: one zlib stream of UTF-8 text (an optional byte-order mark first), one
// record a line: word;unused;stems;synonyms. Lists are comma-separated; an item
// ".x" stands for the same list of entry x and is resolved while loading.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class QMutex;

namespace qv {

struct SynonymData {
    QString Word;
    QStringList Stems;
    QStringList Synonyms;
};

// The entries in the order their words first appear in the file; lookups by
// the word as written (keys are expected in lower case).
class SynonymTable
{
public:
    const SynonymData *find(const QString &word) const;
    bool contains(const QString &word) const { return index_.contains(word); }
    int size() const { return int(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    const std::vector<SynonymData> &entries() const { return entries_; }

    // Builds the table from the inflated file text; lines that are no record are
    // skipped. Replaces what the table held.
    void parse(const QByteArray &utf8);

private:
    SynonymData *findMutable(const QString &word);
    void resolveReferences();

    std::vector<SynonymData> entries_;
    QHash<QString, int> index_;
};

// Largest inflated thesaurus accepted.
inline constexpr qint64 kThesaurusInflateCap = 256LL * 1024 * 1024;

// Reads and parses one thesaurus file. A file that cannot be opened gives an
// empty table and true; damaged or oversized zlib data gives false, an empty
// table and the inflater's message. fileMutex, when given, is held while the
// file is read and inflated (book loads use the same one).
bool ReadThesaurus(const QString &filePath, SynonymTable &out, QString *error = nullptr, QMutex *fileMutex = nullptr);

// The process-wide table. The first call reads folder + "/Thesaurus.bin"; later
// calls do nothing and return true. On damaged data the table stays empty for the
// rest of the run and the first call returns false with the message.
// The book engine calls this with its BookFileMutex() (the main window's
// first-run step, with the home folder).
bool LoadSynonyms(const QString &folder, QString *error = nullptr, QMutex *fileMutex = nullptr);

// The table LoadSynonyms filled; empty before the first load. Read it on the
// main thread only, after loading.
const SynonymTable &SynonymDictionary();

} // namespace qv
