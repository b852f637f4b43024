#include "search/ByReferenceForm.h"

#include "book/contents/ContentsModel.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "platform/core/Clock.h"
#include "platform/net/WebClient.h"
#include "platform/ui/RichView.h"
#include "search/history/HistoryBar.h"
#include "search/history/SearchHistory.h"
#include "search/reference/Lectionary.h"
#include "search/reference/ReferenceHost.h"
#include "search/reference/ReferenceMarkup.h"
#include "search/reference/ReferenceRetrieval.h"
#include "search/run/SearchHost.h"
#include "viewer/main/ViewerServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>

namespace qv {

TByReference *ByReference = nullptr;

namespace {

const QString kHistorySection = QStringLiteral("Reference");

qint64 referenceClockMs()
{
    return currentClock().now().toMSecsSinceEpoch();
}

QPushButton *referenceButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLabel *referenceLabel(QWidget *parent, const char *name, const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace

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

TByReference::TByReference(QWidget *parent) : TBase(parent)
{
    setObjectName(QStringLiteral("ByReference"));
    setWindowTitle(QStringLiteral("Retrieve by Reference"));
    setMinimumSize(368, 280);
    resize(368, 305);

    btClear = referenceButton(this, "btClear", QStringLiteral("C&lear"));
    btCancel = referenceButton(this, "btCancel", QStringLiteral("&Cancel"));
    btCancel->hide();
    btHelp = referenceButton(this, "btHelp", QStringLiteral("Help"));

    Memo1 = new RichView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(false);
    Memo1->setShowHidden(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setCopyFormats(RichCopyUnicodeText | RichCopyRtf);
    Label1 = referenceLabel(this, "Label1", QStringLiteral("&Enter Refererence [ ; next ... ]"), Memo1);

    Rectangle1 = new QWidget(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    FetchDate = new QDateEdit(Rectangle1);
    FetchDate->setObjectName(QStringLiteral("FetchDate"));
    FetchDate->setCalendarPopup(true);
    FetchDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Label2 = referenceLabel(Rectangle1, "Label2", QStringLiteral("Orvantic Lec&tionary"), FetchDate);
    btFetch = referenceButton(Rectangle1, "btFetch", QStringLiteral("&Fetch"));
    auto *box = new QHBoxLayout(Rectangle1);
    box->setContentsMargins(4, 2, 4, 2);
    box->addWidget(Label2);
    box->addWidget(FetchDate, 1);
    box->addWidget(btFetch);

    cbTabPer = new QCheckBox(QStringLiteral("&Tab per Item"), this);
    cbTabPer->setObjectName(QStringLiteral("cbTabPer"));
    cbTabPer->setChecked(true);
    btRetrieve = referenceButton(this, "btRetrieve", QStringLiteral("&Retrieve"));
    btRetrieve->setEnabled(false);
    btRetrieve->setDefault(true);
    btRetrParallel = referenceButton(this, "btRetrParallel", QStringLiteral("Retr &Parallel"));
    btRetrParallel->setEnabled(false);
    for (QPushButton *b : {btRetrieve, btRetrParallel})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);

    rHistory = new QWidget(this);
    rHistory->setObjectName(QStringLiteral("rHistory"));
    rHistory->setAutoFillBackground(true);
    QPalette white = rHistory->palette();
    white.setColor(QPalette::Window, Qt::white);
    rHistory->setPalette(white);
    sbHistory = new HistoryBar(rHistory);
    sbHistory->setObjectName(QStringLiteral("sbHistory"));
    sbHistory->setSingleStep(0);
    auto *bar = new QHBoxLayout(rHistory);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(sbHistory);
    lbRetrievals = referenceLabel(this, "lbRetrievals", QStringLiteral("&History"), sbHistory);
    lbPastSearchNums = referenceLabel(this, "lbPastSearchNums", QStringLiteral("1/1"));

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

    setFocusProxy(Memo1);
    connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(); });
    connect(btRetrieve, &QPushButton::clicked, this, [this] { btRetrieveClick(); });
    connect(btRetrParallel, &QPushButton::clicked, this, [this] { btRetrParallelClick(); });
    connect(btFetch, &QPushButton::clicked, this, [this] { btFetchClick(); });
    connect(Memo1, &QTextEdit::textChanged, this, [this] { RetrieveEnable(); });
    connect(sbHistory, &QScrollBar::valueChanged, this, [this] { sbHistoryChange(); });
    connect(sbHistory, &QScrollBar::sliderReleased, this,
            [this] { setHistoryBar(sbHistory->minF(), sbHistory->maxF(), sbInfo.pos); });
}

void TByReference::FormCreate()
{
    TBase::FormCreate();
    refhost::InstallInput(Memo1, [this] { btCancelClick(); });
    Retrievals.clear();
    sbInfo = TSBInfo{};
    sbInfo.when = referenceClockMs();
    FormPopulate();
    FetchDate->setDate(refmarkup::ComingSunday(currentClock().now().date()));
}

void TByReference::FormPopulate()
{
    if (populated_ || !searchhost::MainWindowExists() || !UserIni)
        return;
    populated_ = true;
    QStringList lines;
    UserIni->ReadSectionValues(kHistorySection, lines);
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        const QString doc = (eq < 0 ? QString() : line.mid(eq + 1)).trimmed();
        if (!doc.isEmpty() && !Retrievals.contains(doc))
            Retrievals.append(doc);
    }
    const int count = qMax(1, int(Retrievals.size()));
    setHistoryBar(1, count, count);
    if (!Retrievals.isEmpty())
        XMLToForm(Retrievals.last(), false);
    RetrieveEnable();
}

void TByReference::FormActivate()
{
    setUpdatesEnabled(false);
    RetrieveEnable();
    Memo1->format();
    Memo1->moveCursor(QTextCursor::End);
    setUpdatesEnabled(true);
}

void TByReference::showEvent(QShowEvent *event)
{
    TBase::showEvent(event);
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
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancelClick();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btRetrieve->isEnabled()) {
        btRetrieveClick(); // the default button
        return;
    }
    TBase::keyPressEvent(event);
}

