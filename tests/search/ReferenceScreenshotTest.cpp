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

    // The combined tab of a request that starts with a comment line.
    viewer->btByRef()->click();
    QTest::qWait(200);
    QTest::mouseClick(ByReference->btClear, Qt::LeftButton);
    QTest::mouseClick(ByReference->cbTabPer, Qt::LeftButton, {}, QPoint(8, ByReference->cbTabPer->height() / 2));
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("---- my notes"));
    QTest::keyClick(ByReference->Memo1, Qt::Key_Return);
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("John 3:16"));
    QTest::keyClick(ByReference->Memo1, Qt::Key_Return);
    QTest::keyClicks(ByReference->Memo1, QStringLiteral("Nowhere 9:9"));
    QTest::qWait(200);
    QTest::mouseClick(ByReference->btRetrieve, Qt::LeftButton);
    QTest::qWait(800);
    ASSERT_TRUE(viewer->grab().save(dir + QStringLiteral("/combined-comment-first.png")));
}
