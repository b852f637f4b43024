// The reference window in the running program: references typed into its
// input and retrieved into tabs of the main window (a tab per item, one
// combined tab, the parallel table, the not-found list), link lines, the
// history, Escape and the style its input follows.
#include "tests/search/ReferenceWindowFixture.h"

#include "book/file/BookRecords.h"
#include "foundation/IniStrings.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/Clock.h"
#include "search/history/HistoryBar.h"
#include "search/reference/ReferenceMarkup.h"
#include "viewer/main/ViewerPeers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

// Gives an empty string for a null panel or one without a rich view, so a check on a tab that was
// not made fails instead of crashing. Paragraphs are joined by newlines.
QString viewText(TAppPanel *p)
{
    return p && p->GetRichView() ? p->GetRichView()->toPlainTextExport(QStringLiteral("\n")) : QString();
}

// Walks the view's document index by index and returns the first table, or null when there is none
// or no view.
const RichTable *firstTable(TAppPanel *p)
{
    if (!p || !p->GetRichView())
        return nullptr;
    const RichDocument &doc = p->GetRichView()->richDocument();
    for (int i = 0; i < doc.count(); ++i)
        if (const RichTable *t = doc.table(i))
            return t;
    return nullptr;
}

// Joins the text of every item in one table cell with nothing between them.
QString cellText(const RichDocument &cell)
{
    QString out;
    for (const RichItem &it : cell.items())
        out += it.text;
    return out;
}

// Only the values are returned: ParseRequest's result and the tab flag are ignored.
QStringList requestValues(const QString &doc)
{
    QStringList values;
    bool tabPer = false;
    refmarkup::ParseRequest(doc, values, tabPer);
    return values;
}

} // namespace

TEST_F(ReferenceWindowTest, TabPerItemTypedGivesATabPerReferenceAndBook)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});

    // One line holding two references. The per-item box starts checked, so two books times two
    // references give four tabs.
    showAndTypeReference(QStringLiteral("Gen 1:1; Exod 1:2"));
    ASSERT_TRUE(ByReference->isVisible());
    ASSERT_TRUE(ByReference->cbTabPer->isChecked());
    ASSERT_TRUE(ByReference->btRetrieve->isEnabled());
    clickRetrieve();

    // Sorted because only the set of names counts. Each name is the book's abbreviation, a tilde
    // and the full reference.
    QStringList names = referenceTabNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("AB~Exodus 1:2"), QStringLiteral("AB~Genesis 1:1"),
                                  QStringLiteral("BT~Exodus 1:2"), QStringLiteral("BT~Genesis 1:1")}));
    // Each tab holds only its own verse: the second book's Exodus tab must not contain the text of
    // Genesis 1:1.
    EXPECT_TRUE(viewText(referenceTab(QStringLiteral("AB~Genesis 1:1"))).contains(QStringLiteral("In the beginning")));
    EXPECT_TRUE(viewText(referenceTab(QStringLiteral("BT~Exodus 1:2"))).contains(QStringLiteral("joy was found")));
    EXPECT_FALSE(viewText(referenceTab(QStringLiteral("BT~Exodus 1:2"))).contains(QStringLiteral("In the beginning")));
    EXPECT_FALSE(ByReference->isVisible()) << "the window closes after a retrieval that found something";
    // Every tab shows its text, not only the last one made.
    for (const QString &name : std::as_const(names)) {
        TAppPanel *tab = referenceTab(name);
        ASSERT_TRUE(tab && tab->GetRichView()) << name.toStdString();
        EXPECT_TRUE(tab->GetRichView()->toPlainText().contains(QStringLiteral(" -- "))) << name.toStdString();
    }

    // The tab's creation record names its book, so a kept tab can be made again.
    TAppPanel *p = referenceTab(QStringLiteral("BT~Genesis 1:1"));
    // The Book attribute holds the book file's path, checked only by its ending.
    ASSERT_TRUE(p && p->Creation);
    EXPECT_EQ(p->Creation->name, QStringLiteral("ByRef"));
    EXPECT_EQ(p->Creation->attr.value(QStringLiteral("Tab")), QStringLiteral("Per"));
    EXPECT_TRUE(p->Creation->attr.value(QStringLiteral("Book")).endsWith(QStringLiteral("Beta Bible.quorvel")));
}

