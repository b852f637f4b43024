// The search and reference windows on a fake main window: what they ask of
// the port (help topics, which search window the Search command shows, the
// words to complete, whether any book is open) and what needs no main window
// at all (layout, Alt keys).
#include "book/file/Book.h"
#include "foundation/Configuration.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "search/AdvSearchForm.h"
#include "search/ByReferenceForm.h"
#include "search/SimpleSearchForm.h"
#include "search/completion/SpellChecker.h"
#include "search/history/HistoryBar.h"
#include "tests/support/lib/FakeMainWindowPort.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/viewer/ViewerFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeySequence>
#include <QLabel>
#include <QMultiMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using qvtest::settle;
using qvtest::waitFor;

// Builds the three search windows on a FakeMainWindowPort instead of a real main window. The tests
// set the port's fields (words, books) and read back what the windows asked of it (helpTopics,
// searchAdvanced).
class SearchWindowsOnAPort : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake display list is filled before any window is made, so anything a window reads
        // about the screens while it is built sees this one 1920x1040 screen.
        fakes.displays.value.displays = {qv::DisplayRect{0, 0, 1920, 1040}};
        fakes.displays.value.primary = 0;
        // Configuration exists before the windows are made and is reset in TearDown, so each test
        // starts from the same settings.
        qv::EnsureConfiguration();
        // The windows go into the program-wide pointers that the tests and the static btOtherClick
        // reach them through, and each is handed the same fake port.
        qv::SimpleSearch = qv::TBase::Make<qv::TSimpleSearch>(port);
        qv::AdvancedSearch = qv::TBase::Make<qv::TAdvancedSearch>(port);
        qv::ByReference = qv::TBase::Make<qv::TByReference>(port);
    }
    void TearDown() override
    {
        // Windows are deleted in the reverse order of creation and each pointer is nulled. That
        // way the next test never finds a pointer to a deleted window.
        delete qv::ByReference;
        qv::ByReference = nullptr;
        delete qv::AdvancedSearch;
        qv::AdvancedSearch = nullptr;
        delete qv::SimpleSearch;
        qv::SimpleSearch = nullptr;
        qv::ResetConfigurationForTests();
    }
    // Shows, activates and settles a window, so that focus, clicks and keys act on a laid-out,
    // active window.
    static void showWindow(QWidget *w)
    {
        w->show();
        w->activateWindow();
        settle();
    }

    // Members are destroyed in reverse order, so the port goes before the fake services and the
    // folders. The windows that use the port are already gone by then, because TearDown deletes
    // them.
    qvtest::ScopedFolders folders;
    qv::ScopedFakeServices fakes;
    qvtest::FakeMainWindowPort port;
};

// The input as "before|selected]after".
std::string shown(const QPlainTextEdit *ed)
{
    // The caret is taken as selStart. With text "love", selStart 2 and selLength 2 this gives
    // "lo|ve]". With no selection and the caret at the end of "lo" it gives "lo|]".
    const qv::TextState s = qv::GetTextState(ed);
    return (s.text.left(s.selStart) + u'|' + s.text.mid(s.selStart, s.selLength) + u']' +
            s.text.mid(s.selStart + s.selLength))
        .toStdString();
}

void wheel(QPlainTextEdit *ed, int delta)
{
    // Sends one vertical wheel event at the middle of the viewport. In Qt's units 120 is one
    // notch, so -120 is one notch down and 60 is half a notch.
    const QPoint at = ed->viewport()->rect().center();
    QWheelEvent e(at, ed->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // The event goes to the viewport, which is the widget where a QPlainTextEdit takes its wheel
    // events.
    QApplication::sendEvent(ed->viewport(), &e);
}

// The control an Alt key of w reaches: a button itself, a label's buddy.
QMultiMap<QString, QWidget *> altKeys(QWidget *w, QStringList &problems)
{
    // A multimap keeps duplicates, so a key that reaches two controls shows up as two values under
    // that key rather than one overwriting the other.
    QMultiMap<QString, QWidget *> keys;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        // mnemonic reads the ampersand marker in the caption, so "&Help" gives Alt+H. It gives an
        // empty sequence when the caption has no marker.
        const QKeySequence k = QKeySequence::mnemonic(b->text());
        if (!k.isEmpty())
            keys.insert(k.toString(), b);
    }
    for (QLabel *l : w->findChildren<QLabel *>()) {
        const QKeySequence k = QKeySequence::mnemonic(l->text());
        if (k.isEmpty())
            continue;
        // A label with a mnemonic but no buddy is reported by its objectName, since its key would
        // move focus nowhere.
        if (!l->buddy())
            problems << l->objectName() + QStringLiteral(": its key reaches nothing");
        else
            keys.insert(k.toString(), l->buddy());
    }
    return keys;
}

} // namespace

