// The layout steps: the settings model turned into the main window's shape.
// The decisions are the pure rules of LayoutRules; the host does the widget work.
#include "customization/settings/CustomizationForm.h"

#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"

namespace qv {

namespace {

// The main window's stored splitter entries ([Forms] "Viewer", "Remember").
QStringList storedViewerSplitters()
{
    if (!UserIni)
        return {};
    const QString key = QStringLiteral("Viewer");
    const auto node =
        IniString::FromString(key + QLatin1Char('=') + UserIni->ReadString(QStringLiteral("Forms"), key, QString()));
    return node ? node->attrs.value(QStringLiteral("Remember")) : QStringList();
}

} // namespace

void TCustomization::ManageDisplayChange(quint8 type, bool val)
{
    if (!host_)
        return;
    using layout::Pane;
    switch (type) {
    case 255: {
        quint8 setting = Configuration ? Configuration->DisplayOption : daBestFit;
        if (setting == 255) {
            setting = daBestFit;
            Configuration->DisplayOption = setting;
        }
        ManageDisplayChange(setting, false);
        break;
    }
    case daBestFit: {
        const CustomizationHost::Panels p = host_->PanelState();
        ManageDisplayChange(layout::BestFit(p.client.width(), p.client.height()), false);
        break;
    }
    case daSideBySide: {
        const CustomizationHost::Panels p = host_->PanelState();
        if (layout::SideBySideStands(p.rightShown, p.leftWidth, p.outer.width()))
            break;
        const int x = layout::SideBySideSplit(p.outer.width(),
                                              layout::StoredSplitFraction(storedViewerSplitters(), true), p.splitX);
        host_->Arrange(daSideBySide, x,
                       layout::PlanTabMoves(daSideBySide, host_->Tabs(Pane::Left), host_->Tabs(Pane::Right),
                                            host_->Tabs(Pane::Bottom)));
        break;
    }
    case daOverUnder: {
        const CustomizationHost::Panels p = host_->PanelState();
        if (layout::OverUnderStands(p.bottomShown, p.topHeight, p.outer.height()))
            break;
        loc = QStringLiteral("OverUnder Read Forms:Viewer");
        const QStringList remember = storedViewerSplitters();
        loc = QStringLiteral("Set Viewer stuff");
        const int y = layout::OverUnderSplit(p.outer.height(), layout::StoredSplitFraction(remember, false), p.splitY);
        host_->Arrange(daOverUnder, y,
                       layout::PlanTabMoves(daOverUnder, host_->Tabs(Pane::Left), host_->Tabs(Pane::Right),
                                            host_->Tabs(Pane::Bottom)));
        break;
    }
    case daOnePanel:
        host_->Arrange(daOnePanel, 0,
                       layout::PlanTabMoves(daOnePanel, host_->Tabs(Pane::Left), host_->Tabs(Pane::Right),
                                            host_->Tabs(Pane::Bottom)));
        break;
    default:
        break;
    }
    if (val) {
        loc = QStringLiteral("Viewer.Customize");
        host_->Customize();
    }
}

void TCustomization::ManagePanelChange()
{
    if (host_ && Configuration)
        host_->PlaceTabStrips(Configuration->PanelManagement);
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
    FontPlan plan;
    plan.family = Configuration->Font.family;
    plan.size = Configuration->Font.size;
    plan.enlargeLinks = Configuration->EnlargeLinks;
    plan.controlTop = Configuration->ControlTop;
    plan.copyOptions = copyOptionsChoice();
    host_->ApplyFonts(plan, [this](const QString &step) { loc = step; });
}

} // namespace qv
