#pragma once
// Whether the stored options choose the full web engine for web tabs, read
// before the application object exists: the engine's graphics set-up must
// be asked for then, and costs a run that never uses it dearly.

namespace qv {

class Environment;

bool WebEngineChosenInSettings(const Environment &env);

} // namespace qv
