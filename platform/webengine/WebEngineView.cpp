#include "platform/webengine/WebEngineView.h"

#include "platform/ui/WebView.h"
#include "platform/webengine/EngineModuleApi.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QVBoxLayout>
#include <QtDebug>

#include <unistd.h>

namespace qv {

namespace {

// The module, loaded at the first engine page and kept for the run.
const EngineModuleApi *engineModule(QString *why)
{
    static const EngineModuleApi *api = nullptr;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QStringList places{QCoreApplication::applicationDirPath() + QStringLiteral("/" QV_WEBENGINE_MODULE_NAME)};
#ifdef QV_WEBENGINE_MODULE_BUILT
        places << QStringLiteral(QV_WEBENGINE_MODULE_BUILT);
#endif
        for (const QString &p : std::as_const(places)) {
            if (!QFileInfo(p).isFile())
                continue;
            auto *lib = new QLibrary(p); // never unloaded: the engine's threads live on
            const auto entry = reinterpret_cast<EngineModuleEntry>(lib->resolve(kEngineModuleEntry));
            if (entry && entry() && entry()->version == kEngineModuleApiVersion) {
                api = entry();
                break;
            }
            failure = lib->errorString();
        }
        if (!api && failure.isEmpty())
            failure = QStringLiteral("the web engine's module is missing (looked for ") +
                      places.join(QLatin1String(", ")) + u')';
    }
    if (why)
        *why = failure;
    return api;
}

class EngineWebView final : public WebView
{
public:
    EngineWebView(const EngineModuleApi &api, QWidget *parent) : WebView(parent), api_(api), page_(api.create(this))
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        page_->setObjectName(QStringLiteral("EngineWebViewPage"));
        l->addWidget(page_);
        api_.onLoadFinished(page_, this, [this](bool ok) { Q_EMIT loadFinished(ok); });
    }
    void load(const QUrl &url) override { api_.load(page_, url); }
    QUrl url() const override { return api_.url(page_); }
    void pageText(std::function<void(const QString &)> done) const override { api_.pageText(page_, std::move(done)); }
    bool isEngine() const override { return true; }

private:
    const EngineModuleApi &api_;
    QWidget *page_;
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

void InstallWebEngine(bool chosenAtStart)
{
    // The engine draws through shared graphics contexts, which must be asked
    // for before the application object exists; only a run that starts with
    // the engine chosen asks (it maps the graphics stack) and keeps the
    // engine for the run. Chosen later, it serves from the next start.
    if (chosenAtStart && !QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setWebEngineFactory([](QWidget *parent) -> WebView * {
        QString problem = WebEngineStartProblem(CurrentWebEngineStartFacts());
        // Without the shared contexts the engine would end the program.
        if (problem.isEmpty() && !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
            problem = QStringLiteral("the web engine starts with the program: chosen during a run, it serves web "
                                     "tabs from the next start");
        const EngineModuleApi *api = problem.isEmpty() ? engineModule(&problem) : nullptr;
        if (!api) {
            // Said once a run; the light viewer shows the pages instead.
            static bool said = false;
            if (!said)
                qWarning().noquote() << problem << "- web tabs use the light viewer";
            said = true;
            return nullptr;
        }
        return new EngineWebView(*api, parent);
    });
}

bool WebEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace qv
