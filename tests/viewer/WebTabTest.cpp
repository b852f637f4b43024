// Web tabs with the light viewer: the page fetched through our web client,
// shown without scripts and without fetching what it names.
#include "tests/viewer/WebTabCases.h"

#include "platform/ui/TabControl.h"
#include "tests/support/lib/CallHangGuard.h"
#include "tests/support/lib/WindowSystemInput.h"

#include <QTest>
#include <QTimer>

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

// A page from a server that never answers, ended while the main window
// waits for it: the call ends at once (long before its own limits), the tab
// says the page was not loaded, and a closed tab is taken apart only after
// the call, never under it.
class LightWebTabEndTest : public LightWebTabTest
{
protected:
    // Opens the page at path; end runs in the call's loop once the server was
    // asked (the page, released, would say "Never shown.").
    WebBrowserHost *openEndedBy(const QString &path, const std::function<void(TAppPanel *)> &end)
    {
        server.addGated(path.toUtf8(), "<html><body><p>Never shown.</p></body></html>", -1);
        const qsizetype asked = server.requests().size();
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (server.requests().size() <= asked || webPanels().isEmpty())
                return;
            probe.stop();
            end(webPanels().last());
        });
        probe.start();
        qvtest::CallHangGuard guard;
        WebBrowserHost *b = openLink(path);
        EXPECT_FALSE(guard.fired()) << "the call waited on";
        return b;
    }
};

// The tab's close button clicked, or Ctrl+F4 typed with the tab current, as
// the window system hands them over: the call ends at once and the tab
// closes.
TEST_F(LightWebTabEndTest, ClosingThePagesTabEndsItsCall)
{
    const struct {
        const char *what;
        std::function<void(TViewer &, TAppPanel *)> close;
    } cases[] = {
        {"its close button", [](TViewer &, TAppPanel *p) { qvtest::clickAsWindowSystem(p->btClose); }},
        {"Ctrl+F4",
         [](TViewer &v, TAppPanel *) { qvtest::keyAsWindowSystem(&v, Qt::Key_F4, QString(), Qt::ControlModifier); }},
    };
    int route = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto count = [this] {
            return viewer->TabControlLeft()->count() + viewer->TabControlRight()->count() +
                   viewer->TabControlBottom()->count();
        };
        const int tabs = count();
        QPointer<TAppPanel> panel;
        openEndedBy(QStringLiteral("/never%1.html").arg(++route), [&](TAppPanel *p) {
            panel = p;
            c.close(*viewer, p);
        });
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->Closing);
        EXPECT_TRUE(webPanels().isEmpty());
        // Taken apart once the call let go of it.
        EXPECT_TRUE(qvtest::waitFor([&] { return !panel; }));
        EXPECT_TRUE(qvtest::waitFor([&] { return count() == tabs; }));
        EXPECT_TRUE(fakes.messages.shown.isEmpty());
    }
}

// Escape in the main window, which waits for the page, ends its call.
TEST_F(LightWebTabEndTest, EscapeEndsThePagesCall)
{
    WebBrowserHost *b =
        openEndedBy(QStringLiteral("/never.html"), [this](TAppPanel *) { qvtest::escapeAsWindowSystem(viewer.get()); });
    ASSERT_TRUE(b);
    const QString text = textOnceItHas(b->view(), QStringLiteral("could not be loaded"));
    EXPECT_TRUE(text.contains(QLatin1String("Cancelled"))) << text.toStdString();
    EXPECT_EQ(webPanels().size(), 1);
    EXPECT_TRUE(fakes.messages.shown.isEmpty());
}

// A link followed in the page while its fetch waits loads its own page; the
// page that was waited for, coming later, does not cover it.
TEST_F(LightWebTabEndTest, APageFollowedDuringTheWaitStays)
{
    WebBrowserHost *b = openEndedBy(QStringLiteral("/slow.html"), [this](TAppPanel *p) {
        p->GetBrowser()->view()->load(QUrl(server.url(QStringLiteral("/second.html"))));
        server.release("/slow.html");
    });
    ASSERT_TRUE(b);
    EXPECT_EQ(b->view()->url(), QUrl(server.url(QStringLiteral("/second.html"))));
    const QString text = textOnceItHas(b->view(), QStringLiteral("second"));
    EXPECT_TRUE(text.contains(QLatin1String("The second page."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Never shown"))) << text.toStdString();
}

} // namespace
