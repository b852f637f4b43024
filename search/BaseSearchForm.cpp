/*
 * Holds the part shared by the search windows: the common controls and layout, the book list
 * (entries_ mirrored into lstBooks), the request history in Searches with its bar, and the search
 * run. Subclasses add their request controls through requestArea and headerRow. watchWords hands
 * them their word input, whose events the event filter passes to their virtual handlers. A search
 * goes btSearchClick, then FormtoXML, RecordRequest and storeHistory, then SearchRun, with
 * progress shown in place of the book controls, and finally closes the window. Showing or
 * activating the window calls FormActivate, which offers the currently open books again.
 */
#include "search/BaseSearchForm.h"

#include "book/file/Book.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/Clock.h"
#include "search/completion/SpellChecker.h"
#include "search/history/HistoryBar.h"
#include "search/history/HistoryWindow.h"
#include "search/history/SearchHistory.h"
#include "search/run/SearchRun.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

int SearchTabCounter = 1;

namespace {

// One run at a time, whichever window starts it: a second run would nest in
// the first one's message pump.
bool g_searchRunning = false;

} // namespace

// port_ and the word source both hold the port by reference, so the port must outlive this window.
TBaseSearch::TBaseSearch(MainWindowPort &port, QWidget *parent)
    : TBase(parent), port_(port), wordSource_([&port](const QString &leading) { return port.wordOptions(leading); })
{
    setWindowTitle(QStringLiteral("Search"));
    setMinimumSize(368, 280);

    btClear = MakeWindowButton(this, "btClear", QStringLiteral("&New Search"));
    btOther = MakeWindowButton(this, "btOther", QStringLiteral("Advanced"));
    btCancel = MakeWindowButton(this, "btCancel", QStringLiteral("&Cancel"));
    btSearch = MakeWindowButton(this, "btSearch", QStringLiteral("&Search"));
    // Search stays disabled until a subclass's SearchEnabled finds something to search.
    btSearch->setEnabled(false);
    btSearch->setDefault(true);

    lstBooks = new QListWidget(this);
    lstBooks->setObjectName(QStringLiteral("lstBooks"));
    cbAll = new QCheckBox(QStringLiteral("&All"), this);
    cbAll->setObjectName(QStringLiteral("cbAll"));
    cbAll->setChecked(true);
    cbAutoComplete = new QCheckBox(QStringLiteral("Co&mplete"), this);
    cbAutoComplete->setObjectName(QStringLiteral("cbAutoComplete"));
    cbAutoComplete->setChecked(true);
    cbSynonyms = new QComboBox(this);
    cbSynonyms->setObjectName(QStringLiteral("cbSynonyms"));
    cbSynonyms->addItems(
        {QStringLiteral("None"), QStringLiteral("Close"), QStringLiteral("Normal"), QStringLiteral("Broad")});
    cbSynonyms->setCurrentIndex(0);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    progress->hide();

    // sbHistory must be set by this call: lbRecent's buddy and every history call below use it.
    rHistory = MakeHistoryBox(this, sbHistory);

    lbFor = MakeWindowLabel(this, "lbFor", QStringLiteral("Search &FOR:"));
    lbBooks = MakeWindowLabel(this, "lbBooks", QStringLiteral("&Books"), lstBooks);
    lbSynonyms = MakeWindowLabel(this, "lbSynonyms", QStringLiteral("S&ynonyms"), cbSynonyms);
    lbRecent = MakeWindowLabel(this, "lbRecent", QStringLiteral("&History Searches"), sbHistory);
    lbPastSearchNums = MakeWindowLabel(this, "lbPastSearchNums", QStringLiteral("1/1"));

    // From top to bottom: header, request area, book controls row, book list, history row, history
    // box. The request area has stretch 0 until setRequestStretch changes it.
    auto *outer = outer_ = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 10);
    outer->setSpacing(6);
    header_ = new QHBoxLayout;
    header_->addWidget(lbFor);
    header_->addStretch(1);
    header_->addWidget(btClear);
    header_->addWidget(btOther);
    header_->addWidget(btCancel);
    outer->addLayout(header_);
    requestArea_ = new QVBoxLayout;
    requestArea_->setSpacing(6);
    outer->addLayout(requestArea_, 0);

    auto *books = new QHBoxLayout;
    books->addWidget(lbBooks);
    books->addWidget(cbAll);
    books->addWidget(cbAutoComplete);
    books->addStretch(1);
    books->addWidget(lbSynonyms);
    books->addWidget(cbSynonyms);
    books->addWidget(progress, 1);
    outer->addLayout(books);
    outer->addWidget(lstBooks, 1);

    auto *history = new QHBoxLayout;
    history->addWidget(lbRecent);
    history->addWidget(lbPastSearchNums);
    history->addStretch(1);
    history->addWidget(btSearch);
    outer->addLayout(history);
    outer->addWidget(rHistory);

    connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(btOther, &QPushButton::clicked, this, [this] { btOtherClick(btOther); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(btCancel); });
    connect(btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    connect(cbAll, &QCheckBox::toggled, this, [this] { cbAllChange(); });
    connect(lstBooks, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // refreshBookList raises listUpdating_ while it rebuilds items, so its setCheckState calls
        // are not copied back. A user's check is copied into entries_ by row, because rows follow
        // entries_ order.
        if (listUpdating_)
            return;
        const int row = lstBooks->row(item);
        if (row >= 0 && row < entries_.size())
            entries_[row].checked = item->checkState() == Qt::Checked;
        lstBooksChange();
    });
    connect(lstBooks, &QListWidget::itemClicked, this, [this] { lstBooksChange(); });
    connect(sbHistory, &QScrollBar::valueChanged, this, [this] { sbHistoryChange(); });
    connect(sbHistory, &QScrollBar::sliderReleased, this, [this] {
        // A drag leaves the bar where the mouse let go; it settles on the entry shown.
        setHistoryBar(sbHistory->minF(), sbHistory->maxF(), sbInfo.pos);
    });
}

