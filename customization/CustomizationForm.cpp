/*
 * Defines the customization window; its start-up step makes sure the configuration exists and
 * then, if there is a viewer, calls ModeChange, sets initialloadcfg and calls
 * TabControlLeftResize.
 */
#include "customization/CustomizationForm.h"

#include "foundation/Configuration.h"
#include "viewer/QuorvRV.h"

namespace qv {

TCustomization *Customization = nullptr;

TCustomization::TCustomization(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("Customization"));
    setWindowTitle(QStringLiteral("Customization"));
}

void TCustomization::FormStartup()
{
    EnsureConfiguration();
    if (Viewer) {
        Viewer->ModeChange();
        Viewer->initialloadcfg = true;
        Viewer->TabControlLeftResize();
    }
}

} // namespace qv
