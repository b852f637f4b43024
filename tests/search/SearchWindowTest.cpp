// The search windows in the running program: typing a request, the report
// tab it writes, following a hit, cancelling, closing the report, the
// history and the book list, switching windows.
#include "tests/search/SearchWindowFixture.h"
#include "viewer/main/ViewerTestAccess.h"

#include "book/render/ItemTagText.h"
#include "book/search/References.h"
#include "foundation/IniStrings.h"
#include "foundation/QXINIFiles.h"
#include "foundation/RichViewConsts.h"
#include "search/history/HistoryBar.h"
#include "tests/support/lib/BookRefs.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace qv;
using namespace qvtest;

void SearchWindowTest::typeAndSearch(const QString &words)
{
    QTest::keyClicks(SimpleSearch->edWords, words);
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    settle();
}

namespace {

struct Section {
    QString title;
    QStringList refs; // the verses rendered under the title, as references
};

// The books of a report: each title (style 10, "!BOOK" verse mark) with the
// verses whose checkpoints follow it.
QList<Section> reportSections(const RichDocument &doc, const QList<Book *> &books)
{
    QList<Section> out;
    Book *bk = nullptr;
    for (int i = 0; i < doc.count(); ++i) {
        if (RVGetVerseTag(doc, i).endsWith(QLatin1String("!BOOK"))) {
            out.append({doc.itemText(i), {}});
            bk = nullptr;
            for (Book *b : books)
                if (b->name() == doc.itemText(i))
                    bk = b;
            continue;
        }
        if (out.isEmpty() || !bk)
            continue;
        for (const QString &cp : doc.item(i).checkpoints) {
            const qint32 tag = cp.mid(1).toInt();
            if (TagTypeOf(tag) != ttVerse)
                continue;
            out.last().refs.append(qvtest::verseName(*bk, TagIndexOf(tag)));
        }
    }
    return out;
}

} // namespace

TEST_F(SearchWindowTest, ThePhraseTypedOverTwoBiblesGivesItsVersesAndAHitOpensItsChapter)
{
    if (!addSample(QStringLiteral("King James Version")) || !addSample(QStringLiteral("World English Bible")))
        GTEST_SKIP() << "sample Bibles not made";
    const QList<Book *> books =
        openBooks({QStringLiteral("King James Version"), QStringLiteral("World English Bible")});
    ASSERT_EQ(books.size(), 2);

    qv::ViewerTestAccess::utility(*viewer).btSearch->click(); // the main window's Search command
    settle();
    ASSERT_TRUE(SimpleSearch->isVisible());
    ASSERT_EQ(SimpleSearch->lstBooks->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SimpleSearch->lstBooks->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(SimpleSearch->lstBooks->item(0)->text(), QStringLiteral("King James Version"));

    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("\"the love of God\""));
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("\"the love of God\""));
    ASSERT_TRUE(SimpleSearch->btSearch->isEnabled());
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    settle();

    const QList<TAppPanel *> reports = panels(ptSearch);
    ASSERT_EQ(reports.size(), 1);
    TAppPanel *report = reports.first();
    auto *ti = qobject_cast<TabItem *>(report->parentWidget());
    ASSERT_TRUE(ti);
    EXPECT_EQ(ti->text(), QStringLiteral("Search 1"));
    EXPECT_EQ(report->btLabel->text(), QStringLiteral("Search 1: \"the love of God\""));
    EXPECT_FALSE(SimpleSearch->isVisible()); // the window closes after its run
    EXPECT_FALSE(report->isBusy());

    const QString text = reportText(report);
    EXPECT_TRUE(text.startsWith(QLatin1String("Simple Search Request: [within Verse]")))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("within King James Version, World English Bible")));
    EXPECT_TRUE(text.contains(QLatin1String("\n12 match ranges found\n"))) << text.left(400).toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Cancelled")));

    const RichDocument &doc = report->GetRichView()->richDocument();
    const QList<Section> sections = reportSections(doc, books);
    ASSERT_EQ(sections.size(), 1); // the WEB words it otherwise
    EXPECT_EQ(sections[0].title, QStringLiteral("King James Version"));
    EXPECT_EQ(sections[0].refs, (QStringList{"Luke 11:42", "John 5:42", "Romans 5:5", "Romans 8:39",
                                             "2 Corinthians 13:14", "2 Thessalonians 3:5", "1 John 2:5", "1 John 3:16",
                                             "1 John 3:17", "1 John 4:9", "1 John 5:3", "Jude 1:21"}));
    // The words are highlighted (bold) in the verses.
    bool highlighted = false;
    for (int i = 0; i < doc.count() && !highlighted; ++i)
        highlighted = doc.itemText(i).contains(QLatin1String("love"), Qt::CaseInsensitive) && doc.itemStyle(i) != 0 &&
                      RVGetLinkTag(doc, i).isEmpty();
    EXPECT_TRUE(highlighted);

    // The history holds the request once, in the per-user settings.
    ASSERT_EQ(SimpleSearch->Searches.size(), 1);
    QStringList stored;
    UserIni->ReadSectionValues(QStringLiteral("SimpleSearch"), stored);
    EXPECT_EQ(stored, QStringList{QStringLiteral("1=") + SimpleSearch->Searches.first()});

    // Clicking the reference of the Romans 8 hit opens that chapter.
    int link = -1;
    for (int i = 0; i < doc.count() && link < 0; ++i)
        if (doc.itemText(i) == QLatin1String("Romans 8") && !RVGetLinkTag(doc, i).isEmpty())
            link = i;
    ASSERT_GE(link, 0);
    const int before = int(panels(ptRichView).size());
    ASSERT_TRUE(clickRichItem(report->GetRichView(), link));
    settle();
    const QList<TAppPanel *> reading = panels(ptRichView);
    ASSERT_EQ(reading.size(), before + 1);
    const QString chapter = reportText(reading.last());
    EXPECT_TRUE(chapter.contains(QLatin1String("There is therefore now no condemnation")))
        << chapter.left(300).toStdString();
    EXPECT_TRUE(chapter.contains(QLatin1String("Nor height, nor depth")));
}