TBaseSearch::~TBaseSearch() = default;

void TBaseSearch::watchWords(QPlainTextEdit *input)
{
    words_ = input;
    // Wheel events go to the scroll area's viewport, while keys and resizes go to the edit itself,
    // so both need the filter.
    input->installEventFilter(this);
    input->viewport()->installEventFilter(this);
}

bool TBaseSearch::wordsMouseWheel(QWheelEvent *e)
{
    // Returns true only when completion handled the wheel step, which then keeps the memo from
    // scrolling.
    return words_ && cbAutoComplete->isChecked() && CompleteWheel(words_, e, wordSource_);
}

bool TBaseSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (words_ && watched == words_) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // A key press is swallowed only when the subclass consumed it. Key releases and
            // resizes always continue to the memo.
            if (wordsKeyDown(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::KeyRelease:
            wordsKeyUp(static_cast<QKeyEvent *>(event));
            break;
        case QEvent::Resize:
            wordsResized();
            break;
        default:
            break;
        }
    } else if (words_ && watched == words_->viewport() && event->type() == QEvent::Wheel) {
        if (wordsMouseWheel(static_cast<QWheelEvent *>(event)))
            return true;
    }
    return TBase::eventFilter(watched, event);
}

void TBaseSearch::setRequestStretch(int request, int books)
{
    outer_->setStretchFactor(requestArea_, request);
    outer_->setStretchFactor(lstBooks, books);
}

void TBaseSearch::FormCreate()
{
    TBase::FormCreate();
    // Resets history and run state and stamps the history bar's time with HistoryClockMs.
    Searches.clear();
    sbInfo = TSBInfo{};
    sbInfo.when = HistoryClockMs();
    insearch = false;
    cancelling = false;
}

