#pragma once
// The edit commands of the main window: the right-click menu's copy, cut,
// paste, delete, select, undo and redo lines, the link open lines and the
// concordance line (all on the view and item last right-clicked), a panel's
// copy button, the Open tab's Copy button and Ctrl+C.
#include "viewer/main/ViewerDuty.h"

namespace qv {

class RichView;
class TViewer;

class EditCommands : public ViewerDuty<EditCommands>
{
    Q_OBJECT
public:
    // Takes the clicks of the window's hidden command buttons and its copy keys.
    explicit EditCommands(TViewer *viewer);

    void CopyBothClick();
    void CopyTextClick();
    void CopyLinkClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DeleteClick();
    void SelectLineClick();
    void SelectAllClick();
    void UndoClick();
    void RedoClick();
    void ConcordanceClick();
    void InternalOpenClick();
    void ExternalOpenClick();
    // A panel's copy button: the selection of the panel's view.
    void btCopySelectionClick(QObject *sender);
    // Ctrl+C in the window and the Open tab's Copy button: the selection of
    // the focused view, else of the active tab's view (right, bottom, left).
    void CopyActiveSelection();
    RichView *ActiveView() const;

private:
    // The right-clicked view and item, when the item is one of its main document's.
    RichView *clickedItem(int &item) const;
    RichView *clickedView() const;
    void openClicked(bool external);
};

} // namespace qv
