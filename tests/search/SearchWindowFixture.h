#pragma once
// The search windows with a real main window: books opened from the Open
// tab (small ones written from source, or the sample Bibles), the windows
// made the way start-up makes them, and the report tabs they write.
#include "book/file/Book.h"
#include "book/writer/BookWriter.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXIO.h"
#include "platform/core/RichDocument.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "search/AdvSearchForm.h"
#include "search/SimpleSearchForm.h"
#include "search/completion/SpellChecker.h"
#include "search/run/SearchRun.h"
#include "tests/book/BookTestUtil.h"
#include "tests/support/lib/SampleBooks.h"
#include "tests/support/lib/ScopedFolders.h"
#include "tests/support/lib/TempDir.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/Startup.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/BookList.h"
#include "viewer/open/OpenTab.h"
#include "viewer/port/ViewerPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qvtest {

// A small Bible: two books of two chapters, words for every search kind.
inline QString smallBibleSource(const QString &name, const QString &abbrev)
{
    return QStringLiteral("@name %1\n@abbrev %2\n@tiers Books; Chapters\n"
                          "= Genesis | abbr=Gen\n"
                          "== Genesis 1 | abbr=1\n"
                          "[1] <p>In the beginning God created the heaven and the earth.\n"
                          "[2] <p>And the love of God was upon the waters.\n"
                          "[3] <p>And God said, Let there be light: and there was light.\n"
                          "== Genesis 2 | abbr=2\n"
                          "[1] <p>Thus the heavens and the earth were finished, with joy and love.\n"
                          "[2] <p>A lovely garden, and a river to water it.\n"
                          "= Exodus | abbr=Exod\n"
                          "== Exodus 1 | abbr=1\n"
                          "[1] <p>Now these are the names of the children of Israel.\n"
                          "[2] <p>And joy was found in the land, and peace.\n")
        .arg(name, abbrev);
}