namespace {

// Runs action once, from inside the search run's message pump, when the
// report tab has received more than `items` items. With the run's pump
// interval at 0 it pumps between any two steps, so the action comes within
// a step of that count.
class DuringRendering : public QObject
{
public:
    DuringRendering(SearchWindowTest *, std::function<QList<TAppPanel *>()> reports, int items,
                    std::function<void(TAppPanel *)> action)
        : reports_(std::move(reports)), items_(items), action_(std::move(action))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            const QList<TAppPanel *> r = reports_();
            if (r.isEmpty() || !r.first()->GetRichView() || r.first()->GetRichView()->richDocument().count() <= items_)
                return;
            timer_.stop();
            fired = true;
            action_(r.first());
        });
        timer_.start(0);
    }
    bool fired = false;

private:
    QTimer timer_;
    std::function<QList<TAppPanel *>()> reports_;
    int items_;
    std::function<void(TAppPanel *)> action_;
};

int renderedVerses(const RichDocument &doc)
{
    int n = 0;
    for (int i = 0; i < doc.count(); ++i)
        for (const QString &cp : doc.item(i).checkpoints)
            n += TagTypeOf(cp.mid(1).toInt()) == ttVerse ? 1 : 0;
    return n;
}

} // namespace

TEST_F(SearchWindowTest, EscapeCancelsARunningSearch)
{
    if (!addSample(QStringLiteral("King James Version")))
        GTEST_SKIP() << "sample Bibles not made";
    openBooks({QStringLiteral("King James Version")});
    SearchRun::pumpIntervalMs = 0;
    showAndType(QStringLiteral("the")); // a word of the book stays as typed
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("the"));

    bool progressShown = false, controlsHidden = false;
    DuringRendering cancel(
        this, [this] { return panels(ptSearch); }, 400,
        [&](TAppPanel *) {
            progressShown = !SimpleSearch->progress->isHidden();
            controlsHidden = SimpleSearch->lbBooks->isHidden() && SimpleSearch->cbSynonyms->isHidden();
            // No second run starts meanwhile, from this window or the other one.
            QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
            AdvancedSearch->show();
            QTest::keyClicks(AdvancedSearch->mWords, QStringLiteral("love"));
            QTest::mouseClick(AdvancedSearch->btSearch, Qt::LeftButton);
            QTest::keyClick(SimpleSearch->edWords, Qt::Key_Escape);
        });
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    settle();
    ASSERT_TRUE(cancel.fired);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(controlsHidden);

    const QList<TAppPanel *> reports = panels(ptSearch);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(AdvancedSearch->Searches.isEmpty());
    const RichDocument &doc = reports.first()->GetRichView()->richDocument();
    EXPECT_EQ(doc.itemText(doc.count() - 1), QStringLiteral("Cancelled"));
    EXPECT_EQ(doc.itemStyle(doc.count() - 1), 10);
    const int verses = renderedVerses(doc);
    EXPECT_GT(verses, 0);
    EXPECT_LT(verses, 20000); // "the" stands in some 24000 verses
    EXPECT_TRUE(reportText(reports.first()).contains(QLatin1String("match ranges found")));
    // The window is back to its controls and closed; a new search may start.
    EXPECT_FALSE(SimpleSearch->isVisible());
    EXPECT_FALSE(SimpleSearch->insearch);
    EXPECT_FALSE(SimpleSearch->cancelling);
    EXPECT_TRUE(SimpleSearch->progress->isHidden());
    EXPECT_FALSE(SimpleSearch->lbBooks->isHidden());
    EXPECT_FALSE(reports.first()->isBusy());
}

