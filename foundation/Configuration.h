#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class IniString;

// The settings model every window reads. It lives in the foundation so that
// the base window and the book engine can read it; the customization window
// fills it from its controls. Main thread only: a worker that has news for a
// field (the status check for LastUpdtCk) hands it over in its synchronized step.

// Panel arrangement: 0 best fit, 1 side by side, 2 over/under, 3 one panel.
using DisplayArrangement = quint8;
inline constexpr DisplayArrangement daBestFit = 0;
inline constexpr DisplayArrangement daSideBySide = 1;
inline constexpr DisplayArrangement daOverUnder = 2;
inline constexpr DisplayArrangement daOnePanel = 3;

enum PanelManagementOptions { pmDefault, pmTop, pmBottom, pmMenu, pmMenuBottom };
enum PlayDisplayOptions { pdPlayTab, pdFullWin, pdExternal };
enum AskVideoOptions { avoAskMove, avoAskStay, avoRemMove, avoRemStay };
enum HYX_Refrain { hyxrFirst, hyxrHint, hyxrShow };

// Family and size for contents trees, texts, tabs and lists (no QtGui here).
struct ConfigFont {
    QString family;
    double size = 12;
};

inline const QString kDefaultDisplayMode = QStringLiteral(" DEFAULT");
inline const QString kNoLicenseHighlight = QStringLiteral("Don't highlight license issues");

class TConfiguration
{
public:
    TConfiguration();
    ~TConfiguration();
    TConfiguration(const TConfiguration &) = delete;
    TConfiguration &operator=(const TConfiguration &) = delete;

    DisplayArrangement DisplayOption = daSideBySide;
    PanelManagementOptions PanelManagement = pmDefault;
    QString DisplayMode = kDefaultDisplayMode;
    ConfigFont Font;
    int TVChars = 100;
    QString AddtlPaths;
    PlayDisplayOptions PlayDisplay = pdPlayTab;
    bool RememberDisplay = false;
    bool EnlargeLinks = false;
    AskVideoOptions AskVideos = avoAskStay;
    int CopyOptions = 6; // bit set: 1 Text, 2 Unicode, 4 RTF, 8 RVF, 16 Image
    bool HideFootnotes = false;
    bool StartHelp = true;
    bool ExtBrowser = false;
    bool ExtBrowserOverride = false;
    bool UseEdge = false;
    bool DebugInfo = false;
    int HistorySearch = 10;
    int HistoryReference = 10;
    // The status record; owned here, changed only on the main thread.
    std::unique_ptr<IniString> LastUpdtCk;
    QString HYXAudio;
    QString HYXVideo;
    QString HYXDigital;
    QString HYXLicense;
    QString HYXImages;
    QDateTime HYXLastPlaytimes;
    QDateTime HYXLastLinks;
    HYX_Refrain HYXRefrain = hyxrFirst;
    bool HYXHymnVideo = false;
    QString HYXHlLicense = kNoLicenseHighlight;
    bool ControlTop = true;
    int LastVolume = 0;
    int NewVolume = 0;
    QDateTime RecordVolume; // when the timer is to store NewVolume; far ahead when nothing is pending

    // Replaces the status record (main thread only).
    void replaceLastUpdtCk(std::unique_ptr<IniString> record);
};

// The one instance; null until the customization window's start-up step.
extern TConfiguration *Configuration;

// Makes a model with an empty status record "LastUpdtCk" and the volume record
// time one year after `now`. Both creation paths use it.
std::unique_ptr<TConfiguration> MakeConfiguration(const QDateTime &now);
// Creates the one instance through MakeConfiguration when it does not exist yet.
TConfiguration &EnsureConfiguration();
// Drops the instance (tests only; the program keeps it for the whole run).
void ResetConfigurationForTests();

// One round of new settings in the model, handed to whoever applies them
// (the main window lays itself out). A listener names each step as it starts
// and keeps the first failure; the customization window reports it.
struct SettingsChange {
    enum Kind {
        Filled, // the model was filled (completely when `complete`)
        StartUp // the program's start-up arrangement, after the first fill
    } kind = Filled;
    bool complete = true;
    // The first fill of the run, from the settings files.
    bool firstFill = false;
    // The options were just stored in the settings files.
    bool stored = false;
    // The volume read from the settings files, for the volume bars.
    std::optional<int> volume;

    // The step a listener is at, and the first step that failed.
    QString at;
    std::exception_ptr failure;
    // Runs one step unless an earlier one failed; an exception ends it and
    // is kept. False when the step did not run to its end.
    bool run(const QString &step, const std::function<void()> &work);
};

// Where "settings changed" is announced. One object for the whole run, so a
// listener can connect before the model exists. Main thread only.
class ConfigurationEvents : public QObject
{
    Q_OBJECT
public:
    static ConfigurationEvents &instance();
    // Tells every listener, in the order they connected.
    void announce(SettingsChange &change) { Q_EMIT settingsChanged(&change); }
Q_SIGNALS:
    void settingsChanged(qv::SettingsChange *change);
};

// Mapping of the customization window's control texts to model values.
namespace config {

DisplayArrangement displayArrangementFromText(const QString &text);
PanelManagementOptions panelManagementFromText(const QString &text);
bool controlTopFor(PanelManagementOptions pm);
PlayDisplayOptions playDisplayFromIndex(int index);
AskVideoOptions askVideosFromIndex(int index);
HYX_Refrain refrainFromIndex(int index);
// The number before the first "-" of a copy entry ("22-Unicode|RTF|Image" gives 22).
std::optional<int> copyOptionsFromText(const QString &text);
// The copy entry for bit set n: "0-none" ... "31-Text|Unicode|RTF|RVF|Image".
QString copyOptionsEntry(int n);
// History sizes: the number, 10 when the text is not one.
int historySizeFromText(const QString &text);
// A decimal integer, or nothing.
std::optional<int> integerFromText(const QString &text);
// The family used when none is selected: the first of Arial, Times New Roman,
// Droid Sans found (ignoring case) in `families`, or a metric twin of it; empty when none.
QString fallbackFontFamily(const QStringList &families);
// Arial and Courier New (and Times New Roman) are usually missing on Linux:
// when `family` is not among `installed` but its metric twin is, the twin.
QString substituteFontFamily(const QString &family, const QStringList &installed);

// The link-kind table's lines, each only when its text is not empty:
// "HYXAudio:", "HYXVideo:", "HYXDT:", "HYXDTLicense:", "HYXTIF:".
QStringList linkKindLines(const QString &audio, const QString &video, const QString &digital, const QString &license,
                          const QString &images);

// Combo box entries, in index order.
QStringList manageDisplayItems();
QStringList managePanelItems();
QStringList videoPlayItems();
QStringList videoOptItems();
QStringList refrainItems();
QStringList licenseItems();
QStringList copyOptsItems(); // entry 6, the default, is marked " (RECOMMENDED)"
QStringList fontSizeItems();
QStringList tvCharsItems();
QStringList historyCountItems();

} // namespace config
} // namespace qv
