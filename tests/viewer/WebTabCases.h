#pragma once
// Web tabs against the local test server, for either browser of the seam
// (the light viewer here, the web engine in tests/webengine).
#include "book/render/LinkRules.h"
#include "foundation/Configuration.h"
#include "platform/ui/FakeServices.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebView.h"
#include "tests/support/lib/HttpTestServer.h"
#include "tests/viewer/ViewerFixture.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/open/OpenTab.h"
#include "viewer/reading/ViewerBookHost.h"

#include <QApplication>
#include <QDeadlineTimer>

#include <memory>

#include <gtest/gtest.h>

namespace qvtest {

class WebTabFixture : public ::testing::Test
{
protected:
    // engine: the web engine is asked for (the settings' UseEdge).
    void start(bool engine)
    {
        viewer = makeViewer(fakes, 1200, 800);
        qv::Configuration->UseEdge = engine;
        new qv::OpenTab(viewer.get());
        showViewer(*viewer);
        server.addFixture("/page.html",
                          "<html><head><title>Local</title></head><body><h1>Local Test Page</h1>"
                          "<p>Grace and peace be multiplied.</p><img src=\"/picture.png\">"
                          "<script>document.body.append('SCRIPT RAN')</script></body></html>",
                          200, "text/html; charset=utf-8");
        server.addFixture("/second.html", "<html><body><p>The second page.</p></body></html>", 200,
                          "text/html; charset=utf-8");
        server.addFixture("/missing.html", "gone", 404, "text/plain");
    }
    void TearDown() override { dropViewer(viewer); }

    // Follows a web link as a book link does; the tab's browser.
    qv::WebBrowserHost *openLink(const QString &path)
    {
        const int before = webPanels().size();
        EXPECT_FALSE(qv::BookHostOf(*viewer).OpenURL(server.url(path), qv::links::OpenType::otLogic));
        const QList<qv::TAppPanel *> now = webPanels();
        if (now.size() != before + 1)
            return nullptr;
        return now.last()->GetBrowser();
    }
    QList<qv::TAppPanel *> webPanels() const
    {
        QList<qv::TAppPanel *> out;
        for (qv::TabControl *tc : {viewer->TabControlLeft(), viewer->TabControlRight(), viewer->TabControlBottom()})
            for (int i = 0; i < tc->count(); ++i)
                if (auto *p = qobject_cast<qv::TAppPanel *>(tc->item(i)->tagObject()))
                    if (p->PanelKind == qv::ptWeb && !p->Closing)
                        out << p;
        return out;
    }
    // The page's text once it holds want (a guard against a hang, not a timing).
    static QString textOnceItHas(qv::WebView *view, const QString &want)
    {
        // The page answers when it can: what it answers to lives as long as the question.
        struct Answer {
            QString text;
            bool given = false;
        };
        QString text;
        const QDeadlineTimer guard(120000);
        while (!guard.hasExpired()) {
            auto answer = std::make_shared<Answer>();
            view->pageText([answer](const QString &t) {
                answer->text = t;
                answer->given = true;
            });
            while (!answer->given && !guard.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            text = answer->text;
            if (text.contains(want))
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return text;
    }

    qv::ScopedFakeServices fakes;
    std::unique_ptr<qv::TViewer> viewer;
    HttpTestServer server;
};

} // namespace qvtest
