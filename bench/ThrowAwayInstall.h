#pragma once
// For benchmarks that make the main window: the folders and settings of a
// throw-away installation in a temporary folder, a settings model and the
// information window; the main window shown with its Open tab listing given
// book files; and a wait that runs the event loop.
#include "foundation/Configuration.h"
#include "foundation/Environment.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerTestAccess.h"
#include "viewer/open/OpenTab.h"
#include "viewer/warmup/ReadingWarmUp.h"

#include <QApplication>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

class ThrowAwayInstall
{
public:
    ThrowAwayInstall() : env_(makeEnv(tmp_)), guard_(&env_)
    {
        QDir().mkpath(tmp_.filePath(QStringLiteral("opt")));
        qv::EnsureConfiguration();
        qv::Configuration->StartHelp = false;
        qv::DisplayMemo = qv::TBase::Make<qv::TDisplayMemo>();
    }
    ~ThrowAwayInstall()
    {
        delete qv::DisplayMemo;
        qv::DisplayMemo = nullptr;
    }
    ThrowAwayInstall(const ThrowAwayInstall &) = delete;
    ThrowAwayInstall &operator=(const ThrowAwayInstall &) = delete;

private:
    static qv::FixedEnvironment makeEnv(const QTemporaryDir &tmp)
    {
        qv::FixedEnvironment env;
        env.program = tmp.filePath(QStringLiteral("opt/quorvellanthine"));
        env.userRoot = tmp.filePath(QStringLiteral("config"));
        env.sharedRoot = tmp.filePath(QStringLiteral("share"));
        env.current = tmp.path();
        env.clock = QDateTime::currentDateTime();
        return env;
    }
    QTemporaryDir tmp_;
    qv::FixedEnvironment env_;
    qv::ScopedEnvironment guard_;
};

// Creates and shows v (w x h) with its Open tab listing files.
inline qv::OpenTab *showViewer(qv::TViewer &v, int w, int h, const QStringList &files)
{
    v.resize(w, h);
    v.FormCreate();
    auto *tab = new qv::OpenTab(&v);
    tab->listFolder = [files](const QString &) { return files; };
    new qv::ReadingWarmUp(&v); // as the program wires it
    v.show();
    QApplication::processEvents();
    qv::ViewerTestAccess::startup(v).initcalled = true;
    tab->UpdateBooks();
    return tab;
}

// Runs the event loop until done() holds or ms pass; checks every
// millisecond without spinning, so worker threads get the machine as they
// would in the program, whose main thread sleeps meanwhile.
inline bool waitUntil(const std::function<bool()> &done, qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    tick.start(1);
    if (!done())
        loop.exec();
    return done();
}

// Closes every tab of the kind and waits until the closing queue has taken
// them apart (not part of what a benchmark times).
inline void closePanels(qv::TViewer &v, qv::PanelType kind)
{
    QList<QPointer<qv::TAppPanel>> closing;
    for (qv::TabControl *tc : {v.TabControlLeft(), v.TabControlRight(), v.TabControlBottom()})
        for (int i = tc->count() - 1; i >= 0; --i)
            if (auto *p = qobject_cast<qv::TAppPanel *>(tc->item(i)->tagObject()))
                if (p->PanelKind == kind && !p->Closing) {
                    closing << p;
                    v.CloseClick(p->btClose);
                }
    waitUntil([&] { return std::all_of(closing.begin(), closing.end(), [](const auto &p) { return p.isNull(); }); },
              30000);
}

// The middle figure of a benchmark's runs; -1 when there were none.
inline qint64 medianOf(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
