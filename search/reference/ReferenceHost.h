#pragma once
// What the reference window takes from the main window beyond what the
// search windows take (search/run/SearchHost.h): its result tabs, the style
// map, the input's handlers and style, the tab to bring forward.
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

namespace qv {

class IniString;
class RichView;
class TAppPanel;

namespace refhost {

// A new keepable reference tab; null when none could be made.
TAppPanel *NewReferencePanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName);
QMap<int, int> StyleMap();
bool StyleDark();
// The input gets the main window's link and key handlers and its style,
// and follows style changes; escape runs for Escape pressed in it.
void InstallInput(RichView *input, std::function<void()> escape);
// Makes the panel's tab the active tab of its tab control.
void Activate(TAppPanel *panel);

} // namespace refhost
} // namespace qv
