#pragma once
#include "foundation/ui/TBaseForm.h"

#include <exception>

class QPlainTextEdit;
class QPushButton;

namespace qv {

// The information window: a caption and a block of text with an OK button.
// Failing long operations and some reports show their text here; a later
// report replaces the text of an open window.
class TDisplayMemo : public TBase
{
    Q_OBJECT
public:
    explicit TDisplayMemo(QWidget *parent = nullptr);
    ~TDisplayMemo() override;

    // Sets the caption and the text and shows the window without waiting.
    void Report(const QString &caption, const QString &text);

    void Button1Click();
    void FormResize() override;

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;
    int ModalResult = 0; // 1 (OK) once the button closed the window

    static constexpr int kMargin = 8;
    static constexpr int kButtonWidth = 88;
    static constexpr int kButtonHeight = 53;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutControls();
};

// The one instance for the whole run.
extern TDisplayMemo *DisplayMemo;

// For a write done in the background (window places, histories, the volume):
// when e refused it because the settings file could not be read, the user is
// told in the information window, once per file and run so that a resize does
// not raise it again; true when e was such a refusal.
bool TellUnreadSettingsFile(const std::exception &e);

} // namespace qv
