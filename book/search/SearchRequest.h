#pragma once
// A parsed search request: the books to search, the words to highlight and
// either a simple request (terms of phrases with alternatives) or an
// advanced one (lines of comma-separated alternatives).
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class Book;
class ThesaurusView;

enum class Ranges { Verse1, Verse5, Verse10, Chapter };
enum class Words { HasAll, InOrder, Exact };
enum class SynonymType { stNone, stClose, stNormal, stBroad };

// One node of a simple term. A term is a phrase (the head and its next
// chain); the head's or_word chain lists further alternatives, each again a
// phrase. A node whose word is "*" lets any words stand between its
// neighbours.
struct SimpleSearchWord {
    bool syn = false;
    QString word;
    SimpleSearchWord *or_word = nullptr;
    SimpleSearchWord *next = nullptr;
};

struct SimpleSearchInfo {
    Ranges range = Ranges::Verse1;
    QString raw;
    SynonymType synonyms = SynonymType::stNone;
    QList<SimpleSearchWord *> wants; // every term must be met
    // Owns every node, also those of dropped (unclosed) phrases.
    std::vector<std::unique_ptr<SimpleSearchWord>> nodes;

    SimpleSearchWord *newNode(const QString &word, bool syn = false);
};

struct AdvancedSearchInfo {
    Words usage = Words::HasAll;
    Ranges range = Ranges::Verse5;
    SynonymType synonyms = SynonymType::stNone;
    QStringList lines;
    // lines -> alternatives -> words
    QList<QList<QStringList>> search;
};

// One requested book: its name and the open book it is bound to.
struct SearchResource {
    QString name;
    Book *book = nullptr;
};

// What the parser needs to know of an open book.
struct OpenBookInfo {
    Book *book = nullptr;
    QString title;    // the book's full name
    QString fileName; // file name without folder
};

class TSearchFormInfo
{
public:
    TSearchFormInfo();
    ~TSearchFormInfo();
    TSearchFormInfo(const TSearchFormInfo &) = delete;
    TSearchFormInfo &operator=(const TSearchFormInfo &) = delete;

    // Parses a "Simple" or "Advanced" request document and binds its books
    // among openBooks; never throws (what was parsed so far is kept). Despite
    // the name, the document is in the settings text form (IniString), not XML.
    static std::unique_ptr<TSearchFormInfo> CreateFromXML(const QString &xml, Book *bk,
                                                          const QList<OpenBookInfo> &openBooks,
                                                          const ThesaurusView *thesaurus = nullptr);

    bool ParseBooksAndSearch(Book *bk);
    bool SimpleSearchParse(Book *bk);
    bool AdvancedSearchParse(Book *bk);
    // Adds the synonym alternatives of node (and of the nodes after it).
    static void AddSynonyms(Book *bk, SimpleSearchInfo &info, SimpleSearchWord *head, SimpleSearchWord *node,
                            const ThesaurusView &thesaurus);

    QStringList allwords;
    QList<SearchResource> Resources;
    std::unique_ptr<SimpleSearchInfo> ssi;
    std::unique_ptr<AdvancedSearchInfo> asi;

    QList<OpenBookInfo> openBooks;
    const ThesaurusView *thesaurus = nullptr; // null: the process-wide one

    const ThesaurusView &Thesaurus() const;

private:
    static void addSynonymsOfNode(Book *bk, SimpleSearchInfo &info, SimpleSearchWord *head, SimpleSearchWord *node,
                                  const ThesaurusView &thesaurus);
};

// The tokens of a simple query (word, number and number-with-letters modes;
// quote characters are tokens of their own).
QStringList SimpleSearchTokens(const QString &raw);

// Attribute readers of the request documents.
Ranges SimpleRangeFromAttr(const QString *value);
Ranges AdvancedRangeFromAttr(const QString *value);
Words WordsFromAttr(const QString *value);
SynonymType SynonymsFromAttr(const QString *value);

} // namespace qv