TEST_F(ReferenceWindowTest, CombinedTabsAreNumberedAndMarkWhatWasNotFound)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});

    viewer->btByRef()->click();
    settle();
    // Clicked near the left edge at half height, which unchecks the per-item box. The request then
    // has a line with a found and a missing reference, followed by a comment line.
    QTest::mouseClick(ByReference->cbTabPer, Qt::LeftButton, {}, QPoint(8, ByReference->cbTabPer->height() / 2));
    ASSERT_FALSE(ByReference->cbTabPer->isChecked());
    ByReference->Memo1->setFocus();
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Gen 1:1; Nowhere 9:9"));
    QTest::keyClick(ByReference->Memo1, Qt::Key_Return);
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("---- a note"));
    clickRetrieve();

    ASSERT_EQ(referenceTabNames(), QStringList{QStringLiteral("Retrieve 1")});
    // One combined tab holds both books' copies of Gen 1:1, each under a "book name -- reference"
    // heading. The missing reference gets the not-found suffix, while the comment line is kept
    // without it.
    const QString text = viewText(referenceTab(QStringLiteral("Retrieve 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Alpha Bible -- Gen 1:1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Beta Bible -- Gen 1:1"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("In the beginning")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Nowhere 9:9;---- not found in open books."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("---- a note"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("a note;----")));
    TAppPanel *combined = referenceTab(QStringLiteral("Retrieve 1"));
    // A combined tab's record lists both books under the multi-valued Book attribute.
    EXPECT_EQ(combined->Creation->attr.value(QStringLiteral("Tab")), QStringLiteral("Combo"));
    EXPECT_EQ(combined->Creation->attrs.value(QStringLiteral("Book")).size(), 2);

    // Retrieving the same request again makes a new combined tab, numbered by the counter the
    // fixture resets to 1.
    viewer->btByRef()->click();
    settle();
    clickRetrieve();
    EXPECT_EQ(referenceTabNames(), (QStringList{QStringLiteral("Retrieve 1"), QStringLiteral("Retrieve 2")}));
}

TEST_F(ReferenceWindowTest, ParallelOverThreeBooksMakesOneTable)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    writeBook(QStringLiteral("Gamma Bible"), QStringLiteral("GM"));
    // Opened last to first: the columns still follow the book list.
    for (const char *name : {"Gamma Bible", "Beta Bible", "Alpha Bible"})
        openBooks({QLatin1String(name)});

    showAndTypeReference(QStringLiteral("Gen 1:2-3"));
    // true presses Retrieve Parallel instead of Retrieve.
    clickRetrieve(true);

    // The parallel tab's name has ||| where a per-item tab has a book abbreviation.
    ASSERT_EQ(referenceTabNames(), QStringList{QStringLiteral("|||~Genesis 1:2-3")});
    TAppPanel *p = referenceTab(QStringLiteral("|||~Genesis 1:2-3"));
    EXPECT_EQ(p->Creation->attr.value(QStringLiteral("Book")), QStringLiteral("Parallel"));
    EXPECT_EQ(p->Creation->attrs.value(QStringLiteral("Books")).size(), 3);
    const RichTable *t = firstTable(p);
    ASSERT_NE(t, nullptr);
    // Three books give three columns. The range 1:2-3 gives a header row, then row 1 for verse 2
    // and row 2 for verse 3.
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->rows(), 3) << "a header row and one per verse";
    // A column per book in the book list's order, headed by its abbreviation.
    QStringList heads;
    const QStringList want{QStringLiteral("AB"), QStringLiteral("BT"), QStringLiteral("GM")};
    for (int c = 0; c < 3; ++c) {
        // left(2) takes the two-letter abbreviation at the start of each header cell; the same
        // cell must end with the full reference.
        heads << cellText(t->cell(0, c)).left(2);
        EXPECT_TRUE(cellText(t->cell(0, c)).endsWith(QStringLiteral("Genesis 1:2-3")))
            << cellText(t->cell(0, c)).toStdString();
        EXPECT_TRUE(cellText(t->cell(1, c)).contains(QStringLiteral("love of God")));
        EXPECT_TRUE(cellText(t->cell(2, c)).contains(QStringLiteral("Let there be light")));
    }
    EXPECT_EQ(heads, want);
    // The table shows in the view, not only in the document.
    EXPECT_TRUE(viewText(p).contains(QStringLiteral("Let there be light")));
}

