// The search windows' rules as tables: the history bar, the history itself,
// the book list, the request documents of both windows, the report texts.
#include "book/search/SearchRequest.h"
#include "foundation/IniStrings.h"
#include "search/books/BookChoice.h"
#include "search/history/SBInfo.h"
#include "search/history/SearchHistory.h"
#include "search/requests/AdvancedRequest.h"
#include "search/requests/SimpleRequest.h"
#include "search/run/SearchReport.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Builds a Simple request document the way the window writes one. The verse attribute is left out
// only for a null string, so QString() gives a document with no range at all, while the synonyms
// attribute is left out whenever syn is empty.
QString simpleDoc(const QString &verse, const QString &words, const QStringList &books, const QString &syn = {})
{
    IniString root(QStringLiteral("Simple"));
    if (!verse.isNull())
        root.attr.insert(QStringLiteral("verse"), verse);
    if (!syn.isEmpty())
        root.attr.insert(QStringLiteral("synonyms"), syn);
    // The words go in as one target value, not split, so "love joy" stays a single string.
    root.CreateChild(QStringLiteral("target"))->value = QStringList{words};
    // The book child is written even for an empty list, unlike in advancedDoc below.
    root.CreateChild(QStringLiteral("book"))->value = books;
    return root.ToString();
}

// Builds an Advanced document whose attributes are exactly attrs, with one target value per line
// and a book child only when books were given.
QString advancedDoc(const QMap<QString, QString> &attrs, const QStringList &targets, const QStringList &books = {})
{
    IniString root(QStringLiteral("Advanced"));
    root.attr = attrs;
    root.CreateChild(QStringLiteral("target"))->value = targets;
    if (!books.isEmpty())
        root.CreateChild(QStringLiteral("book"))->value = books;
    return root.ToString();
}

// Lets the tables write a book list as nested braces. Going by the cases below, each entry reads
// as title, id, checked, enabled, and an empty id means no open book carries that title.
QList<BookEntry> entries(std::initializer_list<BookEntry> list)
{
    return QList<BookEntry>(list);
}

} // namespace

TEST(HistoryBar, EntryForAValue)
{
    // managed, v, prev, pos, ms since the last change, min, max -> entry
    const struct {
        bool managed;
        double v, prev;
        int pos;
        qint64 since;
        double min, max;
        int entry;
    } cases[] = {
        {true, 3.4, 1, 1, 0, 1, 5, 3},                                    // the program moves it: rounded
        {true, 3.6, 1, 1, 0, 1, 5, 4},       {true, 9, 1, 1, 0, 1, 5, 5}, // clamped to the maximum
        {false, 3.1, 3, 3, 100, 1, 5, 4},                                 // an arrow click forward: one entry on
        {false, 2.9, 3, 3, 100, 1, 5, 2},                                 // one back
        {false, 3.5, 3, 3, 100, 1, 5, 4},                                 // a page click
        {false, 3.4, 3.2, 4, 100, 1, 5, 4},                               // a drag going on forward stays on 4
        {false, 3.1, 3.4, 4, 100, 1, 5, 3},                               // and back a little: 3
        {false, 3.1, 3.4, 3, 5000, 1, 5, 4},                              // later: from the entry shown last
        {false, 3, 4, 3, 5000, 1, 5, 3},                                  // on it: rounded
        {false, 5.05, 5, 5, 100, 1, 5, 5},                                // past the end: the last
        {false, 0.95, 1, 1, 100, 1, 5, 1},                                // before the start: the first
    };
    for (const auto &c : cases) {
        TSBInfo i;
        i.managed = c.managed;
        i.prev = c.prev;
        i.pos = c.pos;
        // The last change is at 100000 and now is passed as 100000 plus since, so the gap
        // HistoryBarEntry sees is exactly the table's since.
        i.when = 100000;
        EXPECT_EQ(HistoryBarEntry(i, c.v, c.min, c.max, 100000 + c.since), c.entry)
            << c.v << " prev " << c.prev << " pos " << c.pos;
    }
}

