// Rules of media play and the main window's timer: media kinds, the primary
// display test, where windows move before a video starts, the play bar, the
// time texts, the recorded seconds and the volume.
#include "viewer/media/MediaRules.h"
#include "viewer/main/TimerRules.h"

#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::media;

// Only the last extension counts and case is ignored: a folder named like audio does not matter
// ("/m.mp3/p.jpg" is a picture), "a.mp3.mov" is a video, and a file with no extension is taken as
// a video.
TEST(MediaRules, KindComesFromTheExtension)
{
    const struct {
        const char *path;
        MediaKind kind;
    } cases[] = {
        {"/m/012.mp3", MediaKind::Audio},     {"/m/012.WAV", MediaKind::Audio},   {"/m/v.mp4", MediaKind::Video},
        {"/m/v.mkv", MediaKind::Video},       {"/m/v.webm", MediaKind::Video},    {"/m/noext", MediaKind::Video},
        {"/m/p.tif", MediaKind::Picture},     {"/m/p.TIFF", MediaKind::Picture},  {"/m/p.jpeg", MediaKind::Picture},
        {"/m.mp3/p.jpg", MediaKind::Picture}, {"/m/a.mp3.mov", MediaKind::Video},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KindOfFile(QString::fromLatin1(c.path)), c.kind) << c.path;
}

