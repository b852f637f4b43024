#include "platform/ui/Anchors.h"
#include "platform/ui/GlyphButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qv;

namespace {

QPixmap filled(Qt::GlobalColor c)
{
    QPixmap p(8, 8);
    p.fill(c);
    return p;
}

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
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(same(b.shownPicture(), hover));
    b.setDown(true);
    EXPECT_TRUE(same(b.shownPicture(), pressed));
    b.setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_TRUE(same(b.shownPicture(), normal));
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

    parent.resize(50, 40); // too small for the child
    EXPECT_EQ(child->size(), QSize(0, 0));
    parent.resize(500, 350);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 200, 100));

    // A move by code becomes the new starting place.
    setAnchors(child, Anchor::Top | Anchor::Right);
    child->move(300, 20);
    parent.resize(520, 350);
    EXPECT_EQ(child->geometry(), QRect(320, 20, 200, 100));
}
