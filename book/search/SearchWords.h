#pragma once
// Word lookup over a loaded book's word index: word numbers, occurrences,
// pattern expansion, alternates of request words, phrases and completion.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace qv {

class Book;
struct WordRef;
class ThesaurusView;
enum class SynonymType;

struct WordIndex {
    QString word; // as stored in the book
    int idx = -1;
};

struct SearchHit {
    int loverse = 0;
    int hiverse = 0;
    int keep = 0;
    friend bool operator==(const SearchHit &a, const SearchHit &b)
    {
        return a.loverse == b.loverse && a.hiverse == b.hiverse && a.keep == b.keep;
    }
};

struct cntdWord {
    int wordnum = -1;
    int refcnt = 0;
};

// A multi-word phrase of the book: the word numbers of its words and the
// occurrence index of the first word of each place where it stands.
class Phrase
{
public:
    explicit Phrase(const QString &text) : word(text) {}
    QString word;     // words separated by single spaces
    QList<int> words; // word number of each word (filled by Resolve)
    QList<int> found; // occurrence index of the first word at each place

    // Finds the places; false when a word is missing or the words never stand
    // next to each other within one verse.
    bool Resolve(const Book &bk);
    static Phrase *Find(const QString &text, const QList<Phrase *> *list);
    int wordCount() const;
};

// Alternates: request word -> (alternate text -> word number, or minus the
// alternate's index in the caller's alternates list for a phrase).
using AltMap = QMap<QString, QMap<QString, int>>;

// Word number of lookup (lower-cased; apostrophes and dashes of any kind
// match through the list of such words); -1 when the book lacks it.
int LookupWord(const Book &bk, const QString &lookup);
// Occurrence indices of the word, or of every word the pattern matches
// (ascending); each matched word is added lower-cased to allwords. Empty when
// nothing matches.
QList<int> GetRefs(const Book &bk, const QString &lookup, QStringList &allwords);
// The words GetRefs takes a lookup for: the word itself, or every word the
// pattern matches (in sorted-chain order); each is added lower-cased to
// allwords.
std::vector<int> MatchedWords(const Book &bk, const QString &lookup, QStringList &allwords);
// Every book word the pattern test accepts, in sorted-chain order.
QList<WordIndex> FindWords(const Book &bk, const QString &wrd);
// The same by testing every word of the chain (the general path, kept for
// comparison).
QList<WordIndex> FindWordsByScan(const Book &bk, const QString &wrd);
// True when FindWords(bk, part) would not be empty (without walking every
// word for a plain word).
bool BookHasWordLike(const Book &bk, const QString &part);
// Alternates of the request words: pattern expansions, and with synonyms the
// thesaurus stems and synonyms (phrases included). Appends to altwords and
// phrases, which start with two placeholder entries.
AltMap FillAlts(const Book &bk, const QStringList &allwords, QStringList &altwords, QList<Phrase *> &phrases,
                SynonymType syntype, const ThesaurusView &thesaurus);
// Completion candidates: book words that begin with leading (2+ letters).
QList<WordIndex> GetWordOpts(const Book &bk, const QString &leading);
// Number of occurrences of a word.
int WordRefCount(const Book &bk, int word);
// The word's text as stored.
QString WordText(const Book &bk, int word);
// True when occurrence ref is an occurrence of the word whose lower-cased
// text is key: the word that starts at the occurrence's offset in its verse
// text is that word. The writer puts each occurrence there, so a neighbour
// in reading order can be told without walking its word's chain.
bool OccurrenceIs(const Book &bk, int ref, const QString &key);
// The places where the words stand side by side in one verse, each given by
// the occurrence of its first word, ascending. Found from the rarest word:
// the other words of a place are the occurrences next to it in reading
// order, told by their text, so no common word's chain is walked.
QList<int> PhrasePlaces(const Book &bk, const QList<int> &words);

// The test behind PhrasePlaces for places found otherwise.
class PhraseCheck
{
public:
    PhraseCheck(const Book &bk, const QList<int> &words);
    // The rarest of the words (the first of equals).
    qsizetype rarest() const { return rare_; }
    // Of the occurrences cands of words[k] (as their word's list holds
    // them), the places (occurrence of the first word) where the phrase
    // stands, in the order of cands. The other words are tested fewest
    // first: one whose list is not much longer than the candidates left is
    // merged with them, read in order from its list; a longer one is told
    // at each candidate by the text next to it, fetched a few candidates
    // ahead so the memory waits overlap.
    QList<int> places(std::span<const WordRef> cands, qsizetype k) const;

private:
    bool merged(std::span<const WordRef> cands, std::vector<qsizetype> &alive, qsizetype k, qsizetype i) const;
    bool byText(const WordRef &here, qsizetype k, const std::vector<qsizetype> &others) const;
    const Book &bk_;
    QList<int> words_;
    QStringList keys_;
    qsizetype rare_ = 0;
};

} // namespace qv
