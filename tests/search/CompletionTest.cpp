// Word completion as rules over text and selection, with a fixed word list
// in the role of the open books.
#include "search/completion/CompletionRules.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Sorted as the main window sorts them: case-insensitively.
const QStringList kWords{
    QStringLiteral("load"), QStringLiteral("loaf"),  QStringLiteral("loan"),   QStringLiteral("loath"),
    QStringLiteral("lob"),  QStringLiteral("lobe"),  QStringLiteral("Lord"),   QStringLiteral("Lord’s"),
    QStringLiteral("love"), QStringLiteral("loved"), QStringLiteral("lovely"), QStringLiteral("lover"),
};

// Matches kWords case-insensitively and keeps list order. A prefix under two characters yields
// nothing, which is why a lone "l" consumes nothing in the typing cases.
QStringList words(const QString &leading)
{
    QStringList out;
    if (leading.size() < 2)
        return out;
    for (const QString &w : kWords)
        if (w.startsWith(leading, Qt::CaseInsensitive))
            out << w;
    return out;
}

// Always empty, to check that every operation gives nothing without candidates.
QStringList noBooks(const QString &)
{
    return {};
}

// "lo|ad": the text with the part after "|" selected; a lone "|" is the caret.
TextState st(const QString &marked)
{
    // "lo|ad]" becomes text "load", start 2, length 2. For "lo|ad]x", after removing the bar the
    // text is "load]x", so close is 4 and the length is 4-2=2.
    const qsizetype bar = marked.indexOf(u'|');
    QString text = marked;
    text.remove(bar, 1);
    const qsizetype close = text.indexOf(u']');
    if (close >= 0) { // "lo|ad]x": the selection ends at "]"
        text.remove(close, 1);
        return {text, int(bar), int(close - bar)};
    }
    return {text, int(bar), 0};
}

// The inverse of st, except that "]" is always written. So "love|]" means the caret after "love"
// with nothing selected, and an empty optional reads "(nothing)".
std::string show(const std::optional<TextState> &s)
{
    if (!s)
        return "(nothing)";
    return (s->text.left(s->selStart) + u'|' + s->text.mid(s->selStart, s->selLength) + u']' +
            s->text.mid(s->selStart + s->selLength))
        .toStdString();
}

// A completion state as after the step that wrote state s.
tagdata shown(const TextState &s, const QStringList &list)
{
    // record(s) ties the list to state s, as CompleteTyped does when it writes s.
    tagdata d;
    d.wrds = list;
    d.record(s);
    return d;
}

} // namespace

TEST(Completion, Typing)
{
    const struct {
        const char *name;
        const char *before;
        const char *typed;
        bool backspace;
        const char *after; // "" = nothing consumed
    } cases[] = {
        {"first letter of a word", "joy |", "l", false, ""},
        {"empty input", "|", "l", false, ""},
        {"second letter: the first word with both", "l|", "o", false, "lo|ad]"},
        {"a later letter over the shown rest", "lo|ad]", "v", false, "lov|e]"},
        {"the rest typed out: the word as typed", "lov|e]", "e", false, "love|]"},
        {"a whole word over a longer rest stays", "lo|ad]", "b", false, "lob|]"},
        {"a whole word in other letter case stays", "LOV|", "E", false, "LOVE|]"},
        {"in the middle of a word", "l|ve", "o", false, ""},
        {"a blank", "lo|ad]", " ", false, ""},
        {"a separator ends the word", "lo|", ",", false, ""},
        {"a typed word the books lack", "zz|", "q", false, ""},
        {"backspace never completes", "lov|", "", true, ""},
        {"backspace over a blank never completes", "lob |", "", true, ""},
        {"backspace at the start", "|lo", "", true, ""},
        {"a second word", "joy lo|", "v", false, "joy lov|e]"},
        {"the letters typed keep their case", "lo|", "r", false, "lor|d]"},
        {"a capital typed stays", "L|", "o", false, "Lo|ad]"},
        {"past every candidate: the first (wholly typed)", "lov|zz]", "e", false, "love|]"},
    };
    // Each case starts from an empty tagdata. Whenever a state comes back, d is expected to
    // recognise it through shows, so later Cycle, Accept and Reject calls can use it.
    for (const auto &c : cases) {
        tagdata d;
        const auto out =
            CompleteTyped(st(QString::fromUtf8(c.before)), QString::fromUtf8(c.typed), c.backspace, d, words);
        // An empty expected string turns into "(nothing)" so it compares with show of an empty
        // result.
        const std::string want = *c.after ? c.after : "(nothing)";
        EXPECT_EQ(show(out), want) << c.name;
        if (out) {
            EXPECT_TRUE(d.shows(*out)) << c.name;
        }
    }
    tagdata none;
    EXPECT_FALSE(CompleteTyped(st(QStringLiteral("l|")), QStringLiteral("o"), false, none, noBooks));
}

TEST(Completion, AWholeWordTypedStillStepsToLongerWords)
{
    // Typing "love" writes nothing more, yet Down and Up reach the longer words.
    tagdata d;
    const auto typed = CompleteTyped(st(QStringLiteral("lov|")), QStringLiteral("e"), false, d, words);
    ASSERT_EQ(show(typed), "love|]");
    // The candidates for "love" run love, loved, lovely, lover. Down goes to loved, and Up from
    // the first wraps to lover.
    const auto down = CycleCandidates(*typed, true, false, d, words);
    EXPECT_EQ(show(down), "love|d]");
    tagdata again;
    const auto typed2 = CompleteTyped(st(QStringLiteral("lov|")), QStringLiteral("e"), false, again, words);
    EXPECT_EQ(show(CycleCandidates(*typed2, false, false, again, words)), "love|r]");
}

