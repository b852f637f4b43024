#include "platform/webengine/WebEngineView.h"

#include "platform/ui/WebView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtDebug>

#include <unistd.h>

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

WebEngineStartFacts CurrentWebEngineStartFacts()
{
    WebEngineStartFacts f;
    f.runsAsRoot = geteuid() == 0;
    f.disableSandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    f.chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    f.helperPath = qgetenv("QTWEBENGINEPROCESS_PATH");
    f.isFile = [](const QString &path) { return QFileInfo(path).isFile(); };
    const QString name = QStringLiteral("QtWebEngineProcess");
    f.helperPlaces << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u'/' + name;
    if (QCoreApplication::instance())
        f.helperPlaces << QCoreApplication::applicationDirPath() + u'/' + name;
    return f;
}

QString WebEngineStartProblem(const WebEngineStartFacts &facts)
{
    // The engine looks only at the named helper when one is named.
    QStringList places = facts.helperPlaces;
    if (!facts.helperPath.isEmpty())
        places = QStringList{QString::fromLocal8Bit(facts.helperPath)};
    bool found = false;
    for (const QString &p : places)
        found = found || (facts.isFile && facts.isFile(p));
    if (!found)
        return QStringLiteral("the web engine's helper process is missing (looked for ") +
               places.join(QLatin1String(", ")) + u')';
    const bool unsandboxed = (!facts.disableSandbox.isEmpty() && facts.disableSandbox != "0") ||
                             facts.chromiumFlags.contains("--no-sandbox");
    if (facts.runsAsRoot && !unsandboxed)
        return QStringLiteral("the web engine does not run as root");
    return {};
}

void InstallWebEngine()
{
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setWebEngineFactory([](QWidget *parent) -> WebView * {
        const QString problem = WebEngineStartProblem(CurrentWebEngineStartFacts());
        if (!problem.isEmpty()) {
            // Said once a run; the light viewer shows the pages instead.
            static bool said = false;
            if (!said)
                qWarning().noquote() << problem << "- web tabs use the light viewer";
            said = true;
            return nullptr;
        }
        return new EngineWebView(parent);
    });
}

} // namespace qv
