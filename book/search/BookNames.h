#pragma once
// Book-name aliases of the Bible and the Book of Mormon (several languages),
// the chapter keys a typed name stands for, and the tokenizer of typed
// reference requests.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

struct BookNameTable {
    QHash<QString, int> names;  // lower-cased name -> book number (0-based)
    QList<QStringList> aliases; // per book number: its names as stored
};

// Builds the alias tables once per run; safe to call from any thread.
void InitBookNames();
const BookNameTable &BibleBookNames();
const BookNameTable &MormonBookNames();

// Header flags that matter to references.
inline constexpr int kFlagSlashIV = 0x2;
inline constexpr int kFlagBibleNames = 0x4;
inline constexpr int kFlagMormonNames = 0x80;

// The chapter keys (from chapters, in order) that a typed name stands for;
// trailing digits of the name are the chapter. A key is taken when it ends
// in the chapter and starts (case-blind) with one of the name's aliases and
// a space; else the first that ends in the chapter and starts with the name.
QStringList GetBooks(const QString &name, const QStringList &chapters, int flags);
// The same through chapters' keys case-folded and sorted (folded[i] is
// chapters[at[i]] folded), made once per book by IndexChapterKeys.
QStringList GetBooks(const QString &name, const QStringList &chapters, const QStringList &folded,
                     const std::vector<qint32> &at, int flags);
void IndexChapterKeys(const QStringList &chapters, QStringList &folded, std::vector<qint32> &at);
// Text case-folded as case-blind comparisons of text fold it, unit for unit.
QString FoldedText(const QString &s);

// The book part, chapter and verse of a context text such as "JOHN 3:16".
struct RefContext {
    QString book;    // K
    QString chapter; // C
    QString verse;   // X
};
RefContext ParseRefContext(const QString &startFrom);

// One ";"-separated part after the "/" and "IV" rule, upper-cased.
QString ApplySlashRule(const QString &part, int flags);
// The tokens of one part after the rewriting rules ("1JOHN" -> "1 JOHN",
// "I JOHN" -> "1 JOHN", "DOCTRINE AND COVENANTS" -> "D&C", ...); ",", ":"
// and "-" are tokens of their own.
QStringList ReferenceTokens(const QString &part);

} // namespace qv