TEST_F(ReferenceWindowTest, NothingFoundKeepsTheWindowOpenAndListsTheLines)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});

    showAndTypeReference(QStringLiteral("Nowhere 9:9; Elsewhere 2"));
    clickRetrieve();

    // When nothing is found, the window stays up and both retrieve buttons stay disabled until the
    // input changes. The single reference tab is the list of lines not found.
    EXPECT_TRUE(ByReference->isVisible());
    EXPECT_FALSE(ByReference->btRetrieve->isEnabled());
    EXPECT_FALSE(ByReference->btRetrParallel->isEnabled());
    ASSERT_EQ(referenceTabNames().size(), 1);
    const QString text = viewText(panels(ptReference).first());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Items sought but not found in open books"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Nowhere 9:9")));
    EXPECT_TRUE(text.contains(QStringLiteral("Elsewhere 2")));

    // Typing again enables the buttons again.
    QTest::keyClicks(ByReference->Memo1, QStringLiteral(" "));
    EXPECT_TRUE(ByReference->btRetrieve->isEnabled());
}

TEST_F(ReferenceWindowTest, LinkLineFollowsItsBookAndResolvesByTextElsewhere)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    const QList<Book *> books = openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});
    Book *alpha = nullptr;
    for (Book *b : books)
        if (b->abbreviation() == QLatin1String("AB"))
            alpha = b;
    ASSERT_NE(alpha, nullptr);
    // Searches the first book's blocks for the one titled Exodus 1 and builds a book tag from its
    // index; the loop stops at the first match.
    qint32 exodus1 = -1;
    for (size_t b = 0; b < alpha->Blocks.size() && exodus1 < 0; ++b)
        if (alpha->GetStr(alpha->Blocks[b].title) == QLatin1String("Exodus 1"))
            exodus1 = MakeTag(qint32(b), ttBook);
    ASSERT_GE(exodus1, 0);
    // The link shows Exodus 1 of the first book; its text names Genesis.
    const QString link = QStringLiteral("vellik") + alpha->LinkID + QStringLiteral(":FromJS(\"") +
                         QString::number(exodus1) + QStringLiteral("\")");
    // A request document with per-item tabs and one line that links to Exodus 1 of the first book
    // while its text reads Gen 1:3. It is loaded into the window with XMLToForm.
    IniString doc(QStringLiteral("ref"));
    doc.attr.insert(QStringLiteral("tab"), QStringLiteral("per"));
    doc.value << QStringLiteral("<a=\"") + link + QStringLiteral("\">Gen 1:3</a>");
    viewer->btByRef()->click();
    settle();
    ByReference->XMLToForm(doc.ToString(), false);
    clickRetrieve();

    // The link's tab is named after the link's text; the other book's after its reference.
    QStringList names = referenceTabNames();
    names.sort();
    // The first book follows the link's target, so its tab shows Exodus 1 under the link's text.
    // The second book has no such link and resolves the text Gen 1:3 to Genesis 1:3.
    EXPECT_EQ(names, (QStringList{QStringLiteral("AB~Gen 1:3"), QStringLiteral("BT~Genesis 1:3")}));
    EXPECT_TRUE(viewText(referenceTab(QStringLiteral("AB~Gen 1:3"))).contains(QStringLiteral("children of Israel")));
    EXPECT_TRUE(
        viewText(referenceTab(QStringLiteral("BT~Genesis 1:3"))).contains(QStringLiteral("Let there be light")));
}

