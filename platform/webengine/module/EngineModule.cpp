// The web-engine module: Qt WebEngine behind the functions the program
// looks up when a web tab first asks for the engine. Linked against Qt
// alone; the program links nothing of the engine.
#include "platform/webengine/EngineModuleApi.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QWebEngineView *viewOf(QWidget *page)
{
    return static_cast<QWebEngineView *>(page);
}

QWidget *create(QWidget *parent)
{
    return new QWebEngineView(parent);
}

void load(QWidget *page, const QUrl &url)
{
    viewOf(page)->load(url);
}

QUrl url(QWidget *page)
{
    return viewOf(page)->url();
}

void pageText(QWidget *page, std::function<void(const QString &)> done)
{
    viewOf(page)->page()->toPlainText([done = std::move(done)](const QString &text) { done(text); });
}

void onLoadFinished(QWidget *page, QObject *context, std::function<void(bool)> f)
{
    QObject::connect(viewOf(page), &QWebEngineView::loadFinished, context, std::move(f));
}

const qv::EngineModuleApi kApi{qv::kEngineModuleApiVersion, create, load, url, pageText, onLoadFinished};

} // namespace

extern "C" Q_DECL_EXPORT const qv::EngineModuleApi *qvEngineModuleApi()
{
    return &kApi;
}
