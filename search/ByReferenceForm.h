#pragma once
// "Retrieve by Reference": references typed one per line (";" also parts
// them) into a rich input, retrieved from every open book into tabs of the
// main window; the requests' history with its bar; the lectionary box that
// fetches a Sunday's readings into the input.
#include "foundation/ui/TBaseForm.h"
#include "search/history/SBInfo.h"

#include <QStringList>
#include <atomic>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace qv {

class HistoryBar;
class MainWindowPort;
class RichView;
class TQXMemIniFile;

class TByReference : public TBase
{
    Q_OBJECT
public:
    // port: the main window, for books, result tabs, styles and help.
    explicit TByReference(MainWindowPort &port, QWidget *parent = nullptr);

    // ---- controls ----
    QLabel *Label1 = nullptr;
    QPushButton *btClear = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btHelp = nullptr;
    RichView *Memo1 = nullptr;
    QWidget *Rectangle1 = nullptr;
    QLabel *Label2 = nullptr;
    QDateEdit *FetchDate = nullptr;
    QPushButton *btFetch = nullptr;
    QCheckBox *cbTabPer = nullptr;
    QPushButton *btRetrieve = nullptr;
    QPushButton *btRetrParallel = nullptr;
    QLabel *lbRetrievals = nullptr;
    QWidget *rHistory = nullptr;
    HistoryBar *sbHistory = nullptr;
    QLabel *lbPastSearchNums = nullptr;

    // ---- state ----
    QStringList Retrievals; // request documents of this run, oldest first, each once
    TSBInfo sbInfo;

    void FormCreate() override;
    void FormActivate();
    // Reads the stored history once per run.
    void FormPopulate();
    QString FormToXML() const;
    void XMLToForm(const QString &xml, bool adjust);
    // The reference markup of a view.
    QString GetRVText(RichView *view) const;
    void RetrieveEnable();

    void btClearClick();
    void btCancelClick();
    void btHelpClick();
    void btRetrieveClick() { btRetrieveLogic(false); }
    void btRetrParallelClick() { btRetrieveLogic(true); }
    void btRetrieveLogic(bool parallel);
    // The lectionary: the chosen Sunday's readings appended to the input.
    void btFetchClick();
    void sbHistoryChange();

    // Sets the bar while the change handler loads nothing.
    void setHistoryBar(double min, double max, double value);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    ~TByReference() override;

private:
    void storeHistory();
    void saveHistoryFile();

    MainWindowPort &port_;
    bool populated_ = false;
    bool fetching_ = false;
    bool retrieving_ = false;
    bool historyUnsaved_ = false;             // the settings file is written after the retrieval
    std::weak_ptr<TQXMemIniFile> historyIni_; // the settings the history went into
    std::atomic<bool> cancel_{false};         // set by Cancel or hiding: stops a retrieval or a fetch
};

extern TByReference *ByReference;

// The schedule service the lectionary asks (a settings value, empty when unset).
QString LectionaryService();

} // namespace qv
