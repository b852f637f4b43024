// The layout steps: the main window lays itself out from the settings model.
#include "customization/settings/CustomizationForm.h"

namespace qv {

// Hands the display arrangement to the main window; each step it reaches is kept in loc, so a
// failure reported from FillConfiguration names where it stopped.
void TCustomization::ManageDisplayChange(quint8 type, bool val)
{
    if (host_)
        host_->ArrangeDisplay(type, val, [this](const QString &step) { loc = step; });
}

void TCustomization::ManagePanelChange()
{
    if (host_)
        host_->PlaceTabStrips();
}

void TCustomization::ManageModeChange()
{
    if (host_)
        host_->ApplyMode();
}

void TCustomization::ManageFontChange()
{
    if (!host_ || !Configuration)
        return;
    // Family, size, link enlarging and control position come from the settings model, so the plan
    // follows the last fill.
    FontPlan plan;
    plan.family = Configuration->Font.family;
    plan.size = Configuration->Font.size;
    plan.enlargeLinks = Configuration->EnlargeLinks;
    plan.controlTop = Configuration->ControlTop;
    plan.copyOptions = copyOptionsChoice();
    host_->ApplyFonts(plan, [this](const QString &step) { loc = step; });
}

} // namespace qv
