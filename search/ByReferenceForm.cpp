/*
 * Builds the Retrieve by Reference window and runs its three jobs: keeping a history of requests,
 * fetching a Sunday's lectionary readings into the input, and retrieving the typed references
 * through ReferenceRetrieval. The rich input Memo1 is at the centre of all three. XMLToForm parses
 * a history entry into it, FormToXML turns it back into a request, and RetrieveEnable checks it
 * again after each change. The flags fetching_ and retrieving_ keep a fetch and a retrieval from
 * overlapping or starting twice. cancel_ is set by Cancel, Escape or a non-spontaneous hide, and
 * both jobs read it. FormPopulate reads the history once from the user settings, storeHistory puts
 * it back in memory, and saveHistoryFile writes the file later.
 */
#include "search/ByReferenceForm.h"

#include "book/contents/ContentsModel.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/Clock.h"
#include "platform/net/WebClient.h"
#include "platform/net/WebProfiles.h"
#include "platform/ui/BusyControls.h"
#include "platform/ui/RichView.h"
#include "search/history/HistoryBar.h"
#include "search/history/HistoryWindow.h"
#include "search/history/SearchHistory.h"
#include "search/reference/Lectionary.h"
#include "search/reference/ReferenceMarkup.h"
#include "search/reference/ReferenceRetrieval.h"
#include "viewer/main/ViewerServices.h"
#include "viewer/port/MainWindowPort.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

TByReference *ByReference = nullptr;

namespace {

// The settings section that holds the history lines: FormPopulate reads it, storeHistory puts the
// list into it, and saveHistoryFile writes it.
const QString kHistorySection = QStringLiteral("Reference");

} // namespace

// Reads UserIni first and then HomeIni, skipping a null one. The first Options/Lectionary value
// that is not empty after trimming wins, so a user setting overrides the home one. An empty string
// comes back when neither file has one.
QString LectionaryService()
{
    for (const TQXMemIniFile *ini : {UserIni.get(), HomeIni.get()}) {
        if (!ini)
            continue;
        const QString s = ini->ReadString(QStringLiteral("Options"), QStringLiteral("Lectionary"), QString()).trimmed();
        if (!s.isEmpty())
            return s;
    }
    return {};
}

