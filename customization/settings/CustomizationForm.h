#pragma once
#include "foundation/Configuration.h"
#include "foundation/ui/TBaseForm.h"
#include "viewer/layout/LayoutRules.h"

#include <QDateTime>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace qv {

class IniString;
namespace options {
struct OptionControls;
struct OptionEntries;
} // namespace options

// What the customization window needs of the main window while it applies the
// settings. The main window's side implements it.
class CustomizationHost
{
public:
    virtual ~CustomizationHost();
    // Replaces the link-kind table (the lines of the hidden field Paths).
    virtual void SetPaths(const QStringList &lines) = 0;
    virtual void UpdateBooks() = 0;
    virtual void TabControlLeftResize() = 0;
    // The main window's timer starts the initial load on its second tick after this.
    virtual void SetInitialLoadCfg() = 0;

    // The layout steps; `at` names each step as it starts.
    using StepMark = std::function<void(const QString &step)>;
    // The control and play area at the top (tabs at the bottom) or the bottom.
    virtual void PlaceControlArea(bool controlTop) = 0;
    // The panels arranged (255: as configured); `customize` ends with the customize step.
    virtual void ArrangeDisplay(quint8 type, bool customize, const StepMark &at) = 0;
    virtual void PlaceTabStrips() = 0;
    // Applies the settings model's presentation style.
    virtual void ApplyMode() = 0;
    // Sizes tabs, bars, buttons, style sheets, views and contents trees.
    virtual void ApplyFonts(const FontPlan &plan, const StepMark &at) = 0;
    // The main window's customize step (it acts once per run).
    virtual void Customize() = 0;
    // Both volume bars, without running their handlers.
    virtual void SetVolume(int volume) = 0;
    // The options were stored: players whose video no longer shows where
    // "Video Display" sends it close.
    virtual void VideoDisplayStored() {}
    virtual void Help(QObject *sender, const QString &topic) = 0;
    // The main window's update tab shows the status record's notices.
    virtual void UpdateTab() {}
    // Opens the directory picker for an edit's comma-separated folders; does
    // nothing when there is no picker.
    virtual void PickFolders(const QString &caption, QLineEdit *edit, const QString &fileRegex, const QString &fileExts)
    {
        Q_UNUSED(caption);
        Q_UNUSED(edit);
        Q_UNUSED(fileRegex);
        Q_UNUSED(fileExts);
    }
};

// The customization window: the settings' editing surface. Its controls are
// read from the settings files once per run, copied into the settings model
// and applied to the main window; Save stores them.
class TCustomization : public TBase
{
    Q_OBJECT
public:
    explicit TCustomization(QWidget *parent = nullptr);
    ~TCustomization() override;

    void SetHost(CustomizationHost *host) { host_ = host; }
    CustomizationHost *Host() const { return host_; }

    // ---- settings (CustomizationOptions.cpp) ----
    // Start-up step, on the main window's first paint.
    void FormStartup();
    // Once per run: the settings files into the controls and the model.
    void FormPopulate();
    // The controls into the settings files, then into the model. A failing
    // write throws IniFileError and leaves the settings objects as the files are.
    void RecordOptions();
    // Copies the controls into the settings model (made first when missing)
    // and applies them. A failure is shown in the information window; the
    // initial-load flag is set whatever happened.
    void FillConfiguration();
    static QString BoolString(bool value);
    // Installed font families of the screen.
    static QStringList InstalledFontFamilies();

    void btSaveClick();
    void btCancelClick();
    void btHelpClick();
    void btVideoDLClick();
    void btWinCodecClick();
    // "Get Play Times": the background scan of the hymn folders (one at a time).
    void btPlayTimesClick();
    // "Deployed Files": the report in the information window.
    void btFileInfoClick();
    // ---- hymn resources and books from the server (CustomizationUpdates.cpp) ----
    // Fetches the licence and link lists into the home folder.
    void btHYXUpdateClick();
    // Fetches the book list and offers the books not present in the download window.
    void btAvailableClick();
    // A folder "+" button: the directory picker for its edit.
    void edPathLookupEnter(QObject *sender);

