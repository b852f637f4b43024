#pragma once
// The menu window: every menu of the program (the fixed tabs' and panels'
// menu buttons, a rich view's right click, the directory picker's nodes) is
// a list of text lines in this one small window. Enter, a click, or a letter
// and then Enter chooses a line; the window hides first and the choice runs
// afterwards from the event loop, never while the menu shows.
#include "viewer/menus/MenuInfo.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QTimer;

namespace qv {

// What was chosen: the line, its object and the control whose menu it was.
// Both objects are guarded: a line whose object went away comes as null.
struct MenuChoice {
    int line = -1;
    QPointer<QObject> object;
    QPointer<QObject> tag;
};
using MenuChoiceHandler = std::function<void(const MenuChoice &)>;

// The menu window (not a base window).
class TMenuForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMenuForm(QWidget *parent = nullptr);
    ~TMenuForm() override;

    QPlainTextEdit *Memo = nullptr;
    QTimer *Timer1 = nullptr;

    bool Highlight = false;      // the line highlight is re-applied once by the timer
    int Selected = -1;           // the chosen or highlighted line, -1 none
    QPointer<QObject> SelObject; // the object of line Selected
    int SelStart = 0;            // memo position and length of the highlighted line
    int SelLength = 0;
    QPointer<QObject> TagObject; // the control whose menu is shown

    // Starts a new menu for tag: hides the window, drops the old lines and
    // takes the settings font. handler runs a choice; without one a chosen
    // button is clicked.
    void OpenMenu(QObject *tag, MenuChoiceHandler handler = {});
    void AddLine(const QString &text, QObject *obj);
    void AddLines(const TMenuInfoList &lines);
    const TMenuInfoList &Lines() const { return lines_; }
    QStringList LineTexts() const;

    // Sizes the window to its lines and shows it at a screen point / just
    // right of a control, then brings it to the front with the memo focused.
    void ShowMenu(const QPointF &pt);
    void ShowMenu(QWidget *obj);
    // A whole menu at once: lines beside a control (the directory picker's nodes).
    void Popup(QObject *tag, const TMenuInfoList &lines, QWidget *beside, MenuChoiceHandler handler = {});

    // Highlights line n (nothing when n is not a line).
    void SelectLine(int n);
    // Chooses the caret's line: hides the window and queues the choice.
    void MenuSelect();
    // The line the memo's caret is on.
    int CaretLine() const;

    // The screen position of obj's top-left corner; pt when obj is no
    // control inside a window.
    static QPoint ControlToScreen(QWidget *obj, const QPoint &pt);

    // A choice has been queued and has not run yet.
    bool choicePending() const { return pending_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *e) override;

private:
    void Timer1Timer();
    void MemoClick(const QPoint &viewportPos);
    bool MemoKeyDown(int key, const QString &text);
    void applyFont();
    void followStyle();
    QObject *objectOfLine(int n) const;
    void showAt(const QPointF &pt, QWidget *beside);

    TMenuInfoList lines_;
    MenuChoiceHandler handler_;
    bool pending_ = false;
};

extern TMenuForm *MenuForm;

} // namespace qv