// Each click moves the value a tenth of an entry from the entry last shown, 50 ms after the click
// before. HistoryBarSeen records the result as shown before the next click. Starting on 1, four
// clicks forward reach 5 and four back return to 1, so no entry is skipped or repeated.
TEST(HistoryBar, ArrowClicksStepEveryEntryBothWays)
{
    // The bar snaps to each entry it shows; a tenth of an entry per click.
    TSBInfo i;
    i.pos = 1;
    i.prev = 1;
    double shown = 1;
    qint64 now = 0;
    QList<int> seen;
    for (int click = 0; click < 4; ++click) {
        // now += 50 yields the new time, so the click and the HistoryBarSeen that follows share
        // one timestamp.
        const int b = HistoryBarEntry(i, shown + 0.1, 1, 5, now += 50);
        HistoryBarSeen(i, b, b, now);
        shown = b;
        seen << b;
    }
    for (int click = 0; click < 4; ++click) {
        const int b = HistoryBarEntry(i, shown - 0.1, 1, 5, now += 50);
        HistoryBarSeen(i, b, b, now);
        shown = b;
        seen << b;
    }
    EXPECT_EQ(seen, (QList<int>{2, 3, 4, 5, 4, 3, 2, 1}));
}

// After RecordRequest "b" the list is a, c, b, and "d" makes it a, c, b, d. The returned 2 and 3
// are the zero-based places of the moved entry and the appended one.
TEST(SearchHistory, RecordingKeepsEachRequestOnceAndTheLastTenStored)
{
    QStringList h{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(RecordRequest(h, QStringLiteral("b")), 2);
    EXPECT_EQ(h, (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(RecordRequest(h, QStringLiteral("d")), 3);
    EXPECT_EQ(RecordRequest(h, QString()), -1); // an empty request is not history
    EXPECT_EQ(h.size(), 4);

    // Here the values are one-based: "c" sits at index 1 of a, c, b, d and gives 2, the appended
    // "e" is fifth and gives 5, and an empty request gives 0 without adding a line.
    EXPECT_EQ(RecordLoaded(h, QStringLiteral("c")), 2); // loading does not move it
    EXPECT_EQ(RecordLoaded(h, QStringLiteral("e")), 5);
    EXPECT_EQ(RecordLoaded(h, QString()), 0);
    EXPECT_EQ(h.size(), 5);

    // Twelve entries are cut to the last ten, 3 through 12, while a list of five comes back whole.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString::number(i);
    QStringList expected;
    for (int i = 3; i <= 12; ++i)
        expected << QString::number(i);
    EXPECT_EQ(StoredHistory(twelve), expected);
    EXPECT_EQ(StoredHistory(h), h);
}

// HistorySection picks the settings section from the document's root name, Simple or Advanced. It
// gives an empty name for anything it cannot read.
TEST(SearchHistory, SectionsAndReading)
{
    const QString simple = simpleDoc(QStringLiteral("1"), QStringLiteral("love"), {QStringLiteral("KJV")});
    EXPECT_EQ(HistorySection(simple), QStringLiteral("SimpleSearch"));
    IniString adv(QStringLiteral("Advanced"));
    EXPECT_EQ(HistorySection(adv.ToString()), QStringLiteral("AdvancedSearch"));
    EXPECT_EQ(HistorySection(QString()), QString()); // never a "[Search]" section
    EXPECT_EQ(HistorySection(QStringLiteral("=x")), QString());

    // HistoryFromSection reads key=document lines. The line without an equals sign and the empty
    // value are dropped. The simple document listed at 1 and again at 4 appears once, after other,
    // so a repeated document keeps its later place.
    const QString other = simpleDoc(QStringLiteral("1"), QStringLiteral("joy"), {});
    const QStringList lines{QStringLiteral("1=") + simple, QStringLiteral("no equals sign"), QStringLiteral("2="),
                            QStringLiteral("3=") + other, QStringLiteral("4=") + simple};
    EXPECT_EQ(HistoryFromSection(lines), (QStringList{other, simple}));
}

// OfferBookList merges the open books, given as id and title, into the window's list. New books go
// in title order and are checked only when checkNew is set. A closed book stays, disabled, if it
// is checked and is removed if not. A title with an empty id takes the id of the open book with
// that title. A disabled entry whose title opens again under a new id gets a second entry for that
// id.
TEST(BookChoice, OfferingTheOpenBooks)
{
    const struct {
        const char *name;
        QList<BookEntry> before;
        QList<OfferedBook> open;
        bool checkNew;
        QList<BookEntry> after;
    } cases[] = {
        {"new books at their sorted place, checked with All",
         entries({{"B", "_2_", false, true}}),
         {{"_1_", "C"}, {"_2_", "B"}, {"_3_", "A"}},
         true,
         entries({{"A", "_3_", true, true}, {"B", "_2_", false, true}, {"C", "_1_", true, true}})},
        {"without All a new book stays unchecked", {}, {{"_1_", "A"}}, false, entries({{"A", "_1_", false, true}})},
        {"a closed checked book stays, disabled; a closed unchecked one goes",
         entries({{"A", "_1_", true, true}, {"B", "_2_", false, true}, {"C", "_3_", false, true}}),
         {{"_3_", "C"}},
         true,
         entries({{"A", "_1_", true, false}, {"C", "_3_", false, true}})},
        {"reopened under a new id: a second entry with the same title",
         entries({{"A", "_1_", true, false}}),
         {{"_4_", "A"}},
         false,
         entries({{"A", "_1_", true, false}, {"A", "_4_", false, true}})},
        {"a title named by a history request takes the book",
         entries({{"A", "", true, true}}),
         {{"_5_", "A"}},
         false,
         entries({{"A", "_5_", true, true}})},
        {"a title without a book is disabled",
         entries({{"Z", "", true, true}}),
         {},
         true,
         entries({{"Z", "", true, false}})},
    };
    for (const auto &c : cases) {
        QList<BookEntry> list = c.before;
        // The list is changed in place, so each case works on its own copy of before.
        OfferBookList(list, c.open, c.checkNew);
        EXPECT_EQ(list, c.after) << c.name;
    }
}

// SetBookNames checks and enables every named title. It keeps an existing entry's id, so B keeps
// _2_ and is enabled again. Names without an entry are added with an empty id, D is not doubled,
// and the list ends in title order.
TEST(BookChoice, NamingBooksAndComparing)
{
    QList<BookEntry> list = entries({{"B", "_2_", false, false}, {"D", "_4_", false, true}});
    SetBookNames(list, {QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("E")});
    EXPECT_EQ(
        list,
        entries({{"B", "_2_", true, true}, {"C", "", true, true}, {"D", "_4_", true, true}, {"E", "", true, true}}));

    const QList<BookEntry> mixed =
        entries({{"A", "_1_", true, false}, {"B", "_2_", true, true}, {"C", "_3_", false, true}});
    // With true, only books both checked and enabled count, giving B. With false, the closed but
    // checked A is named too.
    EXPECT_EQ(CheckedBooks(mixed, true), QStringList{QStringLiteral("B")});
    EXPECT_EQ(CheckedBooks(mixed, false), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // AnyBookChosen likewise needs a book that is both checked and enabled.
    EXPECT_TRUE(AnyBookChosen(mixed));
    EXPECT_FALSE(AnyBookChosen(entries({{"A", "_1_", true, false}}))); // only a closed book checked

    // SameBooks ignores order but counts repeats, so A differs from A, A, and two empty lists are
    // the same.
    EXPECT_TRUE(SameBooks({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_FALSE(SameBooks({QStringLiteral("A")}, {QStringLiteral("A"), QStringLiteral("A")}));
    EXPECT_FALSE(SameBooks({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")}));
    EXPECT_TRUE(SameBooks({}, {}));
}

// The entry has range 1, words "Love joy" and book KJV. form() matches it with KJV checked and WEB
// left unchecked, so an unchecked book does not count against the match. Each change below must
// break the match on its own.
TEST(SimpleRequest, FormAgainstAHistoryEntry)
{
    const QString entry = simpleDoc(QStringLiteral("1"), QStringLiteral("Love joy"), {QStringLiteral("KJV")});
    auto form = [] {
        SimpleForm f;
        f.words = QStringLiteral("  love JOY ");
        f.books = entries({{"KJV", "_1_", true, true}, {"WEB", "_2_", false, true}});
        return f;
    };
    EXPECT_TRUE(SimpleFormMatches(entry, form())); // ASCII case and outer blanks do not count

    const struct {
        const char *name;
        std::function<void(SimpleForm &)> change;
    } changes[] = {
        {"chapter range", [](SimpleForm &f) { f.verse = false, f.chapter = true; }},
        {"synonyms", [](SimpleForm &f) { f.synonymIndex = 2; }},
        {"other words", [](SimpleForm &f) { f.words = QStringLiteral("love"); }},
        {"non-ASCII case", [](SimpleForm &f) { f.words = QStringLiteral("löve joy"); }},
        {"another book", [](SimpleForm &f) { f.books[1].checked = true; }},
        {"the book closed", [](SimpleForm &f) { f.books[0].enabled = false; }},
    };
    // Each change is applied to a fresh form().
    for (const auto &c : changes) {
        SimpleForm f = form();
        c.change(f);
        EXPECT_FALSE(SimpleFormMatches(entry, f)) << c.name;
    }

    // Ranges: "Chapter" and "5" both stand for the chapter; no "verse" for a verse.
    SimpleForm chapter = form();
    // A chapter range matches a document whose verse is "Chapter" or "5". A document with no verse
    // attribute counts as the verse range, so it matches form() instead.
    chapter.verse = false;
    chapter.chapter = true;
    EXPECT_TRUE(SimpleFormMatches(
        simpleDoc(QStringLiteral("Chapter"), QStringLiteral("love joy"), {QStringLiteral("KJV")}), chapter));
    EXPECT_TRUE(SimpleFormMatches(simpleDoc(QStringLiteral("5"), QStringLiteral("love joy"), {QStringLiteral("KJV")}),
                                  chapter));
    EXPECT_TRUE(SimpleFormMatches(simpleDoc(QString(), QStringLiteral("love joy"), {QStringLiteral("KJV")}), form()));
    EXPECT_FALSE(SimpleFormMatches(simpleDoc(QString(), QStringLiteral("love joy"), {QStringLiteral("KJV")}), chapter));
    // Synonyms: the entry's level must be the one chosen.
    SimpleForm normal = form();
    // synonymIndex 2 matches a document naming the Normal level but not one naming Broad.
    normal.synonymIndex = 2;
    EXPECT_TRUE(SimpleFormMatches(
        simpleDoc(QStringLiteral("1"), QStringLiteral("love joy"), {QStringLiteral("KJV")}, QStringLiteral("Normal")),
        normal));
    EXPECT_FALSE(SimpleFormMatches(
        simpleDoc(QStringLiteral("1"), QStringLiteral("love joy"), {QStringLiteral("KJV")}, QStringLiteral("Broad")),
        normal));
    // A document of the other window, or an empty string, never matches.
    EXPECT_FALSE(SimpleFormMatches(QStringLiteral("Advanced=,attr=verse=1"), form()));
    EXPECT_FALSE(SimpleFormMatches(QString(), form()));
}

// SimpleFormDocument trims only the outer blanks of the words and keeps the double space inside.
// It writes the chapter range as "Chapter" and index 3 as "Broad". It leaves out Old, because a
// checked book that is disabled is not written here.
TEST(SimpleRequest, BuildingReusingAndLoading)
{
    SimpleForm f;
    f.words = QStringLiteral(" love  joy ");
    f.chapter = true;
    f.verse = false;
    f.synonymIndex = 3;
    f.books = entries({{"KJV", "_1_", true, true}, {"Old", "_0_", true, false}, {"WEB", "_2_", true, true}});
    const QString doc = SimpleFormDocument(f);
    EXPECT_EQ(doc, simpleDoc(QStringLiteral("Chapter"), QStringLiteral("love  joy"),
                             {QStringLiteral("KJV"), QStringLiteral("WEB")}, QStringLiteral("Broad")));

    // Under the bar: the entry itself when unchanged, else a new document.
    const QString old =
        simpleDoc(QStringLiteral("1"), QStringLiteral("LOVE  JOY"), {QStringLiteral("KJV"), QStringLiteral("WEB")});
    const QStringList history{old, QStringLiteral("x")};
    SimpleForm same = f;
    same.chapter = false;
    same.verse = true;
    same.synonymIndex = 0;
    // Positions 1.0 and 1.7 both select the first entry. Since same matches it apart from letter
    // case, the stored document comes back unchanged, upper-case words included. Position 2.0
    // selects "x", which does not match, and 3.0 lies past both entries, so each of those builds a
    // new document.
    EXPECT_EQ(SimpleFormtoXML(history, 1.0, same), old);
    EXPECT_EQ(SimpleFormtoXML(history, 1.7, same), old); // a fraction of the bar: the same entry
    EXPECT_NE(SimpleFormtoXML(history, 2.0, same), old);
    EXPECT_NE(SimpleFormtoXML(history, 3.0, same), old); // past the last entry: always new
    // Past the end, the result is exactly what SimpleFormDocument writes for the form.
    EXPECT_EQ(SimpleFormtoXML(history, 3.0, f), doc);

    // Reading back maps "Broad" to index 3 through the form's synonym items and keeps the words as
    // stored.
    const auto loaded = SimpleFromDocument(doc, f.synonymItems);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->chapter);
    EXPECT_EQ(loaded->synonymIndex, 3);
    EXPECT_EQ(loaded->words, QStringLiteral("love  joy"));
    EXPECT_EQ(loaded->books, (QStringList{QStringLiteral("KJV"), QStringLiteral("WEB")}));
    // A verse of "5" reads as the chapter range, and a synonym level not among the items falls
    // back to index 0. An empty string gives no form at all.
    const auto five = SimpleFromDocument(simpleDoc(QStringLiteral("5"), QStringLiteral("a"), {}, QStringLiteral("Odd")),
                                         f.synonymItems);
    ASSERT_TRUE(five);
    EXPECT_TRUE(five->chapter);
    EXPECT_EQ(five->synonymIndex, 0);
    EXPECT_FALSE(SimpleFromDocument(QString(), f.synonymItems));
}

// Each row pairs a word mode, range and synonym index with the attributes written. HasAll writes
// no word attribute, Verse5 no verse attribute and index 0 no synonyms attribute. These are the
// values a document without those attributes reads back as.
TEST(AdvancedRequest, DocumentsBothWays)
{
    const struct {
        Words mode;
        Ranges range;
        int syn;
        const char *word;
        const char *verse;
    } cases[] = {
        {Words::HasAll, Ranges::Verse5, 0, nullptr, nullptr},
        {Words::InOrder, Ranges::Verse1, 1, "O", "1"},
        {Words::Exact, Ranges::Verse10, 2, "E", "10"},
        {Words::HasAll, Ranges::Chapter, 3, nullptr, "Chapter"},
    };
    for (const auto &c : cases) {
        AdvancedForm f;
        // The lines are trimmed and the blank-only line is dropped when written, so reading back
        // gives two lines.
        f.lines = {QStringLiteral(" love, joy "), QStringLiteral("   "), QStringLiteral("peace")};
        f.mode = c.mode;
        f.range = c.range;
        f.synonymIndex = c.syn;
        // WEB is enabled but unchecked, so it is not written.
        f.books = entries({{"KJV", "_1_", true, false}, {"WEB", "_2_", false, true}});
        const QString doc = AdvancedFormDocument(f);
        const auto root = IniString::FromString(doc);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->name, QStringLiteral("Advanced"));
        EXPECT_EQ(root->attr.contains(QStringLiteral("word")), c.word != nullptr);
        if (c.word) {
            EXPECT_EQ(root->attr.value(QStringLiteral("word")), QLatin1String(c.word));
        }
        EXPECT_EQ(root->attr.contains(QStringLiteral("verse")), c.verse != nullptr);
        if (c.verse) {
            EXPECT_EQ(root->attr.value(QStringLiteral("verse")), QLatin1String(c.verse));
        }
        EXPECT_EQ(root->attr.contains(QStringLiteral("synonyms")), c.syn > 0);
        EXPECT_EQ(root->FindName(QStringLiteral("target"))->value,
                  (QStringList{QStringLiteral("love, joy"), QStringLiteral("peace")}));
        // A checked book that was closed is written all the same.
        EXPECT_EQ(root->FindName(QStringLiteral("book"))->value, QStringList{QStringLiteral("KJV")});

        const auto back = AdvancedFromDocument(doc, f.synonymItems);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->mode, c.mode);
        EXPECT_EQ(back->range, c.range);
        EXPECT_EQ(back->synonymIndex, c.syn);
        EXPECT_EQ(back->lines, (QStringList{QStringLiteral("love, joy"), QStringLiteral("peace")}));
    }
    // The advanced reader refuses a simple document.
    EXPECT_FALSE(AdvancedFromDocument(simpleDoc(QStringLiteral("1"), QStringLiteral("x"), {}), {}));
}

// f keeps the default word mode, so entry carries verse 1, two target lines and the closed book
// KJV. Matching compares each line as typed. A blank-only line after the last is ignored, but a
// trailing blank added to a line, or one line more or less, breaks the match, as does any change
// of attribute or checked book.
TEST(AdvancedRequest, FormAgainstAHistoryEntry)
{
    AdvancedForm f;
    f.lines = {QStringLiteral("love"), QStringLiteral("joy")};
    f.range = Ranges::Verse1;
    f.books = entries({{"KJV", "_1_", true, false}});
    const QString entry = AdvancedFormDocument(f);
    EXPECT_TRUE(AdvancedFormMatches(entry, f));
    // With the bar on the first entry and the form unchanged, the stored document itself is
    // returned.
    EXPECT_EQ(AdvancedFormtoXML({entry}, 1.0, f), entry);

    const struct {
        const char *name;
        std::function<void(AdvancedForm &)> change;
        bool same;
    } cases[] = {
        {"an empty line after the last", [](AdvancedForm &a) { a.lines << QStringLiteral("  "); }, true},
        {"a line of words after the last", [](AdvancedForm &a) { a.lines << QStringLiteral("peace"); }, false},
        {"a line less", [](AdvancedForm &a) { a.lines.removeLast(); }, false},
        {"a blank more on a line", [](AdvancedForm &a) { a.lines[0] += u' '; }, false},
        {"word mode", [](AdvancedForm &a) { a.mode = Words::Exact; }, false},
        {"range", [](AdvancedForm &a) { a.range = Ranges::Verse5; }, false},
        {"synonyms", [](AdvancedForm &a) { a.synonymIndex = 1; }, false},
        {"the closed book unchecked", [](AdvancedForm &a) { a.books[0].checked = false; }, false},
    };
    // Each case changes its own copy of f.
    for (const auto &c : cases) {
        AdvancedForm a = f;
        c.change(a);
        EXPECT_EQ(AdvancedFormMatches(entry, a), c.same) << c.name;
    }
    // A "word" value of any other letter is the "present" mode.
    EXPECT_TRUE(AdvancedFormMatches(
        advancedDoc({{QStringLiteral("verse"), QStringLiteral("1")}, {QStringLiteral("word"), QStringLiteral("x")}},
                    {QStringLiteral("love"), QStringLiteral("joy")}, {QStringLiteral("KJV")}),
        f));
}

// DescriptionLinesShown takes the memo's height and whether the lines show now, and returns
// whether they show next. Shown lines hide below 48 and stay from 48 up. Hidden lines come back
// only from 93. The gap between 48 and 93 is wider than the 40 units hiding frees.
TEST(AdvancedRequest, DescriptionLinesFollowTheMemo)
{
    const struct {
        int height;
        bool shown, after;
    } cases[] = {{47, true, false}, {48, true, true},  {92, false, false},
                 {93, false, true}, {200, true, true}, {20, false, false}};
    for (const auto &c : cases)
        EXPECT_EQ(DescriptionLinesShown(c.height, c.shown), c.after) << c.height << " " << c.shown;
    // Hiding gives the memo the lines' 40 units: it never flips back at once.
    EXPECT_TRUE(!DescriptionLinesShown(47 + 40, false));
}

// ReportHeading turns a parsed request, the book string and the hit counts per book into heading
// lines, each a text with two numbers compared as a whole. The book string starts with ", ", which
// the within line drops. Hit counts are summed, so 3 and 2 give 5, and the two-book case adds one
// line per book while the one-book case does not. No hits gives No matches found.
TEST(SearchReport, HeadingTexts)
{
    auto parse = [](const QString &doc) { return TSearchFormInfo::CreateFromXML(doc, nullptr, {}); };
    using Lines = QList<ReportLine>;
    const QString books = QStringLiteral(", King James Version, Other\\WEB");
    const QList<QPair<QString, int>> two{{QStringLiteral("KJV"), 3}, {QStringLiteral("WEB"), 2}};
    const struct {
        const char *name;
        QString doc;
        QList<QPair<QString, int>> hits;
        Lines lines;
    } cases[] = {
        {"simple, verse, one book",
         simpleDoc(QStringLiteral("1"), QStringLiteral("love  joy"), {}),
         {{QStringLiteral("KJV"), 3}},
         {{QStringLiteral("Simple Search Request: "), 1, -1},
          {QStringLiteral("[within Verse]"), 0, -1},
          {QStringLiteral("love  joy"), 1, 10},
          {QString(), 0, 8},
          {QStringLiteral("within King James Version, Other\\WEB"), 0, -1},
          {QStringLiteral("3 match ranges found"), 1, 9}}},
        {"simple, chapter, synonyms, two books",
         simpleDoc(QStringLiteral("Chapter"), QStringLiteral("love"), {}, QStringLiteral("Close")),
         two,
         {{QStringLiteral("Simple Search Request: "), 1, -1},
          {QStringLiteral("[within Chapter]"), 0, -1},
          {QStringLiteral(" [with Close synonyms]"), 0, -1},
          {QStringLiteral("love"), 1, 10},
          {QString(), 0, 8},
          {QStringLiteral("within King James Version, Other\\WEB"), 0, -1},
          {QStringLiteral("5 match ranges found"), 1, 9},
          {QStringLiteral(", KJV: 3"), 0, -1},
          {QStringLiteral(", WEB: 2"), 0, -1}}},
        {"simple, five verses (hand-written), nothing found",
         simpleDoc(QStringLiteral("5"), QStringLiteral("x"), {}),
         {},
         {{QStringLiteral("Simple Search Request: "), 1, -1},
          {QStringLiteral("x"), 1, 10},
          {QString(), 0, 8},
          {QStringLiteral("within King James Version, Other\\WEB"), 0, -1},
          {QStringLiteral("No matches found"), 1, 9}}},
        {"advanced",
         advancedDoc({{QStringLiteral("synonyms"), QStringLiteral("Broad")},
                      {QStringLiteral("verse"), QStringLiteral("10")},
                      {QStringLiteral("word"), QStringLiteral("E")}},
                     {QStringLiteral("love"), QStringLiteral("joy, peace")}),
         {{QStringLiteral("KJV"), 1}},
         {{QStringLiteral("Advanced Search Request: "), 1, -1},
          {QStringLiteral("[Exact]"), 0, -1},
          {QStringLiteral("[10 Verses]"), 0, -1},
          {QStringLiteral(" [with Broad synonyms]"), 0, -1},
          {QStringLiteral("love"), 1, 10},
          {QStringLiteral("joy, peace"), 1, 10},
          {QString(), 0, 8},
          {QStringLiteral("within King James Version, Other\\WEB"), 0, -1},
          {QStringLiteral("1 match ranges found"), 1, 9}}},
        {"advanced defaults",
         advancedDoc({}, {QStringLiteral("love")}),
         {},
         {{QStringLiteral("Advanced Search Request: "), 1, -1},
          {QStringLiteral("[Has All]"), 0, -1},
          {QStringLiteral("[5 Verses]"), 0, -1},
          {QStringLiteral("love"), 1, 10},
          {QString(), 0, 8},
          {QStringLiteral("within King James Version, Other\\WEB"), 0, -1},
          {QStringLiteral("No matches found"), 1, 9}}},
        {"neither",
         IniString(QStringLiteral("Other")).ToString(),
         {},
         {{QStringLiteral("Unrecognized SEARCH request"), 1, -1},
          {QString(), 0, 8},
          {QStringLiteral("within King James Version, Other\\WEB"), 0, -1},
          {QStringLiteral("No matches found"), 1, 9}}},
    };
    // Every document must parse, even the one with an unknown root name.
    for (const auto &c : cases) {
        const auto info = parse(c.doc);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(ReportHeading(*info, books, c.hits), c.lines) << c.name;
    }
    // No book searched: no "within" line.
    const auto none = parse(IniString(QStringLiteral("Other")).ToString());
    EXPECT_EQ(ReportHeading(*none, QString(), {}).size(), 3);

    // Three spaces become two, since each pair is replaced once from the left. Advanced lines are
    // joined with " | ", and an unknown request gives just the prefix.
    EXPECT_EQ(ReportTitle(*parse(simpleDoc(QStringLiteral("1"), QStringLiteral("love   joy"), {}))),
              QStringLiteral(": love  joy")); // one pass over the double spaces
    EXPECT_EQ(ReportTitle(*parse(advancedDoc({}, {QStringLiteral("love"), QStringLiteral("joy")}))),
              QStringLiteral(": love | joy"));
    EXPECT_EQ(ReportTitle(*none), QStringLiteral(": "));

    // For a book under the given home folder, ReportBookName drops the folder and the .quorvel
    // extension. Elsewhere it keeps the parent folder name, joined with a backslash as in
    // Other\WEB. Each name starts with ", ", like the book string used above.
    EXPECT_EQ(ReportBookName(QStringLiteral("/home/h/King James Version.quorvel"), QStringLiteral("/home/h")),
              QStringLiteral(", King James Version"));
    EXPECT_EQ(ReportBookName(QStringLiteral("/data/Other/WEB.quorvel"), QStringLiteral("/home/h")),
              QStringLiteral(", Other\\WEB"));
}