TEST_F(ReferenceWindowTest, HistoryKeepsEachRequestOnceAndTheLastTen)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    // Each retrieval opens the window, clears the input so the new text replaces the old, types
    // the text and retrieves.
    auto retrieve = [&](const QString &text) {
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        QTest::keyClicks(ByReference->Memo1, text);
        clickRetrieve();
    };
    retrieve(QStringLiteral("Gen 1:1"));
    retrieve(QStringLiteral("Gen 1:2"));
    // Asking for Gen 1:1 again adds no entry: the history stays at two, and Gen 1:1 is now last,
    // so the earlier entry was moved rather than repeated.
    retrieve(QStringLiteral("Gen 1:1"));
    ASSERT_EQ(ByReference->Retrievals.size(), 2);
    EXPECT_EQ(requestValues(ByReference->Retrievals.last()), QStringList{QStringLiteral("Gen 1:1")});
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("2/2"));

    // Ten more requests make twelve in memory, but the Reference section of the settings file
    // keeps only the last ten, keyed 1 to 10. Gen 2:10 is therefore key 10, and mid(3) drops its
    // "10=".
    for (int i = 0; i < 10; ++i)
        retrieve(QStringLiteral("Gen 2:") + QString::number(i + 1));
    EXPECT_EQ(ByReference->Retrievals.size(), 12);
    QStringList stored;
    UserIni->ReadSectionValues(QStringLiteral("Reference"), stored);
    ASSERT_EQ(stored.size(), 10);
    EXPECT_TRUE(stored.first().startsWith(QStringLiteral("1=")));
    EXPECT_TRUE(stored.last().startsWith(QStringLiteral("10=")));
    EXPECT_EQ(requestValues(stored.last().mid(3)), QStringList{QStringLiteral("Gen 2:10")});

    // The bar's arrows step one request at a time, as in the search windows.
    viewer->btByRef()->click();
    settle();
    // The window reopens on entry 12 of 12, Gen 2:10. The back arrow steps to 11 (Gen 2:9), again
    // to 10, and the forward arrow returns to 11.
    clickArrow(ByReference->sbHistory, true);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:9"));
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("11/12"));
    clickArrow(ByReference->sbHistory, true);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:8"));
    clickArrow(ByReference->sbHistory, false);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:9"));
    // So does the wheel.
    const QPoint at = ByReference->sbHistory->rect().center();
    // A wheel turn of +120, one notch up, steps back like the back arrow: from 11 to 10.
    QWheelEvent wheel(at, ByReference->sbHistory->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ByReference->sbHistory, &wheel);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:8"));

    // Clear, like New Search: an empty input past the last entry, whatever the bar showed.
    QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
    // Clear moves the bar one past the last entry: with 12 entries that is 13 of 13, and the back
    // arrow from there loads entry 12.
    EXPECT_EQ(memoText(), QString());
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("13/13"));
    EXPECT_DOUBLE_EQ(ByReference->sbHistory->valueF(), 13);
    clickArrow(ByReference->sbHistory, true);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:10"));
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("12/13"));

    // A window of the next run starts on the stored history's last request.
    delete ByReference;
    // A new window reads the ten stored entries and starts on the last of them.
    ByReference = TBase::Make<TByReference>(*port);
    EXPECT_EQ(ByReference->Retrievals.size(), 10);
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:10"));
    EXPECT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("10/10"));
}

