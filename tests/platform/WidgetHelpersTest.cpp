/*
 * Exercises the UI helpers through their results. GlyphButton switches between pictures on hover
 * and press. anchoredGeometry computes a child rectangle from a size change, and setAnchors
 * applies it to live widgets. The colour rules ContrastRatio, ReadableInk, OutlineInk,
 * SetDisabledColors with SetLightBand, and QuietestInk are checked as well. Where a colour comes
 * from a search, the tests check contrast ratios against kGlyphContrast, kDisabledTextContrast or
 * a given least value rather than exact colours.
 */
#include "platform/ui/Anchors.h"
#include "platform/ui/GlyphButton.h"
#include "platform/ui/Palettes.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Each call builds a fresh 8×8 pixmap, so each result carries its own cache key even when two
// share a colour.
QPixmap filled(Qt::GlobalColor c)
{
    QPixmap p(8, 8);
    p.fill(c);
    return p;
}

// Comparing cacheKey checks that the button shows the very pixmap it was handed, or a copy sharing
// its data, rather than one with equal pixels.
bool same(const QPixmap &a, const QPixmap &b)
{
    return a.cacheKey() == b.cacheKey();
}

} // namespace

TEST(GlyphButton, ShowsHoverAndPressedPictures)
{
    const QPixmap normal = filled(Qt::red), hover = filled(Qt::green), pressed = filled(Qt::blue);
    GlyphButton b;
    b.setPictures(normal, hover, pressed);
    int entered = 0, left = 0;
    QObject::connect(&b, &GlyphButton::entered, [&] { ++entered; });
    QObject::connect(&b, &GlyphButton::left, [&] { ++left; });

    EXPECT_TRUE(same(b.shownPicture(), normal));
    // The local, window and global positions are all (1,1); sending the event directly reaches the
    // button without a shown window.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(same(b.shownPicture(), hover));
    // While the pointer is still over the button, the pressed picture is expected to win over
    // hover.
    b.setDown(true);
    EXPECT_TRUE(same(b.shownPicture(), pressed));
    b.setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_TRUE(same(b.shownPicture(), normal));
    // One enter and one leave event are expected to give exactly one signal each.
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);

    // Without a hover or pressed picture the normal one stays.
    GlyphButton plain;
    plain.setPicture(normal);
    QCoreApplication::sendEvent(&plain, &enter);
    plain.setDown(true);
    EXPECT_TRUE(same(plain.shownPicture(), normal));
}

TEST(Anchors, GeometryFollowsTheAnchoredEdges)
{
    const QRect start(10, 20, 100, 50);
    // Worked deltas: width +100, height -40. Left|top keeps the rect. All sides give width
    // 100+100=200 and height 50-40=10. Top|right moves x to 10+100=110. Left|right|bottom gives
    // width 200 and y 20-40=-20. No anchors moves by half the deltas: x 10+50=60, y 20-20=0.
    const QSize was(400, 300), now(500, 260); // 100 wider, 40 lower
    const Anchors L = Anchor::Left, T = Anchor::Top, R = Anchor::Right, B = Anchor::Bottom;
    struct Case {
        const char *name;
        Anchors anchors;
        QRect expected;
    };
    const Case cases[] = {
        {"left top", L | T, QRect(10, 20, 100, 50)},
        {"all sides", kAnchorAll, QRect(10, 20, 200, 10)},
        {"top right", T | R, QRect(110, 20, 100, 50)},
        {"left right bottom", L | R | B, QRect(10, -20, 200, 50)},
        {"none keeps the centre offset", Anchors(), QRect(60, 0, 100, 50)},
    };
    // In the line after the loop, shrinking to 200×100 gives deltas -200 and -200, so the width
    // would be -100 and the height -150; both are expected to clamp to 0.
    for (const Case &c : cases)
        EXPECT_EQ(anchoredGeometry(start, was, now, c.anchors), c.expected) << c.name;

    // Shrinking below the size never gives a negative size.
    EXPECT_EQ(anchoredGeometry(start, was, QSize(200, 100), kAnchorAll), QRect(10, 20, 0, 0));
}