// In these cases a video or picture that is not yet loaded waits when the area is not wholly on
// the primary display, the flag is false and two displays with a known primary exist; audio, a
// loaded file, one display or no primary start at once.
TEST(MediaRules, AVideoStartsAtOnceOnlyOnThePrimaryDisplay)
{
    DisplayLayout two;
    two.displays = {DisplayRect{0, 0, 1920, 1040}, DisplayRect{1920, 0, 1280, 1000}};
    two.primary = 0;
    DisplayLayout one = two;
    one.displays.removeLast();
    // Both displays stay, but a primary of -1 counts as no primary display.
    DisplayLayout none = two;
    none.primary = -1;
    // The window called across runs from x 1700 to 2300, over the 1920 edge, so being partly on
    // the primary is not enough.
    const QRectF onPrimary(100, 100, 600, 400), onSecond(2000, 100, 600, 400), across(1700, 100, 600, 400);
    const struct {
        const char *name;
        MediaKind kind;
        bool loaded;
        const DisplayLayout &screens;
        QRectF area;
        bool tf;
        bool starts;
    } cases[] = {
        {"video on the primary", MediaKind::Video, false, two, onPrimary, false, true},
        {"video on the second", MediaKind::Video, false, two, onSecond, false, false},
        {"video across both", MediaKind::Video, false, two, across, false, false},
        {"audio anywhere", MediaKind::Audio, false, two, onSecond, false, true},
        {"paused video resumes", MediaKind::Video, true, two, onSecond, false, true},
        {"one display", MediaKind::Video, false, one, onSecond, false, true},
        {"window moved already", MediaKind::Video, false, two, onSecond, true, true},
        {"picture on the second", MediaKind::Picture, false, two, onSecond, false, false},
        {"no primary display", MediaKind::Video, false, none, onSecond, false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartsAtOnce(c.kind, c.loaded, c.screens, c.area, c.tf), c.starts) << c.name;
}

TEST(MediaRules, WindowsMoveOntoThePrimaryDisplay)
{
    const DisplayRect primary{0, 0, 600, 500};
    const DisplayRect right{1920, 0, 1280, 1000};
    // Remembered "move": only an axis the window is off is changed.
    EXPECT_EQ(MoveOntoDisplay(QRect(2000, 100, 800, 600), right), QRect(2000, 100, 800, 600));
    // Only x is off the 600 by 500 display: x is centred, (600 - 300) / 2 = 150, and y = 100 is
    // kept.
    EXPECT_EQ(MoveOntoDisplay(QRect(2000, 100, 300, 200), primary), QRect(150, 100, 300, 200));
    // Too big on both axes: it fills the display less a 10-pixel margin on each side, 580 by 480
    // at (10, 10).
    EXPECT_EQ(MoveOntoDisplay(QRect(2000, 600, 700, 600), primary), QRect(10, 10, 580, 480));
    // "Start Video": the play window 700 wide on a 600-wide primary display.
    EXPECT_EQ(CentreOnDisplay(QRect(2000, 50, 700, 300), primary, 20), QRect(10, 100, 580, 300));
    // The main window shrinks only when wider than the display itself.
    EXPECT_EQ(CentreOnDisplay(QRect(2000, 50, 590, 300), primary, 0), QRect(5, 100, 590, 300));
    // The third argument is the room left at the sides: 590 is over 600 - 20, so the width becomes
    // 580, centred at (600 - 580) / 2 = 10.
    EXPECT_EQ(CentreOnDisplay(QRect(2000, 50, 590, 300), primary, 20), QRect(10, 100, 580, 300));
    // The start area is the display less 10 on each side, also for a display left of the origin: x
    // = -1280 + 10.
    EXPECT_EQ(StartArea(DisplayRect{-1280, 0, 1280, 1000}), QRect(-1270, 10, 1260, 980));
}

TEST(MediaRules, TheAnswerToTheQuestionIsTheStartChoice)
{
    // The first argument picks move or stay, the second remember or ask.
    EXPECT_EQ(VideoChoice(true, false), avoAskMove);
    EXPECT_EQ(VideoChoice(false, false), avoAskStay);
    EXPECT_EQ(VideoChoice(true, true), avoRemMove);
    EXPECT_EQ(VideoChoice(false, true), avoRemStay);
    // The settings window's list holds them in this order.
    EXPECT_EQ(int(avoRemMove), 2);
    EXPECT_EQ(int(avoRemStay), 3);
}

TEST(MediaRules, ThePlayBarGivesUpTheVolumeWhenNarrow)
{
    const PlayBarInput wide{800, 224, 26, 252, 110};
    const PlayBarPlaces w = PlayBar(wide, 100);
    EXPECT_TRUE(w.volumeShown);
    // The room is the width less 250, 110 and 14: 800 gives 426, and the volume bar takes a
    // quarter, 106. The time then stands at 252 + 106 + 3 = 361, the position bar at 361 + 113 =
    // 474, 318 wide.
    EXPECT_EQ(w.tbVolumeWidth, (800 - 250 - 110 - 14) / 4);
    EXPECT_EQ(w.curTimeX, 252 + w.tbVolumeWidth + 3);
    EXPECT_EQ(w.tbPositionX, w.curTimeX + 110 + 3);
    EXPECT_EQ(w.tbPositionWidth, 800 - 8 - w.tbPositionX);
    // Room 99 (below 100): the time takes the volume label's place.
    const PlayBarPlaces n = PlayBar({250 + 110 + 14 + 99, 224, 26, 252, 110}, 100);
    EXPECT_FALSE(n.volumeShown);
    EXPECT_EQ(n.curTimeX, 224);
    EXPECT_EQ(n.tbPositionX, 224 + 110 + 3);
    // A room of exactly 100 still shows the volume.
    EXPECT_TRUE(PlayBar({250 + 110 + 14 + 100, 224, 26, 252, 110}, 100).volumeShown);
}

TEST(TimerRules, PlayTextsAndRecordedSeconds)
{
    const qint64 min = 60 * 1000;
    // Under an hour both times read m:ss; once the total reaches an hour both read h:mm:ss.
    EXPECT_EQ(PlayTimeText(12 * min + 5000, 45 * min), QStringLiteral("12:05/45:00"));
    EXPECT_EQ(PlayTimeText(12 * min + 5000, 75 * min), QStringLiteral("0:12:05/1:15:00"));
    EXPECT_EQ(PlayTimeText(0, 0), QStringLiteral("0:00/0:00"));
    // Milliseconds are cut, not rounded: 1999 reads 0:01.
    EXPECT_EQ(PlayTimeText(1999, 3999), QStringLiteral("0:01/0:03"));
    // The start text keeps minutes within the hour.
    EXPECT_EQ(PlayStartText(0, 75 * min), QStringLiteral("0:00/15:00"));

    const struct {
        qint64 ms;
        std::optional<int> secs;
    } cases[] = {{0, std::nullopt}, {1999, std::nullopt}, {2000, 2}, {3000, 3}, {3999, 3}, {75 * min, 4500}};
    for (const auto &c : cases)
        EXPECT_EQ(PlayedSeconds(c.ms), c.secs) << c.ms;
}

TEST(TimerRules, VolumeBarsAndTheirStoring)
{
    // The cases fit the square root of the bar over 100: 64 gives 0.8 and 25 gives 0.5.
    EXPECT_DOUBLE_EQ(VolumeOfBar(64), 0.8);
    EXPECT_DOUBLE_EQ(VolumeOfBar(81), 0.9);
    EXPECT_DOUBLE_EQ(VolumeOfBar(25), 0.5);
    EXPECT_DOUBLE_EQ(VolumeOfBar(100), 1.0);
    const QDateTime t(QDate(2026, 3, 1), QTime(10, 0));
    // Equal times are due, one millisecond short is not, and an invalid second time is never due.
    EXPECT_FALSE(VolumeDue(t, t.addMSecs(1)));
    EXPECT_TRUE(VolumeDue(t, t));
    EXPECT_FALSE(VolumeDue(t, QDateTime()));
}