TEST_F(SearchWindowTest, ClosingTheReportDuringRenderingStopsTheRunAndFreesTheTab)
{
    if (!addSample(QStringLiteral("King James Version")))
        GTEST_SKIP() << "sample Bibles not made";
    openBooks({QStringLiteral("King James Version")});
    SearchRun::pumpIntervalMs = 0;
    showAndType(QStringLiteral("the "));

    QPointer<TAppPanel> report;
    QPointer<RichView> view;
    bool busyWhenClosed = false;
    DuringRendering closeTab(
        this, [this] { return panels(ptSearch); }, 400,
        [&](TAppPanel *p) {
            report = p;
            view = p->GetRichView();
            QTest::mouseClick(p->btClose, Qt::LeftButton);
            busyWhenClosed = p->Closing && p->isBusy();
        });
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    ASSERT_TRUE(closeTab.fired);
    EXPECT_TRUE(busyWhenClosed); // not taken apart under the run
    ASSERT_TRUE(report);
    ASSERT_TRUE(view);
    const RichDocument &doc = view->richDocument();
    EXPECT_EQ(doc.itemText(doc.count() - 1), QStringLiteral("Cancelled"));
    EXPECT_LT(renderedVerses(doc), 20000);
    EXPECT_FALSE(SimpleSearch->isVisible());
    // The run hands the tab over; it is destroyed shortly after.
    EXPECT_TRUE(waitFor([&] { return report.isNull(); }));
    EXPECT_TRUE(panels(ptSearch).isEmpty());
}

// The main window closed during a search (the close button, as a user does):
// the run ends at its next step, not when the whole report is written (how
// soon is a figure of bench/search-report).
TEST_F(SearchWindowTest, ClosingTheMainWindowWhileTheReportIsWrittenEndsTheRun)
{
    if (!addSample(QStringLiteral("King James Version")))
        GTEST_SKIP() << "sample Bibles not made";
    openBooks({QStringLiteral("King James Version")});
    SearchRun::pumpIntervalMs = 0;
    showAndType(QStringLiteral("the"));

    QPointer<RichView> view;
    DuringRendering closeWindow(
        this, [this] { return panels(ptSearch); }, 400,
        [&](TAppPanel *p) {
            view = p->GetRichView();
            viewer->close();
        });
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return); // returns when the run has ended
    ASSERT_TRUE(closeWindow.fired);
    EXPECT_TRUE(viewer->Closing());
    ASSERT_TRUE(view);
    const RichDocument &doc = view->richDocument();
    EXPECT_EQ(doc.itemText(doc.count() - 1), QStringLiteral("Cancelled"));
    EXPECT_LT(renderedVerses(doc), 20000); // "the" stands in some 24000 verses
    EXPECT_FALSE(SimpleSearch->insearch);
}

// Closed before the report tab is made: no report comes, the run just ends.
TEST_F(SearchWindowTest, ClosingTheMainWindowWhileSearchingMakesNoReport)
{
    if (!addSample(QStringLiteral("King James Version")))
        GTEST_SKIP() << "sample Bibles not made";
    openBooks({QStringLiteral("King James Version")});
    SearchRun::pumpIntervalMs = 0;
    showAndType(QStringLiteral("the"));

    // At the run's first message pump: the search of the book is under way.
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!SimpleSearch->insearch || closed)
            return;
        closed = true;
        viewer->close();
    });
    closer.start(0);
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(panels(ptSearch).isEmpty());
    EXPECT_FALSE(SimpleSearch->insearch);
}