// For each window, the help click must record exactly one topic, the one named in the table.
TEST_F(SearchWindowsOnAPort, EachWindowsHelpButtonAsksForItsTopic)
{
    const struct {
        QWidget *window;
        QPushButton *help;
        const char *topic;
    } cases[] = {
        {qv::SimpleSearch, qv::SimpleSearch->btHelp, "Simple Search"},
        {qv::AdvancedSearch, qv::AdvancedSearch->btHelp, "Advanced Search"},
        {qv::ByReference, qv::ByReference->btHelp, "By Reference"},
    };
    for (const auto &c : cases) {
        // Topics are cleared for each case so that a check sees only this window's request. The
        // window is hidden afterwards so the next one is shown on its own.
        port.helpTopics.clear();
        showWindow(c.window);
        QTest::mouseClick(c.help, Qt::LeftButton);
        EXPECT_EQ(port.helpTopics, QStringList{QLatin1String(c.topic)}) << c.topic;
        c.window->hide();
    }
}

// The switch button swaps which window is visible and records the choice in port.searchAdvanced,
// in both directions.
TEST_F(SearchWindowsOnAPort, TheSwitchButtonTellsTheMainWindowWhichWindowItsSearchShows)
{
    showWindow(qv::SimpleSearch);
    QTest::mouseClick(qv::SimpleSearch->btOther, Qt::LeftButton);
    settle();
    EXPECT_TRUE(qv::AdvancedSearch->isVisible());
    EXPECT_FALSE(qv::SimpleSearch->isVisible());
    EXPECT_TRUE(port.searchAdvanced);

    QTest::mouseClick(qv::AdvancedSearch->btOther, Qt::LeftButton);
    settle();
    EXPECT_TRUE(qv::SimpleSearch->isVisible());
    EXPECT_FALSE(qv::AdvancedSearch->isVisible());
    EXPECT_FALSE(port.searchAdvanced);
}

