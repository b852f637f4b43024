// The options declared once: each row gives the window's control, the stored
// attribute with its default, and the settings model's field.
#include "customization/settings/CustomizationForm.h"
#include "customization/settings/OptionRules.h"

#include "foundation/Configuration.h"

namespace qv::options {

namespace {

using C = OptionControls;
using M = TConfiguration;
using W = TCustomization;

const CheckOption kCheckOptions[] = {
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
    {"UseEdge", false, &C::useEdge, &M::UseEdge, &W::cbUseEDGE, "cbUseEDGE", "Use EDGE if available", nullptr},
    {"Debug", false, &C::debug, &M::DebugInfo, &W::cbDebug, "cbDebug", "Advanced",
     "Show 'Form Info' option on Panel's Menu.", CheckOption::Hidden},
    {"FormPos", false, &C::formPos, &M::RememberDisplay, &W::cbRememberDisplay, "cbRememberDisplay",
     "&Remember Display position && size attributes", "If checked, attempt to open where last closed",
     CheckOption::Row},
};

} // namespace

std::span<const CheckOption> CheckOptions()
{
    return kCheckOptions;
}

} // namespace qv::options