    // ---- layout of the main window (CustomizationLayout.cpp) ----
    virtual void ManageDisplayChange(quint8 type, bool val);
    virtual void ManagePanelChange();
    virtual void ManageModeChange();
    virtual void ManageFontChange();

    // ---- controls ----
    QScrollArea *VertScrollBox1 = nullptr;
    QWidget *PanelOptions = nullptr;
    QWidget *PanelHymns = nullptr;
    QLabel *lbTitle = nullptr;
    QPushButton *btHelp = nullptr;
    QComboBox *cbManageDisplay = nullptr;
    QComboBox *cbManagePanel = nullptr;
    QComboBox *cbMode = nullptr;
    QComboBox *cbManageFont = nullptr;
    QComboBox *cbManageFontSize = nullptr;
    QComboBox *cbTVChars = nullptr;
    QLineEdit *edAddtlPaths = nullptr;
    QPushButton *btAddtl = nullptr;
    QComboBox *cbCopyOpts = nullptr;
    QCheckBox *cbStartHelp = nullptr;
    QCheckBox *cbEnlargeLinks = nullptr;
    QCheckBox *cbDebug = nullptr;
    QCheckBox *cbHideFootnotes = nullptr;
    QCheckBox *cbExtBrowser = nullptr;
    QCheckBox *cbAskVideos = nullptr;
    QCheckBox *cbUseEDGE = nullptr;
    QCheckBox *cbRememberDisplay = nullptr;
    QComboBox *cbSearchCount = nullptr;
    QComboBox *cbRefCount = nullptr;
    QWidget *Rectangle1 = nullptr;
    QLabel *title = nullptr;
    QLineEdit *edAudio = nullptr;
    QPushButton *btAudio = nullptr;
    QLineEdit *edVideo = nullptr;
    QPushButton *btVideo = nullptr;
    QPushButton *btVideoDL = nullptr;
    QComboBox *cbVideoPlay = nullptr;
    QLineEdit *edDigitalText = nullptr;
    QPushButton *btDigitalText = nullptr;
    QComboBox *cbRefrain = nullptr;
    QLineEdit *edDigitalLicense = nullptr;
    QPushButton *btPlayTimes = nullptr;
    QLabel *WorkingOn = nullptr;
    QPushButton *btHYXUpdate = nullptr;
    QLabel *lbLinks_License = nullptr;
    QCheckBox *cbHymns = nullptr;
    QComboBox *cbLicense = nullptr;
    QLabel *lbImages = nullptr;
    QLineEdit *edImages = nullptr;
    QPushButton *btImages = nullptr;
    QComboBox *cbVideoOpt = nullptr;
    QLabel *mWinCodec = nullptr; // read-only text
    QPushButton *btWinCodec = nullptr;
    QPushButton *btAvailable = nullptr;
    QPushButton *btFileInfo = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btSave = nullptr;

    // ---- fields ----
    bool init = false;
    // The step FillConfiguration is at, named in its failure report.
    QString loc;
    QStringList DisplayModeOptions;
    QDateTime LastPlaytimes;
    QDateTime LastExternals;
    std::unique_ptr<IniString> Options;
    std::unique_ptr<IniString> HYX;
    QList<QPair<QString, QString>> BookDesc;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    options::OptionControls optionControls() const;
    options::OptionEntries optionEntries() const;
    void showOptionControls(const options::OptionControls &c);
    void readStatusRecord();
    void readHymnRecord();
    void showTime(QLabel *label, const QDateTime &when);
    // The scan's progress in WorkingOn; its end stored as the last scan.
    void connectPlayTimes();
    void applyCopyOptionsToReference();
    int copyOptionsChoice() const;
    void reportFailure(const QString &message, const QString &inner);
    void storeStatusRecord();

    CustomizationHost *host_ = nullptr;
};

// The one instance.
extern TCustomization *Customization;

} // namespace qv
