#pragma once
// Display styles of the main window: the light and dark master sheets of the
// rich views, the style map of documents, the presentation styles of the
// application (members of "Styles_Windows.bin"), and text measuring.

#include "platform/core/RichStyles.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

namespace qv {

class RichDocument;
class TConfiguration;

inline const QString kStylesContainer = QStringLiteral("Styles_Windows.bin");

// The sheets and the style map.
class ViewerStyles
{
public:
    ViewerStyles();

    RichStyleSheet RVStylesLight;
    RichStyleSheet RVStylesDark;
    // A style number found in a document -> the base style (0..91) it stands for.
    QMap<int, int> StyleDict;
    bool StyleDark = false;
    QString StyleName;

    const RichStyleSheet &current() const { return StyleDark ? RVStylesDark : RVStylesLight; }

    // Extends the style map for a freshly loaded document: negative (non-text)
    // styles map to themselves; a style the document brought (above 91) maps to
    // the first base style with the same back colour, link flag and font style,
    // taking its font, else to style 0 taking all of style 0's looks.
    void FixTextStyles(RichDocument &doc);

    // What ModeChange needs from the windows around it.
    struct ModeSeams {
        // The presentation styles the customization window lists.
        std::function<QStringList()> modeList;
        // Selects an entry of that list (no selection when absent).
        std::function<void(const QString &)> selectMode;
        // Applies a member's bytes to the application; false when unusable.
        std::function<bool(const QByteArray &)> apply;
        // Returns to the platform's own style.
        std::function<void()> applyDefault;
        // Gives every registered view a fresh copy of the sheet in use.
        std::function<void()> recloneAll;
    };
    // Applies the settings model's presentation style. False when nothing was
    // to be done (no model, or the style is applied already).
    bool ModeChange(TConfiguration *cfg, const ModeSeams &seams);
};

// The container of presentation styles: "Styles_Windows.bin" in the home
// folder, else beside the program; empty when neither exists. The style list
// and ModeChange both use it, so every listed style can be applied.
QString StyleContainerPath();
// " DEFAULT" followed by the members of that container.
QStringList AvailableStyleNames();
// The member's bytes; empty when missing.
QByteArray ReadStyleMember(const QString &name);

// A presentation style of our own: UTF-8 text; lines "@style NAME" and
// "@palette ROLE #rrggbb" (ROLE a palette role such as Window or Text), the
// rest a Qt style sheet.
struct PresentationStyle {
    QString styleName;
    QList<QPair<QString, QColor>> palette;
    QString styleSheet;
    bool valid = false;
};
PresentationStyle ParsePresentationStyle(const QByteArray &bytes);
// Applies a member to the running application; false when it cannot be used.
bool ApplyPresentationStyle(const QByteArray &bytes);
// Back to the style, palette and style sheet the application started with.
void ApplyDefaultPresentationStyle();

// Maps Arial and Courier New to their metric twins when they are missing.
void InstallFontSubstitutes();

// Measures every key of query in font: (width, height) in pixels, rounded up.
// An "&" alone is an accelerator mark and is not measured, "&&" is one "&".
// A key with CR LF gets the widest line and the number of lines times the
// line height. Serialized by one process-wide mutex; any thread.
void GetSizes(const QFont &font, QMap<QString, QSizeF> &query);

} // namespace qv