TEST_F(SearchWindowTest, ABookClosedDuringARunIsNotUsedAfterItIsFreed)
{
    if (!addSample(QStringLiteral("King James Version")) || !addSample(QStringLiteral("World English Bible")))
        GTEST_SKIP() << "sample Bibles not made";
    const QList<Book *> books =
        openBooks({QStringLiteral("King James Version"), QStringLiteral("World English Bible")});
    ASSERT_EQ(books.size(), 2);
    Book *web = books[0]->name().startsWith(QLatin1String("World")) ? books[0] : books[1];
    QPointer<TAppPanel> webTab = panelOf(qobject_cast<TabItem *>(web->HostTab));
    ASSERT_TRUE(webTab);
    SearchRun::pumpIntervalMs = 0;
    showAndType(QStringLiteral("love "));
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("love "));

    bool keptDuringRun = false;
    DuringRendering closeBook(
        this, [this] { return panels(ptSearch); }, 100,
        [&](TAppPanel *) {
            QTest::mouseClick(webTab->btClose, Qt::LeftButton);
            keptDuringRun = webTab && webTab->isBusy() && !viewer->Books().contains(web);
        });
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    ASSERT_TRUE(closeBook.fired);
    EXPECT_TRUE(keptDuringRun);
    const QList<TAppPanel *> reports = panels(ptSearch);
    ASSERT_EQ(reports.size(), 1);
    const QString text = reportText(reports.first());
    EXPECT_TRUE(text.contains(QLatin1String("King James Version")));
    // The closed book's hits are not rendered; its tab goes once the run lets go.
    EXPECT_EQ(reportSections(reports.first()->GetRichView()->richDocument(), {books}).size(), 1);
    EXPECT_TRUE(waitFor([&] { return webTab.isNull(); }));
    EXPECT_FALSE(text.contains(QLatin1String("Cancelled")));
}

TEST_F(SearchWindowTest, HistoryKeepsEachRequestOnceAndTheLastTenInTheSettings)
{
    writeBook(QStringLiteral("Test Bible"), QStringLiteral("TB"));
    openBooks({QStringLiteral("Test Bible")});
    const QStringList words{"love",  "joy",    "God",   "earth", "light", "heaven",
                            "water", "garden", "river", "land",  "peace", "zebra"};
    for (const QString &w : words) {
        qv::ViewerTestAccess::utility(*viewer).btSearch->click();
        settle();
        ASSERT_TRUE(SimpleSearch->isVisible());
        SimpleSearch->btClear->click();
        ASSERT_TRUE(SimpleSearch->cbAutoComplete->isChecked());
        typeAndSearch(w); // what is typed is what is searched
    }
    ASSERT_EQ(SimpleSearch->Searches.size(), 12);
    ASSERT_EQ(panels(ptSearch).size(), 12);
    EXPECT_TRUE(reportText(panels(ptSearch).last()).contains(QLatin1String("No matches found")));
    EXPECT_EQ(qobject_cast<TabItem *>(panels(ptSearch).last()->parentWidget())->text(), QStringLiteral("Search 12"));

    auto stored = [] {
        QStringList lines;
        UserIni->ReadSectionValues(QStringLiteral("SimpleSearch"), lines);
        return lines;
    };
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QString::number(i + 1) + u'=' + SimpleSearch->Searches[i + 2];
    EXPECT_EQ(stored(), expected);

    // The same request again: one entry, moved to the end, the bar on it.
    const QString joy = SimpleSearch->Searches[1];
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    SimpleSearch->btClear->click();
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("13/13"));
    typeAndSearch(QStringLiteral("joy"));
    ASSERT_EQ(SimpleSearch->Searches.size(), 12);
    EXPECT_EQ(SimpleSearch->Searches.last(), joy);
    EXPECT_EQ(SimpleSearch->Searches.count(joy), 1);
    EXPECT_EQ(stored().last(), QStringLiteral("10=") + joy);
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("12/12"));

    // Stepping back through the history with the bar's keys loads each entry.
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    SimpleSearch->btClear->click();
    EXPECT_TRUE(SimpleSearch->edWords->toPlainText().isEmpty());
    clickArrow(SimpleSearch->sbHistory, true);

    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("joy"));
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("12/13"));
    clickArrow(SimpleSearch->sbHistory, true);
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("zebra"));
    clickArrow(SimpleSearch->sbHistory, false);
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("joy"));
    clickArrow(SimpleSearch->sbHistory, false); // past the last: nothing loaded, nothing recorded
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("13/13"));
    EXPECT_EQ(SimpleSearch->Searches.size(), 12);
    clickArrow(SimpleSearch->sbHistory, true);
    // Loaded and run unchanged (a letter's case aside): the entry is reused.
    SimpleSearch->edWords->selectAll();
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("JOY"));
    ASSERT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("JOY"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    EXPECT_EQ(SimpleSearch->Searches.size(), 12);
    EXPECT_EQ(SimpleSearch->Searches.last(), joy);
    EXPECT_EQ(panels(ptSearch).size(), 14);

    // A new run of the program reads the history back and opens on its last request.
    delete SimpleSearch;
    SimpleSearch = TBase::Make<TSimpleSearch>(*port);
    SimpleSearch->show();
    settle();
    EXPECT_EQ(SimpleSearch->Searches.size(), 10);
    EXPECT_EQ(SimpleSearch->Searches.last(), joy);
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("joy"));
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("10/10"));
}

