#include "viewer/menus/MenuForm.h"

#include "foundation/Configuration.h"
#include "platform/ui/Services.h"
#include "viewer/contents/ContentsPanelSteps.h"
#include "viewer/menus/MenuRules.h"
#include "viewer/styles/ViewerStyles.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace qv {

TMenuForm *MenuForm = nullptr;

namespace {

// The default choice: a button is clicked, an action triggered.
void operateMenuObject(const MenuChoice &c)
{
    if (auto *b = qobject_cast<QAbstractButton *>(c.object.data()))
        b->click();
    else if (auto *a = qobject_cast<QAction *>(c.object.data()))
        a->trigger();
}

// The first display whose work area holds pt.
bool menuWorkArea(const QPointF &pt, QRectF &area)
{
    for (const DisplayRect &d : services().displays().layout().displays) {
        const QRectF r(d.left, d.top, d.width, d.height);
        if (r.contains(pt)) {
            area = r;
            return true;
        }
    }
    return false;
}

} // namespace

TMenuForm::TMenuForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("MenuForm"));
    setWindowTitle(QStringLiteral("Menu"));
    resize(184, 484);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the size of its lines, even below the memo's own least size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // The keys move a highlight over whole lines: a caret would only stand
    // before the first one.
    Memo->setCursorWidth(0);
    Memo->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(Memo);
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TMenuForm::~TMenuForm()
{
    if (MenuForm == this)
        MenuForm = nullptr;
}

void TMenuForm::followStyle()
{
    // The highlighted line stays as it is while the window is not active, in
    // the colours of the style now in use.
    QPalette pal = Memo->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    Memo->setPalette(pal);
}

void TMenuForm::applyFont()
{
    // The settings font; without a family, the program's usual one.
    if (Configuration)
        Memo->setFont(
            ToQFont(Configuration->Font.family.isEmpty() ? QStringLiteral("Arial") : Configuration->Font.family,
                    Configuration->Font.size));
}

void TMenuForm::OpenMenu(QObject *tag, MenuChoiceHandler handler)
{
    if (isVisible())
        hide();
    lines_.clear();
    Memo->clear();
    Selected = -1;
    SelObject = nullptr;
    // A line chosen by a click hides the window before the timer has put its
    // highlight back: that highlight belongs to the old lines, not to these.
    Highlight = false;
    SelStart = 0;
    SelLength = 0;
    TagObject = tag;
    handler_ = std::move(handler);
    applyFont();
}

void TMenuForm::AddLine(const QString &text, QObject *obj)
{
    lines_.append(TMenuInfo(text, obj));
}

void TMenuForm::AddLines(const TMenuInfoList &lines)
{
    lines_.append(lines);
}

QStringList TMenuForm::LineTexts() const
{
    QStringList out;
    for (const TMenuInfo &m : lines_)
        out << m.Text;
    return out;
}

QObject *TMenuForm::objectOfLine(int n) const
{
    return n >= 0 && n < lines_.size() ? lines_[n].Obj.data() : nullptr;
}

void TMenuForm::ShowMenu(const QPointF &pt)
{
    showAt(pt, nullptr);
}

void TMenuForm::ShowMenu(QWidget *obj)
{
    if (!obj)
        return;
    showAt(ControlToScreen(obj, obj->pos()), obj);
}

void TMenuForm::showAt(const QPointF &pt, QWidget *beside)
{
    applyFont();
    followStyle();
    SelObject = objectOfLine(Selected);
    const QStringList texts = LineTexts();
    Memo->setPlainText(texts.join(QLatin1Char('\n')));

    // An "&" alone would be measured as an accelerator mark.
    QString measured = texts.join(QStringLiteral("\r\n"));
    measured.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QMap<QString, QSizeF> query{{measured, QSizeF()}};
    GetSizes(Memo->font(), query);
    // The width as measured; the height as the memo lays its lines out in
    // its own font (the measuring line height is the canvas's default font's).
    QSizeF text = query.value(measured);
    double lines = 0;
    QAbstractTextDocumentLayout *layout = Memo->document()->documentLayout();
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next())
        lines += layout->blockBoundingRect(b).height();
    text.setHeight(std::ceil(lines));
    // The first line holds the top margin; the memo scrolls unless the bottom
    // margin and one pixel more fit under the last.
    const QMargins m = Memo->contentsMargins();
    const int frame = m.top() + m.bottom() + int(std::ceil(Memo->document()->documentMargin())) + 1;

    QRectF area;
    if (menuWorkArea(pt, area)) {
        // The window system's frame (known once the window has been shown)
        // must fit on the display too, or it pushes the last lines off it.
        const QMargins f = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        const QRectF room = area.adjusted(0, 0, -(f.left() + f.right()), -(f.top() + f.bottom()));
        const QSize size = MenuWindowSize(text, QRectF(area.topLeft(), QSizeF(area.width(), room.height())), frame,
                                          Memo->horizontalScrollBar()->sizeHint().height());
        QPoint at = MenuWindowPos(pt, size, room);
        if (beside)
            at.setX(std::min(int(std::floor(beside->width() + pt.x())), int(std::floor(room.right())) - size.width()));
        resize(size);
        move(at);
    }
    QWidget::show();
    if (Selected >= 0 && Selected < lines_.size())
        SelectLine(Selected);
    else
        Memo->moveCursor(QTextCursor::Start);
    raise();
    activateWindow();
    Memo->setFocus();
}