void TBaseSearch::FormActivate()
{
    // Painting is held off while the book list is rebuilt and the button state settles, so no
    // in-between state shows.
    setUpdatesEnabled(false);
    OfferBooks(port_.openBooks());
    SearchEnabled();
    setUpdatesEnabled(true);
}

void TBaseSearch::showEvent(QShowEvent *event)
{
    TBase::showEvent(event);
    // Both showing and becoming active call FormActivate, so it can run twice in a row. Subclass
    // overrides must tolerate repeated calls.
    FormActivate();
}

void TBaseSearch::changeEvent(QEvent *event)
{
    TBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        FormActivate();
}

void TBaseSearch::keyPressEvent(QKeyEvent *event)
{
    // Escape with no modifier cancels a run or closes the window. Return and Enter start a search
    // only while Search is enabled, and otherwise go to TBase.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancelClick(btCancel);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btSearch->isEnabled()) {
        btSearchClick(); // the default button
        return;
    }
    TBase::keyPressEvent(event);
}

void TBaseSearch::closeEvent(QCloseEvent *event)
{
    if (insearch)
        cancelling = true; // the run stops, then the window goes
    TBase::closeEvent(event);
}

void TBaseSearch::XMLtoForm(const QString &xml, bool adjust)
{
    const int n = RecordLoaded(Searches, xml);
    // n is what RecordLoaded reports for the document. Zero leaves both the history and the bar
    // untouched.
    if (n == 0)
        return; // an empty document is not history
    const bool was = sbInfo.managed;
    // managed is raised while the bar moves and then restored to its earlier value, because
    // callers such as FormPopulate may already hold it raised.
    sbInfo.managed = true;
    if (sbHistory->maxF() < n)
        sbHistory->setMaxF(n);
    if (adjust)
        sbHistory->setValueF(n);
    sbInfo.managed = was;
}

void TBaseSearch::FormPopulate(const QString &section)
{
    // Reads nothing once already read, when the port reports no main window, or without a user ini
    // file.
    if (init || !port_.exists() || !UserIni)
        return;
    init = true;
    QStringList lines;
    UserIni->ReadSectionValues(section, lines);
    // Documents already in the history are not added a second time.
    for (const QString &doc : HistoryFromSection(lines))
        if (!Searches.contains(doc))
            Searches.append(doc);
    // With no stored requests the bar still spans 1..1. With 4, it spans 1..4, sits on 4, and the
    // 4th request is loaded.
    const int count = qMax(1, int(Searches.size()));
    setHistoryBar(1, count, count);
    if (!Searches.isEmpty()) {
        // The window opens on the last request.
        sbInfo.managed = true;
        XMLtoForm(Searches.last(), false);
        sbInfo.managed = false;
    }
}

void TBaseSearch::setHistoryBar(double min, double max, double value)
{
    SetHistoryBar(sbHistory, sbInfo, min, max, value, [this] { sbHistoryChange(); });
}

double TBaseSearch::historyValue() const
{
    return sbHistory->valueF();
}

QStringList TBaseSearch::synonymItems() const
{
    QStringList items;
    for (int i = 0; i < cbSynonyms->count(); ++i)
        items << cbSynonyms->itemText(i);
    return items;
}

void TBaseSearch::sbHistoryChange()
{
    HistoryBarChanged(sbHistory, sbInfo, lbPastSearchNums,
                      {[this](int b) { XMLtoForm(b <= Searches.size() ? Searches[b - 1] : QString(), false); },
                       [this] { SearchEnabled(); }});
}

void TBaseSearch::setBookEntries(const QList<BookEntry> &entries)
{
    entries_ = entries;
    refreshBookList();
}