TEST(Anchors, ChildKeepsItsPlaceThroughShrinkAndGrow)
{
    QWidget parent;
    parent.resize(400, 300);
    auto *child = new QWidget(&parent);
    child->setGeometry(10, 20, 100, 50);
    setAnchors(child, kAnchorAll);
    parent.show();

    // Width delta -350 would make the child's width 100-350, so 0 is expected.
    parent.resize(50, 40); // too small for the child
    EXPECT_EQ(child->size(), QSize(0, 0));
    // From the original 400×300 the deltas are +100 and +50, giving 200×100. The rectangle is
    // expected to come from the remembered start, not from the clamped 0×0.
    parent.resize(500, 350);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 200, 100));

    // A move by code becomes the new starting place.
    setAnchors(child, Anchor::Top | Anchor::Right);
    // After the move the child sits at (300,20) sized 200×100. Widening 500→520 with a right
    // anchor shifts x by 20 to 320.
    child->move(300, 20);
    parent.resize(520, 350);
    EXPECT_EQ(child->geometry(), QRect(320, 20, 200, 100));
}

TEST(ContrastRules, RatioOfTwoColours)
{
    const struct {
        QColor a, b;
        double want;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0}, // either order
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(173, 216, 230), QColor(230, 230, 250), 1.24}, // light blue on lavender
        {QColor(0x2b, 0x2b, 0x2b), QColor(0x2b, 0x2b, 0x2b), 1.0},
    };
    // The tolerance of 0.005 matches the two decimals of the expected values.
    for (const auto &c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.want, 0.005)
            << c.a.name().toStdString() << " on " << c.b.name().toStdString();
}

TEST(ContrastRules, InkKeepsItsColourWhereItReads)
{
    const QColor lavender(230, 230, 250), oliveDrab(107, 142, 35), darkGoldenrod(184, 134, 11);
    const struct {
        QColor wanted, ground;
        double least;
        QColor want;
    } cases[] = {
        {Qt::blue, lavender, 4.5, Qt::blue},                // reads: kept
        {QColor(173, 216, 230), lavender, 4.5, Qt::black},  // light blue on lavender
        {QColor(173, 216, 230), oliveDrab, 4.5, Qt::black}, // ... on olive drab
        {QColor(0xe6, 0xe6, 0xe6), darkGoldenrod, 4.5, Qt::black},
        {QColor(0x30, 0x30, 0x30), QColor(0x1e, 0x1e, 0x1e), 4.5, Qt::white},
        {QColor(0x80, 0x80, 0x80), QColor(0x1e, 0x1e, 0x1e), 3.0, QColor(0x80, 0x80, 0x80)}, // a glyph's 3:1
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadableInk(c.wanted, c.ground, c.least), c.want)
            << c.wanted.name().toStdString() << " on " << c.ground.name().toStdString();
}

// A box's line reads on the window and on the box's own ground, yet stays
// quieter than the text beside it.
TEST(ContrastRules, OutlineReadsOnEveryGroundAndStaysQuieterThanText)
{
    const struct {
        const char *what;
        QColor text, window, base;
    } cases[] = {
        {"dark", QColor(0xe6, 0xe6, 0xe6), QColor(0x2b, 0x2b, 0x2b), QColor(0x1e, 0x1e, 0x1e)},
        {"light", QColor(0x1b, 0x1b, 0x1b), QColor(0xf3, 0xf3, 0xf3), Qt::white},
        {"yellow band", QColor(0x1b, 0x1b, 0x1b), QColor(255, 255, 160), Qt::white},
        {"burlywood band", QColor(0x1b, 0x1b, 0x1b), QColor(0xde, 0xb8, 0x87), Qt::white},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The line must reach kGlyphContrast on both the window and the base, yet stay below the
        // text's own contrast on the window.
        const QColor line = OutlineInk(c.text, c.window, {c.window, c.base});
        EXPECT_GE(ContrastRatio(line, c.window), kGlyphContrast) << line.name().toStdString();
        EXPECT_GE(ContrastRatio(line, c.base), kGlyphContrast) << line.name().toStdString();
        EXPECT_LT(ContrastRatio(line, c.window), ContrastRatio(c.text, c.window)) << line.name().toStdString();
    }
    // Nothing between reads: the ink itself.
    EXPECT_EQ(OutlineInk(QColor(0x80, 0x80, 0x80), QColor(0x70, 0x70, 0x70), {QColor(0x70, 0x70, 0x70)}),
              QColor(0x80, 0x80, 0x80));
}

