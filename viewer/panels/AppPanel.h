#pragma once
// The content of one tab and the small widgets of its control bar. Windows
// that write into tabs see a panel through this header alone.

#include "platform/core/Threads.h"
#include "viewer/panels/PanelRules.h"

#include <QDateTime>
#include <QLabel>
#include <QWidget>

#include <memory>

class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qv {

class Book;
class IniString;
class QXTreeViewItem;
class RichView;
class WebView;

// A small picture inside a panel button: its picture index into the image module.
class PanelGlyph : public QLabel
{
    Q_OBJECT
public:
    explicit PanelGlyph(QWidget *parent = nullptr);
    int imageIndex() const { return index_; }
    void setImageIndex(int index);

protected:
    void changeEvent(QEvent *e) override;

private:
    int index_ = -1;
};

// A panel that acts as a button (close, keep, menu of a tab's control bar).
class PanelButton : public QWidget
{
    Q_OBJECT
public:
    explicit PanelButton(QWidget *parent = nullptr);
    void click() { Q_EMIT clicked(); }
    PanelGlyph *glyph() const;

Q_SIGNALS:
    void clicked();
    void entered();
    void left();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
};

// The browser of a web panel: the web engine when the settings choose it and
// it can start, else the light viewer (platform/ui/WebView.h).
class WebBrowserHost : public QWidget
{
    Q_OBJECT
public:
    explicit WebBrowserHost(QWidget *parent = nullptr);
    // Shows the page at address.
    void setAddress(const QString &address);
    QString address() const { return address_; }
    WebView *view() const { return view_; }

private:
    QString address_;
    WebView *view_ = nullptr;
};

// The content of one tab.
class TAppPanel : public QWidget
{
    Q_OBJECT
public:
    TAppPanel(QWidget *owner, std::shared_ptr<IniString> creation, PanelType kind);
    ~TAppPanel() override;

    QDateTime dtCreated;
    QWidget *pnControl = nullptr;
    PanelButton *btClose = nullptr;
    PanelGlyph *btCloseGlyph = nullptr;
    bool bKeepable = true;
    PanelButton *btKeep = nullptr;
    PanelGlyph *btKeepGlyph = nullptr;
    bool KeepPressed = false;
    PanelButton *btMenu = nullptr;
    PanelGlyph *btMenuGlyph = nullptr;
    QLabel *btLabel = nullptr;
    QWidget *pnData = nullptr;
    QLabel *btHeading = nullptr;
    QPushButton *btCopySelection = nullptr;
    QPushButton *btFootnotes = nullptr;
    QPushButton *btFollow = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *btRetrieveRV = nullptr;
    std::shared_ptr<IniString> Creation;
    PanelType PanelKind = ptRichView;
    QString KeepID;
    QString Filename;
    bool FnFlag = false;
    Book *bk = nullptr;
    // Set by the close command; a load polls it on its worker thread.
    SharedFlag Closing;
    // The contents model of a tree panel (taken over from its book's load).
    std::unique_ptr<QXTreeViewItem> Contents;

    // A load or search that writes into this panel holds it busy; a closed
    // busy panel is queued by the run when it lets go, never destroyed under it.
    void BeginRun() { ++busy_; }
    void EndRun();
    bool isBusy() const { return busy_ > 0; }

    QTreeWidget *GetTreeView() const;
    RichView *GetRichView() const;
    WebBrowserHost *GetBrowser() const;

    virtual void Close() {}
    virtual void Keep() {}

private:
    int busy_ = 0;
};

} // namespace qv
