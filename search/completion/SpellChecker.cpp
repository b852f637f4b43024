/*
 * These functions connect the completion rules to a QPlainTextEdit. Each handler finds or creates
 * the CompletionHolder child that holds the input's tagdata, reads the input's TextState, runs one
 * rule and writes any result back through PutTextState. The holder is a QObject child of the
 * input, so it goes when the input goes. Accepting or rejecting deletes it, so that the next word
 * starts from empty state. While a result is written, data.active makes any handler reached
 * through that edit return false.
 */
#include "search/completion/SpellChecker.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWheelEvent>

namespace qv {

namespace {

// The input's completion state, kept as a child object of the input.
class CompletionHolder : public QObject
{
public:
    explicit CompletionHolder(QObject *parent) : QObject(parent) {}
    tagdata data;
};

// The holder among the input's children, by its type.
CompletionHolder *findHolder(const QPlainTextEdit *input)
{
    // The lookup is a linear search by dynamic type that returns the first holder among the
    // children.
    for (QObject *child : input->children())
        if (auto *h = dynamic_cast<CompletionHolder *>(child))
            return h;
    return nullptr;
}

CompletionHolder *holderOf(QPlainTextEdit *input)
{
    if (CompletionHolder *h = findHolder(input))
        return h;
    // A holder is created on first use, and the input owns it as its parent.
    return new CompletionHolder(input);
}

void discard(QPlainTextEdit *input)
{
    // Deleting removes it from the input's children, so the next holderOf starts from a fresh
    // tagdata; with no holder this deletes a null pointer, which does nothing.
    delete findHolder(input);
}

bool writeBack(QPlainTextEdit *input, CompletionHolder *h, const std::optional<TextState> &s)
{
    if (!s)
        return false;
    // The flag is set only around the write-back, so events caused by the edit are let through as
    // ordinary events.
    h->data.active = true;
    PutTextState(input, *s);
    h->data.active = false;
    return true;
}

} // namespace

bool IsCharacterKey(const QKeyEvent *e)
{
    // Backspace counts as a character key, so CompleteKey sees it even though its text may not be
    // printable.
    if (e->key() == Qt::Key_Backspace)
        return true;
    const QString t = e->text();
    // Keys with Ctrl or Meta are left out, so shortcuts are not taken as typing.
    return !t.isEmpty() && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

bool IsCompletionNavKey(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

TextState GetTextState(const QPlainTextEdit *input)
{
    const QTextCursor c = input->textCursor();
    // selectionStart and selectionEnd are ordered whichever way the selection was made, so the
    // length is never negative.
    return {input->toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void PutTextState(QPlainTextEdit *input, const TextState &state)
{
    const QString old = input->toPlainText();
    const QString &now = state.text;
    qsizetype head = 0;
    // The common head and tail are measured, and the tail is kept from overlapping the head. Old
    // "than" and new "the" share the head "th" and no tail, so only "an" is replaced by "e".
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    QTextCursor c(input->document());
    // An unchanged text makes no edit, so nothing is added to the undo history.
    if (old != now) {
        c.setPosition(int(head));
        c.setPosition(int(old.size() - tail), QTextCursor::KeepAnchor);
        c.insertText(now.mid(head, now.size() - head - tail));
    }
    input->setFocus();
    // The anchor is set first, so the visible caret ends at the end of the selection.
    c.setPosition(state.selStart);
    c.setPosition(state.selStart + state.selLength, QTextCursor::KeepAnchor);
    input->setTextCursor(c);
}

bool CompleteKey(QPlainTextEdit *input, QKeyEvent *e, const WordSource &words)
{
    CompletionHolder *h = holderOf(input);
    // While a write-back is under way the key is not consumed and goes on as usual.
    if (h->data.active)
        return false;
    const bool backspace = e->key() == Qt::Key_Backspace;
    return writeBack(input, h,
                     CompleteTyped(GetTextState(input), backspace ? QString() : e->text(), backspace, h->data, words));
}

bool CompleteNavKey(QPlainTextEdit *input, QKeyEvent *e, const WordSource &words)
{
    CompletionHolder *h = holderOf(input);
    if (h->data.active)
        return false;
    const TextState state = GetTextState(input);
    if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left) {
        const auto out =
            e->key() == Qt::Key_Right ? AcceptCompletion(state, h->data) : RejectCompletion(state, h->data);
        // With nothing shown, Right and Left move the caret as usual; otherwise the state is
        // discarded after the write.
        if (!writeBack(input, h, out))
            return false;
        discard(input);
        return true;
    }
    // Any of these modifiers turns on skipping, for Up and Down alike.
    const bool skip = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    return writeBack(input, h, CycleCandidates(state, e->key() == Qt::Key_Down, skip, h->data, words));
}

bool CompleteWheel(QPlainTextEdit *input, QWheelEvent *e, const WordSource &words)
{
    CompletionHolder *h = holderOf(input);
    if (h->data.active)
        return false;
    // Only the vertical angle delta counts.
    return writeBack(input, h, WheelCandidates(GetTextState(input), e->angleDelta().y(), h->data, words));
}

bool CompleteGesture(QPlainTextEdit *)
{
    // Gestures are never consumed.
    return false;
}

} // namespace qv
