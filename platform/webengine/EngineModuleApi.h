#pragma once
// What the web-engine module (a shared library loaded only when a web tab
// asks for the engine) offers the program: plain functions over Qt's own
// types, so the module carries none of the program's code.
#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

namespace qv {

struct EngineModuleApi {
    int version;
    // A new engine page, a child of parent.
    QWidget *(*create)(QWidget *parent);
    void (*load)(QWidget *page, const QUrl &url);
    QUrl (*url)(QWidget *page);
    // done receives the shown page's text, later, on the main thread.
    void (*pageText)(QWidget *page, std::function<void(const QString &)> done);
    // f is called at the end of every load while context lives.
    void (*onLoadFinished)(QWidget *page, QObject *context, std::function<void(bool)> f);
};

inline constexpr int kEngineModuleApiVersion = 1;
// The one symbol the module exports: extern "C" const EngineModuleApi *qvEngineModuleApi().
inline constexpr const char *kEngineModuleEntry = "qvEngineModuleApi";
using EngineModuleEntry = const EngineModuleApi *(*)();

} // namespace qv
