// Pictures of the reference window and a parallel table for a person to look
// at: run with QV_SHOTS_DIR set, on a real display (for example under Xvfb
// with QT_QPA_PLATFORM=xcb). Skipped otherwise.
#include "tests/search/ReferenceWindowFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

using namespace qv;
using namespace qvtest;

TEST_F(ReferenceWindowTest, Screenshots)
{
    QString dir, why;
    if (!prepareShots(dir, why))
        GTEST_SKIP() << why.toStdString();
    QTest::qWait(300);

    viewer->btByRef()->click();
    ByReference->move(1000, 60);
    QTest::qWait(200);
    ByReference->Memo1->setFocus();
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("John 3:16-21"));
    QTest::qWait(300);
    ASSERT_TRUE(ByReference->grab().save(dir + QStringLiteral("/reference-window.png")));

    QTest::mouseClick(ByReference->btRetrParallel, Qt::LeftButton);
    QTest::qWait(800);
    ASSERT_TRUE(viewer->grab().save(dir + QStringLiteral("/parallel-table.png")));
    ASSERT_TRUE(
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/parallel-table-screen.png")));
}
