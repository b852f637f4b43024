#pragma once
#include "foundation/Configuration.h"
#include "foundation/ui/TBaseForm.h"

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
class MainWindowPort;
namespace options {
struct OptionControls;
struct OptionEntries;
} // namespace options

// The customization window: the settings' editing surface. Its controls are
// read from the settings files once per run and copied into the settings
// model, which announces the change (the main window lays itself out); Save
// stores them. It reaches the main window only through its port.
class TCustomization : public TBase
{
    Q_OBJECT
public:
    explicit TCustomization(MainWindowPort *port = nullptr, QWidget *parent = nullptr);
    ~TCustomization() override;

    // ---- settings (CustomizationOptions.cpp) ----
    // Start-up step, on the main window's first paint.
    void FormStartup();
    // Once per run: the settings files into the controls and the model.
    void FormPopulate();
    // The controls into the settings files, then into the model. A failing
    // write throws IniFileError and leaves the settings objects as the files are;
    // a text field holding a control character throws before anything is written.
    void RecordOptions();
    // Copies the controls into the settings model (made first when missing)
    // and announces the change. A failure, of the copy or of a listener's
    // step, is shown in the information window; the change is announced
    // whatever happened.
    void FillConfiguration();
    static QString BoolString(bool value);
    // The presentation styles offered, and choosing one of them.
    QStringList ModeList() const;
    void SelectMode(const QString &mode);
    // RecordOptions; a failing write is shown in the information window.
    // False when nothing was stored.
    bool RecordOptionsOrReport();
    // A start choice the play controls remembered ("Multiple Screens"),
    // stored at once; a failed write is shown, and the choice goes with the
    // next options stored.
    void StoreVideoChoice(int choice);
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
    void edPathLookupEnter(QObject *sender, QLineEdit *edit);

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
    // The check-box options are made from their table (OptionTable.cpp).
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
    void reportFailure(const QString &message, const QString &inner);
    // Fills the model from the controls and announces `change`.
    void fill(SettingsChange &change);
    // Reports a listener's failed step.
    void reportListenerFailure(const SettingsChange &change);
    void storeStatusRecord();

    MainWindowPort *port_ = nullptr;
};

// The one instance.
extern TCustomization *Customization;

} // namespace qv
