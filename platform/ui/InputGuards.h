#pragma once
// Small guards for settings windows: boxes that change only on purpose, and
// status text that never widens its window; and the input hold of a
// waiting call.
#include <QLabel>

class QWidget;

namespace qv {

// Every combo and spin box under root (and root itself) takes the mouse wheel only while it has
// focus, and the wheel no longer gives it focus; over an unfocused box the
// wheel scrolls what holds it. Boxes made after the call are not covered.
void WheelOnlyWhenFocused(QWidget *root);

// Holds the user's input while a call waits on the main thread and hands
// it over as the wait ends (platform/core/InputHold.h). Once, after the
// application object.
void InstallInputHold();

// A plain-text status label that asks for no width of its own: each line is
// elided to the width it gets, at most maxLines lines show (the last one
// ends in an ellipsis when more were cut), and the hover hint shows the whole
// text whenever part of it is hidden. text() is always the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr, int maxLines = 1);
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr, int maxLines = 1);

    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // The lines as they are painted at the label's current width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    int maxLines_ = 1;
};

} // namespace qv
