/*
 * Turns a search request document into a TSearchFormInfo. CreateFromXML reads the Simple or
 * Advanced node with its attributes, target text and book names, and ParseBooksAndSearch then
 * binds those names to open books before handing the text to the simple or the advanced parser.
 * The simple parser builds linked SimpleSearchWord nodes, all owned by SimpleSearchInfo::nodes:
 * each entry of wants is a term whose next chain is a phrase and whose or_word chain holds its
 * alternatives. Thesaurus synonyms are added afterwards as further alternatives. The advanced
 * parser splits each line into comma-separated alternatives of words, and both parsers record each
 * new word once in allwords.
 */
#include "book/search/SearchRequest.h"

#include "book/file/BookRecords.h"
#include "book/search/SearchThesaurus.h"
#include "book/search/SearchWords.h"
#include "book/search/WordMatch.h"
#include "foundation/IniStrings.h"

#include <QSet>

#include <exception>

namespace qv {

namespace {

// Only ASCII letters are folded; any other code unit must match exactly, so "OR" equals "or" but a
// non-ASCII capital never equals its small form.
bool asciiEqualsIgnoringCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Walks to the end of the or_word chain on every call, so node and any alternatives already
// hanging behind it go last.
void appendOr(SimpleSearchWord *chain, SimpleSearchWord *node)
{
    while (chain->or_word)
        chain = chain->or_word;
    chain->or_word = node;
}

void appendNext(SimpleSearchWord *chain, SimpleSearchWord *node)
{
    while (chain->next)
        chain = chain->next;
    chain->next = node;
}

// True only when alt's next chain has exactly as many words as parts and each matches its part
// ignoring case; a chain "burning" → "bush" against parts ["burning"] is false because the chain
// is longer.
bool sameWords(const SimpleSearchWord *alt, const QStringList &parts)
{
    qsizetype i = 0;
    for (const SimpleSearchWord *w = alt; w; w = w->next, ++i) {
        if (i >= parts.size() || w->word.compare(parts[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return i == parts.size();
}

} // namespace

// The node is owned by nodes; its address does not move when the vector grows, so the returned
// pointer lives as long as this SimpleSearchInfo.
SimpleSearchWord *SimpleSearchInfo::newNode(const QString &word, bool syn)
{
    nodes.push_back(std::make_unique<SimpleSearchWord>());
    SimpleSearchWord *n = nodes.back().get();
    n->word = word;
    n->syn = syn;
    return n;
}

TSearchFormInfo::TSearchFormInfo() = default;
TSearchFormInfo::~TSearchFormInfo() = default;

const ThesaurusView &TSearchFormInfo::Thesaurus() const
{
    // With no thesaurus given at creation, the process-wide one from ProcessThesaurus is used.
    return thesaurus ? *thesaurus : ProcessThesaurus();
}

Ranges SimpleRangeFromAttr(const QString *value)
{
    // A missing value or "1" gives Verse1 and "5" gives Verse5; any other value, "10" included,
    // falls to Chapter.
    if (!value || *value == QLatin1String("1"))
        return Ranges::Verse1;
    if (*value == QLatin1String("5"))
        return Ranges::Verse5;
    return Ranges::Chapter;
}

Ranges AdvancedRangeFromAttr(const QString *value)
{
    // Unlike the simple reader, a missing value defaults to Verse5, and "10" is understood.
    if (!value || *value == QLatin1String("5"))
        return Ranges::Verse5;
    if (*value == QLatin1String("1"))
        return Ranges::Verse1;
    if (*value == QLatin1String("10"))
        return Ranges::Verse10;
    return Ranges::Chapter;
}

Words WordsFromAttr(const QString *value)
{
    // An empty value (no window writes one) reads as all words present.
    if (!value || value->isEmpty())
        return Words::HasAll;
    // Only the first character counts, in any case: "exact" gives Exact, "order" gives InOrder,
    // anything else HasAll.
    const QChar c = value->at(0).toUpper();
    if (c == QLatin1Char('E'))
        return Words::Exact;
    if (c == QLatin1Char('O'))
        return Words::InOrder;
    return Words::HasAll;
}

SynonymType SynonymsFromAttr(const QString *value)
{
    // Names are matched exactly and case-sensitively, so "close" or an unknown name gives stNone.
    if (!value)
        return SynonymType::stNone;
    if (*value == QLatin1String("Close"))
        return SynonymType::stClose;
    if (*value == QLatin1String("Normal"))
        return SynonymType::stNormal;
    if (*value == QLatin1String("Broad"))
        return SynonymType::stBroad;
    return SynonymType::stNone;
}

std::unique_ptr<TSearchFormInfo> TSearchFormInfo::CreateFromXML(const QString &xml, Book *bk,
                                                                const QList<OpenBookInfo> &openBooks,
                                                                const ThesaurusView *thesaurus)
{
    // info is returned on every path, even for a document that yields nothing; openBooks and
    // thesaurus are set first because binding and synonym expansion read them.
    auto info = std::make_unique<TSearchFormInfo>();
    info->openBooks = openBooks;
    info->thesaurus = thesaurus;
    try {
        const std::unique_ptr<IniString> root = IniString::FromString(xml);
        // No root: an info with neither ssi nor asi.
        if (!root)
            return info;
        // Points into the node's attribute map, or null for a missing key, which every attribute
        // reader takes as its default.
        auto attrOf = [](const IniString *node, const char *key) -> const QString * {
            const auto it = node->attr.constFind(QString::fromLatin1(key));
            return it == node->attr.constEnd() ? nullptr : &*it;
        };
        // Child nodes are found anywhere in the document, the first one wins.
        auto addBooks = [&info, &root]() {
            const IniString *books = root->FindName(QStringLiteral("book"));
            if (!books)
                return;
            // Each value becomes an unbound resource; binding to open books happens in
            // ParseBooksAndSearch.
            for (const QString &v : books->value)
                info->Resources.append(SearchResource{v, nullptr});
        };
        // Simple is looked for first, so a document holding both nodes is read as a simple
        // request.
        if (const IniString *simple = root->FindName(QStringLiteral("Simple"))) {
            info->ssi = std::make_unique<SimpleSearchInfo>();
            info->ssi->range = SimpleRangeFromAttr(attrOf(simple, "verse"));
            info->ssi->synonyms = SynonymsFromAttr(attrOf(simple, "synonyms"));
            // A simple query is only the first target value, whereas an advanced request takes
            // every value as a line.
            if (const IniString *target = root->FindName(QStringLiteral("target")); target && !target->value.isEmpty())
                info->ssi->raw = target->value.first();
            addBooks();
        } else if (const IniString *adv = root->FindName(QStringLiteral("Advanced"))) {
            info->asi = std::make_unique<AdvancedSearchInfo>();
            info->asi->usage = WordsFromAttr(attrOf(adv, "word"));
            info->asi->range = AdvancedRangeFromAttr(attrOf(adv, "verse"));
            info->asi->synonyms = SynonymsFromAttr(attrOf(adv, "synonyms"));
            if (const IniString *target = root->FindName(QStringLiteral("target")))
                info->asi->lines = target->value;
            addBooks();
        } else {
            return info;
        }
        // Reached only after ssi or asi was created.
        info->ParseBooksAndSearch(bk);
    } catch (const std::exception &) {
        // A request that cannot be parsed keeps what was parsed so far.
    }
    return info;
}

bool TSearchFormInfo::ParseBooksAndSearch(Book *bk)
{
    // Each open book is bound at most once, even when two entries name it.
    QList<Book *> bound;
    auto isOpen = [this](Book *b) {
        for (const OpenBookInfo &o : openBooks)
            if (o.book == b)
                return true;
        return false;
    };
    // Walked from the end so that removeAt(i) shifts only entries already handled.
    for (qsizetype i = Resources.size() - 1; i >= 0; --i) {
        SearchResource &e = Resources[i];
        // An entry already bound to a book that is still open keeps it, unless another entry
        // claimed that book first.
        if (e.book && isOpen(e.book) && !bound.contains(e.book)) {
            bound.append(e.book);
            continue;
        }
        Book *match = nullptr;
        // A name "kjv" matches an open file "KJV.quorvel", since the file comparison ignores case.
        const QString file = e.name + QStringLiteral(".quorvel");
        for (const OpenBookInfo &o : openBooks) {
            if (!o.book || bound.contains(o.book))
                continue;
            if (o.fileName.compare(file, Qt::CaseInsensitive) == 0 || asciiEqualsIgnoringCase(e.name, o.title))
                match = o.book;
        }
        if (match) {
            e.book = match;
            bound.append(match);
        } else {
            Resources.removeAt(i);
        }
    }
    // With no book left to search, neither parser runs.
    if (Resources.isEmpty())
        return false;
    // Cleared so a repeated call starts its known-word set empty rather than keeping words of an
    // earlier parse.
    allwords.clear();
    if (ssi)
        return SimpleSearchParse(bk);
    return AdvancedSearchParse(bk);
}

QStringList SimpleSearchTokens(const QString &raw)
{
    // Number gathers digits, NumberLetters then letters (so "12th" is one token), Word gathers
    // letters, dashes, "?", "*" and inner apostrophes.
    enum Mode { None, Word, Number, NumberLetters };
    QStringList tokens;
    QString tok;
    Mode mode = None;
    auto emit = [&] {
        if (!tok.isEmpty())
            tokens.append(tok);
        tok.clear();
        mode = None;
    };
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw[i];
        const bool letter = IsWordLetter(c);
        // A character ending a number token is not dropped: after emit it falls through to the
        // word rule below, which may start a new token with it.
        if (mode == Number) {
            if (IsAsciiDigit(c)) {
                tok += c;
                continue;
            }
            if (letter) {
                tok += c;
                mode = NumberLetters;
                continue;
            }
            emit();
        } else if (mode == NumberLetters) {
            if (letter) {
                tok += c;
                continue;
            }
            emit();
        } else if (mode == None) {
            if (IsAsciiDigit(c)) {
                tok += c;
                mode = Number;
                continue;
            }
            if (letter || c == QLatin1Char('?') || c == QLatin1Char('*')) {
                tok += c;
                mode = Word;
                continue;
            }
            // Outside a token, a quote character is a token of its own and anything else is
            // skipped.
            if (IsQuoteChar(c))
                tokens.append(QString(c));
            continue;
        }
        // Word mode, or a character handed on by the number modes.
        const bool apostropheInWord = IsApostropheChar(c) && i + 1 < n && IsWordLetter(raw[i + 1]);
        if (letter || IsDashChar(c) || c == QLatin1Char('?') || c == QLatin1Char('*') || apostropheInWord) {
            tok += c;
            mode = Word;
            continue;
        }
        emit();
        if (IsQuoteChar(c))
            tokens.append(QString(c));
    }
    emit();
    return tokens;
}

bool TSearchFormInfo::SimpleSearchParse(Book *bk)
{
    if (!ssi)
        return false;
    SimpleSearchInfo &info = *ssi;
    // Returns true when any token was produced, even if none became a term.
    const QStringList tokens = SimpleSearchTokens(info.raw);

    // The current term with the ends of its chains, so appending stays cheap
    // however long the query.
    struct Term {
        SimpleSearchWord *node = nullptr;
        SimpleSearchWord *orTail = nullptr;
        SimpleSearchWord *nextTail = nullptr;
        // After linking n, orTail is moved past n's own alternatives so the next alternative goes
        // behind them.
        void addOr(SimpleSearchWord *n)
        {
            if (!orTail)
                orTail = node;
            while (orTail->or_word)
                orTail = orTail->or_word;
            orTail->or_word = n;
            orTail = n;
            while (orTail->or_word)
                orTail = orTail->or_word;
        }
        void addNext(SimpleSearchWord *n)
        {
            // nextTail starts at the head, so words always extend the head's phrase, never one of
            // its alternatives.
            if (!nextTail)
                nextTail = node;
            while (nextTail->next)
                nextTail = nextTail->next;
            nextTail->next = n;
            nextTail = n;
        }
    };
    Term current;
    // Holds the term that preceded "or" while its quoted alternative is read; closing the quote
    // pops it and adds the phrase to its alternatives.
    QList<Term> stack;
    QSet<QString> known(allwords.begin(), allwords.end());
    bool orPending = false, quoteOpen = false, inPhrase = false;
    for (const QString &t : tokens) {
        // Tokens are never empty, so t[0] is valid.
        const QChar first = t[0];
        if (IsQuoteChar(first)) {
            // Trace of `light or "new day"`: light becomes a term; or sets orPending; the quote
            // pushes light; new starts a phrase and day extends it; the closing quote pops light
            // and adds new → day as its alternative.
            if (orPending) {
                stack.append(current);
                current = Term();
                orPending = false;
                quoteOpen = true;
                inPhrase = false;
            } else if (quoteOpen || inPhrase) {
                // A top-level phrase becomes a term of its own once its quote closes; one whose
                // quote never closes never reaches wants.
                if (stack.isEmpty()) {
                    if (current.node)
                        info.wants.append(current.node);
                } else {
                    Term saved = stack.takeLast();
                    if (current.node)
                        saved.addOr(current.node);
                    current = saved;
                }
                quoteOpen = inPhrase = orPending = false;
            } else {
                quoteOpen = true;
            }
            continue;
        }
        // Tokens not starting with a letter, digit, "?" or "*", such as one that begins with a
        // dash, are dropped.
        if (t != QLatin1String("*") && !IsWordLetter(first) && first != QLatin1Char('?') && first != QLatin1Char('*') &&
            !IsAsciiDigit(first))
            continue;
        // "or" in any ASCII case is an operator, never searched; with no term before it, it is
        // ignored.
        if (asciiEqualsIgnoringCase(t, QStringLiteral("or"))) {
            if (current.node)
                orPending = true;
            continue;
        }
        // Words are recorded as typed, not lower-cased, each exact spelling once.
        if (!known.contains(t)) {
            known.insert(t);
            allwords.append(t);
        }
        SimpleSearchWord *node = info.newNode(t);
        if (quoteOpen) {
            current = Term{node, node, node};
            quoteOpen = false;
            inPhrase = true;
        } else if (orPending) {
            current.addOr(node);
            orPending = false;
        } else if (inPhrase) {
            current.addNext(node);
        } else {
            info.wants.append(node);
            current = Term{node, node, node};
        }
    }
    // Synonyms are added only once all terms are built, starting from each term's head.
    if (info.synonyms != SynonymType::stNone && !info.wants.isEmpty()) {
        const ThesaurusView &th = Thesaurus();
        for (SimpleSearchWord *term : std::as_const(info.wants))
            AddSynonyms(bk, info, term, term, th);
    }
    return !tokens.isEmpty();
}

void TSearchFormInfo::AddSynonyms(Book *bk, SimpleSearchInfo &info, SimpleSearchWord *head, SimpleSearchWord *node,
                                  const ThesaurusView &thesaurus)
{
    if (!bk || info.synonyms == SynonymType::stNone || !node)
        return;
    // Every node of the term, the later ones first (the nodes after it, then
    // its alternatives, then itself), walked with a stack of our own since a
    // pasted phrase may be long.
    struct Item {
        SimpleSearchWord *head;
        SimpleSearchWord *node;
        int state; // 0: visit next, 1: visit alternative, 2: expand
    };
    // A node of a next chain is pushed as its own head, so its synonyms are checked against its
    // own alternatives; an alternative keeps the term's head. For a → b with alternative c the
    // order is b, c, a.
    std::vector<Item> stack{{head, node, 0}};
    std::vector<std::pair<SimpleSearchWord *, SimpleSearchWord *>> order;
    while (!stack.empty()) {
        Item &it = stack.back();
        if (it.state == 0) {
            it.state = 1;
            if (it.node->next) {
                SimpleSearchWord *n = it.node->next;
                stack.push_back({n, n, 0});
            }
        } else if (it.state == 1) {
            it.state = 2;
            if (it.node->or_word) {
                SimpleSearchWord *h = it.head, *n = it.node->or_word;
                stack.push_back({h, n, 0});
            }
        } else {
            order.emplace_back(it.head, it.node);
            stack.pop_back();
        }
    }
    // The order is fixed before any synonym is appended, so alternatives added here are not
    // themselves expanded.
    for (const auto &[h, n] : order)
        addSynonymsOfNode(bk, info, h, n, thesaurus);
}

void TSearchFormInfo::addSynonymsOfNode(Book *bk, SimpleSearchInfo &info, SimpleSearchWord *head,
                                        SimpleSearchWord *node, const ThesaurusView &thesaurus)
{
    ThesaurusEntry d;
    // Nothing is added for a word (lower-cased) that is not a thesaurus entry.
    if (!thesaurus.find(LowerWord(node->word), d))
        return;
    QList<QStringList> lists;
    QStringList stems;
    // Close synonyms are only stems that are entries themselves; Normal adds the entry's synonyms;
    // Broad also adds the synonyms of each such stem.
    for (const QString &s : std::as_const(d.stems)) {
        ThesaurusEntry e;
        if (thesaurus.find(LowerWord(s), e))
            stems.append(s);
    }
    if (!stems.isEmpty())
        lists.append(stems);
    if (info.synonyms == SynonymType::stNormal || info.synonyms == SynonymType::stBroad)
        lists.append(d.synonyms);
    if (info.synonyms == SynonymType::stBroad) {
        for (const QString &s : std::as_const(d.stems)) {
            ThesaurusEntry e;
            if (thesaurus.find(LowerWord(s), e) && !e.synonyms.isEmpty())
                lists.append(e.synonyms);
        }
    }
    for (const QStringList &list : std::as_const(lists)) {
        for (const QString &text : list) {
            // A text with spaces becomes a multi-word phrase alternative.
            const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                continue;
            bool all = true;
            for (const QString &p : parts) {
                // Kept only if every word occurs in the book, so no alternative can fail for a
                // word the book lacks.
                if (!BookHasWordLike(*bk, p)) {
                    all = false;
                    break;
                }
            }
            if (!all)
                continue;
            bool dup = false;
            // Checked against the whole or chain from head, which also holds synonyms added
            // earlier in this loop.
            for (const SimpleSearchWord *alt = head; alt && !dup; alt = alt->or_word)
                dup = sameWords(alt, parts);
            if (dup)
                continue;
            SimpleSearchWord *chain = nullptr;
            for (const QString &p : parts) {
                // Nodes are marked syn, which tells them from typed words.
                SimpleSearchWord *w = info.newNode(p, true);
                if (chain)
                    appendNext(chain, w);
                else
                    chain = w;
            }
            appendOr(node, chain);
        }
    }
}

bool TSearchFormInfo::AdvancedSearchParse(Book *)
{
    if (!asi)
        return false;
    QSet<QString> known(allwords.begin(), allwords.end());
    auto inWordChar = [](QChar c) { return IsWordLetter(c) || c == QLatin1Char('*') || c == QLatin1Char('?'); };
    for (const QString &rawLine : std::as_const(asi->lines)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        QList<QStringList> alternatives;
        for (const QString &rawPart : line.split(QLatin1Char(','))) {
            const QString part = rawPart.trimmed();
            if (part.isEmpty())
                continue;
            QStringList words;
            QString word;
            bool open = false;
            bool digitsOnly = true;
            // Lower-cases the finished word into allwords once; the word list keeps it as typed.
            auto close = [&] {
                if (open && !word.isEmpty()) {
                    words.append(word);
                    const QString lower = LowerWord(word);
                    if (!known.contains(lower)) {
                        known.insert(lower);
                        allwords.append(lower);
                    }
                }
                word.clear();
                open = false;
                digitsOnly = true;
            };
            for (qsizetype i = 0; i < part.size(); ++i) {
                const QChar c = part[i];
                const QChar n = i + 1 < part.size() ? part[i + 1] : QLatin1Char(' ');
                bool belongs = inWordChar(c);
                // A quote or dash stays in an open word only when a word character, quote or dash
                // follows, so a trailing dash ends the word.
                if (!belongs && open && (IsQuoteChar(c) || IsDashChar(c)) &&
                    (inWordChar(n) || IsQuoteChar(n) || IsDashChar(n)))
                    belongs = true;
                // Digits start a word or extend one made only of digits; letters may follow, so
                // "12th" is one word.
                if (!belongs && IsAsciiDigit(c) && (!open || digitsOnly))
                    belongs = true;
                if (belongs) {
                    open = true;
                    word += c;
                    if (!IsAsciiDigit(c))
                        digitsOnly = false;
                } else {
                    close();
                }
            }
            close();
            if (!words.isEmpty())
                alternatives.append(words);
        }
        if (!alternatives.isEmpty())
            asi->search.append(alternatives);
    }
    return true;
}

} // namespace qv
