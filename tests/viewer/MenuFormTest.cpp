// The menu window: its size and place, the navigation and letter keys, and
// a choice that runs only after the window has hidden.
#include "viewer/menus/MenuForm.h"
#include "viewer/menus/MenuRules.h"

#include "foundation/Configuration.h"
#include "platform/ui/FakeServices.h"
#include "tests/support/lib/EventPump.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace qv;

TEST(MenuRules, WindowSizeFollowsTheWidestLineWithinHalfTheWorkArea)
{
    // As tall as the lines and the memo's frame around them.
    struct Case {
        QSizeF text;
        QRectF area;
        QSize want;
    } cases[] = {
        {{150, 100}, {0, 0, 1920, 1040}, {240, 110}}, // narrow lines: the least width
        {{300, 100}, {0, 0, 1920, 1040}, {340, 110}},
        {{300, 100}, {0, 0, 500, 1040}, {250, 126}},   // never wider than half the work area: a scroll bar shows
        {{240, 100}, {0, 0, 500, 1040}, {250, 110}},   // narrowed, yet the lines fit
        {{200, 900}, {0, 0, 1920, 700.5}, {240, 701}}, // never taller than the work area
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuWindowSize(c.text, c.area, 10, 16), c.want) << c.text.width() << "x" << c.text.height();
}

TEST(MenuRules, WindowStaysInsideTheWorkAreasRightAndBottom)
{
    const QRectF area(0, 0, 1000, 800);
    EXPECT_EQ(MenuWindowPos({100.7, 50.2}, {240, 300}, area), QPoint(100, 50));
    EXPECT_EQ(MenuWindowPos({900, 700}, {240, 300}, area), QPoint(760, 500));
    // A second display to the right: its own edges count.
    EXPECT_EQ(MenuWindowPos({1900, 10}, {240, 300}, QRectF(1000, 0, 1000, 800)), QPoint(1760, 10));
}

TEST(MenuRules, NavigationKeysWrapAtEitherEnd)
{
    struct Case {
        MenuKey key;
        int line, count, want;
    } cases[] = {
        {MenuKey::Down, 2, 20, 3},      {MenuKey::Up, 2, 20, 1},         {MenuKey::Down, 19, 20, 0},
        {MenuKey::Up, 0, 20, 19}, // wrap
        {MenuKey::PageUp, 3, 20, 0},    {MenuKey::PageUp, 0, 20, 19},    {MenuKey::PageUp, 15, 20, 5},
        {MenuKey::PageDown, 3, 20, 13}, {MenuKey::PageDown, 15, 20, 19}, {MenuKey::PageDown, 19, 20, 0},
        {MenuKey::End, 4, 20, 19},      {MenuKey::End, 19, 20, 0},       {MenuKey::End, 18, 20, 19},
        {MenuKey::Home, 7, 20, 0},      {MenuKey::Home, 0, 20, 0},       {MenuKey::Down, 0, 1, 0},
        {MenuKey::Down, 0, 0, -1}, // one line; an empty menu
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuKeyTarget(c.key, c.line, c.count), c.want)
            << int(c.key) << " from " << c.line << " of " << c.count;
}

TEST(MenuRules, LetterFindsTheNextLineWrappingToItself)
{
    const QStringList lines{"  Exit",
                            "  Help                     F1",
                            "  Search                  Ctrl-S",
                            "  By Reference       Ctrl-R",
                            "  Inspect File           Ctrl-I",
                            "  Show Footnotes    Ctrl-F"};
    EXPECT_EQ(MenuLetterTarget(lines, 2, 's'), 5); // the next S after Search
    EXPECT_EQ(MenuLetterTarget(lines, 5, 'S'), 2); // wraps round
    EXPECT_EQ(MenuLetterTarget(lines, 0, 'b'), 3);
    EXPECT_EQ(MenuLetterTarget(QStringList{"  Search", "  Exit"}, 0, 's'), 0); // only itself
    EXPECT_EQ(MenuLetterTarget(lines, 0, 'z'), -1);
}

namespace {

struct MenuWindow : ::testing::Test {
    ScopedFakeServices fakes;
    std::unique_ptr<TMenuForm> menu = std::make_unique<TMenuForm>();
    QPushButton first{"first"}, second{"second"}, third{"third"};
    int clicks[3] = {0, 0, 0};

