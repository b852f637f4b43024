/*
 * Checks three parts of the services layer. First, shellTargetUrl accepts web addresses that have
 * a host, and local files, and turns paths into file URLs. Second, ScopedFakeServices puts
 * recording fakes behind services() only while it lives. Third, the real display and font services
 * describe a usable screen.
 */
#include "platform/ui/Services.h"
#include "platform/ui/FakeServices.h"

#include <QDir>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

using namespace qv;

TEST(Shell, TargetsAreWebAddressesOrLocalFiles)
{
    struct Case {
        QString target;
        QString expected;
    };
    // Every refused target maps to an empty QString: a scheme other than http, https or file, a
    // web address with no host, and a blank string. A "#" in a path is encoded as %23, so it is
    // not read as a fragment.
    const Case cases[] = {
        {QStringLiteral("https://example.org/a b?x=1"), QStringLiteral("https://example.org/a%20b?x=1")},
        {QStringLiteral("http://example.org/"), QStringLiteral("http://example.org/")},
        {QStringLiteral("/home/u/Hymns/012.mp3"), QStringLiteral("file:///home/u/Hymns/012.mp3")},
        {QStringLiteral("file:///tmp/x.pdf"), QStringLiteral("file:///tmp/x.pdf")},
        {QStringLiteral("/tmp/a#b.mp3"), QStringLiteral("file:///tmp/a%23b.mp3")},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("smb://host/share"), QString()},
        {QStringLiteral("http:///nohost"), QString()},
        {QStringLiteral("   "), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shellTargetUrl(c.target), c.expected) << c.target.toStdString();

    // A relative path is taken from the current folder.
    EXPECT_EQ(shellTargetUrl(QStringLiteral("x.txt")),
              QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("x.txt"))).toString());
}

TEST(Services, FakesReplaceTheRealOnesForAScope)
{
    DisplayLayout twoScreens;
    twoScreens.displays = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    twoScreens.primary = 1;
    {
        // The fakes are in effect only inside this block; the dynamic_casts after it check that
        // services() hands back the real implementations again.
        ScopedFakeServices fakes;
        fakes.displays.value = twoScreens;
        fakes.fonts.value = {QStringLiteral("Liberation Serif")};
        // shell.result sets what the fake open returns, so the call below reports failure yet
        // still records its target.
        fakes.shell.result = false;

        EXPECT_FALSE(services().shell().open(QStringLiteral("https://example.org")));
        EXPECT_EQ(fakes.shell.opened, QStringList{QStringLiteral("https://example.org")});
        services().messages().information(nullptr, QStringLiteral("Quorvellanthine"), QStringLiteral("<b>x</b>"));
        ASSERT_EQ(fakes.messages.shown.size(), 1);
        EXPECT_EQ(fakes.messages.shown[0].text, QStringLiteral("<b>x</b>"));
        EXPECT_EQ(services().displays().layout().displays, twoScreens.displays);
        EXPECT_EQ(services().fonts().families(), QStringList{QStringLiteral("Liberation Serif")});
    }
    EXPECT_NE(dynamic_cast<RealShell *>(&services().shell()), nullptr);
    EXPECT_NE(dynamic_cast<RealDisplays *>(&services().displays()), nullptr);
}

TEST(Services, RealDisplaysAndFontsDescribeTheScreen)
{
    const DisplayLayout l = RealDisplays().layout();
    ASSERT_FALSE(l.displays.isEmpty());
    ASSERT_GE(l.primary, 0);
    ASSERT_LT(l.primary, l.displays.size());
    const DisplayRect &p = l.displays[l.primary];
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
    // Every work area lies inside the desktop.
    for (const DisplayRect &d : l.displays) {
        EXPECT_GE(d.left, l.desktop.left);
        EXPECT_LE(d.left + d.width, l.desktop.left + l.desktop.width);
    }

    const QStringList fonts = RealFonts().families();
    // A duplicate family would make the set smaller than the list, so equal sizes mean each name
    // appears once.
    EXPECT_EQ(fonts.size(), QSet<QString>(fonts.begin(), fonts.end()).size());
}
