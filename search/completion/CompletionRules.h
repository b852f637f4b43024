#pragma once
// Word completion in the search windows' word inputs, as rules over the
// input's text and selection: typing the second or a later letter of a word
// at its end fills in the rest of the first book word that starts with it
// (selected; the letters typed stay as typed) unless they already make a
// book word; Up and Down step through the other candidates, Right accepts,
// Left removes the filled-in part, the wheel steps like Up and Down;
// Backspace only takes letters away.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv {

// An input's text with its selection (the caret when the length is 0).
struct TextState {
    QString text;
    int selStart = 0;
    int selLength = 0;
    bool operator==(const TextState &) const = default;
};

// The completion state of one input: the candidates and what completion
// wrote into the input last.
struct tagdata {
    QStringList wrds;
    QString prev;
    int selstart = 0;
    int sellength = 0;
    bool written = false;
    bool active = false; // completion is writing into the input: handlers do nothing

    // The input still shows what completion wrote last.
    bool shows(const TextState &s) const
    {
        return written && s.text == prev && s.selStart == selstart && s.selLength == sellength;
    }
    void record(const TextState &s)
    {
        prev = s.text;
        selstart = s.selStart;
        sellength = s.selLength;
        written = true;
    }
};

// Book words that start with the leading letters (all open books, sorted
// case-insensitively).
using WordSource = std::function<QStringList(const QString &leading)>;

bool IsCompletionSeparator(QChar c);
// The nearest word start at or before pos.
int WordStartAt(const QString &text, int pos);

// Each step returns the state to write back (the key is consumed), or nothing
// (the key goes on as usual). A returned state is recorded in data.

// A typed character (backspace: nothing, the key goes on as usual).
std::optional<TextState> CompleteTyped(const TextState &in, const QString &typed, bool backspace, tagdata &data,
                                       const WordSource &words);
// Up or Down; skip: a modifier is held, so candidates that share the shown
// word's next letter are passed over.
std::optional<TextState> CycleCandidates(const TextState &in, bool down, bool skip, tagdata &data,
                                         const WordSource &words);
// Right accepts and Left removes the filled-in part; only while the input
// still shows what completion wrote. The caller then discards data.
std::optional<TextState> AcceptCompletion(const TextState &in, const tagdata &data);
std::optional<TextState> RejectCompletion(const TextState &in, const tagdata &data);
// A wheel turn: each whole notch (120) up steps like Up, down like Down.
std::optional<TextState> WheelCandidates(const TextState &in, int delta, tagdata &data, const WordSource &words);

} // namespace qv