// A disabled control's text is dimmed toward its ground as far as it still
// reads, and its button lies flat on the window; in the styles' palettes
// and in a light band's.
TEST(ContrastRules, DisabledTextIsDimmedYetReads)
{
    // Every colour group gets the same colours, so any difference in the Disabled group comes from
    // SetDisabledColors.
    const auto palette = [](QColor window, QColor text, QColor base, QColor button) {
        QPalette p;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::Button, button);
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(r, text);
        p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
        return p;
    };
    QWidget band;
    // The band widget's palette is taken as a fourth case, so the light band's colours go through
    // the same checks.
    SetLightBand(&band, QColor(0xde, 0xb8, 0x87));
    const struct {
        const char *what;
        QPalette pal;
    } cases[] = {
        {"dark", palette(QColor(0x2b, 0x2b, 0x2b), QColor(0xe6, 0xe6, 0xe6), QColor(0x1e, 0x1e, 0x1e),
                         QColor(0x3a, 0x3a, 0x3a))},
        {"light", palette(QColor(0xf3, 0xf3, 0xf3), QColor(0x1b, 0x1b, 0x1b), Qt::white, QColor(0xe8, 0xe8, 0xe8))},
        {"grey text", palette(QColor(0x2b, 0x2b, 0x2b), QColor(0x9a, 0x9a, 0x9a), QColor(0x1e, 0x1e, 0x1e),
                              QColor(0x3a, 0x3a, 0x3a))},
        {"burlywood band", band.palette()},
    };
    // Taken by value because SetDisabledColors changes the palette and the case array is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        SetDisabledColors(c.pal);
        const auto color = [&c](QPalette::ColorGroup g, QPalette::ColorRole r) { return c.pal.color(g, r); };
        // A disabled button is expected to take the window colour, so it lies flat.
        EXPECT_EQ(color(QPalette::Disabled, QPalette::Button), color(QPalette::Active, QPalette::Window));
        const struct {
            QPalette::ColorRole ink, ground;
        } pairs[] = {{QPalette::WindowText, QPalette::Window},
                     {QPalette::ButtonText, QPalette::Button},
                     {QPalette::Text, QPalette::Base}};
        for (const auto &p : pairs) {
            const QColor enabled = color(QPalette::Active, p.ink), dimmed = color(QPalette::Disabled, p.ink);
            // The ground comes from the Disabled group, since the disabled button colour differs
            // from the active one.
            const QColor ground = color(QPalette::Disabled, p.ground);
            const double was = ContrastRatio(enabled, ground); // the enabled text on the same ground
            // If the enabled text is already below kDisabledTextContrast, the dimmed text only has
            // to match it, not exceed it.
            EXPECT_GE(ContrastRatio(dimmed, ground), std::min(was, kDisabledTextContrast))
                << dimmed.name().toStdString();
            // Never louder than the enabled text; plainly dimmer where there is room.
            EXPECT_LE(ContrastRatio(dimmed, ground), was + 0.01) << dimmed.name().toStdString();
            // Only where the enabled text has at least twice the threshold is there room to
            // require a visible step, a ratio above 1.5 between dimmed and enabled.
            if (was >= 2 * kDisabledTextContrast) {
                EXPECT_GT(ContrastRatio(dimmed, enabled), 1.5) << dimmed.name().toStdString();
            }
        }
    }
}

TEST(ContrastRules, QuietestInkIsTheNearestToTheGroundThatReads)
{
    const QColor dark(0x25, 0x25, 0x25), light(0xf9, 0xf9, 0xf9);
    const struct {
        QColor ink, ground;
        double least;
    } cases[] = {
        {QColor(0xe6, 0xe6, 0xe6), dark, 3.0},
        {QColor(0x1b, 0x1b, 0x1b), light, 3.0},
        {QColor(0xe6, 0xe6, 0xe6), dark, 4.7},
        {Qt::white, Qt::black, 20.0},
    };
    for (const auto &c : cases) {
        const QColor q = QuietestInk(c.ink, c.ground, {c.ground}, c.least);
        EXPECT_GE(ContrastRatio(q, c.ground), c.least) << q.name().toStdString();
        EXPECT_LT(ContrastRatio(q, c.ground), c.least * 1.15) << q.name().toStdString();
    }
    // Nothing between reads: the ink itself.
    EXPECT_EQ(QuietestInk(QColor(0x80, 0x80, 0x80), QColor(0x70, 0x70, 0x70), {QColor(0x70, 0x70, 0x70)}, 3.0),
              QColor(0x80, 0x80, 0x80));
}
