/*
 * Serves the web tab's browser. A process-wide engine factory, held in a function-local static,
 * decides whether makeWebView returns an engine view. When no engine is wanted, no factory is set,
 * or the factory returns null, makeWebView builds the light viewer instead. The light viewer gets
 * a page through the caller's fetch function and shows its HTML in a text browser that loads no
 * resources. It follows only http and https links and emits loadFinished only for the latest load
 * begun.
 */
#include "platform/ui/WebView.h"
#include "platform/ui/Palettes.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace qv {

namespace {

WebEngineFactory &engineFactory()
{
    // Built on first use; setWebEngineFactory replaces it, and hasWebEngine and makeWebView read
    // it, so an empty factory means no engine.
    static WebEngineFactory f;
    return f;
}

// A text browser that never loads what a page names (pictures, style sheets).
class PageOnlyBrowser final : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

class LightWebView final : public WebView
{
public:
    LightWebView(WebPageFetch fetch, QWidget *parent) : WebView(parent), fetch_(std::move(fetch))
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        browser_ = new PageOnlyBrowser(this);
        // Pages are written for a white page and dark text; a dark style must not pale their text.
        SetLightBand(browser_, Qt::white);
        browser_->setObjectName(QStringLiteral("LightWebViewText"));
        // The browser follows no link itself; the anchorClicked handler below decides.
        browser_->setOpenLinks(false);
        browser_->setOpenExternalLinks(false);
        l->addWidget(browser_);
        connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
            const QUrl target = url_.resolved(link);
            if (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https"))
                load(target);
        });
    }

    void load(const QUrl &url) override
    {
        url_ = url;
        // Numbers this load so the check below can tell whether a later load has begun since.
        const quint64 mine = ++loads_;
        QString html, error;
        // A missing fetch function counts as a failure with no error text, so the message reads
        // "no answer".
        const bool ok = fetch_ && fetch_(url, html, error);
        // A link clicked while the fetch waited loaded its own page meanwhile:
        // that page stays.
        if (mine != loads_)
            return;
        if (ok) {
            browser_->setHtml(html);
        } else {
            browser_->setPlainText(QStringLiteral("The page could not be loaded: %1\n%2")
                                       .arg(url.toString(), error.isEmpty() ? QStringLiteral("no answer") : error));
        }
        Q_EMIT loadFinished(ok);
    }
    QUrl url() const override { return url_; }
    void pageText(std::function<void(const QString &)> done) const override { done(browser_->toPlainText()); }
    bool isEngine() const override { return false; }

private:
    WebPageFetch fetch_;
    QTextBrowser *browser_ = nullptr;
    QUrl url_;
    quint64 loads_ = 0; // loads begun
};

} // namespace

WebView *makeLightWebView(WebPageFetch fetch, QWidget *parent)
{
    return new LightWebView(std::move(fetch), parent);
}

void setWebEngineFactory(WebEngineFactory factory)
{
    engineFactory() = std::move(factory);
}

bool hasWebEngine()
{
    return bool(engineFactory());
}

WebView *makeWebView(bool wantEngine, WebPageFetch fetch, QWidget *parent)
{
    if (wantEngine && engineFactory()) {
        // A null view means the engine could not start; control falls through to the light viewer.
        if (WebView *v = engineFactory()(parent))
            return v;
    }
    return makeLightWebView(std::move(fetch), parent);
}

} // namespace qv
