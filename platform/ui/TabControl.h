#pragma once
// A tab control of our own: items keep their place while hidden, the index
// may be -1 while items exist, and an item moves with its content between
// controls. Built on QTabBar (the strip) and QStackedWidget (the pages).

#include <QPointer>
#include <QWidget>

class QTabBar;
class QStackedWidget;
class QBoxLayout;

namespace qv {

class TabControl;

// One tab: the page widget whose children are the tab's content.
class TabItem : public QWidget
{
    Q_OBJECT
public:
    explicit TabItem(QWidget *parent = nullptr);
    ~TabItem() override;

    QString name() const { return objectName(); }
    // Refused (false, name kept) when the name is not an identifier
    // (letters, digits and "_", not starting with a digit) or another item of
    // the same control has it already. An empty name is always accepted.
    bool setName(const QString &name);

    QString text() const { return text_; }
    void setText(const QString &text);

    // Any object the program hangs on the tab (not owned).
    QObject *tagObject() const { return tag_; }
    void setTagObject(QObject *tag) { tag_ = tag; }

    // A hidden item keeps its place and index; only its tab disappears.
    bool isItemVisible() const { return itemVisible_; }
    void setItemVisible(bool visible);

    TabControl *tabControl() const { return control_; }
    int index() const; // in its control, -1 when in none

private:
    friend class TabControl;
    TabControl *control_ = nullptr;
    QString text_;
    QPointer<QObject> tag_;
    bool itemVisible_ = true;
};

class TabControl : public QWidget
{
    Q_OBJECT
public:
    enum class TabPosition { Top, Bottom, None };

    explicit TabControl(QWidget *parent = nullptr);
    ~TabControl() override;

    int count() const { return int(items_.size()); }
    TabItem *item(int index) const;
    int indexOf(const TabItem *item) const;
    TabItem *findItem(const QString &name) const;

    // A new item with the text, added at the end.
    TabItem *addItem(const QString &text = QString());
    // Puts item at index (or the end when out of range); the control takes
    // it over, from another control when it was in one, content included.
    void insertItem(int index, TabItem *item);
    void addItem(TabItem *item) { insertItem(-1, item); }
    // Detaches the item (now without parent) and returns it.
    TabItem *takeItem(int index);
    // Moves item with its content into `to` (at the end) unless it is
    // there already.
    static void moveItem(TabItem *item, TabControl *to);

    // The selected item's index, -1 for none.
    int index() const { return index_; }
    void setIndex(int index);
    TabItem *currentItem() const { return item(index_); }
    void setCurrentItem(TabItem *item) { setIndex(indexOf(item)); }

    TabPosition tabPosition() const { return position_; }
    void setTabPosition(TabPosition position);

    // Height of a tab in pixels; 0 restores the style's own.
    void setTabHeight(int pixels);
    int configuredTabHeight() const { return tabHeight_; }
    // Font of the tab texts only (the pages keep their own).
    void setTabFont(const QFont &font);
    QFont tabFont() const;
    // Room the strip takes above or below the pages (0 without a strip).
    int tabHeight() const;

    // Paint and layout pause; nested calls count.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updating_ > 0; }

Q_SIGNALS:
    void indexChanged(int index);

private:
    friend class TabItem;
    void itemTextChanged(TabItem *item);
    void itemVisibilityChanged(TabItem *item);
    void detach(TabItem *item, bool destroying);
    void applyIndex(int index, bool notify);
    void syncView();
    void relayout();

    QList<TabItem *> items_;
    int index_ = -1;
    QTabBar *bar_;
    QStackedWidget *stack_;
    QWidget *empty_; // page shown when no item is selected or it is hidden
    QBoxLayout *layout_;
    TabPosition position_ = TabPosition::Top;
    int tabHeight_ = 0;
    int updating_ = 0;
    bool syncing_ = false;
};

} // namespace qv