TEST_F(SearchWindowsOnAPort, CompletionFromTheMainWindowsWordsWithKeysAndTheWheel)
{
    showWindow(qv::SimpleSearch);
    QPlainTextEdit *ed = qv::SimpleSearch->edWords;
    // port.words is still empty at this point, so there is nothing to offer.
    QTest::keyClicks(ed, QStringLiteral("lo")); // no book open: nothing is completed
    EXPECT_EQ(shown(ed), "lo|]");
    ed->clear();

    // What the main window offers for the open books.
    port.words = {QStringLiteral("love"), QStringLiteral("lovely"), QStringLiteral("joy")};
    QTest::keyClick(ed, Qt::Key_L);
    EXPECT_EQ(shown(ed), "l|]"); // one letter: nothing yet
    QTest::keyClick(ed, Qt::Key_O);
    // With two letters typed, the first candidate "love" is offered, and its unwritten rest is
    // selected. Down and Up then walk love, lovely in the port's order, wrapping at both ends.
    EXPECT_EQ(shown(ed), "lo|ve]");
    QTest::keyClick(ed, Qt::Key_Down);
    EXPECT_EQ(shown(ed), "lo|vely]");
    QTest::keyClick(ed, Qt::Key_Down); // wraps
    EXPECT_EQ(shown(ed), "lo|ve]");
    QTest::keyClick(ed, Qt::Key_Up); // wraps back
    EXPECT_EQ(shown(ed), "lo|vely]");
    // Right accepts the shown candidate and puts the caret at its end. Left first drops the
    // offered rest and only then moves the caret.
    QTest::keyClick(ed, Qt::Key_Right);
    EXPECT_EQ(shown(ed), "lovely|]");
    QTest::keyClicks(ed, QStringLiteral(" jo"));
    EXPECT_EQ(shown(ed), "lovely jo|y]");
    QTest::keyClick(ed, Qt::Key_Left);
    EXPECT_EQ(shown(ed), "lovely jo|]");
    QTest::keyClick(ed, Qt::Key_Left); // no completion left: the caret moves
    EXPECT_EQ(shown(ed), "lovely j|]o");

    // The wheel steps like Up and Down, whole notches only.
    ed->clear();
    QTest::keyClicks(ed, QStringLiteral("lo"));
    // -120 acts as Down and +120 as Up. The half notch of 60 changes nothing.
    wheel(ed, -120);
    EXPECT_EQ(shown(ed), "lo|vely]");
    wheel(ed, 120);
    EXPECT_EQ(shown(ed), "lo|ve]");
    wheel(ed, 60);
    EXPECT_EQ(shown(ed), "lo|ve]");

    // The user's own selection is never removed by Left.
    ed->selectAll();
    // With the whole text selected by the user, Left keeps "love" intact instead of deleting the
    // selection as if it were an offered completion.
    QTest::keyClick(ed, Qt::Key_Left);
    EXPECT_EQ(ed->toPlainText(), QStringLiteral("love"));

    // Without "Complete" the keys and the wheel work as usual.
    qv::SimpleSearch->cbAutoComplete->setChecked(false);
    ed->clear();
    QTest::keyClicks(ed, QStringLiteral("lo"));
    EXPECT_EQ(shown(ed), "lo|]");
    wheel(ed, -120);
    EXPECT_EQ(shown(ed), "lo|]");
    // A pasted line break is joined into the one line at the next key.
    ed->setPlainText(QStringLiteral("love\njoy"));
    QTest::keyClick(ed, Qt::Key_End);
    EXPECT_EQ(ed->toPlainText(), QStringLiteral("love joy"));

    // The advanced window's wheel completes only with "Complete" ticked.
    qv::TBaseSearch::btOtherClick(nullptr);
    settle();
    QPlainTextEdit *memo = qv::AdvancedSearch->mWords;
    QTest::keyClicks(memo, QStringLiteral("lo"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("love"));
    qv::AdvancedSearch->cbAutoComplete->setChecked(false);
    wheel(memo, -120);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("love"));
}

// At 700 pixels tall the description lines show. At the minimum height lbDesc2 and lbDesc3 hide
// and the memo shrinks. Growing back to 700 shows them again.
TEST_F(SearchWindowsOnAPort, TheDescriptionLinesGiveWayToASmallMemo)
{
    qv::TBaseSearch::btOtherClick(nullptr);
    settle();
    qv::TAdvancedSearch *w = qv::AdvancedSearch;
    w->resize(520, 700);
    settle();
    EXPECT_FALSE(w->lbDesc2->isHidden());
    const int tall = w->mWords->height();
    w->resize(520, w->minimumHeight());
    settle();
    EXPECT_TRUE(w->lbDesc2->isHidden());
    EXPECT_TRUE(w->lbDesc3->isHidden());
    EXPECT_LT(w->mWords->height(), tall);
    EXPECT_LE(w->mWords->height(), 92); // they stay hidden: no flicker
    w->resize(520, 700);
    settle();
    EXPECT_FALSE(w->lbDesc2->isHidden());
    EXPECT_FALSE(w->lbDesc3->isHidden());
}

