#pragma once
// The main window lays itself out: the settings model turned into its
// panels, tab strips, presentation style and font sizes, and the resize
// handling that keeps the arrangement valid. The decisions are the pure rules
// of LayoutRules; this duty does the widget work.
#include "viewer/layout/LayoutRules.h"
#include "viewer/main/ViewerDuty.h"

#include <QStringList>

#include <functional>

class QSplitter;

namespace qv {

class TabControl;

class MainWindowLayout : public ViewerDuty<MainWindowLayout>
{
    Q_OBJECT
public:
    // Listens for "settings changed" from the settings model.
    explicit MainWindowLayout(TViewer *viewer);

    // New settings in the model: the main window applies them, step by step
    // (a failing step ends the round and is kept in `change`), then lets its
    // timer start the initial load.
    void applySettings(SettingsChange &change);

    // Names each step as it starts, so a failure can say where it stopped.
    using StepMark = std::function<void(const QString &step)>;

    // The panels arranged: 255 the configured arrangement, else best fit,
    // side by side, over/under or one panel. `customize` ends with the
    // main window's customize step.
    void ManageDisplayChange(quint8 type, bool customize, const StepMark &at = {});
    // The tab strips placed as the model's panel management says.
    void ManagePanelChange();
    // The model's presentation style applied.
    void ManageModeChange();
    // Sizes tabs, bars, buttons, style sheets, views and contents trees.
    void ManageFontChange(const FontPlan &plan, const StepMark &at = {});
    // The control and play area at the top (tabs at the bottom) or the bottom.
    void PlaceControlArea(bool controlTop);
    // Replaces the link-kind table (the lines of the hidden field Paths).
    void SetPaths(const QStringList &lines);
    // The main window's customize step (it acts once per run).
    void Customize();
    // Both volume bars show a stored volume, without running their handlers.
    void SetVolume(int volume);
    // The options were stored: players whose video no longer shows where
    // "Video Display" sends it close.
    void VideoDisplayStored();
    // What a font change applies, from the model.
    static FontPlan PlanOf(const TConfiguration &c);

    // The main window's resize step: the arrangement kept valid, then the
    // play-control bar's size noted.
    void MainWindowResized();

    // The splitters are 8 wide (high).
    static constexpr int kSplitterSize = 8;
    static constexpr int kPanelMinWidth = 140;
    static constexpr int kPanelMinHeight = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the panels stand now.
    struct Panels {
        QSize outer;  // the window with its frame
        QSize client; // its client area
        bool rightShown = false;
        bool bottomShown = false;
        int leftWidth = 0;
        int topHeight = 0;
        int splitX = -1; // where the splitters stood last (-1: never placed)
        int splitY = -1;
    };
    Panels panelState() const;
    layout::PaneTabs tabs(layout::Pane pane) const;
    QList<layout::TabStep> planFor(DisplayArrangement arrangement) const;
    // Shows the panels of an arrangement (side by side with the splitter at x
    // = split, over/under at y = split, or one panel) and runs the tab steps,
    // all within one update.
    void arrange(DisplayArrangement arrangement, int split, const QList<layout::TabStep> &steps);
    TabControl *control(layout::Pane pane) const;
    QWidget *paneWidget(layout::Pane pane) const;
    // The first panel gives way so the second keeps its room (resize).
    void keepSecondRoom(QSplitter *splitter, int firstSize, int extent, int &split);

    int splitX_ = -1;
    int splitY_ = -1;
};

} // namespace qv
