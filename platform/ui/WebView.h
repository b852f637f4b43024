#pragma once
// The browser of a web tab. Two kinds stand behind this seam: the full web
// engine (Qt WebEngine, when built in and able to start) and a light viewer
// that shows a page's HTML as rich text, runs no scripts and fetches nothing
// but the page itself.
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace qv {

class WebView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the page at url (replacing what is shown).
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    // The shown page's text, handed to done (at once or later on the main thread).
    virtual void pageText(std::function<void(const QString &)> done) const = 0;
    // True for the full web engine.
    virtual bool isEngine() const = 0;

Q_SIGNALS:
    // A load ended: ok false when the page could not be shown (the view then
    // shows why).
    void loadFinished(bool ok);
};

// The page fetch of the light viewer: GET url; true with the body's text,
// false with the reason.
using WebPageFetch = std::function<bool(const QUrl &url, QString &html, QString &error)>;

// The light viewer over fetch.
WebView *makeLightWebView(WebPageFetch fetch, QWidget *parent);

// A factory for the full engine (set by the program when the engine is built
// in); it returns null when the engine cannot start.
using WebEngineFactory = std::function<WebView *(QWidget *parent)>;
void setWebEngineFactory(WebEngineFactory factory);
bool hasWebEngine();

// The browser for a web tab: the engine when wanted and available, else the
// light viewer over fetch.
WebView *makeWebView(bool wantEngine, WebPageFetch fetch, QWidget *parent);

} // namespace qv