TByReference::TByReference(MainWindowPort &port, QWidget *parent) : TBase(parent), port_(port)
{
    setObjectName(QStringLiteral("ByReference"));
    setWindowTitle(QStringLiteral("Retrieve by Reference"));
    setMinimumSize(368, 280);
    resize(368, 305);

    btClear = MakeWindowButton(this, "btClear", QStringLiteral("C&lear"));
    btCancel = MakeWindowButton(this, "btCancel", QStringLiteral("&Cancel"));
    // Cancel only appears while a retrieval runs: btRetrieveLogic shows it and hides it again.
    btCancel->hide();
    btHelp = MakeWindowButton(this, "btHelp", QStringLiteral("Help"));

    Memo1 = new RichView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(false);
    // GetRVText passes showHidden() when it reads the markup, so this setting affects what
    // FormToXML and the enable checks see.
    Memo1->setShowHidden(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setCopyFormats(RichCopyUnicodeText | RichCopyRtf);
    Label1 = MakeWindowLabel(this, "Label1", QStringLiteral("&Enter Refererence [ ; next ... ]"), Memo1);

    Rectangle1 = new QWidget(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    FetchDate = new QDateEdit(Rectangle1);
    FetchDate->setObjectName(QStringLiteral("FetchDate"));
    FetchDate->setCalendarPopup(true);
    FetchDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Label2 = MakeWindowLabel(Rectangle1, "Label2", QStringLiteral("&Orvantic Lectionary"), FetchDate);
    btFetch = MakeWindowButton(Rectangle1, "btFetch", QStringLiteral("&Fetch"));
    auto *box = new QHBoxLayout(Rectangle1);
    box->setContentsMargins(4, 2, 4, 2);
    box->addWidget(Label2);
    box->addWidget(FetchDate, 1);
    box->addWidget(btFetch);

    cbTabPer = new QCheckBox(QStringLiteral("&Tab per Item"), this);
    cbTabPer->setObjectName(QStringLiteral("cbTabPer"));
    cbTabPer->setChecked(true);
    btRetrieve = MakeWindowButton(this, "btRetrieve", QStringLiteral("&Retrieve"));
    // Stays off until RetrieveEnable finds input text and at least one open book.
    btRetrieve->setEnabled(false);
    btRetrieve->setDefault(true);
    btRetrParallel = MakeWindowButton(this, "btRetrParallel", QStringLiteral("Retr &Parallel"));
    btRetrParallel->setEnabled(false);
    // Each retrieve button is at least its caption's width plus 24 pixels: a caption 70 pixels
    // wide gives a minimum width of 94.
    for (QPushButton *b : {btRetrieve, btRetrParallel})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);

    rHistory = MakeHistoryBox(this, sbHistory); // the search windows' steps: arrows and wheel move one entry
    lbRetrievals = MakeWindowLabel(this, "lbRetrievals", QStringLiteral("&History"), sbHistory);
    // Starting text only: the history bar's handler rewrites it when the position changes.
    lbPastSearchNums = MakeWindowLabel(this, "lbPastSearchNums", QStringLiteral("1/1"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 10);
    outer->setSpacing(6);
    outer->addWidget(Label1);
    outer->addWidget(Memo1, 1);
    outer->addWidget(Rectangle1);
    auto *retrieve = new QHBoxLayout;
    retrieve->addWidget(cbTabPer);
    retrieve->addStretch(1);
    retrieve->addWidget(btRetrieve);
    retrieve->addWidget(btRetrParallel);
    outer->addLayout(retrieve);
    auto *history = new QHBoxLayout;
    history->addWidget(lbRetrievals);
    history->addWidget(lbPastSearchNums);
    history->addStretch(1);
    // The window is narrow: the header's buttons share the history's row.
    history->addWidget(btClear);
    history->addWidget(btCancel);
    history->addWidget(btHelp);
    outer->addLayout(history);
    outer->addWidget(rHistory);

    // Focusing the window puts the focus in the input.
    setFocusProxy(Memo1);
    connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
    connect(btRetrieve, &QPushButton::clicked, this, [this] { btRetrieveClick(); });
    connect(btRetrParallel, &QPushButton::clicked, this, [this] { btRetrParallelClick(); });
    connect(btFetch, &QPushButton::clicked, this, [this] { btFetchClick(); });
    // Each edit re-checks whether the two retrieve buttons may be used.
    connect(Memo1, &QTextEdit::textChanged, this, [this] { RetrieveEnable(); });
    connect(sbHistory, &QScrollBar::valueChanged, this, [this] { sbHistoryChange(); });
    // When a drag ends, the bar is set again through setHistoryBar to its own range and to the
    // position kept in sbInfo.
    connect(sbHistory, &QScrollBar::sliderReleased, this,
            [this] { setHistoryBar(sbHistory->minF(), sbHistory->maxF(), sbInfo.pos); });
}

void TByReference::FormCreate()
{
    TBase::FormCreate();
    // Registers Memo1 with the main window as an input, with Cancel as its stop action.
    port_.installInput(Memo1, [this] { btCancelClick(); });
    // Clears the history list and the bar's state and stamps the state with HistoryClockMs before
    // FormPopulate refills them.
    Retrievals.clear();
    sbInfo = TSBInfo{};
    sbInfo.when = HistoryClockMs();
    FormPopulate();
    // Preselects the Sunday that ComingSunday gives for today's date.
    FetchDate->setDate(refmarkup::ComingSunday(currentClock().now().date()));
}

void TByReference::FormPopulate()
{
    // populated_ is set only once the port exists and UserIni is loaded. If either is missing, the
    // call does nothing and a later call can still read the history.
    if (populated_ || !port_.exists() || !UserIni)
        return;
    populated_ = true;
    QStringList lines;
    UserIni->ReadSectionValues(kHistorySection, lines);
    // Each line reads as key=value, and only the trimmed text after the first '=' is used: "k=abc"
    // gives "abc". A line without '=' or with an empty value is skipped. A repeated value keeps
    // its first place.
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        const QString doc = (eq < 0 ? QString() : line.mid(eq + 1)).trimmed();
        if (!doc.isEmpty() && !Retrievals.contains(doc))
            Retrievals.append(doc);
    }
    // The count is at least 1, so an empty history still gets a 1..1 bar. With 4 entries the bar
    // spans 1..4 at 4, and the newest entry is loaded into the input.
    const int count = qMax(1, int(Retrievals.size()));
    setHistoryBar(1, count, count);
    if (!Retrievals.isEmpty())
        XMLToForm(Retrievals.last(), false);
    RetrieveEnable();
}

void TByReference::FormActivate()
{
    // Updates are paused while the input is reformatted and the cursor moves to its end, so the
    // window is painted once.
    setUpdatesEnabled(false);
    RetrieveEnable();
    Memo1->format();
    Memo1->moveCursor(QTextCursor::End);
    setUpdatesEnabled(true);
}

void TByReference::showEvent(QShowEvent *event)
{
    TBase::showEvent(event);
    // Each time the window is shown, the enable checks, formatting and cursor placement run again.
    FormActivate();
}

void TByReference::changeEvent(QEvent *event)
{
    TBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        RetrieveEnable(); // books may have opened or closed meanwhile
}

void TByReference::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Escape cancels. With any modifier it goes to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancelClick();
        return;
    }
    // Return or Enter retrieves only while Retrieve is enabled. Otherwise the key goes to the base
    // handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btRetrieve->isEnabled()) {
        btRetrieveClick(); // the default button
        return;
    }
    TBase::keyPressEvent(event);
}