// The settings file is written after the retrieval's tabs: once the event
// loop is free, or as the window goes, whichever comes first.
// Its history bar dragged with the mouse, as in the search windows: the
// handle stays under the mouse, the requests it passes load in turn, and on
// release the bar settles on the one shown.
TEST_F(ReferenceWindowTest, DraggingTheHistoryBarStepsThroughTheRequestsItPasses)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    const QStringList requests{"Gen 1:1", "Gen 1:2", "Gen 1:3", "Gen 2:1"};
    for (const QString &r : requests) {
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        QTest::keyClicks(ByReference->Memo1, r);
        clickRetrieve();
    }
    ASSERT_EQ(ByReference->Retrievals.size(), 4);
    // A fixed clock, put back to the real one by the scope guard when the test ends.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0))); // every move within a second of the last
    setCurrentClock(&clock);
    const auto restoreClock = qScopeGuard([] { setCurrentClock(nullptr); });

    viewer->btByRef()->click();
    settle();
    HistoryBar *bar = ByReference->sbHistory;
    // Five back steps from entry 4 reach 1 and stop there, as the label check confirms.
    for (int i = 0; i < 5; ++i)
        clickArrow(bar, true);
    ASSERT_EQ(ByReference->lbPastSearchNums->text(), QStringLiteral("1/4"));
    const auto shows = [&](int entry) { EXPECT_EQ(memoText(), requests.value(entry - 1)) << "entry " << entry; };
    // The room to the handle's right, in pixels, must be large enough for a drag to cross several
    // entries.
    const int track = historyBarRoomRight(bar);
    ASSERT_GT(track, 100);
    // Dragging right over the whole track in 30 steps must show entries in rising order, pass 2
    // and 3 and end on 4, leaving the bar at 4 times its scale. The shows callback checks the
    // input at each entry.
    const QList<int> right = dragHistoryBar(bar, ByReference->lbPastSearchNums, track, 30, shows);
    EXPECT_TRUE(std::is_sorted(right.begin(), right.end())) << joinedEntries(right);
    EXPECT_TRUE(right.contains(2) && right.contains(3)) << joinedEntries(right);
    EXPECT_EQ(right.value(right.size() - 1), 4);
    EXPECT_EQ(bar->value(), 4 * HistoryBar::kScale);

    // Dragging back half the track in 15 steps must show falling entries and end at 3 or lower. On
    // release the bar sits exactly on the entry the input shows.
    const QList<int> left = dragHistoryBar(bar, ByReference->lbPastSearchNums, -track / 2, 15, shows);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend())) << joinedEntries(left);
    EXPECT_LE(left.last(), 3);
    EXPECT_EQ(bar->value(), left.last() * HistoryBar::kScale);
    shows(left.last());
}

TEST_F(ReferenceWindowTest, TheHistoryReachesTheSettingsFileAfterTheRetrieval)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    // The settings file as it is on disk, or an empty string when it cannot be opened.
    auto onDisk = [] {
        QFile f(UserIni->FileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Clicks Retrieve without settling, so any write the retrieval queues has not run yet.
    auto retrieve = [&](const QString &text) {
        viewer->btByRef()->click();
        settle();
        ByReference->btClearClick();
        QTest::keyClicks(ByReference->Memo1, text);
        QTest::mouseClick(ByReference->btRetrieve, Qt::LeftButton);
    };
    retrieve(QStringLiteral("Gen 1:2"));
    // One pass of the event loop writes the file. The colon is stored escaped, as \:.
    QApplication::processEvents();
    EXPECT_TRUE(onDisk().contains(QStringLiteral("value=Gen 1\\:2"))) << onDisk().toStdString();

    retrieve(QStringLiteral("Gen 2:1"));
    // Deleting the window before the loop runs must still write the pending history, and the next
    // window then loads Gen 2:1.
    delete ByReference; // before the event loop had its turn
    ByReference = TBase::Make<TByReference>(*port);
    EXPECT_TRUE(onDisk().contains(QStringLiteral("value=Gen 2\\:1"))) << onDisk().toStdString();
    EXPECT_EQ(memoText(), QStringLiteral("Gen 2:1"));

    // Settings read afresh meanwhile (from another file) are not written with it.
    retrieve(QStringLiteral("Gen 3:1"));
    // UserIni is replaced by a fresh settings object for another file before the loop runs. The
    // pending write must not create that file, and the original object is put back afterwards.
    const std::shared_ptr<TQXMemIniFile> kept = UserIni;
    const QString other = UserIni->FileName() + QStringLiteral(".other");
    UserIni = std::make_shared<TQXMemIniFile>(other);
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(other));
    UserIni = kept;
}

TEST_F(ReferenceWindowTest, EscapeInTheInputClosesTheWindow)
{
    showAndTypeReference(QStringLiteral("Gen"));
    ASSERT_TRUE(ByReference->isVisible());
    // Escape hides the window but keeps what was typed.
    QTest::keyClick(ByReference->Memo1, Qt::Key_Escape);
    EXPECT_FALSE(ByReference->isVisible());
    EXPECT_EQ(memoText(), QStringLiteral("Gen")) << "closing keeps the input";
}