    void SetUp() override
    {
        fakes.displays.value.displays = {DisplayRect{0, 0, 1920, 1040}};
        fakes.displays.value.primary = 0;
        QPushButton *buttons[] = {&first, &second, &third};
        for (int i = 0; i < 3; ++i)
            QObject::connect(buttons[i], &QPushButton::clicked, [this, i] { ++clicks[i]; });
        menu->OpenMenu(nullptr);
        menu->AddLine("  Search", &first);
        menu->AddLine("---", nullptr);
        menu->AddLine("  Settings", &second);
        menu->AddLine("  Exit", &third);
    }
    void key(int k) { QTest::keyClick(menu->Memo, Qt::Key(k)); }
    void letter(char c) { QTest::keyClick(menu->Memo, c); }
    void pump()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST_F(MenuWindow, EnterHidesTheWindowBeforeTheChosenButtonIsClicked)
{
    menu->ShowMenu(QPointF(100, 100));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), QPoint(100, 100));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(menu->Selected, 2);
    EXPECT_EQ(menu->Memo->textCursor().selectedText(), QString("  Settings"));
    bool visibleWhenClicked = true;
    QObject::connect(&second, &QPushButton::clicked, [&] { visibleWhenClicked = menu->isVisible(); });
    key(Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(clicks[1], 0) << "the choice runs from the event loop, not inside the key press";
    key(Qt::Key_Return); // a second Enter before the first choice ran is dropped
    pump();
    EXPECT_EQ(clicks[1], 1);
    EXPECT_FALSE(visibleWhenClicked);
}

TEST_F(MenuWindow, LettersMoveTheHighlightAndEnterCarriesItOut)
{
    menu->ShowMenu(QPointF(10, 10));
    letter('e');
    EXPECT_EQ(menu->Selected, 3);
    letter('S'); // wraps to the first S line after Exit
    EXPECT_EQ(menu->Selected, 0);
    letter('s');
    EXPECT_EQ(menu->Selected, 2);
    pump();
    EXPECT_EQ(clicks[0] + clicks[1] + clicks[2], 0) << "a letter only highlights";
    key(Qt::Key_Enter);
    pump();
    EXPECT_EQ(clicks[1], 1);
}

TEST_F(MenuWindow, ClickOnALineChoosesIt)
{
    menu->ShowMenu(QPointF(10, 10));
    const QTextBlock exit = menu->Memo->document()->findBlockByNumber(3);
    const QRect r = menu->Memo->cursorRect(QTextCursor(exit));
    QTest::mouseClick(menu->Memo->viewport(), Qt::LeftButton, {}, r.center() + QPoint(4, 0));
    EXPECT_FALSE(menu->isVisible());
    pump();
    EXPECT_EQ(clicks[2], 1);
    EXPECT_EQ(clicks[0] + clicks[1], 0);
}

TEST_F(MenuWindow, SeparatorsEscapeAndVanishedObjectsDoNothing)
{
    menu->ShowMenu(QPointF(10, 10));
    key(Qt::Key_Down); // the separator
    key(Qt::Key_Return);
    pump();
    menu->ShowMenu(QPointF(10, 10));
    key(Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    pump();

    auto gone = std::make_unique<QPushButton>();
    int goneClicks = 0;
    QObject::connect(gone.get(), &QPushButton::clicked, [&] { ++goneClicks; });
    menu->OpenMenu(nullptr);
    menu->AddLine("  Gone", gone.get());
    menu->ShowMenu(QPointF(10, 10));
    gone.reset(); // the control goes while its menu shows
    key(Qt::Key_Return);
    pump();
    EXPECT_EQ(clicks[0] + clicks[1] + clicks[2], 0);
    EXPECT_EQ(menu->Selected, 0);
    EXPECT_EQ(menu->SelObject, nullptr);
}

TEST_F(MenuWindow, ShownBesideAControlAndKeptOnItsDisplay)
{
    fakes.displays.value.displays = {DisplayRect{0, 0, 800, 600}};
    QWidget host;
    host.setGeometry(50, 60, 400, 300);
    auto *button = new QPushButton("menu", &host);
    button->setGeometry(20, 30, 24, 24);
    host.show();
    QApplication::processEvents();
    menu->ShowMenu(button);
    const QPoint corner = TMenuForm::ControlToScreen(button, button->pos());
    EXPECT_EQ(corner, button->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(menu->x(), corner.x() + 24);
    EXPECT_EQ(menu->y(), corner.y());
    EXPECT_GE(menu->width(), 240);

    menu->ShowMenu(QPointF(790, 590)); // bottom right corner: pulled back inside, frame and all
    EXPECT_EQ(menu->frameGeometry().right() + 1, 800);
    EXPECT_EQ(menu->frameGeometry().bottom() + 1, 600);
    const QRect before = menu->geometry();
    menu->ShowMenu(QPointF(5000, 5000)); // on no display: last size and place
    EXPECT_EQ(menu->geometry(), before);
    // A control that is a window of its own has no place inside one.
    EXPECT_EQ(TMenuForm::ControlToScreen(&host, QPoint(7, 8)), QPoint(7, 8));
}

TEST_F(MenuWindow, APopupWithItsOwnHandlerGetsTheChoiceAndTag)
{
    QObject tag;
    MenuChoice got;
    int calls = 0;
    menu->Popup(&tag, {TMenuInfo("  Add", &first), TMenuInfo("  Remove", &second)}, &first, [&](const MenuChoice &c) {
        got = c;
        ++calls;
    });
    key(Qt::Key_End); // past the last line: to the last
    key(Qt::Key_Return);
    pump();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got.line, 1);
    EXPECT_EQ(got.object, &second);
    EXPECT_EQ(got.tag, &tag);
    EXPECT_EQ(clicks[1], 0) << "the handler decides; nothing is clicked for it";
}

TEST_F(MenuWindow, TheTimerPutsTheHighlightBackOnceAfterAShow)
{
    menu->Selected = 2;
    menu->ShowMenu(QPointF(10, 10));
    ASSERT_TRUE(menu->Highlight);
    menu->Memo->moveCursor(QTextCursor::Start); // as a show can reset it
    // The timer runs while the window is active; its first tick puts the line back.
    QSignalSpy ticks(menu->Timer1, &QTimer::timeout);
    QApplication::setActiveWindow(menu.get());
    if (!menu->Timer1->isActive())
        GTEST_SKIP() << "the menu window was not activated on this platform";
    ASSERT_TRUE(ticks.wait(60000));
    EXPECT_EQ(menu->Memo->textCursor().selectedText(), QString("  Settings"));
    EXPECT_FALSE(menu->Highlight);
    menu->Memo->moveCursor(QTextCursor::Start); // once only: later moves are the user's
    ASSERT_TRUE(ticks.wait(60000));
    EXPECT_FALSE(menu->Memo->textCursor().hasSelection());
}

// On its display the window shows every line whole: as wide as the widest
// line (never narrower than 240 nor wider than half the display, where a
// horizontal scroll bar shows under the lines), as tall as the lines and
// never taller than the display, where the lines scroll.
TEST_F(MenuWindow, TheWindowShowsItsLinesWithinItsDisplay)
{
    const QString shortLine = QStringLiteral("  Exit");
    const QString longLine = QStringLiteral("  Add the chosen folders to the directory collection      Ctrl-A");
    const struct {
        const char *name;
        QRect display;
        int lines;
        const QString *text;
        bool widthBound, heightBound;
    } cases[] = {
        {"short lines", {0, 0, 1920, 1040}, 4, &shortLine, false, false},
        {"long lines", {0, 0, 1920, 1040}, 4, &longLine, false, false},
        {"long lines, narrow display", {0, 0, 500, 1040}, 4, &longLine, true, false},
        {"many lines, low display", {0, 0, 1920, 300}, 60, &shortLine, false, true},
        {"many long lines, small display", {0, 0, 500, 300}, 60, &longLine, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF area(c.display);
        fakes.displays.value.displays = {DisplayRect{area.x(), area.y(), area.width(), area.height()}};
        menu->OpenMenu(nullptr);
        for (int i = 0; i < c.lines; ++i)
            menu->AddLine(*c.text + QString::number(i % 10), &first);
        menu->ShowMenu(QPointF(10, 10));
        QApplication::processEvents();
        QPlainTextEdit *memo = menu->Memo;
        const QScrollBar *across = memo->horizontalScrollBar();
        const QScrollBar *down = memo->verticalScrollBar();
        EXPECT_TRUE(c.display.contains(menu->frameGeometry()))
            << "the window with its frame: " << menu->frameGeometry().x() << "," << menu->frameGeometry().y() << " "
            << menu->frameGeometry().width() << "x" << menu->frameGeometry().height();
        EXPECT_GE(menu->width(), 240);
        EXPECT_LE(menu->width(), (c.display.width() + 1) / 2);
        if (c.widthBound) {
            EXPECT_EQ(menu->width(), c.display.width() / 2);
            EXPECT_GT(across->maximum(), 0) << "the long lines fit a window of half the display";
        } else {
            EXPECT_EQ(across->maximum(), 0) << "the widest line is cut off";
            EXPECT_LE(menu->width(), memo->document()->size().width() + 60) << "much wider than its lines";
        }
        if (c.heightBound) {
            EXPECT_EQ(menu->frameGeometry().height(), c.display.height());
            EXPECT_GT(down->maximum(), 0);
            continue;
        }
        EXPECT_EQ(down->maximum(), 0) << "not every line shows";
        double lines = 0;
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
            lines += memo->document()->documentLayout()->blockBoundingRect(b).height();
        const int bar = across->isVisible() ? across->height() : 0;
        EXPECT_LE(menu->height(), lines + lines / c.lines + bar) << "more than a line's worth of room under the lines";
    }
}

// The window is as tall as its lines in the menu's font: every line shows,
// and no more than a line's worth of empty room is left under them.
TEST_F(MenuWindow, TheWindowFitsItsLines)
{
    EnsureConfiguration();
    const auto reset = qScopeGuard([] { ResetConfigurationForTests(); });
    const struct {
        int lines;
        double fontSize;
    } cases[] = {{3, 12}, {19, 12}, {3, 24}, {19, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines at " << c.fontSize);
        Configuration->Font.size = c.fontSize;
        menu->OpenMenu(nullptr);
        for (int i = 0; i < c.lines; ++i)
            menu->AddLine(QStringLiteral("  Line %1          Ctrl-%1").arg(i), &first);
        menu->ShowMenu(QPointF(10, 10));
        QApplication::processEvents();
        QPlainTextEdit *memo = menu->Memo;
        double lines = 0;
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
            lines += memo->document()->documentLayout()->blockBoundingRect(b).height();
        const double lineHeight = lines / c.lines;
        EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << "every line shows";
        EXPECT_GE(memo->viewport()->height(), lines);
        EXPECT_LE(menu->height(), lines + lineHeight)
            << "the window is " << menu->height() << " for lines of " << lines;
    }
}

// The menu shows its lines and a highlight, never a text caret: the column
// before the first line's text holds nothing but the ground.
TEST_F(MenuWindow, AnOpenMenuShowsNoCaret)
{
    QStyleHints *hints = QGuiApplication::styleHints();
    const int flash = hints->cursorFlashTime();
    hints->setCursorFlashTime(0); // a caret that shows, shows steadily
    const auto restore = qScopeGuard([hints, flash] { hints->setCursorFlashTime(flash); });
    menu->ShowMenu(QPointF(10, 10));
    QApplication::setActiveWindow(menu.get());
    menu->Memo->setFocus();
    ASSERT_TRUE(qvtest::pumpUntil([this] { return menu->Memo->hasFocus(); })) << "the menu's lines take the keys";
    QApplication::processEvents();
    // The caret would stand where the first line starts, before its blanks.
    const QRect at = menu->Memo->cursorRect(QTextCursor(menu->Memo->document()));
    const QImage img = menu->Memo->viewport()->grab().toImage();
    const QColor ground = img.pixelColor(at.left() + 6, at.center().y());
    int inked = 0;
    for (int x = at.left() - 1; x <= at.left() + 2; ++x)
        for (int y = at.top(); y <= at.bottom(); ++y)
            if (img.rect().contains(x, y) && img.pixelColor(x, y) != ground)
                ++inked;
    EXPECT_EQ(inked, 0) << "pixels inked before the first line, ground " << ground.name().toStdString();
}