void TMenuForm::Popup(QObject *tag, const TMenuInfoList &lines, QWidget *beside, MenuChoiceHandler handler)
{
    OpenMenu(tag, std::move(handler));
    AddLines(lines);
    ShowMenu(beside);
}

void TMenuForm::SelectLine(int n)
{
    const QTextBlock block = Memo->document()->findBlockByNumber(n);
    if (n < 0 || n >= lines_.size() || !block.isValid())
        return;
    SelStart = block.position();
    SelLength = block.length() - 1;
    QTextCursor c(Memo->document());
    c.setPosition(SelStart);
    c.setPosition(SelStart + SelLength, QTextCursor::KeepAnchor);
    Memo->setTextCursor(c);
    Highlight = true;
    Selected = n;
    SelObject = objectOfLine(n);
}

int TMenuForm::CaretLine() const
{
    return Memo->textCursor().blockNumber();
}

void TMenuForm::MenuSelect()
{
    // One choice at a time: a second Enter or click before the first has run is dropped.
    if (pending_)
        return;
    Selected = CaretLine();
    SelObject = objectOfLine(Selected);
    MenuChoice choice{Selected, SelObject, TagObject};
    hide();
    pending_ = true;
    QTimer::singleShot(0, this, [this, choice, handler = handler_] {
        pending_ = false;
        if (handler)
            handler(choice);
        else
            operateMenuObject(choice);
    });
}

void TMenuForm::MemoClick(const QPoint &viewportPos)
{
    const int line = Memo->cursorForPosition(viewportPos).blockNumber();
    SelectLine(line);
    MenuSelect();
}

bool TMenuForm::MemoKeyDown(int key, const QString &text)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MenuSelect();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        static const QHash<int, MenuKey> keys{{Qt::Key_Up, MenuKey::Up},         {Qt::Key_Down, MenuKey::Down},
                                              {Qt::Key_PageUp, MenuKey::PageUp}, {Qt::Key_PageDown, MenuKey::PageDown},
                                              {Qt::Key_Home, MenuKey::Home},     {Qt::Key_End, MenuKey::End}};
        SelectLine(MenuKeyTarget(keys.value(key), CaretLine(), int(lines_.size())));
        return true;
    }
    default:
        break;
    }
    if (text.size() == 1 && text[0].isLetter() && text[0].unicode() < 128) {
        SelectLine(MenuLetterTarget(LineTexts(), CaretLine(), text[0]));
        return true;
    }
    return false;
}

bool TMenuForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (MemoKeyDown(k->key(), k->text()))
            return true;
    }
    if (watched == Memo->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton) {
            MemoClick(m->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TMenuForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Timer1->start();
    else if (e->type() == QEvent::WindowDeactivate)
        Timer1->stop();
    return QWidget::event(e);
}

void TMenuForm::Timer1Timer()
{
    if (!Highlight)
        return;
    // Showing the window can reset the memo's selection: put it back once.
    const QTextCursor c = Memo->textCursor();
    if (c.selectionStart() != SelStart || c.selectionEnd() != SelStart + SelLength) {
        QTextCursor s(Memo->document());
        s.setPosition(SelStart);
        s.setPosition(SelStart + SelLength, QTextCursor::KeepAnchor);
        Memo->setTextCursor(s);
        Memo->viewport()->update();
    }
    Highlight = false;
}

QPoint TMenuForm::ControlToScreen(QWidget *obj, const QPoint &pt)
{
    if (!obj || obj->isWindow())
        return pt;
    return obj->mapToGlobal(QPoint(0, 0));
}

} // namespace qv
