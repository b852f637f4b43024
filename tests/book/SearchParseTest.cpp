/*
 * Checks how search text and request documents become parsed search forms: how raw text splits
 * into tokens, the term trees of simple queries, the comma-split lines of advanced ones, attribute
 * defaults, how requested books bind to open ones, and CreateFromXML as a whole. The helpers print
 * a SimpleSearchWord tree as a readable string, with alternatives joined by " | " and an
 * alternative inside a phrase in parentheses, so that case tables compare plain string lists.
 * simpleTerms runs SimpleSearchParse on a bare TSearchFormInfo with only its simple part set.
 */
#include "book/search/SearchRequest.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// This is declared ahead because phrase and describe call each other.
QString describe(const SimpleSearchWord *n);

// Follows the next links, printing "~" before synonym nodes. A following node that has or_word
// alternatives is printed whole in parentheses, so "a" then "b" with alternative "c" gives "a (b |
// c)".
QString phrase(const SimpleSearchWord *n)
{
    QString s = (n->syn ? QStringLiteral("~") : QString()) + n->word;
    if (n->next) {
        const SimpleSearchWord *m = n->next;
        s += QLatin1Char(' ') + (m->or_word ? QLatin1Char('(') + describe(m) + QLatin1Char(')') : phrase(m));
    }
    return s;
}

// "a b | c" is the phrase "a b" with the alternative "c"; "~" marks
// synonym nodes.
QString describe(const SimpleSearchWord *n)
{
    // Each node on the or_word chain is printed with its own phrase, so alternatives may be
    // phrases of several words.
    QStringList alts;
    for (; n; n = n->or_word)
        alts.append(phrase(n));
    return alts.join(QStringLiteral(" | "));
}

// ok and allwords are optional outputs; each top-level term in wants becomes one string.
QStringList simpleTerms(const QString &raw, bool *ok = nullptr, QStringList *allwords = nullptr)
{
    TSearchFormInfo info;
    info.ssi = std::make_unique<SimpleSearchInfo>();
    info.ssi->raw = raw;
    const bool r = info.SimpleSearchParse(nullptr);
    if (ok)
        *ok = r;
    if (allwords)
        *allwords = info.allwords;
    QStringList out;
    for (const SimpleSearchWord *t : std::as_const(info.ssi->wants))
        out.append(describe(t));
    return out;
}

} // namespace

TEST(SimpleSearchTokens, ModesAndQuotes)
{
    // Quote marks, straight or curly, are tokens of their own. Wildcards stay inside words.
    // Characters that begin no token disappear, so "!!! ..." and the empty string give nothing.
    struct C {
        const char16_t *raw;
        QStringList tokens;
    } cases[] = {
        {u"love joy", {"love", "joy"}},
        {u"16a", {"16a"}},
        {u"3 love*", {"3", "love*"}},
        {u"3 ", {"3"}},
        {u"ab1", {"ab"}}, // a digit ends a word and is dropped
        {u"don't", {"don't"}},
        {u"dogs' tail", {"dogs", "'", "tail"}},
        {u"\"the lord\"", {"\"", "the", "lord", "\""}},
        {u"\u201cthe lord\u201d", {"\u201c", "the", "lord", "\u201d"}},
        {u"well-being", {"well-being"}},
        {u"-x", {"x"}},
        {u"l?ve *eth", {"l?ve", "*eth"}},
        {u"12-34", {"12", "-", "4"}}, // the 3 ends the dash token and is dropped
        {u"a * b", {"a", "*", "b"}},
        {u"\u05d0\u05d1 \u4f60", {"\u05d0\u05d1", "\u4f60"}},
        {u"", {}},
        {u"!!! ...", {}},
    };
    for (const C &c : cases)
        EXPECT_EQ(SimpleSearchTokens(QString::fromUtf16(c.raw)), c.tokens) << QString::fromUtf16(c.raw).toStdString();
}

// "or" in any case joins its neighbours as alternatives, and a leading "or" is dropped. A phrase
// keeps "*" inside it. A stray apostrophe and the word after it give no term.
TEST(SimpleSearchParse, TermStructures)
{
    struct C {
        const char16_t *raw;
        QStringList terms;
    } cases[] = {
        {u"love joy", {"love", "joy"}},
        {u"love or joy", {"love | joy"}},
        {u"love OR joy", {"love | joy"}},
        {u"love Or joy oR peace", {"love | joy | peace"}},
        {u"or love", {"love"}},
        {u"\"the lord\"", {"the lord"}},
        {u"love or \"the lord\"", {"love | the lord"}},
        {u"love or \"the lord\" joy", {"love | the lord", "joy"}},
        {u"\"the * lord\"", {"the * lord"}},
        {u"love * joy", {"love", "*", "joy"}},
        {u"\"the lord", {}}, // a phrase without its closing quote is dropped
        {u"peace \"the lord", {"peace"}},
        {u"dogs' tail", {"dogs"}},
        {u"\"a b\" \"c d\"", {"a b", "c d"}},
    };
    for (const C &c : cases)
        EXPECT_EQ(simpleTerms(QString::fromUtf16(c.raw)), c.terms) << QString::fromUtf16(c.raw).toStdString();
}