TEST_F(ReferenceWindowTest, InputFollowsTheMainWindowsStyle)
{
    StyledWindows *styled = viewer->peer<StyledWindows>();
    ASSERT_NE(styled, nullptr);
    // The input is one of the main window's styled views and uses the same current styles.
    EXPECT_TRUE(styled->styledViews().contains(ByReference->Memo1));
    EXPECT_TRUE(ByReference->Memo1->richStyles() == viewer->Styles().current());
}

TEST_F(ReferenceWindowTest, CtrlROnTheMainWindowShowsTheWindow)
{
    viewer->activateWindow();
    // Ctrl+R pressed on the main window must show the reference window.
    QTest::keyClick(viewer.get(), Qt::Key_R, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(ByReference->isVisible());
}

TEST_F(ReferenceWindowTest, CombinedTabStartsEveryLineOnItsOwn)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    viewer->btByRef()->click();
    settle();
    QTest::mouseClick(ByReference->cbTabPer, Qt::LeftButton, {}, QPoint(8, ByReference->cbTabPer->height() / 2));
    ASSERT_FALSE(ByReference->cbTabPer->isChecked());
    ByReference->Memo1->setFocus();
    // Every line, comment lines included, ends with Return, so an empty line follows the five
    // typed ones.
    for (const char *line : {"---- my notes", "---- more notes", "Gen 1:1", "Nowhere 9:9", "---- last note"}) {
        QTest::keyClicks(ByReference->Memo1, QLatin1String(line));
        QTest::keyClick(ByReference->Memo1, Qt::Key_Return);
    }
    clickRetrieve();

    ASSERT_EQ(referenceTabNames(), QStringList{QStringLiteral("Retrieve 1")});
    const QString text = viewText(referenceTab(QStringLiteral("Retrieve 1")));
    // The two leading comment lines must be the tab's first two lines, each on its own. The Gen
    // 1:1 heading may sit anywhere after them.
    const QStringList lines = text.split(u'\n');
    ASSERT_GE(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("---- my notes")) << text.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("---- more notes")) << text.toStdString();
    bool heading = false;
    for (const QString &l : lines)
        heading = heading || l.startsWith(QStringLiteral("Alpha Bible -- Gen 1:1"));
    EXPECT_TRUE(heading) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Nowhere 9:9;---- not found in open books."))) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("---- last note"))) << text.toStdString();
}

TEST_F(ReferenceWindowTest, TheFirstTabThatFoundSomethingComesForward)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    // The first line finds nothing, so a not-found list is made too. The current tab must still be
    // the Genesis tab, the first one that found text.
    showAndTypeReference(QStringLiteral("Nowhere 9:9; Gen 1:1; Exod 1:1"));
    clickRetrieve();
    TAppPanel *found = referenceTab(QStringLiteral("AB~Genesis 1:1"));
    ASSERT_NE(found, nullptr) << referenceTabNames().join(u',').toStdString();
    // The panel's parent is its tab item, and that item's tab control reports the tab brought
    // forward.
    auto *ti = qobject_cast<TabItem *>(found->parentWidget());
    ASSERT_TRUE(ti && ti->tabControl());
    EXPECT_EQ(ti->tabControl()->currentItem(), ti) << "not the list of lines not found";

    // Nothing found at all: the list comes forward.
    viewer->btByRef()->click();
    settle();
    QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Nowhere 8:8"));
    clickRetrieve();
    TAppPanel *list = nullptr;
    // The list tab's name is not checked here, so it is found by its text.
    for (TAppPanel *p : panels(ptReference))
        if (viewText(p).contains(QStringLiteral("Nowhere 8:8")))
            list = p;
    ASSERT_NE(list, nullptr);
    auto *listTab = qobject_cast<TabItem *>(list->parentWidget());
    EXPECT_EQ(listTab->tabControl()->currentItem(), listTab);
}

