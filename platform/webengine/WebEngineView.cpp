#include "platform/webengine/WebEngineView.h"

#include "platform/ui/WebView.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qv {

namespace {

class EngineWebView final : public WebView
{
public:
    explicit EngineWebView(QWidget *parent) : WebView(parent), view_(new QWebEngineView(this))
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        view_->setObjectName(QStringLiteral("EngineWebViewPage"));
        l->addWidget(view_);
        connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) { Q_EMIT loadFinished(ok); });
    }
    void load(const QUrl &url) override { view_->load(url); }
    QUrl url() const override { return view_->url(); }
    void pageText(std::function<void(const QString &)> done) const override
    {
        view_->page()->toPlainText([done = std::move(done)](const QString &text) { done(text); });
    }
    bool isEngine() const override { return true; }

private:
    QWebEngineView *view_;
};

} // namespace

void InstallWebEngine()
{
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setWebEngineFactory([](QWidget *parent) -> WebView * { return new EngineWebView(parent); });
}

} // namespace qv