TEST(SimpleSearchParse, ResultAndWords)
{
    bool ok = false;
    QStringList words;
    // allwords keeps each word as typed and in order, so "Love" and "love" both appear.
    simpleTerms(QStringLiteral("Love or love joy"), &ok, &words);
    EXPECT_TRUE(ok);
    EXPECT_EQ(words, (QStringList{"Love", "love", "joy"}));
    // Text of punctuation only parses to no term and reports failure.
    simpleTerms(QStringLiteral("  ...  "), &ok);
    EXPECT_FALSE(ok);
    // A lone quote mark still reports success.
    simpleTerms(QStringLiteral("\""), &ok);
    EXPECT_TRUE(ok);
}

TEST(AdvancedSearchParse, LinesAlternativesWords)
{
    TSearchFormInfo info;
    info.asi = std::make_unique<AdvancedSearchInfo>();
    // Each line is split at commas into alternatives of words. Blank lines, punctuation-only lines
    // and empty alternatives are dropped, "ab1" loses its digit, and "12" is kept. Unlike the
    // simple form, allwords comes out lowercased ("Don't" becomes "don't").
    info.asi->lines =
        QStringList{QStringLiteral("love, joy peace"), QStringLiteral("  "), QStringLiteral("Don't ab1 12, ,"),
                    QStringLiteral("well-being \u2018x\u2019 lov*"), QStringLiteral(",,;;")};
    EXPECT_TRUE(info.AdvancedSearchParse(nullptr));
    const QList<QList<QStringList>> expected = {
        {{"love"}, {"joy", "peace"}},
        {{"Don't", "ab", "12"}},
        {{"well-being", "x", "lov*"}},
    };
    EXPECT_EQ(info.asi->search, expected);
    EXPECT_EQ(info.allwords, (QStringList{"love", "joy", "peace", "don't", "ab", "12", "well-being", "x", "lov*"}));
}

TEST(RequestAttributes, Defaults)
{
    const QString one = QStringLiteral("1"), five = QStringLiteral("5"), ten = QStringLiteral("10"),
                  chapter = QStringLiteral("Chapter"), junk = QStringLiteral("x"), empty;
    // Defaults differ by form: missing means Verse1 for simple and Verse5 for advanced. "10" means
    // Chapter for simple but Verse10 for advanced, and unknown text means Chapter. Words default
    // to HasAll and take "exact" or "O". Synonyms match "Normal" case-sensitively.
    EXPECT_EQ(SimpleRangeFromAttr(nullptr), Ranges::Verse1);
    EXPECT_EQ(SimpleRangeFromAttr(&one), Ranges::Verse1);
    EXPECT_EQ(SimpleRangeFromAttr(&five), Ranges::Verse5);
    EXPECT_EQ(SimpleRangeFromAttr(&chapter), Ranges::Chapter);
    EXPECT_EQ(SimpleRangeFromAttr(&ten), Ranges::Chapter);
    EXPECT_EQ(AdvancedRangeFromAttr(nullptr), Ranges::Verse5);
    EXPECT_EQ(AdvancedRangeFromAttr(&ten), Ranges::Verse10);
    EXPECT_EQ(AdvancedRangeFromAttr(&junk), Ranges::Chapter);
    const QString e = QStringLiteral("exact"), o = QStringLiteral("O");
    EXPECT_EQ(WordsFromAttr(nullptr), Words::HasAll);
    EXPECT_EQ(WordsFromAttr(&e), Words::Exact);
    EXPECT_EQ(WordsFromAttr(&o), Words::InOrder);
    EXPECT_EQ(WordsFromAttr(&empty), Words::HasAll);
    const QString normal = QStringLiteral("Normal"), lower = QStringLiteral("normal");
    EXPECT_EQ(SynonymsFromAttr(&normal), SynonymType::stNormal);
    EXPECT_EQ(SynonymsFromAttr(&lower), SynonymType::stNone);
    EXPECT_EQ(SynonymsFromAttr(nullptr), SynonymType::stNone);
}