// Dragging the history bar's handle with the mouse: the handle stays under
// the mouse while the entries it passes load one after another (never back),
// and on release the bar settles on the entry shown. Both ways.
TEST_F(SearchWindowTest, DraggingTheHistoryBarStepsThroughTheEntriesItPasses)
{
    writeBook(QStringLiteral("Test Bible"), QStringLiteral("TB"));
    openBooks({QStringLiteral("Test Bible")});
    const QStringList words{"love", "joy", "light", "water", "peace"};
    for (const QString &w : words) {
        qv::ViewerTestAccess::utility(*viewer).btSearch->click();
        settle();
        ASSERT_TRUE(SimpleSearch->isVisible());
        SimpleSearch->btClear->click();
        typeAndSearch(w);
    }
    ASSERT_EQ(SimpleSearch->Searches.size(), 5);
    // The clock stands still: every move of the drag comes within a second of the last.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    setCurrentClock(&clock);
    const auto restoreClock = qScopeGuard([] { setCurrentClock(nullptr); });

    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    HistoryBar *bar = SimpleSearch->sbHistory;
    // Entry 1 to start from, with the bar's arrow.
    for (int i = 0; i < 6; ++i)
        clickArrow(bar, true);
    ASSERT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("1/5"));
    ASSERT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("love"));

    const auto shows = [&words](int entry) {
        EXPECT_EQ(SimpleSearch->edWords->toPlainText(), words.value(entry - 1)) << "entry " << entry;
    };
    const int track = historyBarRoomRight(bar);
    ASSERT_GT(track, 100);
    const QList<int> right = dragHistoryBar(bar, SimpleSearch->lbPastSearchNums, track, 40, shows);
    ASSERT_FALSE(right.isEmpty());
    EXPECT_TRUE(std::is_sorted(right.begin(), right.end())) << joinedEntries(right);
    for (int entry = 2; entry <= 5; ++entry)
        EXPECT_TRUE(right.contains(entry)) << entry;
    EXPECT_EQ(right.last(), 5);
    EXPECT_EQ(bar->value(), 5 * HistoryBar::kScale);
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QStringLiteral("5/5"));

    // Back halfway: entries 4 and 3 on the way, the bar settles on the last one shown.
    const QList<int> left = dragHistoryBar(bar, SimpleSearch->lbPastSearchNums, -track / 2, 20, shows);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend())) << joinedEntries(left);
    EXPECT_TRUE(left.contains(4));
    EXPECT_LE(left.last(), 3);
    EXPECT_EQ(bar->value(), left.last() * HistoryBar::kScale);
    EXPECT_EQ(SimpleSearch->lbPastSearchNums->text(), QString::number(left.last()) + QStringLiteral("/5"));
    shows(left.last());
}

