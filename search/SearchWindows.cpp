// What concerns both search windows at once: switching between them and the
// main window's offer of its books.
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "search/AdvSearchForm.h"
#include "search/SimpleSearchForm.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/port/MainWindowPort.h"

#include <QAbstractButton>

#include <exception>

namespace qv {

// The direction comes from the sender's window title. A window whose title contains "Advanced"
// switches to the simple window. Anything else, including a null sender or one that is not a
// button, switches to the advanced window.
void TBaseSearch::btOtherClick(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    const QWidget *from = button ? button->window() : nullptr;
    const bool toSimple = from && from->windowTitle().contains(QLatin1String("Advanced"));
    TBaseSearch *hide = toSimple ? static_cast<TBaseSearch *>(AdvancedSearch) : SimpleSearch;
    TBaseSearch *show = toSimple ? static_cast<TBaseSearch *>(SimpleSearch) : AdvancedSearch;
    // Either window may not exist yet, so each step checks for null.
    if (hide)
        hide->hide();
    // The window being shown reports the choice, or the hidden one if the shown window does not
    // exist.
    if (TBaseSearch *either = show ? show : hide)
        either->port().setSearchAdvanced(!toSimple);
    if (show) {
        show->show();
        show->raise();
        show->activateWindow();
    }
    // The choice is written to Options/Search and the file is written at once. If that fails, the
    // error is reported and the choice still holds for this run.
    if (UserIni) {
        UserIni->WriteString(QStringLiteral("Options"), QStringLiteral("Search"),
                             toSimple ? QStringLiteral("Simple") : QStringLiteral("Advanced"));
        try {
            UserIni->UpdateFile();
        } catch (const std::exception &e) {
            // the choice holds for this run
            TellUnreadSettingsFile(e);
        }
    }
}

void OfferSearchBooks(bool advanced)
{
    // A window that does not exist is skipped. Otherwise it gets the main window's current open
    // books.
    TBaseSearch *w = advanced ? static_cast<TBaseSearch *>(AdvancedSearch) : SimpleSearch;
    if (w)
        w->OfferBooks(w->port().openBooks());
}

namespace {
// The search windows as the main window sees them.
class SearchWindowsAsPeer final : public SearchWindows
{
public:
    void offerBooks(bool advanced) override { OfferSearchBooks(advanced); }
    void chooseWindow(bool advanced) override
    {
        // Switches only when the wanted window exists and is hidden and the other exists. The
        // other window's btOther is passed so that the title check picks the right direction. For
        // advanced = true the sender sits in "Simple Search", whose title lacks "Advanced", so the
        // advanced window is shown.
        TBaseSearch *want = advanced ? static_cast<TBaseSearch *>(AdvancedSearch) : SimpleSearch;
        TBaseSearch *other = advanced ? static_cast<TBaseSearch *>(SimpleSearch) : AdvancedSearch;
        if (want && !want->isVisible() && other)
            TBaseSearch::btOtherClick(other->btOther);
    }
};
} // namespace

SearchWindows &SearchWindowsPeer()
{
    // One instance, made on first use.
    static SearchWindowsAsPeer peer;
    return peer;
}

} // namespace qv
