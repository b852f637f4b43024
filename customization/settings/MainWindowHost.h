#pragma once
// The main window as the customization window sees it: the widget work of the
// layout steps, the main window's resize handling that keeps the arrangement
// valid, and the few main-window calls of the settings. Every access to the
// main window's members from this layer is in this one class.

#include "customization/settings/CustomizationForm.h"

#include <QObject>
#include <QPointer>

class QSplitter;

namespace qv {

class TViewer;
class TabControl;

class MainWindowHost : public QObject, public CustomizationHost
{
    Q_OBJECT
public:
    // Attaches to the main window (as its child) and serves `customization`.
    MainWindowHost(TViewer *viewer, TCustomization *customization);
    ~MainWindowHost() override;
    static MainWindowHost *of(const TViewer *viewer);

    QWidget *ControlPlayLayout() override;
    QWidget *MainViewLayout() override;
    void SetPaths(const QStringList &lines) override;
    void UpdateBooks() override;
    void TabControlLeftResize() override;
    void SetInitialLoadCfg() override;
    Panels PanelState() override;
    layout::PaneTabs Tabs(layout::Pane pane) override;
    void Arrange(DisplayArrangement arrangement, int split, const QList<layout::TabStep> &steps) override;
    void PlaceTabStrips(PanelManagementOptions pm) override;
    void ApplyMode() override;
    void ApplyFonts(const FontPlan &plan, const std::function<void(const QString &step)> &at) override;
    void Customize() override;
    void SetVolume(int volume) override;
    void VideoDisplayStored() override;
    void Help(QObject *sender, const QString &topic) override;
    void UpdateTab() override;
    void PickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex,
                     const QString &fileExts) override;

    // The main window's resize step: the arrangement kept valid, then the
    // play-control bar laid out.
    void MainWindowResized();

    // The splitters are 8 wide (high).
    static constexpr int kSplitterSize = 8;
    static constexpr int kPanelMinWidth = 140;
    static constexpr int kPanelMinHeight = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TabControl *control(layout::Pane pane) const;
    QWidget *paneWidget(layout::Pane pane) const;
    void layoutPlayBar();
    // The first panel gives way so the second keeps its room (resize).
    void keepSecondRoom(QSplitter *splitter, int firstSize, int extent, int &split);

    TViewer *v_;
    QPointer<TCustomization> customization_;
    int splitX_ = -1;
    int splitY_ = -1;
};

} // namespace qv