// Retrieve is enabled only when the port lists a book and the memo holds text. btClearClick
// empties the memo, so the following typing checks both conditions again.
TEST_F(SearchWindowsOnAPort, RetrieveWaitsForAnOpenBookAndAReference)
{
    qv::TByReference *w = qv::ByReference;
    showWindow(w);
    w->Memo1->setFocus();
    QTest::keyClicks(w->Memo1, QStringLiteral("Gen 1:1"));
    EXPECT_FALSE(w->btRetrieve->isEnabled()) << "no book is open";
    // A local Book listed in port.books is enough for the window to see an open book. The list is
    // cleared before the book goes out of scope.
    qv::Book book(1);
    port.books = {&book};
    w->btClearClick();
    EXPECT_FALSE(w->btRetrieve->isEnabled()) << "nothing typed";
    QTest::keyClicks(w->Memo1, QStringLiteral("Gen 1"));
    EXPECT_TRUE(w->btRetrieve->isEnabled());
    EXPECT_TRUE(w->btRetrParallel->isEnabled());
    port.books.clear(); // the book closed meanwhile
    w->btClearClick();
    QTest::keyClicks(w->Memo1, QStringLiteral("Gen 1"));
    EXPECT_FALSE(w->btRetrieve->isEnabled());
}

TEST_F(SearchWindowsOnAPort, EachAltKeyReachesOneControlThatCanTakeFocus)
{
    const struct {
        const char *window;
        QWidget *w;
        QList<QPair<const char *, QWidget *>> want; // key, control
    } cases[] = {
        {"Retrieve by Reference",
         qv::ByReference,
         {{"Alt+T", qv::ByReference->cbTabPer},
          {"Alt+O", qv::ByReference->FetchDate},
          {"Alt+H", qv::ByReference->sbHistory},
          {"Alt+E", qv::ByReference->Memo1}}},
        {"simple search",
         qv::SimpleSearch,
         {{"Alt+H", qv::SimpleSearch->sbHistory},
          {"Alt+T", qv::SimpleSearch->rbChapter},
          {"Alt+F", qv::SimpleSearch->edWords}}},
        {"advanced search",
         qv::AdvancedSearch,
         {{"Alt+H", qv::AdvancedSearch->sbHistory},
          {"Alt+T", qv::AdvancedSearch->rbChapter},
          {"Alt+F", qv::AdvancedSearch->mWords}}},
    };
    for (const auto &c : cases) {
        QStringList problems;
        const QMultiMap<QString, QWidget *> keys = altKeys(c.w, problems);
        EXPECT_TRUE(problems.isEmpty()) << c.window << ": " << problems.join(u',').toStdString();
        // Every key found must reach exactly one control, and that control must accept focus. The
        // target names are printed on failure.
        for (const QString &k : keys.uniqueKeys()) {
            const QList<QWidget *> targets = keys.values(k);
            QStringList names;
            for (QWidget *t : targets)
                names << t->objectName();
            EXPECT_EQ(targets.size(), 1) << c.window << ": " << k.toStdString() << " reaches "
                                         << names.join(u',').toStdString();
            for (QWidget *t : targets)
                EXPECT_NE(t->focusPolicy(), Qt::NoFocus)
                    << c.window << ": " << k.toStdString() << " reaches " << t->objectName().toStdString()
                    << ", which cannot take focus";
        }
        // For a key the window lacks, value gives nullptr, so the expected control fails to match.
        for (const auto &[key, control] : c.want)
            EXPECT_EQ(keys.value(QLatin1String(key)), control) << c.window << ": " << key;
    }

    // The keys themselves on the shown window.
    qv::TByReference *w = qv::ByReference;
    showWindow(w);
    // Key presses go to the active window, so the test waits (up to two minutes) until this one is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 120000));
    const bool tabPer = w->cbTabPer->isChecked();
    QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->cbTabPer);
    // The box's new state is compared with the state read before the key, so the check holds
    // whichever way the box started.
    EXPECT_TRUE(waitFor([&] { return w->cbTabPer->isChecked() != tabPer; })) << "Alt+T ticks the box";
    QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
    // FetchDate is a date edit, and focus may land on it or on one of its children, so either one
    // passes.
    EXPECT_TRUE(w->FetchDate->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w->FetchDate);
    QTest::keyClick(w, Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->sbHistory);
}
