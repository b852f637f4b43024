#pragma once
// The Open tab's command buttons (most of them hidden) that the main
// window's duties run or list in menus: TViewer::OpenTabButton gives each.
namespace qv {

enum class OpenCommand {
    Exit,
    Help,
    Search,
    ByRef,
    Customization,
    CopySelection,
    CloseNonkeep,
    InspectFile,
    ToggleBrowser,
    OpenExternally,
    InternalOpen,
    ExternalOpen,
    CopyBoth,
    CopyText,
    CopyLink,
    Cut,
    Copy,
    Paste,
    Delete,
    SelectLine,
    SelectAll,
    Undo,
    Redo,
    Concordance
};

} // namespace qv
