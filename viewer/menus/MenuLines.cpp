/*
 * Builds the texts of the main window's menus: the tab menu's fixed lines, the tab labels with
 * repeated names numbered, and the right-click menu. The right-click menu is made in three steps:
 * RVMenuMask turns what the click found into a mask of line bits, RVMenuBits lists the set bits
 * from the lowest up, and RVMenuText gives each bit its line. No state is shared, and each
 * function depends only on its arguments.
 */
#include "viewer/menus/MenuLines.h"

#include <QHash>

namespace qv {

// Each text starts with two spaces and pads the name before its shortcut. A value outside the
// listed cases yields an empty string.
QString TabLineText(TabLine line)
{
    switch (line) {
    case TabLine::Exit:
        return QStringLiteral("  Exit");
    case TabLine::Help:
        return QStringLiteral("  Help                     F1");
    case TabLine::CloseTab:
        return QStringLiteral("  Close Tab            Ctrl-F4");
    case TabLine::HideFootnotes:
        return QStringLiteral("  Hide Footnotes    Ctrl-F");
    case TabLine::ShowFootnotes:
        return QStringLiteral("  Show Footnotes    Ctrl-F");
    case TabLine::KeepTab:
        return QStringLiteral("  Keep Tab             Ctrl-K");
    case TabLine::ReleaseTab:
        return QStringLiteral("  Release Tab         Ctrl-K");
    case TabLine::Search:
        return QStringLiteral("  Search                  Ctrl-S");
    case TabLine::ByReference:
        return QStringLiteral("  By Reference       Ctrl-R");
    case TabLine::Customization:
        return QStringLiteral("  Customization      Ctrl-U");
    case TabLine::OpenUtilities:
        return QStringLiteral("  Open/Utilities       Ctrl-O");
    case TabLine::PlayControls:
        return QStringLiteral("  Play Controls        Ctrl-Y");
    case TabLine::CloseNonKeep:
        return QStringLiteral("  Close non-Keep Tabs");
    case TabLine::CopySelection:
        return QStringLiteral("  Copy Selection    Ctrl-C");
    case TabLine::InspectFile:
        return QStringLiteral("  Inspect File           Ctrl-I");
    case TabLine::InternalBrowser:
        return QStringLiteral("  Internal Browser  Ctrl-B");
    case TabLine::ExternalBrowser:
        return QStringLiteral("  External Browser  Ctrl-B");
    case TabLine::OpenExternally:
        return QStringLiteral("  Open Externally    Ctrl-E");
    case TabLine::FollowLink:
        return QStringLiteral("  Follow Link          Ctrl-L");
    }
    return QString();
}

QStringList NumberedTabLabels(const QStringList &labels)
{
    QStringList out;
    QHash<QString, int> seen;
    // The label is taken by value, so replacing "&&" changes only the copy. Counting is done after
    // the replacement, so "A&&B" and "A&B" count as one label. Example: {"Bible","Notes","Bible"}
    // becomes {"Bible","Notes","Bible (2)"}; the first of a name never gets a number.
    for (QString label : labels) {
        label.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const int n = ++seen[label];
        out << (n > 1 ? label + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') : label);
    }
    return out;
}

int RVMenuMask(const RVMenuFacts &f)
{
    // Select All is in every mask, so the menu has at least one line even with nothing under the
    // mouse and no selection.
    int m = rbSelectAll;
    if (f.onItem) {
        if (f.linkItem) {
            // Worked example: a right click on an external link in a read-only view with no
            // selection gives
            // SelectAll|InternalOpen|CopyText|SeparatorLinks|ExternalOpen|CopyBoth|CopyLink.
            m |= rbInternalOpen | rbCopyText | rbSeparatorLinks;
            if (f.externalLink)
                m |= rbExternalOpen | rbCopyBoth | rbCopyLink;
        }
        // The link lines and the concordance line both set rbSeparatorLinks; because bits are
        // ORed, the separator appears once.
        if (f.concordanceRefs > 0)
            m |= rbConcordance | rbSeparatorLinks;
    }
    if (f.hasSelection) {
        if (f.editable)
            m |= rbCut | rbDelete;
        if (f.selectionHasLink)
            m |= rbCopyBoth | rbCopyText | rbCopyLink;
        // Any selection adds Copy and the edit separator; Cut and Delete also need an editable
        // view. Copy bits already set by the link branch stay single.
        m |= rbCopy | rbSeparatorEdit;
    }
    if (f.editable && f.canPaste)
        m |= rbPaste | rbSeparatorEdit;
    if (f.onItem && f.textItem)
        m |= rbSelectLine;
    if (f.editable) {
        // Undo and Redo share one separator bit, so a single separator precedes them when both are
        // possible.
        if (f.canUndo)
            m |= rbSeparatorUndo | rbUndo;
        if (f.canRedo)
            m |= rbSeparatorUndo | rbRedo;
    }
    return m;
}

QList<int> RVMenuBits(int mask)
{
    QList<int> bits;
    // Walks the powers of two from 1 to 65536, so the lines come in bit order: links, then edit,
    // select and undo lines. Bits above rbRedo are ignored.
    for (int bit = rbInternalOpen; bit <= rbRedo; bit <<= 1)
        if (mask & bit)
            bits << bit;
    return bits;
}

QString RVMenuText(int bit, const QString &abbreviation, const QString &word, int refs)
{
    switch (bit) {
    case rbInternalOpen:
        return QStringLiteral("I) Internal Open");
    case rbExternalOpen:
        return QStringLiteral("E) External Open");
    case rbCopyBoth:
        return QStringLiteral("B) Copy Text + Link");
    case rbCopyText:
        return QStringLiteral("T) Copy Text only");
    case rbCopyLink:
        return QStringLiteral("L) Copy Link as text");
    case rbConcordance:
        // Example: abbreviation "Gen", word "light", 3 refs gives "W) Concordance Entry Gen:light
        // (3)".
        return QStringLiteral("W) Concordance Entry ") + abbreviation + QLatin1Char(':') + word + QStringLiteral(" (") +
               QString::number(refs) + QLatin1Char(')');
    case rbSeparatorLinks:
    case rbSeparatorEdit:
    case rbSeparatorUndo:
        return QStringLiteral("---");
    case rbCopy:
        return QStringLiteral("C) Copy");
    case rbCut:
        return QStringLiteral("C) Cut");
    case rbPaste:
        return QStringLiteral("P) Paste");
    case rbDelete:
        return QStringLiteral("D) Delete");
    case rbSelectLine:
        return QStringLiteral("V) Select Line(s)/Verse + copy");
    case rbSelectAll:
        return QStringLiteral("A) Select All + copy");
    case rbUndo:
        return QStringLiteral("U) Undo  Ctrl-Z");
    case rbRedo:
        return QStringLiteral("R) Redo  Ctrl-Shift-Z");
    // A value that is not a single listed bit, such as two bits ORed, gives an empty line.
    default:
        return QString();
    }
}

} // namespace qv