QString TByReference::GetRVText(RichView *view) const
{
    // A null view gives an empty string. The markup is read with the main window's style map and
    // the view's own hidden-text setting.
    return view ? refmarkup::GetRVText(view->richDocument(), port_.styleMap(), view->showHidden()) : QString();
}

void TByReference::RetrieveEnable()
{
    // Every condition must hold: no fetch, no retrieval, some input text and at least one open
    // book. During a fetch both buttons stay off, even with text present.
    const bool on = !fetching_ && !retrieving_ && !GetRVText(Memo1).trimmed().isEmpty() && !port_.openBooks().isEmpty();
    btRetrieve->setEnabled(on);
    btRetrParallel->setEnabled(on);
    // Retrieve becomes the default button again only when it is enabled.
    if (on)
        btRetrieve->setDefault(true);
}

QString TByReference::FormToXML() const
{
    // The request combines the input's reference markup with the Tab per Item choice.
    return refmarkup::RequestDocument(GetRVText(Memo1), cbTabPer->isChecked());
}

void TByReference::XMLToForm(const QString &xml, bool adjust)
{
    Q_UNUSED(adjust);
    RichDocument doc;
    QStringList values;
    bool tabPer = false;
    // If the document does not parse, the input becomes empty and the Tab per Item box keeps its
    // state.
    if (refmarkup::ParseRequest(xml, values, tabPer)) {
        cbTabPer->setChecked(tabPer);
        for (const QString &line : std::as_const(values))
            refmarkup::ReadMarkupLine(doc, line, true);
    }
    // The whole input is replaced and the cursor goes to the start.
    Memo1->setRichDocument(std::move(doc));
    Memo1->moveCursor(QTextCursor::Start);
    RetrieveEnable();
}

void TByReference::btClearClick()
{
    // As the search windows' New Search: an empty request past the last entry.
    Memo1->clearDocument();
    // One past the last entry: with 3 entries the bar spans 1..4 at 4. sbHistoryChange loads
    // nothing for position 4, so the input stays empty.
    const int past = int(Retrievals.size()) + 1;
    setHistoryBar(1, past, past); // the bar's handler writes the label
    Memo1->setFocus();
    Memo1->moveCursor(QTextCursor::Start);
    RetrieveEnable();
}

void TByReference::btCancelClick()
{
    // During a retrieval this only raises the flag. At any other time it closes the window, and
    // the hide raises the flag for a running fetch.
    if (retrieving_) {
        cancel_ = true; // the retrieval stops at its next line; the window stays
        return;
    }
    close();
}

void TByReference::hideEvent(QHideEvent *event)
{
    // Closing this window, or the main window (which hides it), stops what
    // runs; being minimized does not.
    if (!event->spontaneous())
        cancel_ = true;
    TBase::hideEvent(event);
}

void TByReference::btHelpClick()
{
    port_.showHelp(btHelp, QStringLiteral("By Reference"), this);
}

void TByReference::setHistoryBar(double min, double max, double value)
{
    SetHistoryBar(sbHistory, sbInfo, min, max, value, [this] { sbHistoryChange(); });
}

void TByReference::sbHistoryChange()
{
    // An entry beyond the list (a new request) leaves the input as it is.
    HistoryBarChanged(sbHistory, sbInfo, lbPastSearchNums,
                      {[this](int b) {
                           // Positions are 1-based, so position b loads Retrievals[b - 1]. A
                           // position past the list loads nothing.
                           if (b <= Retrievals.size())
                               XMLToForm(Retrievals[b - 1], false);
                       },
                       [this] { RetrieveEnable(); }});
}

TByReference::~TByReference()
{
    // Writes any history that is still pending in memory.
    saveHistoryFile();
}

void TByReference::storeHistory()
{
    // The list goes into the settings in memory only. The flag and a weak reference to this
    // UserIni tell saveHistoryFile what to write and where.
    PutHistorySection(kHistorySection, Retrievals);
    historyUnsaved_ = true;
    historyIni_ = UserIni;
}