namespace {

// Many references, one a line: a long retrieval.
QString manyReferences(int n)
{
    QStringList refs;
    for (int i = 0; i < n; ++i)
        refs << QStringLiteral("Gen %1:%2").arg(1 + i % 2).arg(1 + i % 2);
    return refs.join(QStringLiteral("; "));
}

// Runs action once, from inside the retrieval's message pump, when at least
// `tabs` reference tabs exist. With the retrieval's pump interval at 0 it
// pumps after every line, so the action comes at that line.
class DuringRetrieval : public QObject
{
public:
    DuringRetrieval(std::function<int()> count, int tabs, std::function<void()> action)
    {
        // A zero-interval timer fires whenever events are processed, including inside the
        // retrieval's pump. The timer is stopped and fired is set before the action runs, so an
        // action that processes events cannot run it twice.
        connect(&timer_, &QTimer::timeout, this, [this, count = std::move(count), tabs, action = std::move(action)] {
            if (fired || count() < tabs)
                return;
            timer_.stop();
            fired = true;
            action();
        });
        timer_.start(0);
    }
    // Shows whether the action ran at all, so a test can assert that it reached its moment.
    bool fired = false;

private:
    QTimer timer_;
};

} // namespace

TEST_F(ReferenceWindowTest, ABookClosedDuringARetrievalIsHeldUntilItEndsAndNotUsedAgain)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BT"));
    openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});
    QPointer<TAppPanel> alphaTab;
    for (Book *b : viewer->Books())
        if (b->abbreviation() == QLatin1String("AB"))
            alphaTab = panelOf(qobject_cast<TabItem *>(b->HostTab));
    ASSERT_TRUE(alphaTab);

    const int lines = 30;
    // A pump after every line and a closing queue without delays, so the close lands mid-retrieval
    // and is handled at once.
    ReferenceRetrieval::pumpIntervalMs = 0;
    viewer->ClosingTabs()->setDelays(0, 0); // a closed tab is due at once, its steps without pauses
    showAndTypeReference(manyReferences(lines));
    bool busyWhenClosed = false;
    int tabsWhenClosed = 0;
    // Once six reference tabs exist, the first book's tab is closed. It must report itself busy
    // and survive a poll of the closing queue and an event pass while the retrieval still holds
    // it.
    DuringRetrieval closeBook([this] { return int(panels(ptReference).size()); }, 6,
                              [&] {
                                  tabsWhenClosed = int(panels(ptReference).size());
                                  QTest::mouseClick(alphaTab->btClose, Qt::LeftButton);
                                  busyWhenClosed = alphaTab->isBusy();
                                  // The closing queue gets its turn while the retrieval still runs.
                                  viewer->ClosingTabs()->poll();
                                  QApplication::processEvents();
                                  EXPECT_TRUE(alphaTab) << "the book's tab is taken apart while the retrieval uses it";
                              });
    clickRetrieve();
    ASSERT_TRUE(closeBook.fired);
    EXPECT_TRUE(busyWhenClosed);

    // Every line was still retrieved from the other book; the closed one gave
    // nothing after its close.
    int alpha = 0, beta = 0;
    // Tabs are counted by their abbreviation prefix. The second book must give one per line, 30 in
    // all, and the closed book no more than existed when it was closed.
    for (const QString &n : referenceTabNames()) {
        alpha += n.startsWith(QLatin1String("AB~")) ? 1 : 0;
        beta += n.startsWith(QLatin1String("BT~")) ? 1 : 0;
    }
    EXPECT_EQ(beta, lines);
    EXPECT_LE(alpha, tabsWhenClosed);
    // Let go at the end: the tab and its book go.
    EXPECT_TRUE(waitFor([&] { return alphaTab.isNull(); }));
    ASSERT_EQ(viewer->Books().size(), 1);
    EXPECT_EQ(viewer->Books().first()->abbreviation(), QStringLiteral("BT"));
}

