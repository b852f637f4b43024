// Pictures of the search windows and a report for a person to look at: run
// with QV_SHOTS_DIR set, on a real display (for example under Xvfb with
// QT_QPA_PLATFORM=xcb). Skipped otherwise.
#include "tests/search/SearchWindowFixture.h"
#include "viewer/main/ViewerTestAccess.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

using namespace qv;
using namespace qvtest;

namespace {

void pause(int ms)
{
    QTest::qWait(ms);
}

bool save(const QPixmap &p, const QString &dir, const char *name)
{
    return p.save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

TEST_F(SearchWindowTest, Screenshots)
{
    QString dir, why;
    if (!prepareShots(dir, why))
        GTEST_SKIP() << why.toStdString();
    pause(300);

    // The simple window with a completion showing.
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    SimpleSearch->move(980, 60);
    pause(200);
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("love jo"));
    pause(300);
    ASSERT_TRUE(save(SimpleSearch->grab(), dir, "simple-window"));
    ASSERT_TRUE(save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "simple-window-screen"));

    // A whole word typed with completion on stays as typed, and is what is searched.
    QTest::mouseClick(SimpleSearch->btClear, Qt::LeftButton);
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("love"));
    pause(300);
    ASSERT_TRUE(save(SimpleSearch->grab(), dir, "simple-window-love"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    pause(800);
    ASSERT_TRUE(save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "report-love-screen"));

    // A report over both Bibles, typed with real keys.
    qv::ViewerTestAccess::utility(*viewer).btSearch->click();
    pause(200);
    QTest::mouseClick(SimpleSearch->btClear, Qt::LeftButton);
    QTest::keyClicks(SimpleSearch->edWords, QStringLiteral("love joy"));
    QTest::keyClick(SimpleSearch->edWords, Qt::Key_Return);
    pause(800);
    ASSERT_TRUE(save(viewer->grab(), dir, "report-two-bibles"));
    ASSERT_TRUE(save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "report-two-bibles-screen"));

    // The advanced window with two lines and history.
    TBaseSearch::btOtherClick(nullptr);
    AdvancedSearch->move(980, 60);
    pause(200);
    QTest::keyClicks(AdvancedSearch->mWords, QStringLiteral("love, charity "));
    QTest::keyClick(AdvancedSearch->mWords, Qt::Key_Return);
    QTest::keyClicks(AdvancedSearch->mWords, QStringLiteral("faith "));
    pause(300);
    ASSERT_TRUE(save(AdvancedSearch->grab(), dir, "advanced-window"));
    AdvancedSearch->resize(AdvancedSearch->width(), AdvancedSearch->minimumHeight());
    pause(300);
    ASSERT_TRUE(save(AdvancedSearch->grab(), dir, "advanced-window-small"));
    AdvancedSearch->resize(AdvancedSearch->width(), 620);
    pause(200);
    QTest::keyClick(AdvancedSearch->mWords, Qt::Key_Return);
    QTest::mouseClick(AdvancedSearch->btSearch, Qt::LeftButton);
    pause(800);
    ASSERT_TRUE(save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "advanced-report-screen"));
}
