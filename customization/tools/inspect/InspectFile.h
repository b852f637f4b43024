#pragma once
// The file inspector: pick one of the program's folders and a file in it,
// and show the file as text or as a hexadecimal dump, unpacked when it is a
// book, the display-style container or the thesaurus. Text files we write can
// be edited and written back; book files, kept tabs and ".aux" files can be
// deleted. Formatting runs on one thread of its own (inspect/InspectThread.h).

#include "foundation/ui/TBaseForm.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qv {

class MainWindowPort;
class RichDocument;
class RichView;

namespace inspect {
class DumpView;
class FormatThread;
struct JobOutcome;
struct JobRequest;
} // namespace inspect

class TInspectFileForm : public TBase
{
    Q_OBJECT
public:
    // port: the main window's (styles, the Open tab's book list, help).
    explicit TInspectFileForm(MainWindowPort &port, QWidget *parent = nullptr);
    ~TInspectFileForm() override;

    void FormCreate() override;
    void FormResize() override;
    // Drops the file layer's folder cache; fills the folder list when empty.
    void FormActivate();
    // Stops the formatting thread and empties the folder list.
    void FormHide();
    void cbDirectoryChange();
    void cbFileListChange();
    void cbUnzipChange();
    void rbTextClick();
    void rbBinaryClick();
    void rbDeleteChange();
    void btActClick();
    void Memo1Change();
    // Ctrl+A, Ctrl+C and the heading keys in the view shown; true when the key was used.
    bool Memo1KeyDown(QKeyEvent *event);
    // "Prev" and "Next": the previous or next heading's name; false when none.
    bool btPrevNextClick(bool next);
    // The view holds an editable text file, read whole.
    bool UpdateEnabled();
    void btCloseClick();
    void btHelpClick();

    QComboBox *cbDirectory = nullptr;
    QComboBox *cbFileList = nullptr;
    QWidget *Panel1 = nullptr;
    QButtonGroup *DisplayOpts = nullptr;
    QRadioButton *rbText = nullptr;
    QRadioButton *rbBin16 = nullptr;
    QRadioButton *rbBinary = nullptr;
    QRadioButton *rbDelete = nullptr;
    QCheckBox *cbUnzip = nullptr;
    QPushButton *btAct = nullptr;
    QPushButton *btPrev = nullptr;
    QPushButton *btNext = nullptr;
    // The text views (and the chosen file's header) ...
    RichView *Memo1 = nullptr;
    // ... and the hexadecimal views, in the same place.
    inspect::DumpView *Dump = nullptr;
    QPushButton *btClose = nullptr;
    QPushButton *btHelp = nullptr;

    // The formatting thread (at most one job runs).
    inspect::FormatThread *fmtthrd = nullptr;
    // The chosen folder, without a trailing separator.
    QString path;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString chosenFile() const;
    void uncheckChoices();
    void hideChoices();
    void resetView();
    void setAct(const QString &text, bool enabled);
    void showSpecialCharacters(bool on);
    void centreAct();
    bool dumpShown() const;
    // Resets the view for a new one of the chosen file: its first location, empty when it is gone.
    QString beginView();
    // The header lines of a view of the file at location.
    RichDocument header(const QString &location, int emptyLineStyle) const;
    void startView(const inspect::JobRequest &request);
    void viewDone(const inspect::JobOutcome &outcome, bool text);

    MainWindowPort &port_;
    QWidget *actBar_ = nullptr;
    QStackedWidget *views_ = nullptr;
    bool fileText_ = false; // the text view holds the file's own text
    QStringList fileLines_; // then its lines exactly as read
};

extern TInspectFileForm *InspectFileForm;

} // namespace qv
