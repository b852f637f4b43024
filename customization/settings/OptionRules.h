#pragma once
// The stored forms of the settings: the per-user options record, the shared
// hymn-resource record, the status record's book descriptions, date-times and
// the font list. Pure functions over texts and records, no widgets.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>

class QCheckBox;
class QComboBox;

namespace qv {

class IniString;
class TCustomization;
class TConfiguration;

namespace options {

// "true" or "false".
QString BoolString(bool value);

// What the option controls show: combo boxes by entry index (-1 for none),
// fields and check boxes by value. Defaults are the window's own state, as
// the option tables declare them.
struct OptionControls {
    OptionControls();
    int display;
    int panel;
    int mode;
    int font;
    int size;
    int tvChars;
    QString addtlPaths;
    int play;
    int videoOpt;
    bool formPos;
    bool enlargeLinks;
    bool askVideos;
    int copyOpts;
    bool hideFootnotes;
    bool startHelp;
    bool extBrowser;
    bool useEdge;
    bool debug;
    int histSearch;
    int histRef;
    int refrain;
    int volume = 90;
    bool operator==(const OptionControls &) const = default;
};

// A check-box option, declared once: the window's check box, its attribute
// in the stored record "Options" ("true" or "false"), its default, the
// control value and the model's field it fills.
struct CheckOption {
    const char *key;
    bool byDefault;
    bool OptionControls::*control;
    bool TConfiguration::*model; // null: stored only
    QCheckBox *TCustomization::*box;
    const char *name; // the check box's object name
    const char *text;
    const char *hint; // null: none
    // Where the window shows it: in the two-column block in table order, on
    // a row of its own, or not at all.
    enum Place { Block, Row, Hidden } place = Block;
};
// Every check-box option, in the order the window shows them.
std::span<const CheckOption> CheckOptions();

// The entries of the combo boxes whose texts are stored.
struct OptionEntries {
    QStringList display, panel, mode, fonts, sizes, tvChars, history, play, videoOpt, refrain, copyOpts;
    // The family taken when none is stored or the stored one is not installed.
    QString defaultFamily;
};

// A combo-box option, declared once: the window's combo box, its attribute in
// the stored record "Options" with its default entry, the control value, and
// how it fills the model.
struct ChoiceOption {
    const char *key;
    int byDefault; // the entry when nothing usable is stored (-1: none)
    int OptionControls::*control;
    QStringList OptionEntries::*entries;
    QComboBox *TCustomization::*box;
    const char *name; // the combo box's object name
    const char *hint; // null: none
    // The entries the window starts with (null: the installed font families).
    QStringList (*items)();
    // Stored text (null when absent) -> entry; null: the entry equal to it
    // ignoring case, else the default.
    int (*read)(const QString *stored, const OptionEntries &entries);
    // Entry -> stored text; null: the entry's text.
    QString (*write)(const QStringList &entries, int entry);
    // The step of the model's fill it belongs to (named in a failure report;
    // null: the step before), and the fill itself (may throw; null: stored only).
    const char *step;
    void (*fill)(TConfiguration &model, const QComboBox &box);
};
// Every combo-box option, in the order the model is filled.
std::span<const ChoiceOption> ChoiceOptions();
// The option of a combo box of the window (null for one that is not an option).
const ChoiceOption *ChoiceOptionOf(QComboBox *TCustomization::*box);
// The fixed entries of every list (fonts and the default family empty, the
// styles only the default one).
OptionEntries StandardEntries();

// Index of the entry equal to text ignoring letter case, else fallback.
int EntryIndex(const QStringList &entries, const QString &text, int fallback);

// Stored text -> entry: "External Window" 2, "Full Window" 1, else 0.
int PlayEntryFor(const QString &stored);
// "Ask (move to primary)" 0, "Move to primary, start" 2, "Start on current screen" 3, else 1.
int VideoOptEntryFor(const QString &stored);
// "Show" or "true" 2, "Hint" 1, else 0; and back: 1 "Hint", 2 "Show", else "First".
int RefrainEntryFor(const QString &stored);
QString RefrainText(int entry);
// The copy entry for a stored number: 0 to 31 as it is, anything else entry 6.
int CopyOptsEntryFor(const QString &stored);
// A stored volume from 0 to 100; 90 for anything else.
int VolumeFor(const QString &stored);
// The stored family as it is among the entries (compared exactly), else the
// default family's entry, else -1.
int FontEntryFor(const QString *stored, const OptionEntries &entries);

// The controls as the stored options record "Options" gives them (null or an
// empty record: the defaults). The "Volume" attribute is read as well.
OptionControls ReadOptionsRecord(const IniString *record, const OptionEntries &entries);
// The options record from the controls. `volume` is the stored volume to carry
// over (the main window's timer owns it; saving other options keeps it).
std::unique_ptr<IniString> WriteOptionsRecord(const OptionControls &c, const OptionEntries &entries,
                                              const std::optional<QString> &volume);

// The shared hymn-resource record "HYX".
struct HymnResources {
    QString audio, video, text, license, images;
    QDateTime times; // play times last collected; invalid = never
    QDateTime exts;  // resource lists last fetched; invalid = never
    bool hymns = false;
    QString hlLicense; // the highlighting entry's text; empty or entry 0 = none
    bool operator==(const HymnResources &) const = default;
};
HymnResources ReadHymnRecord(const IniString *record);
// Empty fields, never-times and the first highlighting entry are left out.
std::unique_ptr<IniString> WriteHymnRecord(const HymnResources &r, const QString &noHighlight);

// Book descriptions from the status record's "books" (lines joined by "|"):
// each piece longer than one character that does not begin with a digit 1 to
// 9 and holds a colon gives (text before the first colon, text up to the second).
QList<QPair<QString, QString>> BookDescriptions(const QString &books);

// Stored date-times: ISO 8601 with milliseconds and a "Z" that holds the local
// clock time; written and read without any time-zone conversion.
QString IsoText(const QDateTime &local);
// Invalid when the text does not read.
QDateTime FromIsoText(const QString &text);

// The font families as enumerated, each added only when it differs (ignoring
// case) from the one added just before it.
QStringList InstalledFontFamilies(const QStringList &enumerated);
// The family list's entries: names beginning with "@" left out, sorted ignoring case.
QStringList FamilyEntries(const QStringList &installed);
// The default family: the window label's family when it is an entry, else the
// first of Arial, Times New Roman, Droid Sans (or a metric twin), else empty.
QString DefaultFamily(const QString &labelFamily, const QStringList &entries);

} // namespace options
} // namespace qv