TEST(Completion, CyclingAndTheWheel)
{
    const struct {
        const char *name;
        const char *before;
        bool down, skip;
        const char *after;
    } cases[] = {
        {"down: the next", "lo|ad]", true, false, "lo|af]"},
        {"up from the first wraps to the last", "lo|ad]", false, false, "lo|ver]"},
        {"down from the last wraps to the first", "lo|ver]", true, false, "lo|ad]"},
        {"shift down skips the same next letter", "lo|af]", true, true, "lo|b]"},
        {"shift up skips the same next letter", "lo|be]", false, true, "lo|ath]"},
        {"shift down past a word with an apostrophe", "lo|rd]", true, true, "lo|ve]"},
        {"a letter after the selection: nothing", "lo|ad]x", true, false, ""},
        {"a separator after it is fine", "lo|ad], x", true, false, "lo|af], x"},
    };
    for (const auto &c : cases) {
        const TextState in = st(QString::fromUtf8(c.before));
        // The prefix is the part before the selection after its last blank: "lo" for "lo|ad], x".
        tagdata d = shown(in, words(in.text.mid(0, in.selStart).section(u' ', -1)));
        EXPECT_EQ(show(CycleCandidates(in, c.down, c.skip, d, words)), std::string(*c.after ? c.after : "(nothing)"))
            << c.name;
    }

    // The shift cases skip words that share the next letter after "lo". From loaf, Down skips the
    // other "a" words and lands on lob. From lobe, Up skips lob and lands on loath. From Lord,
    // Down skips Lord’s and lands on love.
    const TextState load = st(QStringLiteral("lo|ad]"));
    const struct {
        int delta;
        const char *after;
    } wheel[] = {{120, "lo|ver]"},  {-120, "lo|af]"},  {-360, "lo|ath]"},
                 {240, "lo|vely]"}, {60, "(nothing)"}, {-119, "(nothing)"}};
    // One notch is 120, and positive moves up. 120 wraps up to lover, 240 reaches lovely, and -360
    // steps down three to loath. 60 and -119 fall short of a notch, so nothing happens. Each step
    // starts from a fresh list.
    for (const auto &w : wheel) {
        tagdata d = shown(load, words(QStringLiteral("lo")));
        EXPECT_EQ(show(WheelCandidates(load, w.delta, d, words)), std::string(w.after)) << w.delta;
    }

    // With no book open nothing is consumed.
    tagdata empty;
    EXPECT_FALSE(CycleCandidates(load, true, false, empty, noBooks));
    EXPECT_FALSE(WheelCandidates(load, -120, empty, noBooks));
}

TEST(Completion, AStaleListIsNotUsedForAnotherWord)
{
    // "love" was completed, then the user typed a blank and "j" himself: the
    // list of "lo" must not replace the new word.
    tagdata d = shown(st(QStringLiteral("lo|ve]")), words(QStringLiteral("lo")));
    // The text before the caret ends in "j", not in the word completion wrote, so the "lo" list
    // must not be used.
    EXPECT_FALSE(CycleCandidates(st(QStringLiteral("love j|")), true, false, d, words));
    // Still on the word completion wrote: the list serves.
    tagdata again = shown(st(QStringLiteral("lo|ve]")), words(QStringLiteral("lo")));
    EXPECT_EQ(show(CycleCandidates(st(QStringLiteral("lo|ve]")), true, false, again, words)), "lo|ved]");
}

TEST(Completion, RightAcceptsLeftRemovesOnlyWhatCompletionWrote)
{
    const TextState shownState = st(QStringLiteral("joy lo|ad]"));
    const tagdata d = shown(shownState, words(QStringLiteral("lo")));
    EXPECT_EQ(show(AcceptCompletion(shownState, d)), "joy load|]");
    EXPECT_EQ(show(RejectCompletion(shownState, d)), "joy lo|]");

    // The user selected other text since: Left must not delete it.
    const TextState own = st(QStringLiteral("|joy ]load"));
    // The selection here is not the rest completion wrote, so both Accept and Reject are expected
    // to decline.
    EXPECT_FALSE(RejectCompletion(own, d));
    EXPECT_FALSE(AcceptCompletion(own, d));
    // Or typed on: the text is not what completion wrote.
    EXPECT_FALSE(RejectCompletion(st(QStringLiteral("joy lo|ad]s")), d));
    // Without candidates nothing happens.
    EXPECT_FALSE(AcceptCompletion(shownState, tagdata{}));
}

TEST(Completion, Separators)
{
    const QString all = QStringLiteral(" ,.:;\"!@#$%^&*()+={}[]<>?/\r\n\u201C\u201D");
    // The size check catches a character dropped from or added to the literal.
    EXPECT_EQ(all.size(), 30);
    for (QChar c : all)
        EXPECT_TRUE(IsCompletionSeparator(c)) << int(c.unicode());
    // Apostrophes, hyphen, underscore and digits count as word characters, so "don't" is one word
    // starting at 0, while in "joy, lo" the word starts at 5, after the comma and blank.
    for (QChar c : QStringLiteral("a'-\u2019_9"))
        EXPECT_FALSE(IsCompletionSeparator(c)) << int(c.unicode());
    EXPECT_EQ(WordStartAt(QStringLiteral("joy, lo"), 7), 5);
    EXPECT_EQ(WordStartAt(QStringLiteral("don't"), 5), 0);
}