QString TByReference::GetRVText(RichView *view)
{
    return view ? refmarkup::GetRVText(view->richDocument(), refhost::StyleMap(), view->showHidden()) : QString();
}

void TByReference::RetrieveEnable()
{
    const bool on = !fetching_ && !GetRVText(Memo1).trimmed().isEmpty() && !searchhost::OpenBooks().isEmpty();
    btRetrieve->setEnabled(on);
    btRetrParallel->setEnabled(on);
    if (on)
        btRetrieve->setDefault(true);
}

QString TByReference::FormToXML() const
{
    return refmarkup::RequestDocument(GetRVText(Memo1), cbTabPer->isChecked());
}

void TByReference::XMLToForm(const QString &xml, bool adjust)
{
    Q_UNUSED(adjust);
    RichDocument doc;
    QStringList values;
    bool tabPer = false;
    if (refmarkup::ParseRequest(xml, values, tabPer)) {
        cbTabPer->setChecked(tabPer);
        for (const QString &line : std::as_const(values))
            refmarkup::ReadMarkupLine(doc, line, true);
    }
    Memo1->setRichDocument(std::move(doc));
    Memo1->moveCursor(QTextCursor::Start);
    RetrieveEnable();
}

void TByReference::btClearClick()
{
    Memo1->clearDocument();
    Memo1->setFocus();
    Memo1->moveCursor(QTextCursor::Start);
    RetrieveEnable();
    if (sbInfo.managed) {
        const int n = int(Retrievals.size()) + 1;
        setHistoryBar(1, n, n);
        lbPastSearchNums->setText(QString::number(n) + u'/' + QString::number(n));
    }
    sbInfo.managed = false;
}

void TByReference::btCancelClick()
{
    close();
}

void TByReference::btHelpClick()
{
    searchhost::ShowHelp(btHelp, QStringLiteral("By Reference"));
}

void TByReference::setHistoryBar(double min, double max, double value)
{
    const bool was = sbInfo.managed;
    sbInfo.managed = true;
    sbHistory->setMinF(min);
    sbHistory->setMaxF(max);
    sbHistory->setValueF(value);
    sbHistoryChange(); // the label follows even when the value stayed
    sbInfo.managed = was;
}