TEST(ParseBooksAndSearch, BindsEachOpenBookOnce)
{
    // Book objects are only compared by address here.
    auto *a = reinterpret_cast<Book *>(0x10);
    auto *b = reinterpret_cast<Book *>(0x20);
    TSearchFormInfo info;
    info.openBooks = {{a, QStringLiteral("King James Version"), QStringLiteral("KJV.quorvel")},
                      {b, QStringLiteral("World English Bible"), QStringLiteral("web.quorvel")}};
    info.ssi = std::make_unique<SimpleSearchInfo>();
    info.ssi->raw = QStringLiteral("love");
    // Requested names bind to open books case-insensitively by full name or by file name without
    // its suffix. "king james version" and "KJV" both name book a, which is kept once, and
    // "Missing" is dropped, so two resources remain in open-book order.
    info.Resources = {{QStringLiteral("king james version"), nullptr},
                      {QStringLiteral("KJV"), nullptr},
                      {QStringLiteral("WEB"), nullptr},
                      {QStringLiteral("Missing"), nullptr}};
    EXPECT_TRUE(info.ParseBooksAndSearch(nullptr));
    ASSERT_EQ(info.Resources.size(), 2);
    EXPECT_EQ(info.Resources[0].book, a);
    EXPECT_EQ(info.Resources[1].book, b);
    EXPECT_EQ(info.allwords, QStringList{"love"});

    TSearchFormInfo none;
    none.openBooks = info.openBooks;
    none.ssi = std::make_unique<SimpleSearchInfo>();
    none.ssi->raw = QStringLiteral("love");
    none.Resources = {{QStringLiteral("Other"), nullptr}};
    // When no requested book is open, the call fails before the query is parsed.
    EXPECT_FALSE(none.ParseBooksAndSearch(nullptr));
    EXPECT_TRUE(none.ssi->wants.isEmpty()); // not parsed
}

#include "foundation/IniStrings.h"

namespace {

// Builds a request node named kind, with the given attributes and a "target" child and a "book"
// child holding the lists.
QString requestDoc(const QString &kind, const QMap<QString, QString> &attrs, const QStringList &targets,
                   const QStringList &books)
{
    IniString root(kind);
    root.attr = attrs;
    root.CreateChild(QStringLiteral("target"))->value = targets;
    root.CreateChild(QStringLiteral("book"))->value = books;
    return root.ToString();
}

} // namespace

TEST(CreateFromXML, SimpleAndAdvancedDocuments)
{
    auto *kjv = reinterpret_cast<Book *>(0x10);
    const QList<OpenBookInfo> open = {{kjv, QStringLiteral("King James Version"), QStringLiteral("KJV.quorvel")}};

    // "Nope" is dropped and "Broad" gives stBroad; "love or joy" parses to a single want holding
    // two alternatives.
    auto simple = TSearchFormInfo::CreateFromXML(
        requestDoc(QStringLiteral("Simple"), {{"verse", "Chapter"}, {"synonyms", "Broad"}},
                   {QStringLiteral("love or joy")}, {QStringLiteral("KJV"), QStringLiteral("Nope")}),
        nullptr, open);
    ASSERT_TRUE(simple->ssi);
    EXPECT_FALSE(simple->asi);
    EXPECT_EQ(simple->ssi->range, Ranges::Chapter);
    EXPECT_EQ(simple->ssi->synonyms, SynonymType::stBroad);
    EXPECT_EQ(simple->ssi->raw, QStringLiteral("love or joy"));
    ASSERT_EQ(simple->Resources.size(), 1);
    EXPECT_EQ(simple->Resources[0].book, kjv);
    EXPECT_EQ(simple->ssi->wants.size(), 1);

    // "e" selects Exact, a missing verse attribute gives Verse5, and allwords collects every
    // line's words in order.
    auto adv = TSearchFormInfo::CreateFromXML(requestDoc(QStringLiteral("Advanced"), {{"word", "e"}},
                                                         {QStringLiteral("the lord"), QStringLiteral("love, joy")},
                                                         {QStringLiteral("king james version")}),
                                              nullptr, open);
    ASSERT_TRUE(adv->asi);
    EXPECT_EQ(adv->asi->usage, Words::Exact);
    EXPECT_EQ(adv->asi->range, Ranges::Verse5);
    EXPECT_EQ(adv->asi->synonyms, SynonymType::stNone);
    EXPECT_EQ(adv->asi->search.size(), 2);
    EXPECT_EQ(adv->allwords, (QStringList{"the", "lord", "love", "joy"}));

    // "Simple" anywhere wins over "Advanced"
    IniString both(QStringLiteral("Advanced"));
    // The nested Simple node's own attributes are used, and the target still comes from the root's
    // child.
    both.CreateChild(QStringLiteral("Simple"))->attr.insert(QStringLiteral("verse"), QStringLiteral("5"));
    both.CreateChild(QStringLiteral("target"))->value = QStringList{QStringLiteral("x")};
    auto mixed = TSearchFormInfo::CreateFromXML(both.ToString(), nullptr, open);
    ASSERT_TRUE(mixed->ssi);
    EXPECT_EQ(mixed->ssi->range, Ranges::Verse5);
    EXPECT_EQ(mixed->ssi->raw, QStringLiteral("x"));

    // Malformed, empty or incomplete documents still give a form, but one bound to no book.
    for (const QString &bad : {QStringLiteral("Other=value=x"), QString(), QStringLiteral("==,,::\\"),
                               QStringLiteral("Simple=attr=verse")}) {
        auto r = TSearchFormInfo::CreateFromXML(bad, nullptr, open);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->Resources.isEmpty());
    }
}
