#pragma once
// The full web engine (Qt WebEngine) behind the web-tab browser seam.
namespace qv {

// Makes the engine the browser of web tabs that ask for it. Call before the
// application object exists (the engine shares its graphics contexts).
void InstallWebEngine();

} // namespace qv
