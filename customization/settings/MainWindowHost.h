#pragma once
// The main window as the customization window sees it: the layout steps are
// the main window's own duty (MainWindowLayout); this class hands them on,
// with the few main-window calls of the settings.

#include "customization/settings/CustomizationForm.h"

#include <QObject>
#include <QPointer>

namespace qv {

class MainWindowLayout;
class TViewer;

class MainWindowHost : public QObject, public CustomizationHost
{
    Q_OBJECT
public:
    // Attaches to the main window (as its child) and serves `customization`.
    MainWindowHost(TViewer *viewer, TCustomization *customization);
    ~MainWindowHost() override;

    void SetPaths(const QStringList &lines) override;
    void UpdateBooks() override;
    void TabControlLeftResize() override;
    void SetInitialLoadCfg() override;
    void PlaceControlArea(bool controlTop) override;
    void ArrangeDisplay(quint8 type, bool customize, const StepMark &at) override;
    void PlaceTabStrips() override;
    void ApplyMode() override;
    void ApplyFonts(const FontPlan &plan, const StepMark &at) override;
    void Customize() override;
    void SetVolume(int volume) override;
    void VideoDisplayStored() override;
    void Help(QObject *sender, const QString &topic) override;
    void UpdateTab() override;
    void PickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex,
                     const QString &fileExts) override;

private:
    TViewer *v_;
    MainWindowLayout *layout_;
    QPointer<TCustomization> customization_;
};

} // namespace qv