TEST_F(ReferenceWindowTest, ARetrievalCanBeCancelled)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    const struct {
        const char *how;
        std::function<void()> cancel;
    } cases[] = {
        {"the Cancel button", [] { QTest::mouseClick(ByReference->btCancel, Qt::LeftButton); }},
        {"Escape in the input", [] { QTest::keyClick(ByReference->Memo1, Qt::Key_Escape); }},
        {"closing the window", [] { ByReference->close(); }},
    };
    const int lines = 40;
    ReferenceRetrieval::pumpIntervalMs = 0;
    // Each case first closes the previous case's reference tabs, so the tab counts start from
    // zero.
    for (const auto &c : cases) {
        for (TAppPanel *p : panels(ptReference))
            p->btClose->click();
        settle();
        viewer->btByRef()->click();
        settle();
        QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
        QTest::keyClicks(ByReference->Memo1, manyReferences(lines));
        bool cancelShown = false, retrieveHeld = false;
        // The cancel runs once three tabs exist. Just before it, Cancel must be showing and both
        // retrieve buttons disabled.
        DuringRetrieval stop([this] { return int(panels(ptReference).size()); }, 3,
                             [&] {
                                 cancelShown = ByReference->btCancel->isVisible();
                                 retrieveHeld =
                                     !ByReference->btRetrieve->isEnabled() && !ByReference->btRetrParallel->isEnabled();
                                 c.cancel();
                             });
        clickRetrieve();
        ASSERT_TRUE(stop.fired) << c.how;
        EXPECT_TRUE(cancelShown) << c.how;
        EXPECT_TRUE(retrieveHeld) << c.how;
        // With one book, forty lines would give forty tabs, so a count from 3 to 39 shows the
        // retrieval stopped early. Cancel must be hidden again afterwards.
        const int made = int(panels(ptReference).size());
        EXPECT_GE(made, 3) << c.how;
        EXPECT_LT(made, lines) << c.how << ": the retrieval went on";
        EXPECT_TRUE(ByReference->btCancel->isHidden()) << c.how;
    }
}

// What the user types into the input, into an empty one or after loaded
// text, looks as the text loaded from the history does.
TEST_F(ReferenceWindowTest, TypedAndLoadedTextShareOneFont)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    openBooks({QStringLiteral("Alpha Bible")});
    RichView *input = ByReference->Memo1;
    // The font of the input's text at a position (the character after it).
    auto fontAt = [input](int pos) {
        // Selects the one character after pos, so the format read is that character's rather than
        // the one before the cursor.
        QTextCursor c(input->document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        return QFontInfo(c.charFormat().font());
    };
    auto describe = [](const QFontInfo &f) {
        return QStringLiteral("%1 %2pt").arg(f.family()).arg(f.pointSizeF()).toStdString();
    };
    showAndTypeReference(QStringLiteral("Gen 1:1"));
    const QFontInfo typedFirst = fontAt(1);
    clickRetrieve();
    viewer->btByRef()->click();
    settle();
    QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("Gen 1:2"));
    const QFontInfo typedAfterClear = fontAt(1);
    clickArrow(ByReference->sbHistory, true);
    ASSERT_EQ(memoText(), QStringLiteral("Gen 1:1"));
    const QFontInfo loaded = fontAt(1);
    input->moveCursor(QTextCursor::End);
    QTest::keyClicks(input, QStringLiteral("-2"));
    ASSERT_EQ(memoText(), QStringLiteral("Gen 1:1-2"));
    // Position 7 in "Gen 1:1-2" is the typed hyphen, which is text typed after the loaded text.
    const QFontInfo typedAfterLoaded = fontAt(7);

    // Loaded text has the plain text style of the main window's styles.
    const RichTextStyle &plain = viewer->Styles().current().textStyle(0);
    // Loaded text has the size of style 0 of the main window's current styles, and each typed case
    // must match it in both family and size.
    EXPECT_EQ(loaded.pointSizeF(), plain.size) << describe(loaded);
    const struct {
        const char *name;
        QFontInfo font;
    } typed[] = {{"typed into the first empty input", typedFirst},
                 {"typed after Clear", typedAfterClear},
                 {"typed after loaded text", typedAfterLoaded}};
    for (const auto &t : typed) {
        EXPECT_EQ(t.font.family(), loaded.family()) << t.name << ": " << describe(t.font);
        EXPECT_EQ(t.font.pointSizeF(), loaded.pointSizeF()) << t.name << ": " << describe(t.font);
    }
}
