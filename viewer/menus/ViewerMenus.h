#pragma once
// The main window's menus: the fixed tabs' and the panels' menu buttons
// (the tab menu), the right click on a rich view of the window or of the
// reference window, and carrying out the line chosen in the menu window.
#include "viewer/main/OpenCommand.h"
#include "viewer/main/ViewerDuty.h"
#include "viewer/main/ViewerPeers.h"
#include "viewer/menus/MenuForm.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace qv {

class RichView;
class TViewer;

// The last right click: the view, the item under the mouse (-1 none) and the
// mouse position in the view's viewport. The view is null once it is gone.
struct RightClick {
    QPointer<RichView> view;
    int item = -1;
    QPointF at;
};

class ViewerMenus : public ViewerDuty<ViewerMenus>, public PanelMenuDuty
{
    Q_OBJECT
public:
    // Attaches itself as the window's menu duty and takes the right clicks of
    // the window's rich views. menu: the menu window (null: the program's).
    explicit ViewerMenus(TViewer *viewer, TMenuForm *menu = nullptr);

    // A menu button: the menu of the tab control it lies in.
    void menuClick(QObject *button) override { MenuClick(button); }
    void copySelection(QObject *button) override;
    void MenuClick(QObject *sender);
    // A button release on a view; the right button opens its menu.
    void OnRVMouseUp(RichView *view, Qt::MouseButton button, const QPointF &at);
    // Carries out a chosen line.
    void MenuSelect(const MenuChoice &choice);

    const RightClick &rightClick() const { return rightClick_; }
    TMenuForm *menuForm() const;
    QPushButton *command(OpenCommand which) const;
    // Right clicks on the rich views of another window (the reference
    // window's) open the tab menu too.
    void serveWindow(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool servesView(const RichView *view) const;

    QPointer<TMenuForm> menu_;
    RightClick rightClick_;
    QList<QPointer<QWidget>> served_;
};

} // namespace qv
