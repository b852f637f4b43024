// The options declared once: each row gives the window's control, the stored
// attribute with its default, and the settings model's field.
#include "customization/settings/CustomizationForm.h"
#include "customization/settings/OptionRules.h"

#include "foundation/Configuration.h"
#include "platform/ui/Services.h"

#include <QComboBox>

#include <stdexcept>

namespace qv::options {

namespace {

using C = OptionControls;
using M = TConfiguration;
using W = TCustomization;
using E = OptionEntries;

// Returns the whole number that config::integerFromText reads from the text. When nothing can be
// read, it throws std::runtime_error naming the text, which stops the fill at the current row.
int integerOrThrow(const QString &text)
{
    if (const auto v = config::integerFromText(text))
        return *v;
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
}

// A missing stored value reads as an empty string, so the *EntryFor helpers below always get a
// string.
QString storedOf(const QString *stored)
{
    return stored ? *stored : QString();
}

// Shared by the "Play" and "VideoOpt" rows, so both controls show the same hint.
constexpr const char *kVideoHint =
    "Where to display video downloaded .mp4 files: 1) in the Left Panel's Play Controls, "
    "2) across full application, or 3) in an separate window";
// Shared by the two history rows, which also share E::history and config::historyCountItems.
constexpr const char *kHistoryHint = "Select amount of history to maintain";

// In the order the model is filled; a failure names the step it is in.
constexpr ChoiceOption kChoiceOptions[] = {
    {"Display", 1, &C::display, &E::display, &W::cbManageDisplay, "cbManageDisplay",
     "Chose how to arrange your video space.", config::manageDisplayItems, nullptr, nullptr, "Fill Configuration",
     [](M &m, const QComboBox &b) { m.DisplayOption = config::displayArrangementFromText(b.currentText()); }},
    {"Panel", 0, &C::panel, &E::panel, &W::cbManagePanel, "cbManagePanel",
     "Choose how to manage the display panels, either by TAB or by Popup Menu", config::managePanelItems, nullptr,
     nullptr, nullptr,
     [](M &m, const QComboBox &b) {
         // PanelManagement is set first because ControlTop is worked out from it on the next line;
         // swapping the two lines would base ControlTop on the old value.
         m.PanelManagement = config::panelManagementFromText(b.currentText());
         m.ControlTop = config::controlTopFor(m.PanelManagement);
     }},
    {"Mode", 0, &C::mode, &E::mode, &W::cbMode, "cbMode", "Choose font for displayed content",
     [] { return QStringList{kDefaultDisplayMode}; }, nullptr, nullptr, nullptr,
     [](M &m, const QComboBox &b) { m.DisplayMode = b.currentText(); }},
    // The size before the family: a size that does not read leaves the font as it was.
    {"Size", 1, &C::size, &E::sizes, &W::cbManageFontSize, "cbManageFontSize", "Choose point size of display content",
     config::fontSizeItems, nullptr, nullptr, "Addtl paths",
     [](M &m, const QComboBox &b) { m.Font.size = integerOrThrow(b.currentText()); }},
    {"Font", -1, &C::font, &E::fonts, &W::cbManageFont, "cbManageFont", "Choose font for displayed content", nullptr,
     FontEntryFor, nullptr, nullptr,
     [](M &m, const QComboBox &b) {
         // Collects every family listed in the box, so the fallback is chosen from what the box
         // offers.
         QStringList families;
         for (int i = 0; i < b.count(); ++i)
             families << b.itemText(i);
         // With no current item (index -1), a family is picked from the listed ones by
         // config::fallbackFontFamily; otherwise the shown text is used as it stands.
         m.Font.family = b.currentIndex() < 0 ? config::fallbackFontFamily(families) : b.currentText();
     }},
    {"TVChars", 4, &C::tvChars, &E::tvChars, &W::cbTVChars, "cbTVChars",
     "Choose number of characters to show in TreeView", config::tvCharsItems, nullptr, nullptr, nullptr,
     [](M &m, const QComboBox &b) {
         // Unlike the size row, text that does not read as a number leaves TVChars unchanged
         // rather than throwing.
         if (const auto chars = config::integerFromText(b.currentText()))
             m.TVChars = *chars;
     }},
    {"Play", 0, &C::play, &E::play, &W::cbVideoPlay, "cbVideoPlay", kVideoHint, config::videoPlayItems,
     [](const QString *s, const E &) { return PlayEntryFor(storedOf(s)); }, nullptr, "PLAY area",
     [](M &m, const QComboBox &b) { m.PlayDisplay = config::playDisplayFromIndex(b.currentIndex()); }},
    {"VideoOpt", 1, &C::videoOpt, &E::videoOpt, &W::cbVideoOpt, "cbVideoOpt", kVideoHint, config::videoOptItems,
     [](const QString *s, const E &) { return VideoOptEntryFor(storedOf(s)); }, nullptr, nullptr,
     [](M &m, const QComboBox &b) { m.AskVideos = config::askVideosFromIndex(b.currentIndex()); }},
    // Stored as the number before the dash.
    {"CopyOpts", 6, &C::copyOpts, &E::copyOpts, &W::cbCopyOpts, "cbCopyOpts",
     "Cut/Paste formats to provide on clipboard", config::copyOptsItems,
     [](const QString *s, const E &) { return CopyOptsEntryFor(storedOf(s)); },
     [](const QStringList &entries, int entry) {
         // An entry index outside the list, such as -1 for no choice, is read as an empty string.
         // When copyOptionsFromText returns nothing, the stored text is empty.
         const auto n =
             config::copyOptionsFromText(entry >= 0 && entry < entries.size() ? entries.at(entry) : QString());
         return n ? QString::number(*n) : QString();
     },
     nullptr,
     [](M &m, const QComboBox &b) {
         // Takes the text before the first dash, so "3-..." gives 3. With no dash, indexOf returns
         // -1 and left(-1) keeps the whole text, which must then read as a number or the fill
         // throws.
         const QString copy = b.currentText();
         m.CopyOptions = integerOrThrow(copy.left(copy.indexOf(QLatin1Char('-'))));
     }},
    {"HistSearch", 0, &C::histSearch, &E::history, &W::cbSearchCount, "cbSearchCount", kHistoryHint,
     config::historyCountItems, nullptr, nullptr, "History elements",
     [](M &m, const QComboBox &b) { m.HistorySearch = config::historySizeFromText(b.currentText()); }},
    {"HistRef", 0, &C::histRef, &E::history, &W::cbRefCount, "cbRefCount", kHistoryHint, config::historyCountItems,
     nullptr, nullptr, nullptr,
     [](M &m, const QComboBox &b) { m.HistoryReference = config::historySizeFromText(b.currentText()); }},
    // Stored as "First", "Hint" or "Show".
    {"Refrain", 0, &C::refrain, &E::refrain, &W::cbRefrain, "cbRefrain", "Choose how to handle hymn refrains.",
     config::refrainItems, [](const QString *s, const E &) { return RefrainEntryFor(storedOf(s)); },
     [](const QStringList &, int entry) { return RefrainText(entry); }, nullptr,
     [](M &m, const QComboBox &b) { m.HYXRefrain = config::refrainFromIndex(b.currentIndex()); }},
};

// Each row gives a name, a default checked state, the control, the model's bool field (null when
// the value is only stored), the window's box and its object name, a caption, an optional hint,
// and for two rows a placement flag.
constexpr CheckOption kCheckOptions[] = {
    {"StartHELP", true, &C::startHelp, &M::StartHelp, &W::cbStartHelp, "cbStartHelp", "Start on HELP tab",
     "Open HELP panel at program startup"},
    {"EnlargeLinks", false, &C::enlargeLinks, &M::EnlargeLinks, &W::cbEnlargeLinks, "cbEnlargeLinks",
     "Enlarge Book/Links", nullptr},
    {"HideFootnotes", false, &C::hideFootnotes, &M::HideFootnotes, &W::cbHideFootnotes, "cbHideFootnotes",
     "Hide Foot&notes",
     "Hide (checked) or Display (unchecked) footnotes (in books with footnotes).  "
     "Footnotes may be toggled on/off in the panel's menu."},
    {"ExtBrowser", false, &C::extBrowser, &M::ExtBrowser, &W::cbExtBrowser, "cbExtBrowser", "External Browser",
     nullptr},
    // The model's start choice comes from "Multiple Screens"; this one is stored only.
    {"AskVideos", true, &C::askVideos, nullptr, &W::cbAskVideos, "cbAskVideos", "Ask how to start videos",
     "If checked, ask about starting videos"},
    // The caption names the option; what it chooses here, the hint says.
    {"UseEdge", false, &C::useEdge, &M::UseEdge, &W::cbUseEDGE, "cbUseEDGE", "Use EDGE if available",
     "Show web tabs with the full web engine (Qt WebEngine) when it is installed, else with the simple viewer"},
    {"Debug", false, &C::debug, &M::DebugInfo, &W::cbDebug, "cbDebug", "Advanced",
     "Show 'Form Info' option on Panel's Menu.", CheckOption::Hidden},
    {"FormPos", false, &C::formPos, &M::RememberDisplay, &W::cbRememberDisplay, "cbRememberDisplay",
     "&Remember Display position && size attributes", "If checked, attempt to open where last closed",
     CheckOption::Row},
};

} // namespace

// Exposes the whole choice table in the order the model is filled, so callers that walk it keep
// that order.
std::span<const ChoiceOption> ChoiceOptions()
{
    return kChoiceOptions;
}

// Looks up the row whose box member is the given pointer, checking the rows in table order.
// Returns null when no row uses that box.
const ChoiceOption *ChoiceOptionOf(QComboBox *TCustomization::*box)
{
    for (const ChoiceOption &o : kChoiceOptions)
        if (o.box == box)
            return &o;
    return nullptr;
}

// Exposes the check-box table as a span, in declaration order.
std::span<const CheckOption> CheckOptions()
{
    return kCheckOptions;
}

} // namespace qv::options