TEST_F(SearchWindowTest, AClosedCheckedBookStaysDisabledAndIsNotSearched)
{
    writeBook(QStringLiteral("Alpha Bible"), QStringLiteral("AB"));
    writeBook(QStringLiteral("Beta Bible"), QStringLiteral("BB"));
    const QList<Book *> books = openBooks({QStringLiteral("Alpha Bible"), QStringLiteral("Beta Bible")});
    ASSERT_EQ(books.size(), 2);
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    QListWidget *list = SimpleSearch->lstBooks;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Beta Bible"));
    SimpleSearch->hide();

    Book *beta = books[0]->name() == QLatin1String("Beta Bible") ? books[0] : books[1];
    TAppPanel *betaTab = panelOf(qobject_cast<TabItem *>(beta->HostTab));
    ASSERT_TRUE(betaTab);
    QTest::mouseClick(betaTab->btClose, Qt::LeftButton);
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(list->item(0)->flags() & Qt::ItemIsEnabled);

    // Only the closed book checked: no search.
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("love "));
    EXPECT_TRUE(SimpleSearch->btSearch->isEnabled());
    const QRect alpha = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(alpha.left() + 10, alpha.center().y()));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(SimpleSearch->btSearch->isEnabled());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(alpha.left() + 10, alpha.center().y()));
    ASSERT_TRUE(SimpleSearch->btSearch->isEnabled());
    QTest::mouseClick(SimpleSearch->btSearch, Qt::LeftButton);
    settle();
    ASSERT_EQ(panels(ptSearch).size(), 1);
    const QString text = reportText(panels(ptSearch).first());
    EXPECT_TRUE(text.contains(QLatin1String("within Alpha Bible\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Beta"))) << text.toStdString();

    // Reopened, the book gets an entry of its own beside the closed one.
    openBooks({QStringLiteral("Beta Bible")});
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Beta Bible"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Beta Bible"));
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(list->item(2)->flags() & Qt::ItemIsEnabled);
}

TEST_F(SearchWindowTest, CommandLinksAndTheSwitchButtonChooseTheWindow)
{
    writeBook(QStringLiteral("Test Bible"), QStringLiteral("TB"));
    openBooks({QStringLiteral("Test Bible")});
    auto creation = std::make_shared<IniString>(QStringLiteral("Show"));
    QPointer<TabItem> first;
    TAppPanel *tab =
        viewer->NewPanel(creation, QStringLiteral("links"), QStringLiteral("links"), ptRichView, first, nullptr, true);
    ASSERT_TRUE(tab);
    RichView *view = tab->GetRichView();
    RichDocument doc;
    for (const char *link : {"Key:CtrlSA", "Key:CtrlSS"}) {
        const int i = doc.addText(QString::fromLatin1(link), 8, 0);
        doc.setItemTag(i, QStringLiteral("vellik:FromJS(\"%1\")").arg(QLatin1String(link)));
    }
    view->setRichDocument(doc);
    view->format();
    auto follow = [view](int item) {
        RichPos pos;
        pos.item = item;
        Q_EMIT view->jump(pos, view->jumpIndexOf(pos));
        settle();
    };
    auto searchOption = [] {
        return UserIni->ReadString(QStringLiteral("Options"), QStringLiteral("Search"), QString());
    };

    ASSERT_FALSE(viewer->SearchAdvanced());
    follow(0); // "S" then "A": the advanced window
    EXPECT_TRUE(AdvancedSearch->isVisible());
    EXPECT_FALSE(SimpleSearch->isVisible());
    EXPECT_TRUE(viewer->SearchAdvanced());
    EXPECT_EQ(searchOption(), QStringLiteral("Advanced"));
    EXPECT_EQ(AdvancedSearch->lstBooks->count(), 1);

    follow(1); // "S" then "S": back to the simple one
    EXPECT_TRUE(SimpleSearch->isVisible());
    EXPECT_FALSE(AdvancedSearch->isVisible());
    EXPECT_FALSE(viewer->SearchAdvanced());
    EXPECT_EQ(searchOption(), QStringLiteral("Simple"));

    follow(1); // already the simple one: it stays
    EXPECT_TRUE(SimpleSearch->isVisible());
    EXPECT_FALSE(AdvancedSearch->isVisible());

    TBaseSearch::btOtherClick(nullptr); // no sender: the advanced window
    EXPECT_TRUE(AdvancedSearch->isVisible());
    EXPECT_FALSE(SimpleSearch->isVisible());
    EXPECT_EQ(searchOption(), QStringLiteral("Advanced"));
    QTest::mouseClick(AdvancedSearch->btOther, Qt::LeftButton);
    EXPECT_TRUE(SimpleSearch->isVisible());
    EXPECT_EQ(searchOption(), QStringLiteral("Simple"));
}

