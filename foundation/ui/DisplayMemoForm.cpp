/*
 * Builds the information window, a read-only text box above an OK button, and keeps both laid out
 * as the window resizes. Report fills it in and shows it without waiting; Button1Click hides it
 * and sets ModalResult to 1. The destructor clears the global DisplayMemo pointer when it points
 * at this window. TellUnreadSettingsFile sends unread-settings refusals to that window, or to
 * ShowErr when there is no window, each message text once per run.
 */
#include "foundation/ui/DisplayMemoForm.h"

#include "foundation/ErrorLog.h"
#include "foundation/QXINIFiles.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>

namespace qv {

TDisplayMemo *DisplayMemo = nullptr;

namespace {
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;
// At the starting 480-pixel height this leaves 480 - 8 - 401 = 71 pixels below the memo for the
// button's row.
constexpr int kMemoHeight = 401;
// Fixed distance of the memo's bottom edge from the client's bottom edge.
constexpr int kMemoBottomGap = kClientHeight - TDisplayMemo::kMargin - kMemoHeight;
constexpr int kButtonBottomGap = TDisplayMemo::kMargin;
} // namespace

TDisplayMemo::TDisplayMemo(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("DisplayMemo"));
    setWindowTitle(QStringLiteral("Information"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TDisplayMemo::Button1Click);
    // Enter and Escape press the button wherever the focus is.
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)}) {
        auto *sc = new QShortcut(key, this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, Button1, &QPushButton::click);
    }
    resize(kClientWidth, kClientHeight);
    layoutControls();
}

TDisplayMemo::~TDisplayMemo()
{
    if (DisplayMemo == this)
        DisplayMemo = nullptr;
}

void TDisplayMemo::Report(const QString &caption, const QString &text)
{
    setWindowTitle(caption);
    Memo1->setPlainText(text);
    // Reset so a caller can tell that this report has not yet been closed with the button.
    ModalResult = 0;
    show();
    raise();
    Button1->setFocus();
}

void TDisplayMemo::Button1Click()
{
    hide();
    ModalResult = 1;
}

void TDisplayMemo::FormResize()
{
    TBase::FormResize();
    // Centred on the outer width, as the window's frame is part of what the user sees.
    Button1->move((frameGeometry().width() - Button1->width()) / 2, Button1->y());
}

void TDisplayMemo::resizeEvent(QResizeEvent *event)
{
    layoutControls();
    TBase::resizeEvent(event);
}

void TDisplayMemo::layoutControls()
{
    const int w = width();
    const int h = height();
    // Sizes are clamped at 0 so a window smaller than its margins gets no negative geometry; at
    // 640 by 480 the memo is 624 by 401.
    Memo1->setGeometry(kMargin, kMargin, std::max(0, w - 2 * kMargin), std::max(0, h - kMargin - kMemoBottomGap));
    // The button keeps its x and is pinned above the bottom edge: at height 480 its top is 480 - 8
    // - 53 = 419.
    Button1->setGeometry(Button1->x(), h - kButtonBottomGap - kButtonHeight, kButtonWidth, kButtonHeight);
    // An x of 0 means the button has not been placed yet, so the first layout centres it; after
    // that its x stays unless FormResize centres it again.
    if (Button1->x() == 0)
        Button1->move((frameGeometry().width() - kButtonWidth) / 2, Button1->y());
}

bool TellUnreadSettingsFile(const std::exception &e)
{
    const auto *refusal = dynamic_cast<const IniFileError *>(&e);
    // Other exceptions, and IniFileError refusals for other reasons, return false and stay with
    // the caller.
    if (!refusal || !refusal->unread())
        return false;
    // Both sets last for the whole run and are keyed by message text, so a window report and a log
    // entry are each made once per text.
    static QSet<QString> shown, logged;
    const QString text = refusal->message();
    if (DisplayMemo) {
        // Marked before the window shows: its own resize records its place.
        if (!shown.contains(text)) {
            shown.insert(text);
            DisplayMemo->Report(QStringLiteral("Settings"), text);
        }
    } else if (!logged.contains(text)) {
        logged.insert(text);
        ShowErr(text);
    }
    return true;
}

} // namespace qv
