/*
 * Declares the concrete port that app/ hands to windows. It overrides every call of MainWindowPort
 * and keeps nothing but a guarded pointer to the viewer, so windows can hold the port longer than
 * the viewer lives.
 */
#pragma once
// The main window's port: what windows may ask of it, over a pointer that
// goes null when the main window is destroyed.
#include "viewer/port/MainWindowPort.h"

#include <QPointer>

namespace qv {

class TViewer;

class ViewerPort final : public MainWindowPort
{
public:
    // viewer may be null: exists() is then false from the start and every call takes its fallback.
    explicit ViewerPort(TViewer *viewer);

    bool exists() const override;
    bool closing() const override;
    QList<Book *> openBooks() const override;
    TAppPanel *newPanel(std::shared_ptr<IniString> creation, const QString &name, const QString &shortName,
                        PanelType kind) override;
    QString uniqueTabName(const QString &base, int &index) const override;
    void activate(TAppPanel *panel) override;
    BookHost *bookHost() override;
    BookPanel *bookPanel(TAppPanel *panel) override;
    void updateBooks() override;
    QStringList wordOptions(const QString &leading) const override;
    void setSearchAdvanced(bool advanced) override;
    QStringList linkPaths() const override;
    void openExternally(const QString &address) override;
    QMap<int, int> styleMap() const override;
    bool styleDark() const override;
    void followStyles(RichView *view) override;
    void installInput(RichView *input, std::function<void()> escape) override;
    void showHelp(QObject *sender, const QString &topic, QWidget *form) override;
    void pickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex,
                     const QString &fileExts) override;
    void pairPlayWindow(ExternalPlayWindow *window) override;
    void unpairPlayWindow(ExternalPlayWindow *window) override;
    void stopMainPlayer() override;
    void setMainVolume(int value) override;
    void storeVideoChoice(AskVideoOptions choice) override;

    void updateTab() override;

private:
    // Qt sets this to null when the viewer is destroyed, and each method tests that. For this to
    // work, TViewer must derive from QObject.
    QPointer<TViewer> viewer_;
};

} // namespace qv