void TByReference::sbHistoryChange()
{
    const double v = sbHistory->valueF();
    const qint64 now = referenceClockMs();
    const int b = HistoryBarEntry(sbInfo, v, sbHistory->minF(), sbHistory->maxF(), now);
    const bool load = !sbInfo.managed;
    if (load && b <= Retrievals.size()) {
        sbInfo.managed = true;
        XMLToForm(Retrievals[b - 1], false);
        sbInfo.managed = false;
    }
    const bool dragging = sbHistory->isSliderDown();
    if (!sbInfo.update) {
        sbInfo.update = true;
        sbInfo.max = float(sbHistory->maxF());
        if (!dragging && qAbs(v - b) > 1e-9) {
            const bool was = sbInfo.managed;
            sbInfo.managed = true;
            sbHistory->setValueF(b);
            sbInfo.managed = was;
        }
        lbPastSearchNums->setText(QString::number(b) + u'/' + QString::number(qRound(sbHistory->maxF())));
        RetrieveEnable();
        sbInfo.update = false;
    }
    HistoryBarSeen(sbInfo, dragging ? v : sbHistory->valueF(), b, now);
}

void TByReference::storeHistory()
{
    if (!UserIni)
        return;
    UserIni->EraseSection(kHistorySection);
    const QStringList kept = StoredHistory(Retrievals);
    for (qsizetype i = 0; i < kept.size(); ++i)
        UserIni->WriteString(kHistorySection, QString::number(i + 1), kept[i]);
    try {
        UserIni->UpdateFile();
    } catch (const std::exception &e) {
        // The history stays in memory and the next retrieval writes it again; say it once.
        static bool reported = false;
        if (!reported) {
            reported = true;
            const auto *ini = dynamic_cast<const IniFileError *>(&e);
            ShowErr(QStringLiteral("The reference history could not be saved: ") +
                    (ini ? ini->message() : QString::fromLocal8Bit(e.what())));
        }
    }
}

void TByReference::btRetrieveLogic(bool parallel)
{
    if (!btRetrieve->isEnabled() || fetching_)
        return;
    if (DeHTML(GetRVText(Memo1)).trimmed().isEmpty())
        return;
    const QString xml = FormToXML();
    const int j = RecordRequest(Retrievals, xml);
    setHistoryBar(1, Retrievals.size(), 1 + j);
    storeHistory();

    QStringList values;
    bool tabPer = false;
    if (!refmarkup::ParseRequest(xml, values, tabPer))
        return;
    ReferenceRetrieval run(cbTabPer->isChecked(), parallel);
    if (run.Run(values)) {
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
    const QDate sunday = refmarkup::ComingSunday(FetchDate->date());
    FetchDate->setDate(sunday);
    // While the request runs the window paints but takes no input, and
    // nothing here can be started twice.
    fetching_ = true;
    const QList<QWidget *> held{btFetch, btRetrieve, btRetrParallel, btClear, FetchDate};
    for (QWidget *w : held)
        w->setEnabled(false);
    QString answer;
    bool ok = false;
    const QString url = lectionary::RequestUrl(LectionaryService());
    if (!url.isEmpty()) {
        WebOptions options;
        options.connectTimeoutMs = lectionary::TimeoutMs;
        options.responseTimeoutMs = lectionary::TimeoutMs;
        options.transferTimeoutMs = lectionary::TimeoutMs;
        options.totalTimeoutMs = 3 * lectionary::TimeoutMs;
        options.maxBytes = 4 * 1024 * 1024;
        WebClient client(options);
        ok = client.postForm(url, lectionary::RequestFields(sunday), answer);
    }
    for (QWidget *w : held)
        w->setEnabled(true);
    fetching_ = false;

    const bool inputEmpty = DeHTML(GetRVText(Memo1)).trimmed().isEmpty();
    QStringList lines;
    RichDocument &doc = Memo1->richDocument();
    if (ok && lectionary::ParseSchedule(answer, sunday, lines))
        lectionary::AppendLines(doc, lines, inputEmpty);
    else
        lectionary::AppendFailure(doc, sunday);
    Memo1->format();
    Memo1->moveCursor(QTextCursor::End);
    RetrieveEnable();
}

} // namespace qv
