#pragma once
// The control bar of a fixed tab (Open/Utils, Play): its caption at the left,
// the menu button and, where the tab can be closed, the close button at the
// right end. It lays its parts out again whenever its size changes.
#include "viewer/panels/AppPanel.h"

#include <QLabel>
#include <QWidget>

namespace qv {

class FixedTabBar : public QWidget
{
    Q_OBJECT
public:
    struct Spec {
        const char *name;      // the bar's object name
        const char *labelName; // its caption's
        QString caption;       // shown as plain text
        const char *menuName;  // the menu button's (its picture is named after it + "Glyph")
        const char *closeName; // the close button's; null: no close button
        int height;
        int maxButtonSide; // 0: the buttons take the bar's height less the margins
    };

    // Makes the bar at the top of tab's column (the tab gets a column layout
    // when it has none).
    FixedTabBar(QWidget *tab, const Spec &spec);

    QLabel *label() const { return label_; }
    PanelButton *menuButton() const { return menu_; }
    PanelButton *closeButton() const { return close_; }

    // Places the caption and buttons for the bar's current size.
    void layOut();

Q_SIGNALS:
    // After every layout (the tab control's own parts follow the buttons).
    void laidOut();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *label_ = nullptr;
    PanelButton *menu_ = nullptr;
    PanelButton *close_ = nullptr;
    int maxButtonSide_ = 0;
};

} // namespace qv
