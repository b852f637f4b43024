// Web tabs with the light viewer: the page fetched through our web client,
// shown without scripts and without fetching what it names.
#include "tests/viewer/WebTabCases.h"

using namespace qv;

namespace {

class LightWebTabTest : public qvtest::WebTabFixture
{
protected:
    void SetUp() override { start(false); }
};

TEST_F(LightWebTabTest, AWebLinkShowsThePageInItsTab)
{
    ASSERT_TRUE(server.isListening());
    WebBrowserHost *b = openLink(QStringLiteral("/page.html?x=1"));
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->view());
    EXPECT_FALSE(b->view()->isEngine());
    TabItem *tab = qobject_cast<TabItem *>(webPanels().last()->parentWidget());
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->text().toStdString(), "page.html");
    EXPECT_TRUE(tab->tabControl()->currentItem() == tab);

    const QString text = textOnceItHas(b->view(), QStringLiteral("Grace and peace"));
    EXPECT_TRUE(text.contains(QLatin1String("Local Test Page"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Grace and peace be multiplied."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("SCRIPT RAN"))) << "the light viewer runs no script";
    // Only the page itself is fetched, nothing it names.
    QList<QByteArray> paths;
    for (const auto &r : server.requests())
        paths << r.path;
    EXPECT_EQ(paths, (QList<QByteArray>{"/page.html?x=1"}));
}

TEST_F(LightWebTabTest, EachLinkOpensItsOwnTabAndAFailedPageSaysSo)
{
    WebBrowserHost *first = openLink(QStringLiteral("/page.html"));
    ASSERT_TRUE(first);
    WebBrowserHost *second = openLink(QStringLiteral("/second.html"));
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(textOnceItHas(first->view(), QStringLiteral("Grace")).contains(QLatin1String("Grace")));
    EXPECT_TRUE(textOnceItHas(second->view(), QStringLiteral("second")).contains(QLatin1String("The second page.")));

    WebBrowserHost *missing = openLink(QStringLiteral("/missing.html"));
    ASSERT_TRUE(missing);
    const QString text = textOnceItHas(missing->view(), QStringLiteral("could not be loaded"));
    EXPECT_TRUE(text.contains(QLatin1String("The page could not be loaded"))) << text.toStdString();
    EXPECT_TRUE(text.contains(server.url(QStringLiteral("/missing.html")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("404"))) << text.toStdString();
}

TEST_F(LightWebTabTest, TheEngineChoiceFallsBackWhenNoEngineIsBuiltIn)
{
    Configuration->UseEdge = true;
    setWebEngineFactory(nullptr);
    WebBrowserHost *b = openLink(QStringLiteral("/page.html"));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->view()->isEngine());
    EXPECT_TRUE(textOnceItHas(b->view(), QStringLiteral("Grace")).contains(QLatin1String("Grace")));
}

} // namespace
