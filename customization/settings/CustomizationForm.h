#pragma once
#include "foundation/Configuration.h"
#include "foundation/ui/TBaseForm.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

// What the customization window needs of the main window while it applies the
// settings. The main window implements it.
class CustomizationHost
{
public:
    virtual ~CustomizationHost();
    // The main window's control and play area and its view area (may be null).
    virtual QWidget *ControlPlayLayout() = 0;
    virtual QWidget *MainViewLayout() = 0;
    // Replaces the link-kind table (the lines of the hidden field Paths).
    virtual void SetPaths(const QStringList &lines) = 0;
    virtual void UpdateBooks() = 0;
    virtual void TabControlLeftResize() = 0;
    // The main window's timer starts the initial load on its second tick after this.
    virtual void SetInitialLoadCfg() = 0;
};

// Where the control and play area and the view area go: at the top with tabs
// at the bottom (ControlTop false), else at the bottom.
struct ControlAreaPlacement
{
    bool controlAtTop = false;
    int controlY = 0;
    int viewY = 0;
    bool operator==(const ControlAreaPlacement &) const = default;
};
ControlAreaPlacement PlaceControlArea(bool controlTop, bool controlVisible, int controlHeight, int clientHeight);

// The customization window. This holds the controls the settings model is
// filled from; the window's full layout and stored options come later.
class TCustomization : public TBase
{
    Q_OBJECT
public:
    explicit TCustomization(QWidget *parent = nullptr);
    ~TCustomization() override;

    void SetHost(CustomizationHost *host) { host_ = host; }

    // Copies the controls into the settings model (made first when missing)
    // and applies them. A failure is shown in the information window; the
    // initial-load flag is set whatever happened.
    void FillConfiguration();

    // Layout steps, applied by FillConfiguration.
    virtual void ManageDisplayChange(quint8 type, bool flag);
    virtual void ManagePanelChange();
    virtual void ManageModeChange();
    virtual void ManageFontChange();
    // "More Info": shows the codec advice window.
    void btWinCodecClick();

    QComboBox *cbManageDisplay = nullptr;
    QComboBox *cbManagePanel = nullptr;
    QComboBox *cbMode = nullptr;
    QComboBox *cbManageFont = nullptr;
    QComboBox *cbManageFontSize = nullptr;
    QComboBox *cbTVChars = nullptr;
    QLineEdit *edAddtlPaths = nullptr;
    QComboBox *cbVideoPlay = nullptr;
    QCheckBox *cbRememberDisplay = nullptr;
    QCheckBox *cbEnlargeLinks = nullptr;
    QComboBox *cbVideoOpt = nullptr;
    QComboBox *cbCopyOpts = nullptr;
    QCheckBox *cbHideFootnotes = nullptr;
    QCheckBox *cbStartHelp = nullptr;
    QCheckBox *cbExtBrowser = nullptr;
    QCheckBox *cbUseEDGE = nullptr;
    QCheckBox *cbDebug = nullptr;
    QComboBox *cbSearchCount = nullptr;
    QComboBox *cbRefCount = nullptr;
    QLineEdit *edAudio = nullptr;
    QLineEdit *edVideo = nullptr;
    QLineEdit *edDigitalText = nullptr;
    QLineEdit *edDigitalLicense = nullptr;
    QLineEdit *edImages = nullptr;
    QComboBox *cbRefrain = nullptr;
    QCheckBox *cbHymns = nullptr;
    QComboBox *cbLicense = nullptr;
    QLabel *mWinCodec = nullptr;
    QPushButton *btWinCodec = nullptr;

    QDateTime LastPlaytimes;
    QDateTime LastExternals;
    // The step FillConfiguration is at, named in its failure report.
    QString loc;

private:
    void reportFailure(const QString &message, const QString &inner);

    CustomizationHost *host_ = nullptr;
};

// The one instance.
extern TCustomization *Customization;

} // namespace qv