void TBaseSearch::refreshBookList()
{
    listUpdating_ = true;
    // The current row is kept only if it still exists after the rebuild. Disabled entries stay
    // checkable in data but cannot be used, and each item carries its book id under Qt::UserRole.
    const int row = lstBooks->currentRow();
    lstBooks->clear();
    for (const BookEntry &e : std::as_const(entries_)) {
        auto *item = new QListWidgetItem(e.text, lstBooks);
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (e.enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, e.bookId);
    }
    if (row >= 0 && row < lstBooks->count())
        lstBooks->setCurrentRow(row);
    listUpdating_ = false;
}

void TBaseSearch::OfferBooks(const QList<Book *> &books)
{
    QList<OfferedBook> open;
    // Null books are skipped. The merge also gets the "All" state, so new books can follow it.
    for (const Book *b : books)
        if (b)
            open.append({b->id, b->name()});
    OfferBookList(entries_, open, cbAll->isChecked());
    refreshBookList();
}

void TBaseSearch::SetBooks(const QStringList &names)
{
    SetBookNames(entries_, names);
    refreshBookList();
}

void TBaseSearch::uncheckBooks()
{
    // Blocks cbAll's toggled signal so cbAllChange does not run and re-apply "All" to every entry.
    const QSignalBlocker quiet(cbAll);
    cbAll->setChecked(false);
    for (BookEntry &e : entries_)
        e.checked = false;
    refreshBookList();
}

void TBaseSearch::cbAllChange()
{
    for (BookEntry &e : entries_)
        e.checked = cbAll->isChecked();
    refreshBookList();
    SearchEnabled();
}

void TBaseSearch::lstBooksChange()
{
    SearchEnabled();
}

void TBaseSearch::btCancelClick(QObject *sender)
{
    // During a run only the flag is raised. SearchRun holds it by reference, and the window closes
    // after the run returns.
    if (insearch) {
        cancelling = true;
        return;
    }
    // Closes the sender's top-level window. A sender that is not a widget closes nothing.
    if (auto *w = qobject_cast<QWidget *>(sender))
        if (QWidget *win = w->window())
            win->close();
}

void TBaseSearch::showBookControls(bool show)
{
    for (QWidget *w :
         {static_cast<QWidget *>(lbBooks), static_cast<QWidget *>(cbAll), static_cast<QWidget *>(cbAutoComplete),
          static_cast<QWidget *>(lbSynonyms), static_cast<QWidget *>(cbSynonyms)})
        w->setVisible(show);
    // During a run, the progress bar takes the place of the book controls in the same row.
    progress->setVisible(!show);
}

void TBaseSearch::storeHistory()
{
    // Called only after RecordRequest has added to Searches, so last() exists. The ini section is
    // chosen from that document.
    StoreHistorySection(HistorySection(Searches.last()), Searches, QStringLiteral("The search history"));
}

void TBaseSearch::btSearchClick()
{
    // g_searchRunning also blocks a second window, whose Search could otherwise be pressed while
    // ProcMsgs pumps events during this run.
    if (!btSearch->isEnabled() || insearch || g_searchRunning)
        return;
    insearch = true;
    g_searchRunning = true;
    cancelling = false;
    const QString current = FormtoXML();
    if (!current.isEmpty()) {
        const int j = RecordRequest(Searches, current);
        setHistoryBar(1, Searches.size(), 1 + j);
        storeHistory();

        showBookControls(false);
        progress->setValue(0);
        repaint();
        // Pumping events lets the progress bar paint and lets Cancel or Escape reach btCancelClick
        // while the run works.
        ProcMsgs();
        // The QPointer lets the progress callback skip a bar that has already been destroyed.
        QPointer<QProgressBar> bar = progress;
        SearchRun run(port_, cancelling, [bar](int value) {
            if (bar) {
                bar->setValue(value);
                bar->repaint();
            }
        });
        run.Run(Searches.last());
        showBookControls(true);
        ProcMsgs();
    }
    insearch = false;
    cancelling = false;
    g_searchRunning = false;
    // The window closes after every pass through here, including when FormtoXML produced nothing
    // to search.
    close();
}

} // namespace qv
