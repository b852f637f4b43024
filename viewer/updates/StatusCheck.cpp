/*
 * Runs the viewer's update status check. StartIfDue reads the record "LastUpdtCk" to decide
 * whether to ask the server. Start checks the server address and hands three GET requests to a
 * worker thread, and the answers come back through a queued call to Store on the main thread.
 * Store merges them into the record through the update rules, writes the record under [Options] of
 * the home settings, and calls UpdateTab. UpdateTab shows the notices in the window caption and in
 * a rich-view panel tabbed "UPDATE". The record is the configuration's LastUpdtCk, created on
 * first use, and started_ allows each object to start only once.
 */
#include "viewer/updates/StatusCheck.h"

#include "book/render/BookFormat.h"
#include "foundation/Configuration.h"
#include "foundation/ErrorLog.h"
#include "foundation/IniStrings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/QXINIFiles.h"
#include "foundation/QXIO.h"
#include "foundation/ui/DisplayMemoForm.h"
#include "platform/core/Threads.h"
#include "platform/net/WebClient.h"
#include "platform/net/WebProfiles.h"
#include "platform/ui/RichView.h"
#include "platform/ui/TabControl.h"
#include "viewer/main/QuorvRV.h"
#include "viewer/main/ViewerClock.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextCursor>
#include <QUrl>