void TByReference::saveHistoryFile()
{
    if (!historyUnsaved_)
        return;
    // The flag is cleared before the check, so if the settings have changed, the pending write is
    // dropped and not tried again.
    historyUnsaved_ = false;
    // Only into the settings the history went into: not into others read since.
    if (historyIni_.lock() != UserIni)
        return;
    SaveHistoryFile(kHistorySection, QStringLiteral("The reference history"));
}

void TByReference::btRetrieveLogic(bool parallel)
{
    // The same guard as RetrieveEnable, because Enter and both buttons lead here.
    if (!btRetrieve->isEnabled() || fetching_ || retrieving_)
        return;
    // After the tags are stripped, input made only of markup counts as empty.
    if (DeHTML(GetRVText(Memo1)).trimmed().isEmpty())
        return;
    const QString xml = FormToXML();
    // The bar is set at 1 + j, the 1-based position of the index that RecordRequest returns: j = 2
    // puts it at 3.
    const int j = RecordRequest(Retrievals, xml);
    setHistoryBar(1, Retrievals.size(), 1 + j);
    storeHistory();

    QStringList values;
    bool tabPer = false;
    // A request that does not parse is not retrieved, but the history is written now because no
    // later step would write it.
    if (!refmarkup::ParseRequest(xml, values, tabPer)) {
        saveHistoryFile();
        return;
    }
    // Messages are handled while the tabs are made: nothing here starts
    // twice, and Cancel (or Escape, or closing the window) stops the run.
    retrieving_ = true;
    cancel_ = false;
    const QList<QWidget *> held{btFetch, btRetrieve, btRetrParallel, btClear};
    for (QWidget *w : held)
        w->setEnabled(false);
    btCancel->show();
    // The run gets a pointer to cancel_, so Cancel, Escape or a hide can reach it while it works.
    ReferenceRetrieval run(port_, cbTabPer->isChecked(), parallel, &cancel_);
    const bool found = run.Run(values);
    // The whole settings file is rewritten, which can take longer than the
    // retrieval: its tabs are painted first.
    QTimer::singleShot(0, this, [this] { saveHistoryFile(); });
    btCancel->hide();
    // Only Fetch and Clear are re-enabled here. The retrieve buttons are left to RetrieveEnable or
    // the lines below.
    for (QWidget *w : {btFetch, btClear})
        w->setEnabled(true);
    retrieving_ = false;
    // When something was found the window closes. Otherwise the retrieve buttons stay off until an
    // edit or an activation runs RetrieveEnable.
    if (found) {
        close();
        return;
    }
    btRetrieve->setEnabled(false);
    btRetrParallel->setEnabled(false);
}

void TByReference::btFetchClick()
{
    if (fetching_)
        return;
    // Snaps any chosen date to its coming Sunday and shows that date.
    const QDate sunday = refmarkup::ComingSunday(FetchDate->date());
    FetchDate->setDate(sunday);
    // While the request runs the window paints but takes no input, and
    // nothing here can be started twice.
    fetching_ = true;
    cancel_ = false;
    QString answer;
    bool ok = false;
    bool stopped = false;
    {
        // The busy state lasts only for this block, so the controls are released before the answer
        // is parsed.
        const BusyControls busy({btFetch, btRetrieve, btRetrParallel, btClear, FetchDate});
        const QString url = lectionary::RequestUrl(LectionaryService());
        // With no service set the URL is empty, no request is sent, ok stays false and a failure
        // note is appended.
        if (!url.isEmpty()) {
            WebOptions options = WebProfiles::lectionary(lectionary::TimeoutMs);
            // Escape here, closing this window or the main window (which
            // hides it) stops the call, whether the server sends bytes or none.
            options.window = this;
            options.stop = [this] { return cancel_.load(); };
            WebClient client(options);
            ok = client.postForm(url, lectionary::RequestFields(sunday), answer);
            // A cancelled call is told apart from other errors by the client's error text
            // "Cancelled".
            stopped = !ok && client.lastError() == QLatin1String("Cancelled");
        }
    }
    fetching_ = false;
    if (cancel_.load() || stopped) {
        // Stopped (Escape closes the window): the input stays as it was.
        RetrieveEnable();
        return;
    }

    // Measured before anything is appended, and passed to AppendLines.
    const bool inputEmpty = DeHTML(GetRVText(Memo1)).trimmed().isEmpty();
    QStringList lines;
    RichDocument &doc = Memo1->richDocument();
    // A failed request and an answer that does not parse both append the failure note for that
    // Sunday.
    if (ok && lectionary::ParseSchedule(answer, sunday, lines))
        lectionary::AppendLines(doc, lines, inputEmpty);
    else
        lectionary::AppendFailure(doc, sunday);
    Memo1->format();
    Memo1->moveCursor(QTextCursor::End);
    RetrieveEnable();
}

} // namespace qv
