#pragma once
// Word completion on a word input of the search windows: the handlers their
// key, wheel and gesture events call. Each keeps its state on the input and
// tells whether it consumed the event.
#include "search/completion/CompletionRules.h"

class QKeyEvent;
class QPlainTextEdit;
class QWheelEvent;

namespace qv {

// A key that carries a character (Backspace included).
bool IsCharacterKey(const QKeyEvent *e);
bool IsCompletionNavKey(const QKeyEvent *e);

// words gives the candidates for a word's leading letters.
bool CompleteKey(QPlainTextEdit *input, QKeyEvent *e, const WordSource &words);
bool CompleteNavKey(QPlainTextEdit *input, QKeyEvent *e, const WordSource &words);
bool CompleteWheel(QPlainTextEdit *input, QWheelEvent *e, const WordSource &words);
bool CompleteGesture(QPlainTextEdit *input);

TextState GetTextState(const QPlainTextEdit *input);
// Writes text and selection back (only the part that changed, so the undo
// history and the scroll position stay) and gives the input the focus.
void PutTextState(QPlainTextEdit *input, const TextState &state);

} // namespace qv