TEST_F(SearchWindowTest, TheAdvancedWindowSearchesItsLines)
{
    writeBook(QStringLiteral("Test Bible"), QStringLiteral("TB"));
    openBooks({QStringLiteral("Test Bible")});
    TBaseSearch::btOtherClick(nullptr);
    settle();
    ASSERT_TRUE(AdvancedSearch->isVisible());
    ASSERT_TRUE(AdvancedSearch->cbAutoComplete->isChecked());
    QPlainTextEdit *memo = AdvancedSearch->mWords;
    QTest::keyClicks(memo, QStringLiteral("love"));
    QTest::keyClick(memo, Qt::Key_Return); // a second line, no search
    QTest::keyClicks(memo, QStringLiteral("joy, peace"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("love\njoy, peace"));
    EXPECT_TRUE(panels(ptSearch).isEmpty());
    QTest::mouseClick(AdvancedSearch->rbVerse, Qt::LeftButton);
    QTest::mouseClick(AdvancedSearch->btSearch, Qt::LeftButton);
    settle();
    ASSERT_EQ(panels(ptSearch).size(), 1);
    const QString text = reportText(panels(ptSearch).first());
    EXPECT_TRUE(text.startsWith(QLatin1String("Advanced Search Request: [Has All][Verse]\nlove\njoy, peace\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("1 match ranges found"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Thus the heavens")));
    EXPECT_EQ(qobject_cast<TabItem *>(panels(ptSearch).first()->parentWidget())->text(), QStringLiteral("Search 1"));
    EXPECT_EQ(panels(ptSearch).first()->btLabel->text(), QStringLiteral("Search 1: love | joy, peace"));

    // The history entry loads back into the radio buttons and the memo.
    TBaseSearch::btOtherClick(nullptr);
    settle();
    AdvancedSearch->btClear->click();
    QTest::mouseClick(AdvancedSearch->rbExact, Qt::LeftButton);
    clickArrow(AdvancedSearch->sbHistory, true);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("love\njoy, peace"));
    EXPECT_TRUE(AdvancedSearch->rbVerse->isChecked());
    EXPECT_TRUE(AdvancedSearch->rbPresent->isChecked());
}

TEST_F(SearchWindowTest, WhatIsTypedIsWhatIsSearchedWithCompletionOn)
{
    writeBook(QStringLiteral("Test Bible"), QStringLiteral("TB"));
    openBooks({QStringLiteral("Test Bible")});
    const struct {
        const char *name;
        QList<int> keys; // a letter, or a key code (Backspace, Space)
        const char *searched;
    } cases[] = {
        {"a whole word with a longer one in the books", {'l', 'o', 'v', 'e'}, "love"},
        {"a word, a blank, Backspace", {'t', 'h', 'e', Qt::Key_Space, Qt::Key_Backspace}, "the"},
        {"Backspace after a completion", {'l', 'o', 'v', 'e', 'l', Qt::Key_Backspace, Qt::Key_Backspace}, "love"},
    };
    int n = 0;
    for (const auto &c : cases) {
        qv::ViewerTestAccess::utility(*viewer).btSearch->click();
        settle();
        SimpleSearch->btClear->click();
        ASSERT_TRUE(SimpleSearch->cbAutoComplete->isChecked());
        for (int k : c.keys) {
            if (k == Qt::Key_Space || k == Qt::Key_Backspace)
                QTest::keyClick(SimpleSearch->edWords, Qt::Key(k), Qt::NoModifier);
            else
                QTest::keyClick(SimpleSearch->edWords, char(k));
        }
        EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QLatin1String(c.searched)) << c.name;
        QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
        settle();
        ++n;
        const QList<TAppPanel *> reports = panels(ptSearch);
        ASSERT_EQ(reports.size(), n) << c.name;
        EXPECT_EQ(reports.last()->btLabel->text(),
                  QStringLiteral("Search %1: %2").arg(n).arg(QLatin1String(c.searched)))
            << c.name;
    }
    // Down still steps from the typed word to a longer one.
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    settle();
    SimpleSearch->btClear->click();
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("love"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Down);
    EXPECT_EQ(SimpleSearch->edWords->toPlainText(), QStringLiteral("lovely"));
}

