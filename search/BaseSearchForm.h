#pragma once
// The common base of the simple and the advanced search window: the books to
// search, the synonym level, the history of requests with its bar, the
// buttons that start, cancel and switch searches, and the search run, which
// writes its report into a new tab of the main window. Never shown itself.
#include "foundation/ui/TBaseForm.h"
#include "search/books/BookChoice.h"
#include "search/completion/CompletionRules.h"
#include "search/history/SBInfo.h"

#include <QStringList>
#include <atomic>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWheelEvent;

namespace qv {

class Book;
class HistoryBar;
class MainWindowPort;
class SearchWindows;

// The number from which the next report tab's name is sought.
extern int SearchTabCounter;

class TBaseSearch : public TBase
{
    Q_OBJECT
public:
    // port: the main window, for books, report tabs, help and completion words.
    explicit TBaseSearch(MainWindowPort &port, QWidget *parent = nullptr);
    ~TBaseSearch() override;

    MainWindowPort &port() const { return port_; }

    // ---- controls ----
    QLabel *lbFor = nullptr;
    QPushButton *btClear = nullptr;
    QPushButton *btOther = nullptr;
    QPushButton *btCancel = nullptr;
    QLabel *lbBooks = nullptr;
    QCheckBox *cbAll = nullptr;
    QCheckBox *cbAutoComplete = nullptr;
    QLabel *lbSynonyms = nullptr;
    QComboBox *cbSynonyms = nullptr;
    QListWidget *lstBooks = nullptr;
    QPushButton *btSearch = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *lbRecent = nullptr;
    QLabel *lbPastSearchNums = nullptr;
    QWidget *rHistory = nullptr;
    HistoryBar *sbHistory = nullptr;

    // ---- state ----
    bool init = false;                   // the history section was read
    std::atomic<bool> cancelling{false}; // the user asked to stop the run
    bool insearch = false;               // a run is under way
    QStringList Searches;                // request documents, oldest first
    TSBInfo sbInfo;                      // the history bar's state

    virtual void btClearClick() = 0;
    virtual void FormActivate();
    void FormCreate() override;
    // Base part: records a loaded document in the history and moves the bar.
    virtual void XMLtoForm(const QString &xml, bool adjust);
    virtual QString FormtoXML() = 0;
    virtual void FormPopulate() = 0;
    // Reads a history section once per run.
    void FormPopulate(const QString &section);
    virtual void SearchEnabled() = 0;

    // Merges the open books into the book list.
    void OfferBooks(const QList<Book *> &books);
    // Checks the named books, adding missing names.
    void SetBooks(const QStringList &names);
    // Switches between the two search windows; from a button of the advanced
    // window to the simple one, otherwise (any sender, or none) to the advanced.
    static void btOtherClick(QObject *sender);
    // Stops a running search, else closes the window.
    void btCancelClick(QObject *sender);
    // The search run; nothing while the button is disabled or a run is under way.
    void btSearchClick();
    void sbHistoryChange();
    void cbAllChange();
    void lstBooksChange();

    // The book list as entries, and setting it whole.
    QList<BookEntry> bookEntries() const { return entries_; }
    void setBookEntries(const QList<BookEntry> &entries);
    // Unchecks every entry and "All" (loading a request).
    void uncheckBooks();
    // Sets the bar while the change handler loads nothing.
    void setHistoryBar(double min, double max, double value);
    // The bar's value on the entry scale.
    double historyValue() const;
    // The synonym levels the combo box offers.
    QStringList synonymItems() const;

protected:
    // The window's own controls between the header and the book controls.
    QVBoxLayout *requestArea() const { return requestArea_; }
    QHBoxLayout *headerRow() const { return header_; }
    // How the window's height is shared between the request area and the book list.
    void setRequestStretch(int request, int books);
    // The word input: its keys, wheel and size reach the handlers below.
    void watchWords(QPlainTextEdit *input);
    // Key down (true: consumed) and key up of the word input.
    virtual bool wordsKeyDown(QKeyEvent *e) = 0;
    virtual void wordsKeyUp(QKeyEvent *e) = 0;
    virtual void wordsResized() {}
    // The wheel steps through completions while "Complete" is ticked.
    bool wordsMouseWheel(QWheelEvent *e);
    // Completion candidates: the open books' words.
    const WordSource &completionWords() const { return wordSource_; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refreshBookList();
    void storeHistory();
    void showBookControls(bool show);

    MainWindowPort &port_;
    WordSource wordSource_;
    QList<BookEntry> entries_;
    QPlainTextEdit *words_ = nullptr;
    QVBoxLayout *outer_ = nullptr;
    QVBoxLayout *requestArea_ = nullptr;
    QHBoxLayout *header_ = nullptr;
    bool listUpdating_ = false;
};

// Offers the open books to the search window the Search command shows
// (advanced or simple); the main window's hook.
void OfferSearchBooks(bool advanced);
// The search windows as the main window sees them; app/ attaches it.
SearchWindows &SearchWindowsPeer();

} // namespace qv