namespace qv {

namespace {

const QString kUpdateHeading = QStringLiteral("UPDATE Pending");
const QString kUpdateTabText = QStringLiteral("UPDATE");
const QString kStatusKeyName = QStringLiteral("LastUpdtCk");

QString withSlash(QString base)
{
    base = base.trimmed();
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

// The check's own requests: a server that does not answer must not keep the
// thread for long.
bool checkGet(const QString &url, QString &text)
{
    WebClient client(WebProfiles::statusCheck());
    return client.getText(url, text);
}

// Gives -1 when there is no home folder, when the name fails PlainFileName, or when the entry is
// not a regular file. A server-listed name with separators or ".." is therefore never joined to
// the home path. The -1 is what ApplyCheckAnswers expects for a missing file.
qint64 homeFileSize(const QString &name)
{
    if (HomePath.isEmpty() || !updates::PlainFileName(name))
        return -1;
    const QFileInfo fi(IO::Combine(HomePath, name));
    return fi.isFile() ? fi.size() : -1;
}

} // namespace

// The settings take precedence over the environment, and a value made only of blanks counts as
// unset in both places.
QString UpdateServerBase()
{
    if (HomeIni) {
        const QString set = HomeIni->ReadString(QStringLiteral("Options"), QStringLiteral("UpdateServer"), QString());
        if (!set.trimmed().isEmpty())
            return withSlash(set);
    }
    const QString env = qEnvironmentVariable("QUORVEL_UPDATE_SERVER");
    if (!env.trimmed().isEmpty())
        return withSlash(env);
    return QString(); // no server of ours is assumed: the maker sets one
}

QString UpdateServerProblem()
{
    const QString base = UpdateServerBase();
    // Short lines: a status line elides each one to its width.
    const QString where = QStringLiteral("[Options] \"UpdateServer\" of the shared settings") +
                          (HomeIni ? QStringLiteral("\n(") + HomeIni->FileName() + QLatin1Char(')') : QString()) +
                          QStringLiteral("\nor the environment variable QUORVEL_UPDATE_SERVER");
    if (base.isEmpty())
        return QStringLiteral("No update server is set.\nSet one in ") + where + QLatin1Char('.');
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("The update server \"") + base +
               QStringLiteral("\" is not a web address (http or https).\nSet it in ") + where + QLatin1Char('.');
    return {};
}

// Registers this object as the window's UpdateStatusDuty peer, so the window reaches StartIfDue
// and UpdateTab through the private overrides.
StatusCheck::StatusCheck(TViewer *owner) : ViewerDuty<StatusCheck>(owner)
{
    setObjectName(QStringLiteral("StatusCheck"));
    owner->attach<UpdateStatusDuty>(this);
}

StatusCheck::~StatusCheck()
{
    // Detaches only while the window still points at this object, so a peer registered later is
    // not cleared.
    if (viewer() && viewer()->peer<UpdateStatusDuty>() == this)
        viewer()->attach<UpdateStatusDuty>(nullptr);
}

IniString &StatusCheck::record()
{
    TConfiguration &c = EnsureConfiguration();
    // Creates the record under the key "LastUpdtCk" when the configuration has none, so callers
    // always get a usable reference.
    if (!c.LastUpdtCk)
        c.replaceLastUpdtCk(std::make_unique<IniString>(kStatusKeyName));
    return *c.LastUpdtCk;
}

void StatusCheck::StartIfDue()
{
    if (started_)
        return;
    IniString &rec = record();
    if (updates::StatusCheckDue(rec, GetNow(), GetVersionBrief())) {
        Start();
        return;
    }
    // When no check is due, the Status stored by an earlier check is shown without asking the
    // server. A record without Status leaves the window unchanged.
    if (rec.attr.contains(QStringLiteral("Status")))
        UpdateTab();
}

void StatusCheck::Start()
{
    if (started_)
        return;
    // Set before the address is checked, so a missing or bad address is logged once and every
    // later call returns at once.
    started_ = true;
    const QString base = UpdateServerBase();
    if (const QString problem = UpdateServerProblem(); !problem.isEmpty()) {
        qInfo().noquote() << "Status check:" << problem;
        return;
    }
    // The worker holds only a guarded pointer: if this object is destroyed before the answers
    // arrive, the queued store is dropped.
    QPointer<StatusCheck> self(this);
    startWorker([self, base] {
        // The thread only collects answers; the main thread changes the record.
        updates::CheckAnswers answers;
        QString text;
        // Each request stands alone. A failed one leaves its answer empty, and ApplyCheckAnswers
        // then skips that part.
        if (checkGet(base + QStringLiteral("QuorvellanthineWin.version"), text))
            answers.version = text;
        if (checkGet(base + QStringLiteral("books/available"), text))
            answers.books = text;
        if (checkGet(base + QStringLiteral("hyx_available"), text))
            answers.hyx = text;
        // The answers are captured by value into the queued call, so the record and the settings
        // are touched only on the main thread.
        queueOnMainThread([self, answers] {
            if (self)
                self->Store(answers);
        });
    });
}

void StatusCheck::Store(const updates::CheckAnswers &answers)
{
    // stage names the step under way, so the report shows where an exception arose.
    QString stage = QStringLiteral("Status check -- store");
    try {
        if (!answers.version && !answers.books && !answers.hyx)
            qInfo().noquote() << "Status check: the update server did not answer";
        IniString &rec = record();
        updates::ApplyCheckAnswers(rec, answers, GetVersionBrief(), GetNow(), homeFileSize);
        if (HomeIni) {
            stage = QStringLiteral("Status check -- write settings");
            // The record goes in as one settings value under its own name in [Options], and
            // UpdateFile follows at once.
            HomeIni->WriteString(QStringLiteral("Options"), rec.name, rec.StoredValue());
            HomeIni->UpdateFile();
        }
        stage = QStringLiteral("Status check -- update tab");
        UpdateTab();
    } catch (const std::exception &e) {
        if (DisplayMemo)
            DisplayMemo->Report(QString(), QStringLiteral("Viewer.Customization.Background Last location: ") + stage +
                                               QStringLiteral("\nError: ") + QString::fromUtf8(e.what()));
    }
    // Emitted both after success and after a reported exception.
    Q_EMIT finished();
}

TAppPanel *StatusCheck::FindUpdatePanel() const
{
    TViewer *v = viewer();
    // Searches the left, right and bottom tab controls. A panel matches only when its label is
    // "UPDATE Pending", its tab text is "UPDATE", and it is not closing.
    for (TabControl *tc : {v->TabControlLeft(), v->TabControlRight(), v->TabControlBottom()}) {
        if (!tc)
            continue;
        for (int i = 0; i < tc->count(); ++i) {
            TabItem *ti = tc->item(i);
            auto *p = ti ? qobject_cast<TAppPanel *>(ti->tagObject()) : nullptr;
            if (p && !p->Closing && p->btLabel && p->btLabel->text() == kUpdateHeading && ti->text() == kUpdateTabText)
                return p;
        }
    }
    return nullptr;
}

void StatusCheck::UpdateTab()
{
    IniString &rec = record();
    if (!rec.attr.contains(QStringLiteral("Status")))
        return;
    const QString status = rec.attr.value(QStringLiteral("Status"));
    TViewer *v = viewer();
    v->setWindowTitle(updates::UpdateCaption(status));

    TAppPanel *p = FindUpdatePanel();
    // An empty Status means no notices. The caption has already been reset above, and an open
    // update panel is closed through its close button when it has one.
    if (status.isEmpty()) {
        if (p)
            v->CloseClick(p->btClose ? static_cast<QObject *>(p->btClose) : p);
        return;
    }
    if (!p) {
        QPointer<TabItem> first;
        p = v->NewPanel(nullptr, kUpdateHeading, kUpdateTabText, ptRichView, first, nullptr, false);
        if (!p)
            return;
    }
    RichView *rv = p->GetRichView();
    if (!rv)
        return;
    // The document is rebuilt from scratch on every call, with one formatted paragraph per notice
    // from UpdateTabParagraphs.
    rv->clearDocument();
    BookFormatter fmt(nullptr, nullptr);
    const RVTarget target{&rv->richDocument(), nullptr};
    for (const QString &paragraph : updates::UpdateTabParagraphs(status, UpdateServerBase(), SharedInstall)) {
        eVerse ev;
        fmt.RVFormatVerse(target, fmt.RVMarkup(paragraph, ev, 0, false, target), nullptr, 0, nullptr, 0, 0, nullptr,
                          false);
    }
    // Formats the view, scrolls to the top and brings the panel's tab to the front.
    rv->format();
    rv->moveCursor(QTextCursor::Start);
    if (auto *ti = qobject_cast<TabItem *>(p->parentWidget()))
        if (TabControl *tc = ti->tabControl())
            tc->setCurrentItem(ti);
}

} // namespace qv