// A hymn's marks stand apart from the text beside them: the word searched
// for right after a mark is found, shown as a word and marked in the report.
TEST_F(SearchWindowTest, AHymnsMarkStandsApartFromTheWordAfterItInTheReport)
{
    const QString hymnal = QStringLiteral("@name Shore Hymns\n@abbrev SH\n@flags hymnal\n@tiers Hymns\n"
                                          "= 17 Lanterns Along the Shore<v=17> | abbr=17\n"
                                          "| <v=17>Tune: KELDERWICK\n"
                                          "| Lanterns burn along the shore\n");
    ASSERT_TRUE(writeFile(HomePath + QStringLiteral("/Shore Hymns.quorvel"), WriteBookBytes(compileSource(hymnal))));
    // Hymn 17 has a video: with hymn video on it is marked "v".
    ASSERT_TRUE(writeFile(HomePath + QStringLiteral("/HYX_Links.txt"),
                          "17;Lanterns Along the Shore;abc;200;2023-01-01 10:00;Choir\n"));
    IO::InitMaps();
    Configuration->HYXHymnVideo = true;
    openBooks({QStringLiteral("Shore Hymns")});

    showAndType(QStringLiteral("tune"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    settle();
    ASSERT_EQ(panels(ptSearch).size(), 1);
    TAppPanel *report = panels(ptSearch).first();
    const QString text = reportText(report);
    EXPECT_TRUE(text.contains(QLatin1String("1 match ranges found"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("17 Lanterns Along the Shore v\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("v Tune: KELDERWICK"))) << text.toStdString();
    // The word found is highlighted as a word of its own.
    const RichDocument &doc = report->GetRichView()->richDocument();
    int marked = 0;
    for (int i = 0; i < doc.count(); ++i)
        if (doc.itemText(i) == QLatin1String("Tune") && TextAttr::Create(doc.item(i).style).bold)
            ++marked;
    EXPECT_EQ(marked, 1) << text.toStdString();
}

// A hymnal's heading is the hymn's number and title with its mark tag, and the
// heading's note names the tune. In the report the marks, the title and the
// note's link each stand apart from the tune after them; the verses keep
// their own lines.
TEST_F(SearchWindowTest, AHymnsHeadingKeepsItsMarkApartFromTheTuneInTheReport)
{
    BookImage image;
    QString error;
    ASSERT_TRUE(
        CompileBookSourceFile(QStringLiteral(QV_SOURCE_DIR "/tests/search/books/Harbour Hymns.qvs"), &image, &error))
        << error.toStdString();
    ASSERT_TRUE(writeFile(HomePath + QStringLiteral("/Harbour Hymns.quorvel"), WriteBookBytes(image)));
    // Hymns 17 and 231 have videos; 12 and 17 are public domain, so with the
    // licence marks on 230 and 231 are marked "L" and 12 has no mark at all.
    ASSERT_TRUE(writeFile(HomePath + QStringLiteral("/HYX_Links.txt"),
                          "17;Lanterns Along the Shore;abc;200;2023-01-01 10:00;Choir\n"
                          "231;The Tide Comes In;def;180;2023-01-02 10:00;Choir\n"));
    ASSERT_TRUE(writeFile(HomePath + QStringLiteral("/HYX_License.csv"), "12,PD:Y\n17,PD:Y\n"));
    IO::InitMaps();
    Configuration->HYXHymnVideo = true;
    Configuration->HYXHlLicense = QStringLiteral("CCLI");
    openBooks({QStringLiteral("Harbour Hymns")});

    const struct {
        const char *words;
        const char *report;
    } cases[] = {
        {"harbour", "Simple Search Request: [within Verse]\nharbour\nwithin Harbour Hymns\n3 match ranges found\n\n"
                    "Harbour Hymns\n"
                    "12 Harbour Light Tune: ST. BRENDAN (C.M.)\n"
                    "A light upon the harbour shows\n"
                    "17 Lanterns Along the Shore v Tune: KELDERWICK (8.6.8.6 with refrain)\n"
                    "Lanterns burn along the harbour wall\n"
                    "231 The Tide Comes In vL Tune: KELDERWICK, as hymn 17\n"
                    "and every wave upon the harbour falls."},
        {"shepherd", "Simple Search Request: [within Verse]\nshepherd\nwithin Harbour Hymns\n2 match ranges found\n\n"
                     "Harbour Hymns\n"
                     "230 Night Watch L Tune: GREYWATER (L.M.)\n"
                     "The shepherd keeps his watch by night\n"
                     "231 The Tide Comes In vL Tune: KELDERWICK, as hymn 17\n"
                     "The tide comes in, the shepherd calls,"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        QTest::mouseClick(qv::ViewerTestAccess::utility(*viewer).btSearch, Qt::LeftButton);
        settle();
        ASSERT_TRUE(SimpleSearch->isVisible());
        QTest::mouseClick(SimpleSearch->btClear, Qt::LeftButton);
        typeAndSearch(QLatin1String(c.words));
        ASSERT_EQ(panels(ptSearch).size(), ++n);
        EXPECT_EQ(reportText(panels(ptSearch).last()).trimmed(), QString::fromUtf8(c.report));
    }
}
