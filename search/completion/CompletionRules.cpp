/*
 * Completion runs as pure steps over a TextState and the input's tagdata, so they can be tested
 * without widgets. CompleteTyped builds the text as it will be after the key, takes the word
 * ending at the caret, fetches candidates from the WordSource into data.wrds and fills in the rest
 * of one of them. CycleCandidates reuses that list only while data.shows(in) confirms the input is
 * unchanged since the last write; otherwise it fetches a fresh list. AcceptCompletion and
 * RejectCompletion act only under the same check, and WheelCandidates repeats CycleCandidates once
 * per notch. Every state returned is recorded, which is what lets the next step recognise it.
 */
#include "search/completion/CompletionRules.h"

#include "book/search/WordMatch.h"

namespace qv {

bool IsCompletionSeparator(QChar c)
{
    // Any character outside this set counts as a word letter, curly quotes and line breaks
    // included among the separators.
    static const QString separators = QStringLiteral(" ,.:;\"!@#$%^&*()+={}[]<>?/\r\n\u201C\u201D");
    return separators.contains(c);
}

int WordStartAt(const QString &text, int pos)
{
    // pos is clamped first, then the scan walks back to just after the nearest separator; for "ab
    // cd" and pos 5 it stops at 3.
    int w = qBound(0, pos, int(text.size()));
    while (w > 0 && !IsCompletionSeparator(text[w - 1]))
        --w;
    return w;
}

namespace {

bool atWordEnd(const QString &text, int p)
{
    return p >= text.size() || IsCompletionSeparator(text[p]);
}

TextState recorded(tagdata &data, TextState s)
{
    data.record(s);
    return s;
}

} // namespace

std::optional<TextState> CompleteTyped(const TextState &in, const QString &typed, bool backspace, tagdata &data,
                                       const WordSource &words)
{
    const QString &t = in.text;
    // An input that was empty before the key cannot reach the two letters a completion needs.
    if (typed == QLatin1String(" ") || t.isEmpty())
        return std::nullopt;
    // The selection is clamped so that a stale start or length can never index past the text.
    const int s = qBound(0, in.selStart, int(t.size()));
    const int l = qBound(0, in.selLength, int(t.size()) - s);
    // Backspace takes letters away as usual: it never brings a completion
    // back, or "the", blank, Backspace would search a longer word.
    if (backspace)
        return std::nullopt;
    // The typed text replaces the selection, as the input itself would do with the key.
    const QString text = t.left(s) + typed + t.mid(s + l);
    const int c = s + int(typed.size());
    const int w = WordStartAt(text, c);
    // At least two letters are needed, and the caret must stand at the word's end; "th|e" with the
    // caret inside the word completes nothing.
    if (c - w < 2 || !atWordEnd(text, c))
        return std::nullopt;
    const QString prefix = text.mid(w, c - w);
    // The key is the typed word followed by the previously selected fill-in, so the search starts
    // after the candidate that was shown before this key.
    const QString key = prefix + t.mid(s, l);
    data.wrds = words ? words(prefix) : QStringList();
    if (data.wrds.isEmpty())
        return std::nullopt;
    // A typed word of the books stays as typed (Down and Up still step on),
    // so what is searched is what the user typed.
    for (const QString &cand : std::as_const(data.wrds))
        if (CompareTextSubs(cand, prefix) == 0)
            return recorded(data, {text, c, 0});
    qsizetype i = 0;
    // Candidates are taken in list order: the first one not below the key, stepping past one that
    // equals it. For example, prefix "th" with no selection and words [than, the, this] gives i =
    // 0, so "than" is shown as "th" plus a selected "an".
    while (i < data.wrds.size() && CompareTextSubs(data.wrds[i], key) < 0)
        ++i;
    if (i < data.wrds.size() && CompareTextSubs(data.wrds[i], key) == 0)
        ++i;
    // A key that sorts after every candidate wraps round to the first.
    if (i >= data.wrds.size())
        i = 0;
    // The letters typed stay as typed; only the rest comes from the book word.
    const QString rest = data.wrds[i].mid(prefix.size());
    // The fill-in is selected from the caret onward, so the next typed letter replaces it.
    return recorded(data, {text.left(c) + rest + text.mid(c), c, int(rest.size())});
}

std::optional<TextState> CycleCandidates(const TextState &in, bool down, bool skip, tagdata &data,
                                         const WordSource &words)
{
    const QString &t = in.text;
    const int s = qBound(0, in.selStart, int(t.size()));
    const int l = qBound(0, in.selLength, int(t.size()) - s);
    // Stepping works only when the selection, or the caret, ends at a word end.
    if (!atWordEnd(t, s + l))
        return std::nullopt;
    const int w = WordStartAt(t, s);
    // prefix is what the user typed, up to the selection; current is that plus the fill-in now
    // shown.
    const QString prefix = t.mid(w, s - w);
    const QString current = t.mid(w, s + l - w);
    // A list from earlier typing serves only while the input still shows
    // that completion; otherwise the word under the caret gets its own.
    if (data.wrds.isEmpty() || !data.shows(in))
        data.wrds = words ? words(prefix) : QStringList();
    const QStringList &list = data.wrds;
    const int count = int(list.size());
    if (count == 0)
        return std::nullopt;
    // j is the first candidate not below current. Down takes the one after current and Up the one
    // before, each wrapping round; with [than, the, this] and current "the", Down gives "this" and
    // Up gives "than".
    int j = 0;
    while (j < count && CompareTextSubs(list[j], current) < 0)
        ++j;
    int k;
    if (down) {
        k = j < count && CompareTextSubs(list[j], current) == 0 ? j + 1 : j;
        if (k >= count)
            k = 0;
    } else {
        k = j == 0 ? count - 1 : j - 1;
    }
    // With skip set, candidates whose letter after the prefix equals the shown one are passed
    // over. Up also passes candidates that, like current, have no letter there. With prefix "t",
    // [tan, than, the, to] and current "than", Down first lands on "the" and then moves on to
    // "to".
    if (skip) {
        const int n = int(prefix.size());
        const bool has = n < current.size();
        const QChar ch = has ? current[n].toLower() : QChar(u' ');
        auto same = [&](const QString &cand) {
            if (down)
                return n < cand.size() && cand[n].toLower() == ch;
            const bool candHas = n < cand.size();
            return candHas == has && (!has || cand[n].toLower() == ch);
        };
        // The steps are capped at count, so a list whose every entry shares the letter still ends
        // the loop.
        for (int steps = 0; steps < count && same(list[k]); ++steps)
            k = down ? (k + 1) % count : (k + count - 1) % count;
    }
    const QString rest = list[k].mid(prefix.size());
    // The caret stays after the prefix, and the new fill-in is selected after it.
    return recorded(data, {t.left(s) + rest + t.mid(s + l), s, int(rest.size())});
}

std::optional<TextState> AcceptCompletion(const TextState &in, const tagdata &data)
{
    if (data.wrds.isEmpty() || !data.shows(in))
        return std::nullopt;
    // Accepting keeps the text and moves the caret to the end of the fill-in.
    return TextState{in.text, in.selStart + in.selLength, 0};
}

std::optional<TextState> RejectCompletion(const TextState &in, const tagdata &data)
{
    if (data.wrds.isEmpty() || !data.shows(in))
        return std::nullopt;
    // Rejecting removes the selected fill-in and leaves the caret where it began.
    return TextState{in.text.left(in.selStart) + in.text.mid(in.selStart + in.selLength), in.selStart, 0};
}

std::optional<TextState> WheelCandidates(const TextState &in, int delta, tagdata &data, const WordSource &words)
{
    // The integer division drops partial notches, so a delta under 120 does nothing; a delta of
    // -240 gives two Down steps.
    const int notches = delta / 120;
    std::optional<TextState> out;
    TextState state = in;
    for (int i = 0; i < qAbs(notches); ++i) {
        // Stepping stops at the first step that fails, and the last state that succeeded is
        // returned, or nothing at all.
        const auto step = CycleCandidates(state, notches < 0, false, data, words);
        if (!step)
            break;
        state = *step;
        out = state;
    }
    return out;
}

} // namespace qv
