#pragma once
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <utility>

class QCloseEvent;
class QKeyEvent;

namespace qv {

// Base of the program's windows: folders and settings files on first use,
// position, size, state and splitters remembered per window under [Forms] of
// the per-user settings file, Ctrl+F4 to close, version texts and the error log.
//
// Creation has two phases: the constructor (of the most derived class) builds
// the controls, then FormCreate runs with every override in place. Make<T>()
// does both.
class TBase : public QWidget
{
    Q_OBJECT
public:
    explicit TBase(QWidget *parent = nullptr);
    ~TBase() override;

    template <class T, class... Args>
    static T *Make(Args &&...args)
    {
        T *w = new T(std::forward<Args>(args)...);
        w->FormCreate();
        return w;
    }

    // Second phase of creation: finds the folders, then restores the stored geometry.
    virtual void FormCreate();
    // Close handler: records the geometry. `accept` may be cleared to keep the window open.
    virtual void FormClose(bool &accept);
    // A window adds its splitter entries ("VertSplit=true,0.2500").
    virtual void RecordAttributes(QStringList &remember);
    // A window applies its splitter entries for a client area of w by h.
    virtual void SetAttributes(const QStringList &remember, float w, float h);
    virtual void FormResize();
    void FormKeyDown(QKeyEvent *event);

    // Records the geometry; the stored node's text form, empty when nothing was recorded.
    QString RecordSize();
    void RestoreSize();
    // Applies one splitter entry to the pair a/b separated by splitter s.
    void SetScrollBar(const QString &entry, QWidget *a, QWidget *b, QWidget *s, float w, float h);

    static QString GetHomePath();
    static QString GetVersion();
    static QString GetVersionBrief();
    static void ShowErr(const QString &msg);
    static QString JoinStrings(const QStringList &list, const QString &separator);

    // The main window instance, which Ctrl+F4 never closes.
    static void SetMainWindow(TBase *main);
    static TBase *MainWindow();
    // Work areas of the displays, from the desktop seam.
    static QList<QRect> DisplayWorkAreas();

    // False after construction; set by the first geometry recording, which records nothing.
    bool creating = false;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void finishOuterSize();
    bool formCreated_ = false;
    QSize pendingOuter_; // a restored outer size, finished once the frame is known
};

} // namespace qv