// Where a history bar's part lies, as its style draws it.
inline QRect historyBarPart(QScrollBar *bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// Clicks a history bar's left or right arrow.
inline void clickArrow(QScrollBar *bar, bool left)
{
    const QRect r = historyBarPart(bar, left ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
}

// Drags a history bar's handle with the mouse: pressed at its middle, moved
// by dx pixels in `steps` moves, let go. After each move the handle must lie
// under the mouse, and `seen` is asked for what the window shows; returns the
// entry the label ("entry/count") showed after each move.
inline QList<int> dragHistoryBar(QScrollBar *bar, QLabel *label, int dx, int steps,
                                 const std::function<void(int entry)> &seen)
{
    const auto handle = [bar] { return historyBarPart(bar, QStyle::SC_ScrollBarSlider); };
    const QPoint grip = handle().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    EXPECT_TRUE(bar->isSliderDown());
    QList<int> entries;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = grip + QPoint(dx * i / steps, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        // The handle follows the mouse, not the entries.
        EXPECT_NEAR(handle().center().x(), at.x(), 2) << "move " << i;
        entries << label->text().section(u'/', 0, 0).toInt();
        seen(entries.last());
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(dx, 0));
    QApplication::processEvents();
    return entries;
}

// How far a history bar's handle can travel from where it stands to the right end.
inline int historyBarRoomRight(QScrollBar *bar)
{
    return historyBarPart(bar, QStyle::SC_ScrollBarGroove).right() -
           historyBarPart(bar, QStyle::SC_ScrollBarSlider).right();
}

inline std::string joinedEntries(const QList<int> &entries)
{
    QStringList s;
    for (int e : entries)
        s << QString::number(e);
    return s.join(u' ').toStdString();
}

class SearchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewer = makeViewer(fakes, 1500, 950);
        open = new qv::OpenTab(viewer.get());
        port = std::make_unique<qv::ViewerPort>(viewer.get());
        viewer->attach<qv::SearchWindows>(&qv::SearchWindowsPeer());
        qv::CreateWindows({
            {QStringLiteral("SimpleSearch"),
             [this] { return qv::SimpleSearch = qv::TBase::Make<qv::TSimpleSearch>(*port); }},
            {QStringLiteral("AdvancedSearch"),
             [this] { return qv::AdvancedSearch = qv::TBase::Make<qv::TAdvancedSearch>(*port); }},
        });
        showViewer(*viewer);
        QDir().mkpath(qv::HomePath);
        viewer->ClosingTabs()->setDelays(100, 5);
    }
    void TearDown() override
    {
        qv::SearchRun::pumpIntervalMs = 40;
        delete qv::AdvancedSearch;
        qv::AdvancedSearch = nullptr;
        delete qv::SimpleSearch;
        qv::SimpleSearch = nullptr;
        qv::ForgetStartupWindows();
        qv::SearchTabCounter = 1;
        dropViewer(viewer);
    }

    void writeBook(const QString &name, const QString &abbrev)
    {
        ASSERT_TRUE(writeFile(qv::HomePath + u'/' + name + QStringLiteral(".quorvel"),
                              qv::WriteBookBytes(compileSource(smallBibleSource(name, abbrev)))));
        qv::IO::InitMaps();
    }
    // Copies a sample Bible into the home folder; false when it was not made.
    bool addSample(const QString &name)
    {
        const QString from = samplePath(name);
        if (from.isEmpty())
            return false;
        const QString to = qv::HomePath + u'/' + name + QStringLiteral(".quorvel");
        if (!QFileInfo::exists(to) && !QFile::copy(from, to))
            return false;
        qv::IO::InitMaps();
        return true;
    }

    // For the screenshot tests: the pictures' folder (QV_SHOTS_DIR) made, the
    // window placed and both sample Bibles open. False, with why, when a
    // picture cannot be taken here.
    bool prepareShots(QString &dir, QString &why)
    {
        dir = qEnvironmentVariable("QV_SHOTS_DIR");
        if (dir.isEmpty()) {
            why = QStringLiteral("QV_SHOTS_DIR not set");
            return false;
        }
        if (!addSample(QStringLiteral("King James Version")) || !addSample(QStringLiteral("World English Bible"))) {
            why = QStringLiteral("sample Bibles not made");
            return false;
        }
        QDir().mkpath(dir);
        viewer->move(0, 0);
        viewer->resize(1560, 960);
        openBooks({QStringLiteral("King James Version"), QStringLiteral("World English Bible")});
        return true;
    }

    // Ticks the books (by file name) on the Open tab and presses Open.
    QList<qv::Book *> openBooks(const QStringList &names)
    {
        qv::ViewerTestAccess::startup(*viewer).initcalled = true;
        open->UpdateBooks();
        const qsizetype before = viewer->Books().size();
        int ticked = 0;
        for (QCheckBox *cb : open->bookBoxes()) {
            cb->setChecked(false);
            for (const QString &n : names)
                if (cb->text() == qv::BookCaption(n + QStringLiteral(".quorvel"))) {
                    cb->setChecked(true);
                    ++ticked;
                }
        }
        EXPECT_EQ(ticked, names.size()) << "not every book is listed";
        viewer->btOpen()->click();
        EXPECT_TRUE(waitFor([&] {
            return viewer->Books().size() == before + names.size() &&
                   qv::ViewerTestAccess::loading(*viewer).OpeningBooks == 0;
        })) << "the books did not load";
        return viewer->Books();
    }

    static qv::TAppPanel *panelOf(qv::TabItem *ti)
    {
        return ti ? qobject_cast<qv::TAppPanel *>(ti->tagObject()) : nullptr;
    }
    QList<qv::TAppPanel *> panels(qv::PanelType kind) const
    {
        QList<qv::TAppPanel *> out;
        for (qv::TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (qv::TAppPanel *p = panelOf(tc->item(i)))
                    if (p->PanelKind == kind && !p->Closing)
                        out << p;
        return out;
    }
    static QString reportText(qv::TAppPanel *p)
    {
        return p && p->GetRichView() ? p->GetRichView()->toPlainTextExport(QStringLiteral("\n")) : QString();
    }
    // Types into the simple window's words box and presses Enter there.
    void typeAndSearch(const QString &words);
    // The main window's Search command, then words typed into the simple window.
    void showAndType(const QString &words)
    {
        qv::ViewerTestAccess::utility(*viewer).btSearch->click();
        settle();
        QTest::keyClicks(qv::SimpleSearch->edWords, words);
    }

    qvtest::ScopedFolders folders;
    qv::ScopedFakeServices fakes;
    std::unique_ptr<qv::TViewer> viewer;
    // The windows' door into the main window, as start-up hands it.
    std::unique_ptr<qv::ViewerPort> port;
    qv::OpenTab *open = nullptr;
};

} // namespace qvtest
